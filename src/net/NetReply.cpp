// Reply buttons and the sharing's message texts: a script's "Send", "Send,address:port",
// "Recive,address:port" and "Connect,address:port", and the "送る" button that a sent page carries
// so that its receiver can answer with one press.
#include <algorithm>
#include <cctype>

#include "board/QzExe.h"
#include "common/MsgBox.h"
#include "kinds/TextObjData.h"
#include "net/Net.h"
#include "net/NetJobs.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Codec.h"
#include "tables/TableObjData.h"

namespace tallisk {
namespace {

constexpr std::int32_t kPushButtonDisplay = 8;
// Added once to each dimension, not once per side: a label of 40 by 20 gives a button of 56 by 36.
constexpr std::int32_t kMargin = 16;

// The text after the first ",", or the whole text without one.
std::string AfterComma(const std::string& text) {
    // "Send,a:80" gives "a:80". A text without a comma comes back whole, and HandleSendMessage
    // relies on that to recognise a plain "Send".
    const std::size_t comma = text.find(',');
    return comma == std::string::npos ? text : text.substr(comma + 1);
}

std::string Lower(std::string text) {
    // The character is taken as unsigned char because std::tolower is undefined for negative
    // values, which the bytes of Japanese text can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// Builds the text that stands for this machine, such as "Send,a:80". The handlers compare an
// incoming text with it to catch a request aimed at this machine itself. Only "Send" is shortened
// to the bare verb, and only while this machine is not serving; the other verbs carry the address
// in every state.
std::string TNetF::OwnMessageText(const char* verb) const {
    if (state_ != ShareServing && std::string(verb) == "Send") return "Send";
    return std::string(verb) + "," + own_.addressText + ":" + std::to_string(own_.port);
}

TSharingResult TNetF::HandleSendMessage(TObj& part, const std::string& text) {
    const std::string own = OwnMessageText("Send");
    // The state is tested too because own is the bare "Send" while this machine is not serving,
    // and that text must go on to the dialog below.
    if (state_ == ShareServing && text == own) {
        ShowInfoBox("送信先が自分自身です。\rキャンセルします。\r" + text);
        return TSharingResult::Refused;
    }
    // One sending job over several machines at a time; both ends of the state range count.
    if (JobIn(31, 34)) {
        ShowInfoBox("現在、送信中です。\r送信が終了してから再度送信して下さい。");
        return TSharingResult::Refused;
    }
    const std::string target = AfterComma(text);
    std::string address;
    std::int32_t port = 0;
    // The parse is a check only: the job below gets the target as text, and address and port are
    // not used further here.
    if (target.empty() || (target != "Send" && !platform::SockParseTarget(target, address, port)))
        return TSharingResult::Refused;
    // A page sent now carries a button that answers this machine.
    const std::string kept = part.Text;
    // Swapped before the calls below because StartManyJob already runs the job's first step before
    // it returns. The part has its old text back after them, so whatever needs the swapped text
    // must read it during these calls.
    part.Text = own;
    if (target == "Send") {
        host_.ShowSendDialog();
    } else {
        StartManyJob(TSendMessageData::JobSendMany, {target}, true, false);
        host_.ShowSendProgress();
    }
    part.Text = kept;
    return TSharingResult::Started;
}

TSharingResult TNetF::HandleReciveMessage(TObj&, const std::string& text) {
    // No state test is needed as in HandleSendMessage: for this verb the own text contains the
    // address in every state.
    if (text == OwnMessageText("Recive")) {
        ShowInfoBox("受信元が自分自身です。\rキャンセルします。\r" + text);
        return TSharingResult::Refused;
    }
    if (JobIn(25, 29)) {
        ShowInfoBox("現在、受信中です。\r受信が終了してから再度受信して下さい。");
        return TSharingResult::Refused;
    }
    std::string address;
    std::int32_t port = 0;
    if (!platform::SockParseTarget(AfterComma(text), address, port)) return TSharingResult::Refused;
    // AddJob does not step the job; StepJobs does that on a later tick.
    AddJob(address, port, TSendMessageData::JobReceivePage);
    return TSharingResult::Started;
}

TSharingResult TNetF::HandleConnectMessage(TObj&, const std::string& text) {
    if (text == OwnMessageText("Connect")) {
        ShowInfoBox("接続先が自分自身です。\rキャンセルします。\r" + text);
        return TSharingResult::Refused;
    }
    TNetServerInfo target;
    if (!platform::SockParseTarget(AfterComma(text), target.addressText, target.port))
        return TSharingResult::Refused;
    // Asked after the target was parsed, so a malformed text brings up no question. No value
    // cancels the connection, while an empty code is still a value and goes on to JoinServer.
    const std::optional<std::string> code =
        host_.AskJoinCode(target.addressText + ":" + std::to_string(target.port));
    if (!code) return TSharingResult::Refused;
    JoinServer(target, *code);
    return TSharingResult::Started;
}

// Looks at the board's direct children on the shown page only. A button counts when its text
// begins with "send" in either letter case, so "Send" and "SEND,a:80" both stop AddReplyButton
// from adding another.
bool TNetF::HasReplyButton(TObj& board) {
    for (const auto& child : board.Children) {
        if (!child || child->Kind != KindTable || !child->FindPlacement(board.CurPage)) continue;
        const auto* table = dynamic_cast<const TTableObjData*>(child->KindData.get());
        if (table && table->HasButtonDisplay() && Lower(child->Text).rfind("send", 0) == 0) return true;
    }
    return false;
}

void TNetF::AddReplyButton() {
    TObj* board = board_;
    if (!board || HasReplyButton(*board)) return;
    std::int32_t w = 0;
    TObj* style = nullptr;
    if (QzExeDM) {
        // w becomes the button's distance from the board's edges. The second rectangle is used
        // when the first has no width, and w stays 0 without QzExeDM.
        const IntRect& r = QzExeDM->ButtonRects[0];
        const IntRect& r2 = QzExeDM->ButtonRects2[0];
        w = r.right > r.left ? r.right - r.left : r2.right - r2.left;
        style = QzExeDM->FindTextStyleSource(board, 0, nullptr);
    }
    auto* button = new TObj(board, "Send", KindTable, 0x8000);  // the board owns it, on its shown page
    if (auto* table = dynamic_cast<TTableObjData*>(button->KindData.get()))
        table->SetProperty("DispType", -1, std::to_string(kPushButtonDisplay), true);
    // The parent owns the label.
    TObj* label = style ? new TObj(button, *style, true, 0) : new TObj(button, "Text", KindText, 0);
    // A label copied from a style source may bring that part's position, scale, angle and
    // transparency, so all of them are put back to neutral values.
    label->SetX(0);
    label->SetY(0);
    label->SetScaleX(1.0);
    label->SetScaleY(1.0);
    label->SetAngle(0);
    label->SetAlpha(255);
    if (auto* text = dynamic_cast<TTextObjData*>(label->KindData.get())) {
        // The text is applied before the button is sized, because that size is taken from the
        // label.
        text->SetText(u"送る", text->GetFontSize(), nullptr);
        text->ApplyPendingText(nullptr);
    }
    button->SetSize(label->Width + kMargin, label->Height + kMargin, nullptr);
    // Positions are centres measured from the middle of the board, with y growing upwards, so this
    // is the lower right corner. On a board of 800 by 600 with a button of 60 by 30 and w 20, x is
    // 350 and y is -265, which leaves 20 free on both sides.
    button->SetX(board->Width / 2 - button->Width / 2 - w);
    button->SetY(-(board->Height / 2) + button->Height / 2 + w);
    const std::string message = OwnMessageText("Send");
    button->Text = message;
    // The script's @t holds the same message as the button's Text. A serving machine adds its
    // "Recive" and "Connect" texts as script comments, which do nothing until someone uncomments
    // them.
    std::string script = "if(@d){@d=0,@Set(\"Message\",@t);}\r\n@t=\"" + message + "\";\r\n";
    if (state_ == ShareServing)
        for (const char* verb : {"Recive", "Connect"})
            script += "// @t=\"" + OwnMessageText(verb) + "\";\r\n";
    button->ExprSource = script;
    // Compiled after ExprSource is set; the change hub is told last, when the button is complete.
    ProgServices().CompileObject(*button, false);
    ChangeHub().NotifyObjReplaced(nullptr, button, -1, nullptr);
}

}  // namespace tallisk
