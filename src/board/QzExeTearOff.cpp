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

TObj& TQzExeDM::TearOffCopy(TObj& source) {
    TObj& copy = *new TObj(Board, source, true, 0x8000);
    if (ClearedParentMode(copy.GetMouseParentMode())) copy.SetMouseParentMode(0, nullptr);
    if (DragModeOf(copy) == 0) SetDragMode(copy, 4);
    CutLayerIntoImagePart(copy, source, nullptr, nullptr, nullptr, true);
    if (copy.Parent == source.Parent) copy.SetZOrder(-1, source.GetZOrder(-1) + 1, nullptr);
    TObj::DeleteUnusedConnectors(copy, nullptr);
    ReparentKeepPlacement(copy, source);
    ChangeHub().NotifyObjReplaced(nullptr, &copy, -1, nullptr);
    // A value part torn out of the part whose variables it shows keeps showing them.
    if (copy.Kind == KindTable) ValueParts().RetargetValuePart(copy, source);
    const double pagePos = copy.PagePos;
    TakeIntoRun(copy);
    if (copy.PagePos != pagePos) copy.SetPagePosQuiet(pagePos);
    SimMainServices().SelectRunObject(&copy);
    return copy;
}

void TQzExeDM::ContinueSelectionDrag(double px, double py, TObj& selected) {
    if (!Board) return;
    TBoardWindowServices& window = BoardWindowServices();
    const TBoardViewTransform view = window.ViewTransform();
    if (DragState == DragOnSelection) {
        TObjMatrix m;
        selected.GetTransformedBounds(Board, view.ScaleX, view.ScaleY, &m);
        const double vx = px + view.OriginX, vy = py + view.OriginY;
        if (selected.HitTest(Board, m.InverseX(vx, vy), m.InverseY(vx, vy), TapRadius() + 4, m)) return;
        DragState = DragCopyOut;
        TObj& copy = TearOffCopy(selected);
        DragCopy = &copy;
        DragCopySource = &selected;
        DragCopyMoved = false;
        return;
    }
    if (DragState != DragCopyOut || !DragCopy || DragCopy->Parent != Board) return;
    // The copy's centre follows the pointer, inside the board.
    const double fx = view.ScaleX != 0 ? view.ScaleX : 1, fy = view.ScaleY != 0 ? view.ScaleY : 1;
    const double halfW = Board->Width / 2, halfH = Board->Height / 2;
    const double x = std::clamp((px + view.OriginX) / fx, -halfW, halfW);
    const double y = std::clamp((py + view.OriginY) / fy, -halfH, halfH);
    const double oldX = DragCopy->X, oldY = DragCopy->Y;
    DragCopy->SetX(x);
    DragCopy->SetY(-y);
    DragCopy->SetXFrom(nullptr, &oldX);
    DragCopy->SetYFrom(nullptr, &oldY);
}

}  // namespace tallisk
