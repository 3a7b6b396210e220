// A drag that starts on the selected part and leaves it tears a copy off: the copy, with the
// drawings lying on the part, is dragged on under the pointer while the part stays.
#include <algorithm>

#include "board/BoardWindow.h"
#include "board/CutParts.h"
#include "board/QzExe.h"
#include "machine/ValuePartServices.h"
#include "parts/Services.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

bool ClearedParentMode(std::int32_t mode) { return mode == 5 || mode == 6 || mode == 9 || mode == 10; }

}  // namespace

// What every pulled-out copy gets: its place right above a sibling source, no loose connectors,
// the source's place and size on the board, its report as added, and its start in the run.
void TQzExeDM::SettlePulledCopy(TObj& copy, TObj& source) {
    if (copy.Parent == source.Parent) copy.SetZOrder(-1, source.GetZOrder(-1) + 1, nullptr);
    TObj::DeleteUnusedConnectors(copy, nullptr);
    ReparentKeepPlacement(copy, source);
    ChangeHub().NotifyObjReplaced(nullptr, &copy, -1, nullptr);
    const double pagePos = copy.PagePos;
    TakeIntoRun(copy);
    if (copy.PagePos != pagePos) copy.SetPagePosQuiet(pagePos);
}

TObj& TQzExeDM::TearOffCopy(TObj& source) {
    TObj& copy = *new TObj(Board, source, true, 0x8000);
    if (ClearedParentMode(copy.GetMouseParentMode())) copy.SetMouseParentMode(0, nullptr);
    if (DragModeOf(copy) == 0) SetDragMode(copy, 4);
    CutLayerIntoImagePart(copy, source, nullptr, nullptr, nullptr, true);
    // A value part torn out of the part whose variables it shows keeps showing them.
    if (copy.Kind == KindTable) ValueParts().RetargetValuePart(copy, source);
    SettlePulledCopy(copy, source);
    SimMainServices().SelectRunObject(&copy);
    return copy;
}

TObj& TQzExeDM::MoveIntoSelection(TObj& dragged, TObj& selected) {
    TObj& copy = *new TObj(&selected, dragged, true, 0x8000);
    SettlePulledCopy(copy, dragged);
    dragged.RemoveFromParent(dragged.Parent->CurPage, nullptr);
    return copy;
}

void TQzExeDM::ContinueSelectionDrag(double px, double py, TObj& selected) {
    if (!Board) return;
    TBoardWindowServices& window = BoardWindowServices();
    const TBoardViewTransform view = window.ViewTransform();
    const double vx = px + view.OriginX, vy = py + view.OriginY;
    if (DragState == DragOnSelection) {
        TObjMatrix m;
        selected.GetTransformedBounds(Board, view.ScaleX, view.ScaleY, &m);
        if (selected.HitTest(Board, m.InverseX(vx, vy), m.InverseY(vx, vy), TapRadius() + 4, m)) return;
        DragState = DragCopyOut;
        // A part the window drags across the selected part and off it again goes into it; otherwise
        // the drag pulls a copy of the selected part out.
        TObj* dragged = window.DraggedPart();
        const bool into = dragged && dragged != &selected && dragged->Parent && Board->ContainsPart(dragged) &&
                          !dragged->ContainsPart(&selected);
        DragCopySource = into ? dragged : &selected;
        DragCopy = into ? &MoveIntoSelection(*dragged, selected) : &TearOffCopy(selected);
        DragCopyMoved = into;
        return;
    }
    if (DragState != DragCopyOut || !DragCopy || !DragCopy->Parent) return;
    // The copy's centre follows the pointer in its parent's frame, inside the board.
    TObj& parent = *DragCopy->Parent;
    double x = 0, y = 0;
    if (&parent == Board) {
        const double fx = view.ScaleX != 0 ? view.ScaleX : 1, fy = view.ScaleY != 0 ? view.ScaleY : 1;
        const double halfW = Board->Width / 2, halfH = Board->Height / 2;
        x = std::clamp(vx / fx, -halfW, halfW);
        y = std::clamp(vy / fy, -halfH, halfH);
    } else {
        TObjMatrix m;
        parent.GetTransformedBounds(Board, view.ScaleX, view.ScaleY, &m);
        x = m.InverseX(vx, vy);
        y = m.InverseY(vx, vy);
    }
    const double oldX = DragCopy->X, oldY = DragCopy->Y;
    DragCopy->SetX(x);
    DragCopy->SetY(-y);
    DragCopy->SetXFrom(nullptr, &oldX);
    DragCopy->SetYFrom(nullptr, &oldY);
}

void TQzExeDM::FinishCopyDrag() {
    if (!DragCopy) return;
    TObj* copy = DragCopy;
    TObj* source = DragCopySource;
    if (DragCopyMoved && copy->Parent && copy->Parent->PageCount() >= 1) PlaceOnEveryPage(*copy);
    TBoardCommand command;
    command.Code = 45;
    command.Part = copy;
    // A part moved into the selection may have left the board with its last page.
    command.Other = Board && Board->ContainsPart(source) ? source : nullptr;
    BoardWindowServices().PostCommand(command);
    DragCopy = DragCopySource = nullptr;
    DragCopyMoved = false;
}

}  // namespace tallisk
