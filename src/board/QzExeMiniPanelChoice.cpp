// What the mini panel's buttons do when released: most first take back the stroke or dot that
// opened the panel, then switch the tool, act on the selected part or on pages, or post a cut.
#include <algorithm>

#include "board/BoardNeighbours.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "parts/Services.h"
#include "run/RunUnits.h"

namespace tallisk {

namespace {

// Carries out a button release on the mini panel. The release handler first removes a pending
// connector, then acts on the panel's kind and the entry under the pointer, handing part and line
// panels to their own helpers. Tool changes happen at once, while cuts, the editor and several
// part actions are posted to the window as commands. Afterwards the panel closes and may open
// again at the same spot, so the kind left in the shared panel state decides what the user sees
// next.
void StopPageAnimation(TObj* board) {
    if (board) SimMainUnits().StopAnimation(*board, nullptr);
}

}  // namespace

// The round ends at slot 11 or at the first slot without a button, which is not skipped: from 10
// the count reaches 11 and falls back to ToolEraser.
void TQzExeDM::AdvanceNextPenSlot() {
    ++NextPenSlot;
    if (NextPenSlot >= 11 || ButtonIndexOf(NextPenSlot) < 0) NextPenSlot = ToolEraser;
}

// Returns true when an entry was under the pointer, even if another button than the left was
// released; in that case no entry acts, but the panel is still closed and perhaps shown again.
bool TQzExeDM::ReleaseOnMiniPanel(std::int32_t buttons) {
    const std::int32_t kind = MiniPanelKind, hot = MiniPanelHot, count = MiniPanelCount;
    const bool left = buttons == 1;
    if (ConnectorPart && hot >= 0 && left) {
        TObj* figure = ConnectorPart;
        // The member is cleared before the removal, so nothing reached from RemoveFromParent finds
        // the connector still pending.
        ConnectorPart = nullptr;
        figure->RemoveFromParent(-1, nullptr);
    }
    if (left && hot >= 0) {
        TObj* selected = SimMainServices().FocusPart();
        switch (kind) {
            case 6:
                TakeBackStroke();
                if (selected && Board && Board->ContainsPart(selected)) MiniPanelPartChoice(*selected, hot);
                break;
            case 4:
                if (hot == 0) {
                    TakeBackStroke();
                    StopPageAnimation(Board);
                    PostBoardCommand(36, nullptr, 1);
                }
                break;
            case 1:
            case 2:
            case 3:
                TakeBackStroke();
                // Only a panel of two entries has the alternative tool at entry 0. With kind 3 and
                // two entries, entry 0 picks the arrow and entry 1 the eraser; with one entry,
                // entry 0 already picks the eraser.
                if (count == 2 && hot == 0)
                    SelectTool(kind == 1 ? ToolScissors : ToolArrow);
                else
                    SelectTool(kind == 3 ? ToolEraser : LastPenSlot);
                break;
            case 9:
                if (hot == 0) {
                    TakeBackStroke();
                    // The offered pen is taken before the slot moves on, so the panel shown again
                    // below offers the pen after it.
                    SelectTool(NextPenSlot);
                    AdvanceNextPenSlot();
                }
                break;
            case 8:
                if (hot == 0) {
                    InsertBoardPage(Board, false, true);
                    if (Board && Board->GetPageKind(Board->CurPage) != 0) Board->SetPageKind(0);
                } else if (hot == 1) {
                    InsertBoardPage(Board, true, true);
                } else if (hot == 2) {
                    RemoveBoardPage();
                }
                break;
            case 11:
                if (hot == 0) {
                    CommitLayerChange();
                    PostBoardCommand(0);
                }
                break;
            case 5:
                MiniPanelLineChoice(hot);
                break;
            default:
                break;
        }
        // Tests the copy taken at the start, since MiniPanelKind itself becomes 9 here. That new
        // value is what makes the panel reopen below.
        if (kind >= 1 && kind <= 3) {
            // The panel offers the next pen from now on.
            SnapshotWholeLayer();
            MiniPanelKind = 9;
            NextPenSlot = LastPenSlot;
            AdvanceNextPenSlot();
        }
        if (kind == 5) SnapshotWholeLayer();
    }
    // A release off the entries leaves PressFlags and DragState as they were; false tells the
    // caller so.
    if (hot < 0) {
        CloseMiniPanel();
        return false;
    }
    PressFlags = 0;
    // Read before closing, but after the actions above, which may have changed the kind. The
    // position is read after closing, so CloseMiniPanel has to leave it in place.
    const std::int32_t after = MiniPanelKind;
    CloseMiniPanel();
    if (after == 9) ShowMiniPanel(9, MiniPanelX, MiniPanelY);
    // The focus is asked for anew, because the chosen action may have removed the part or dropped
    // the selection.
    if (after == 6 && SimMainServices().FocusPart()) ShowMiniPanel(6, MiniPanelX, MiniPanelY);
    DragState = DragNone;
    return true;
}

void TQzExeDM::MiniPanelPartChoice(TObj& part, std::int32_t hot) {
    const bool six = MiniPanelCount == 6;
    // A panel of six has an extra entry at 3, which pushes the last two from 3 and 4 to 4 and 5.
    const std::int32_t order = six ? 4 : 3, last = six ? 5 : 4;
    // Packs the panel's position into one number, Y above the low 16 bits: X 100 and Y 2 give
    // 131172. The 64-bit factor keeps a large Y from overflowing, and a negative X borrows from
    // the Y part.
    const std::int64_t anchor = MiniPanelX + std::int64_t{MiniPanelY} * 65536;
    TBoardWindowServices& window = BoardWindowServices();
    if (hot == 0 || hot == 1) {
        if (hot == 0) {
            part.SetMouseDragMode(IsMovable(part) ? 0 : 4, nullptr);
        } else {
            const std::uint8_t m = ClickModeOf(part);
            if (m == 0) {
                BoardPartCommands().RunObjMenuCommand(&part, 24, 24);
            } else if (m >= 16) {
                part.SetMouseParentMode(0, nullptr);
            } else {
                BoardPartCommands().RunObjMenuCommand(&part, 25, 25);
                part.SetMouseParentMode(7, nullptr);
            }
        }
        PostBoardCommand(67, &part, anchor);
        TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
        DragState = DragNone;
    } else if (hot == 2) {
        if (StandaloneProgramMode)
            PostBoardCommand(5);
        else
            OpenPartEditorCommand(&part, false, false);
    } else if (hot == 3 && six) {
        TBoardCommand command;
        command.Code = 43;
        command.Part = &part;
        command.Other = part.Parent;
        window.PostCommand(command);
    } else if (hot == order) {
        window.ClearDisplayFlags();
        // The selection is dropped before the command is posted; the direct reordering below
        // selects the part again instead.
        const auto post = [&](std::int32_t code) {
            SimMainServices().SelectRunObject(nullptr);
            TBoardCommand command;
            command.Code = code;
            command.Part = &part;
            command.Other = Board;
            window.PostCommand(command);
        };
        if (!IsMovable(part)) {
            post(42);
        } else if (part.IsTopmost()) {
            post(41);
        } else {
            part.SetZOrder(-1, 9999, nullptr);
            SimMainServices().SelectRunObject(&part);
        }
    } else if (hot == last) {
        part.RemoveFromParent(-2, nullptr);
    }
}

// Entry 0 posts the cut whatever the marker says; entry 1 does so for a marker below 2, and
// otherwise makes a text part.
void TQzExeDM::MiniPanelLineChoice(std::int32_t hot) {
    // The last entry of the stroke's points is its end marker when their count is odd.
    std::vector<std::int32_t>& points = StrokePointsDone;
    const bool marked = points.size() % 2 == 1;
    if (hot == 1) {
        if (!marked)
            points.push_back(1);
        else if (points.back() == 0)
            points.back() = 1;
    }
    // The parity is tested again because the push may have changed it: six entries become seven,
    // with marker 1. The value is copied before TakeBackStroke touches the stroke.
    const std::int32_t marker = points.size() % 2 == 1 ? points.back() : 0;
    if (marker < 2 || hot == 0) {
        TakeBackStroke();
        StopPageAnimation(Board);
        PostBoardCommand(36, nullptr, 2);
        return;
    }
    // A marker of 2 or more: a text or table where the stroke lay.
    TakeBackStroke();
    GestureRect = MiniPanelAnchorRect;
    const std::size_t slot = static_cast<std::size_t>(std::clamp(ActiveTool - ToolEraser, 0, 9));
    // Colour fills bits 0 to 23, size bits 24 to 29, and bit 31 is set: colour 0x0000FF with size
    // 5 gives 0x850000FF. Sizes above 63 lose their upper bits.
    const std::int64_t style =
        (PenColour[slot] & 0xFFFFFFu) | (std::int64_t{PenSize[slot] & 0x3F} << 24) | (1LL << 31);
    const TBoardViewTransform view = BoardWindowServices().ViewTransform();
    TObj* target =
        MainWindowServices().PartAtPoint((GestureRect.left + GestureRect.right) / 2.0 + view.OriginX,
                                         (GestureRect.top + GestureRect.bottom) / 2.0 + view.OriginY, true);
    PostTextPartCommand(style, target);
}

// The first flag wins when both are set; with neither, the command carries 3.
void TQzExeDM::OpenPartEditorCommand(TObj* part, bool first, bool second) {
    CloseMiniPanel();
    PostBoardCommand(1, part, first ? 1 : second ? 2 : 3);
}

}  // namespace tallisk
