// New text parts where the text pen or a gesture pointed, in the look of the text on the page.
#include <algorithm>
#include <array>

#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "board/RecordingConnectors.h"
#include "expr/Prog.h"
#include "kinds/TextObjData.h"
#include "parts/Connector.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// Background choices 1..7 of the style word, as the colours the user picks them by (red low).
constexpr std::array<std::uint32_t, 8> kTextBackgrounds{0,        0x8080FF, 0x80FF80, 0x80FFFF,
                                                        0xFF8080, 0xFF80FF, 0xFFFF80, 0xFFFFFF};
constexpr std::uint32_t kEditExistingFlags = 0xFFFFFFFEu;  // -2: an existing part is being edited
constexpr std::int32_t kEditLastAddedCommand = 2;
constexpr std::int32_t kTextKind = 1, kRecordingKind = 10;
constexpr const char* kRecordingComment =
    "記録部品は部品操作や描画を記録します。ｸﾘｯｸで記録待ち,開始,終了,再生,停止に切り替わります。\r\n\r\n";

// Exchanges the lowest and third bytes and drops whatever lies above bit 23, so 0x8080FF becomes
// 0xFF8080. The background table keeps red lowest, and BkColor takes the swapped order.
std::uint32_t SwapRedBlue(std::uint32_t colour) {
    return (colour & 0xFF00u) | (colour & 0xFFu) << 16 | (colour >> 16 & 0xFFu);
}

bool EditsInPlace(const TObj& part) {
    return part.Kind == KindControl || part.Kind == KindText || part.Kind == KindTable;
}

// Reads the style word by bit fields: colour in bits 0 to 23, background choice in bits 24 to 27,
// vertical writing in bit 30. For 0x420000FF the colour is 0x0000FF, the choice is 2 and the text
// is vertical. A part whose data isn't TTextObjData is left untouched.
void ApplyTextStyle(TObj& part, std::int64_t style) {
    auto* data = dynamic_cast<TTextObjData*>(part.KindData.get());
    if (!data) return;
    data->SetTextColor(static_cast<std::int32_t>(style & 0xFFFFFF), nullptr);
    data->Vertical = (style >> 30 & 1) != 0;
    const auto choice = static_cast<std::size_t>(style >> 24 & 0xF);
    for (TTextBkColorData* frame : {data->Page0Frame.get(), data->OtherPageFrame.get()}) {
        if (!frame) continue;
        // Choice 0 and the values 8 to 15, which have no table entry, clear the low half of
        // BkType, where a real choice writes 1. The upper 16 bits survive in both branches.
        if (choice == 0 || choice >= kTextBackgrounds.size()) {
            frame->BkType &= static_cast<std::int32_t>(0xFFFF0000u);
        } else {
            frame->BkType = (frame->BkType & static_cast<std::int32_t>(0xFFFF0000u)) | 1;
            // Choice 1 gives 0x8080FF, swapped to 0xFF8080 and stored as 0xC0FF8080.
            frame->BkColor = static_cast<std::int32_t>(SwapRedBlue(kTextBackgrounds[choice]) | 0xC0000000u);
        }
    }
    data->Save(nullptr);
}

}  // namespace

// Does nothing during a drag or without a board. A focused part that EditsInPlace accepts is
// reused; otherwise a new text part is made at the middle of the gesture box that PointerMove
// widened.
void TQzExeDM::AddTextPartAtGesture(std::int64_t style) {
    if (DragState != DragNone || !Board) return;
    TObj* part = SimMainServices().FocusPart();
    if (part && EditsInPlace(*part)) {
        TextStyleFlags = kEditExistingFlags;
    } else {
        TObj& made = NewTextPartLikePage(*Board, 0);
        made.SetText(" ");
        double bx = 0, by = 0;
        ViewPointInBoard((GestureRect.left + GestureRect.right) / 2,
                         (GestureRect.top + GestureRect.bottom) / 2, bx, by);
        // Near the edge the new text still starts well inside the board.
        const double limitX = 2 * Board->Width / 5, limitY = 2 * Board->Height / 5;
        // Positions count from the board's centre, so a width of 1000 has its edges at -500 and
        // 500 and lets the text start no further out than 400.
        made.SetX(std::clamp(bx, -limitX, limitX));
        made.SetY(std::clamp(by, -limitY, limitY));
        made.Settings.DragByte() = 4;
        // Style 0 means no style given: the part keeps the look it got from NewTextPartLikePage.
        if (style != 0) ApplyTextStyle(made, style);
        ChangeHub().NotifyObjReplaced(nullptr, &made, -1, nullptr);
        part = &made;
    }
    LastAddedPart = part;
    PostBoardCommand(kEditLastAddedCommand);
}

// The part isn't announced here, because MakeRecPart has to place it first; both callers call
// NotifyObjReplaced afterwards.
TObj& TQzExeDM::NewRecordingPart(TObj& parent) {
    TObj& made = *new TObj(&parent, "Rec", KindRecording, 0x8000);
    made.Memo = kRecordingComment;
    made.Settings.DragByte() = 4;
    AddRecordingConnectors(made);
    return made;
}

