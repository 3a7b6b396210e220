// Typing on the board: a character goes into the selected text part, or into a new text part
// under the pointer that copies the look of the text already on the page, so that Japanese and
// Latin text each keep their own style.
#include <algorithm>
#include <cmath>
#include <string>

#include "board/BoardKeys.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/TextHelpers.h"
#include "kinds/TextObjData.h"
#include "parts/Connector.h"
#include "platform/Codec.h"

namespace tallisk {

namespace {

constexpr std::uint32_t kCopiedStyleFlag = 0x1000000u;
constexpr std::int32_t kTypedCharacterCommand = 89;
constexpr std::int32_t kBackSpace = 8;
constexpr std::int32_t kEnter = 13;
// Placement on the parent's current page.
constexpr std::int32_t kParentCurrentPage = 0x8000;
constexpr std::int32_t kMouseDragTyped = 4;
constexpr std::uint8_t kRunAtStartFlag = 0x10;
constexpr const char* kTextName = "Text";

// Visible enough and not squeezed flat: a part that could show a style at all.
bool ShowsStyle(const TObj& part, const TObj* excluded) {
    return &part != excluded && part.Alpha >= 64 && std::abs(part.ScaleX) >= 0.1 &&
           std::abs(part.ScaleY) >= 0.1;
}

bool IsStyleSource(const TObj& part, std::int32_t kind, const TObj* excluded) {
    if (!ShowsStyle(part, excluded)) return false;
    const std::string text = Trim(part.Text);
    if (text.empty()) return false;
    const bool ascii = static_cast<unsigned char>(text[0]) < 0x80;
    if ((kind > 0 && !ascii) || (kind < 0 && ascii)) return false;
    const auto* data = dynamic_cast<const TTextObjData*>(part.KindData.get());
    return data && data->GetFontSize() != 0 && part.Kind == KindText;
}

const std::vector<std::unique_ptr<TPlacement>>* PagePlacements(const TObj& part, std::int32_t page) {
    if (page < 0 || page >= part.PageCount()) return nullptr;
    return &part.PageList[static_cast<std::size_t>(page)].Placements;
}

// The topmost style source on a page of `board`, else one inside a part there (one level only).
TObj* StyleSourceOnPage(const TObj& board, std::int32_t page, std::int32_t kind, const TObj* excluded) {
    const auto* placements = PagePlacements(board, page);
    if (!placements) return nullptr;
    for (auto it = placements->rbegin(); it != placements->rend(); ++it)
        if ((*it)->Child && IsStyleSource(*(*it)->Child, kind, excluded)) return (*it)->Child;
    for (auto it = placements->rbegin(); it != placements->rend(); ++it) {
        const TObj* group = (*it)->Child;
        if (!group || !ShowsStyle(*group, excluded)) continue;
        const auto* inner = PagePlacements(*group, group->CurPage);
        if (!inner) continue;
        for (auto child = inner->rbegin(); child != inner->rend(); ++child)
            if ((*child)->Child && IsStyleSource(*(*child)->Child, kind, excluded)) return (*child)->Child;
    }
    return nullptr;
}

// Command 89 carries the character first and the text part second.
void PostTypedCharacter(TObj& part, std::int32_t character) {
    TBoardCommand command;
    command.Code = kTypedCharacterCommand;
    command.Other = &part;
    command.Value = character;
    BoardWindowServices().PostCommand(command);
}

bool HasOnlyBlanks(const std::string& text) { return Trim(text).empty(); }

// What every copy of a style source loses: links, children on its pages, its script, its running
// animation; a source of several pages gives an opaque copy, so that a page-turning look does
// not show through.
void PrepareStyledCopy(TObj& copy, const TObj& source) {
    TObj::DeleteConnectors(copy, -1, nullptr);
    for (const auto& child : copy.Children) copy.RemovePlacementsOf(child.get());
    if (!HasOnlyBlanks(copy.ExprSource)) copy.ExprSource.clear();
    copy.Settings.DispAnim() = 0;
    copy.Settings.LoopAnim() = 0;
    copy.Settings.AnimRunning() = 0;
    if (source.PageCount() > 1) {
        copy.Alpha = 255;
        if (auto* data = dynamic_cast<TTextObjData*>(copy.KindData.get())) {
            for (TTextBkColorData* frame : {data->Page0Frame.get(), data->OtherPageFrame.get()})
                if (frame)
                    frame->BkColor =
                        static_cast<std::int32_t>(static_cast<std::uint32_t>(frame->BkColor) | 0xFF000000u);
        }
    }
}

void CompileNewTextPart(TObj& part) {
    part.Settings.RunFlags() |= kRunAtStartFlag;
    ProgServices().CompileObject(part, true);
    ProgServices().RecompileReferrers(part);
}

// The name without its trailing digits.
std::string NameStem(const std::string& name) {
    std::size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
    return name.substr(0, end);
}

}  // namespace

TObj& TQzExeDM::DefaultTextStylePart() {
    if (!TextStylePart) TextStylePart = std::make_unique<TObj>(nullptr, kTextName, KindText, 0);
    return *TextStylePart;
}

TObj* TQzExeDM::FindTextStyleSource(TObj* board, std::int32_t kind, TObj* excluded) {
    TObj& fallback = DefaultTextStylePart();
    if (!board) return &fallback;
    if (TObj* found = StyleSourceOnPage(*board, board->CurPage, kind, excluded)) return found;
    if (board->CurPage > 0)
        if (TObj* found = StyleSourceOnPage(*board, board->CurPage - 1, kind, excluded)) return found;
    return &fallback;
}

TObj* TQzExeDM::NewStyledTextPart(TObj& parent, std::int32_t kind) {
    TObj& source = *FindTextStyleSource(Board, kind, nullptr);
    auto* part = new TObj(&parent, source, true, kParentCurrentPage);  // the parent owns it
    PrepareStyledCopy(*part, source);
    part->SetPagePosQuiet(0);
    TextStyleFlags |= kCopiedStyleFlag;
    CompileNewTextPart(*part);
    return part;
}

void TQzExeDM::ViewPointInBoard(double x, double y, double& bx, double& by) const {
    const TBoardViewTransform view = BoardWindowServices().ViewTransform();
    bx = (x + view.OriginX) / (view.ScaleX != 0 ? view.ScaleX : 1);
    by = -(y + view.OriginY) / (view.ScaleY != 0 ? view.ScaleY : 1);
    if (!Board || !Board->Parent) return;
    // Into the board part's own frame, from the frame of the board it sits on.
    double xs[3] = {0, 1, 0}, ys[3] = {0, 0, 1};
    Board->PointsToAncestor(Board->Root, xs, ys, 3);
    const double ax = xs[1] - xs[0], ay = ys[1] - ys[0], bxv = xs[2] - xs[0], byv = ys[2] - ys[0];
    const double det = ax * byv - bxv * ay;
    if (std::abs(det) > 1e-12) {
        const double dx = bx - xs[0], dy = by - ys[0];
        bx = (dx * byv - bxv * dy) / det;
        by = (ax * dy - dx * ay) / det;
    }
}

TObj& TQzExeDM::NewTextPartLikePage(TObj& parent, std::int32_t kind) {
    TObj& source = *FindTextStyleSource(&parent, kind, nullptr);
    auto* typed = new TObj(&parent, source, true, kParentCurrentPage);  // the parent owns it
    PrepareStyledCopy(*typed, source);
    typed->Lock = false;
    typed->Local = false;
    typed->Clip = false;
    for (std::int32_t page = typed->PageCount() - 1; page >= 0; --page)
        if (page != typed->CurPage) typed->DeletePage(page, nullptr);
    if (typed->GetMouseMode() != 0 || typed->GetMouseParentMode() != 0) {
        typed->SetMouseMode(0, nullptr);
        typed->SetMouseParentMode(0, nullptr);
    }
    if (NameStem(typed->Name) != kTextName) typed->Rename(kTextName, false);
    TextStyleFlags |= kCopiedStyleFlag;
    if (parent.Parent && &source == TextStylePart.get()) {
        // The default style shows at its nominal size inside a scaled part.
        const double sx = parent.GetScaleX(), sy = parent.GetScaleY();
        if (sx != 0) typed->ScaleX /= sx;
        if (sy != 0) typed->ScaleY /= sy;
    }
    CompileNewTextPart(*typed);
    return *typed;
}

void TQzExeDM::KeyCharToTextPart(TObj& part, std::int32_t character) {
    if (DragState != DragNone) {
        SwapLayerIfDrawing();
        DragState = DragTyped;
    }
    TBoardWindowServices& window = BoardWindowServices();
    const std::uint32_t held = window.HeldModifiers();
    if ((held & KeyCtrl) || (character == kEnter && (held & KeyShift))) return;
    if (part.Kind == KindText) {
        PostTypedCharacter(part, character);
        return;
    }
    if (character < 32 || !Board) return;
    std::string utf8;
    platform::AppendUtf8(utf8, static_cast<char32_t>(character));
    const std::int32_t kind = !utf8.empty() && static_cast<unsigned char>(utf8[0]) >= 0x80 ? -1 : 1;

    TObj* typed = &NewTextPartLikePage(*Board, kind);

    std::int32_t cx = 0, cy = 0;
    window.TypingPoint(cx, cy);
    double bx = 0, by = 0;
    ViewPointInBoard(cx, cy, bx, by);
    const double f = IsOnToolButton(cx, cy) ? 0.9 : 1.0;
    const double halfW = f * Board->Width / 2.0, halfH = f * Board->Height / 2.0;
    typed->X = std::clamp(bx, -halfW, halfW);
    typed->Y = std::clamp(by, -halfH, halfH);
    if (TPlacement* placement = typed->FindPlacement(Board->CurPage)) {
        placement->X = typed->X;
        placement->Y = typed->Y;
    }

    typed->Settings.DragByte() = kMouseDragTyped;
    typed->SetText(" ");
    TextPart = typed;
    if (auto* data = dynamic_cast<TTextObjData*>(typed->KindData.get())) data->Save(nullptr);
    ChangeHub().NotifyObjReplaced(nullptr, typed, -1, nullptr);

    PostTypedCharacter(*typed, kBackSpace);
    if (character > 32) PostTypedCharacter(*typed, character);

    if (SelectByPen) {
        SimMainServices().SelectRunObject(typed);
    } else {
        const std::int32_t tool = ActiveTool;
        ActiveTool = ToolScissors;
        SimMainServices().SelectRunObject(typed);
        ActiveTool = tool;
    }
    window.RepeatPointerMove();
}

}  // namespace tallisk
