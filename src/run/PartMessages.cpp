// Part messages: short texts that scripts send to a part with `@Set("message", ...)`.  They turn
// the part to another page, ask the board sharing to send, fetch or connect, or end the program.
// The main window's deferred command 84 hands them over after the script step.
#include <cctype>
#include <cmath>

#include "common/MsgBox.h"
#include "common/NumberText.h"
#include "parts/Obj.h"
#include "platform/Sockets.h"
#include "run/RunNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

constexpr std::int32_t kQuitCommand = 10;

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A board's script names the peer ("Send,address:port"): one the sharing discovered or the user
// confirmed is reached at once, any other only when the user says yes now ("No" is the default).
// A text whose peer cannot be read reaches nobody.  Without a peer the send panel opens.
bool PeerAllowed(TRunSharing& sharing, const std::string& text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return true;
    std::string address;
    std::int32_t port = 0;
    if (!platform::SockParseTarget(text.substr(comma + 1), address, port)) return false;
    if (sharing.KnownPeer(address, port)) return true;
    return AskYesNoDefaultNo("ボードのスクリプトが " + address + ":" + std::to_string(port) +
                             " との通信を求めています。許可しますか？");
}

}  // namespace

void TSimMainF::RunPartMessage(TObj& part, const std::string& text) {
    if (text.empty()) return;
    const char first = text[0];
    if (first == '+' || first == '-' || first == '.' || std::isdigit(static_cast<unsigned char>(first))) {
        double target = TextToNumber(text);
        if (first == '+' || first == '-') target += part.CurPage;
        // A message that meets a running animation or glide only stops it.
        if (part.Settings.AnimRunning()) {
            StopAnimation(part, nullptr);
        } else if (part.Settings.GlideRunning() != 0) {
            StopGotoPage(part);
        } else if (text.find('.') != std::string::npos) {
            part.ChangePagePos(nullptr, -1, target);
        } else {
            GlideToPage(part, part.CurPage, TruncToInt32(target), false);
        }
        return;
    }
    TRunSharing& sharing = RunSharing();
    const bool request = text == "Send" || StartsWith(text, "Send,") || StartsWith(text, "Recive,") ||
                         StartsWith(text, "Connect,");
    if (request && !PeerAllowed(sharing, text)) return;
    if (text == "Send" || StartsWith(text, "Send,")) {
        sharing.RequestSend(part, text);
    } else if (StartsWith(text, "Recive,")) {
        sharing.RequestReceive(part, text);
    } else if (StartsWith(text, "Connect,")) {
        sharing.RequestConnect(part, text);
    } else if (text == "Quit") {
        TRunMainWindow& window = RunMainWindow();
        if (window.CountQueuedCommands(kQuitCommand, nullptr, 0) > 0) return;
        // While the board is shared a peer's change can run the script: the user decides.
        if (sharing.Sharing() && !AskYesNo("ボードの終了が要求されました。終了しますか？")) return;
        window.PostCommand(kQuitCommand, nullptr, 0);
        return;
    } else {
        return;
    }
    RunBoard().RefreshDialogButton();
}

}  // namespace tallisk