void AddRecordingConnectors(TObj& part) {
    // The program has to be compiled before the loop, whose lookup of Out needs the variable to
    // exist.
    part.ExprSource = "Out=0;\r\n";
    ProgServices().CompileObject(part, true);
    const std::int32_t half = part.Width / 2;
    for (const auto& [kindOf, x] : {std::pair{FixInput, -half}, std::pair{ConnectFixed, half}}) {
        auto connector = std::make_unique<TConnector>();
        connector->Kind = kindOf;
        connector->Owner = &part;
        connector->RelX = x;
        connector->RelY = 0;
        connector->Radius = 10;
        // The reference is taken before the move empties the pointer; the connector itself stays
        // at its address, owned by the part's list from then on.
        TConnector& added = *connector;
        part.Connectors.push_back(std::move(connector));
        if (kindOf == ConnectFixed) added.SetVariableIndex(TProgF::FindVariableEntry(part, "Out"));
        added.UpdateAbsolutePosition();
    }
}

void TQzExeDM::MakeRecPart() {
    if (!Board || !ViewImage) return;
    TBoardWindowServices& window = BoardWindowServices();
    const std::int32_t margin = TapRadius();
    const IntRect client = window.UsableClientRect();
    std::int32_t x = static_cast<std::int32_t>(LastPointX), y = static_cast<std::int32_t>(LastPointY);
    // The part lands the handle size inside the window.
    x = std::clamp(x, margin, std::max(margin, static_cast<std::int32_t>(client.Width()) - margin));
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // doesn't allow. With a margin of 10 and a client height of 15, the limit of 5 is raised to
    // 10.
    y = std::clamp(y, margin, std::max(margin, static_cast<std::int32_t>(client.Height()) - margin));
    if (IsZoomed() && ViewImage->Width > 0 && ViewImage->Height > 0) {
        // With ViewRect from 100 to 500 and an image 800 wide, x = 200 becomes 100 + 200 * 400 /
        // 800 = 200. The 64-bit factor keeps the product from overflowing.
        x = static_cast<std::int32_t>(ViewRect.left + std::int64_t{x} * ViewRect.Width() / ViewImage->Width);
        y = static_cast<std::int32_t>(ViewRect.top + std::int64_t{y} * ViewRect.Height() / ViewImage->Height);
    }
    TObj& made = NewRecordingPart(*Board);
    const TBoardViewTransform view = window.ViewTransform();
    double bx = (x + view.OriginX) / (view.ScaleX != 0 ? view.ScaleX : 1);
    double by = (y + view.OriginY) / (view.ScaleY != 0 ? view.ScaleY : 1);
    // And wholly inside the board.
    const double hw = made.GetScaleX() * made.Width / 2, hh = made.GetScaleY() * made.Height / 2;
    const double boardW = Board->Width / 2, boardH = Board->Height / 2;
    // With a half board of 500 and a half part of 50, bx = 480 is pulled back to 450. If the part
    // is wider than the board, the second test has the last word and the right edges line up.
    if (bx - hw < -boardW) bx = hw - boardW;
    if (bx + hw > boardW) bx = boardW - hw;
    if (by - hh < -boardH) by = hh - boardH;
    if (by + hh > boardH) by = boardH - hh;
    made.SetX(bx);
    // Window coordinates grow downwards, while the part's Y grows upwards. The limits are
    // symmetric about 0, so clamping before the sign change is correct.
    made.SetY(-by);
    ChangeHub().NotifyObjReplaced(nullptr, &made, -1, nullptr);
}

// The parent is chosen before the selection is dropped, so clearing it can't change the choice.
// The order is focused part (for a child only), current part, board.
TObj* TQzExeDM::NewPartParent(bool asChild) {
    if (!Board) return nullptr;
    TSimMainServices& run = SimMainServices();
    TObj* parent = asChild ? run.FocusPart() : nullptr;
    if (!parent) parent = run.CurrentPart();
    if (!parent) parent = Board;
    run.SelectRunObject(nullptr);
    return parent;
}

// Returns null without a board and for a kind other than text or recording; in the latter case
// NewPartParent has already dropped the selection.
TObj* TQzExeDM::AddPartOfKind(std::int32_t kind, bool asChild) {
    TObj* parent = NewPartParent(asChild);
    if (!parent) return nullptr;
    TSimMainServices& run = SimMainServices();
    TObj* made = nullptr;
    if (kind == kTextKind) {
        made = &NewTextPartLikePage(*parent, 0);
        made->SetX(0);
        made->SetY(0);
        made->Settings.DragByte() = 4;
        ChangeHub().NotifyObjReplaced(nullptr, made, -1, nullptr);
        LastAddedPart = made;
        PostBoardCommand(kEditLastAddedCommand);
    } else if (kind == kRecordingKind) {
        made = &NewRecordingPart(*parent);
        ChangeHub().NotifyObjReplaced(nullptr, made, -1, nullptr);
        run.SelectRunObject(made);
    }
    return made;
}

}  // namespace tallisk
