// The moves of a gesture: strokes growing with pressure or pen speed and reported in pieces, page
// swipes and scrubbing, and the hover state that tells the main window where a press would go.
#include <algorithm>
#include <cmath>

#include "board/BoardGeometry.h"
#include "board/BoardWindow.h"
#include "board/LayerPixel.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/TimeOfDay.h"
#include "imaging/Cursor.h"
#include "imaging/Image.h"
#include "parts/ObjMatrix.h"
#include "parts/Services.h"
#include "platform/Cursors.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// Without the main form the tick stays 0, so ReportPiece sees no time pass and splits pieces by
// position only.
std::uint32_t RunTickCount() { return SimMainF ? SimMainF->SimTime : 0; }

}  // namespace

void TQzExeDM::FlushReport(std::int32_t page) {
    if (ReportRect.IsEmpty()) return;
    const IntRect piece = ReportRect;
    // The pending piece is copied and cleared before it is reported, so a call coming back here
    // during the report finds nothing to send twice.
    ReportRect = {};
    ReportTick = RunTickCount();
    ReportLayerDrawn(&piece, page, nullptr, DragState == DragEraser ? 1 : 0);
}

// Collects stroke segments into one rectangle and reports it when the stroke moves away or time
// runs out. A piece begun at tick 10 still takes an overlapping segment at tick 11; at tick 12 it
// is flushed and a new one starts.
void TQzExeDM::ReportPiece(const IntRect& segment) {
    const std::uint32_t tick = RunTickCount();
    if (ReportRect.IsEmpty()) {
        ReportRect = segment;
        ReportTick = tick;
        return;
    }
    // A segment already covered adds no area, so it is dropped whatever the time.
    if (RectInside(segment, ReportRect)) return;
    // A piece grows while the stroke stays where it is, for one run tick past its start at most.
    if (tick - ReportTick <= 1 && RectsOverlap(segment, ReportRect)) {
        ReportRect = UnionRect(ReportRect, segment);
        return;
    }
    FlushReport(Board ? Board->CurPage : 0);
    ReportRect = segment;
    ReportTick = tick;
}

// Extends the stroke from StrokePrevX and StrokePrevY to the new point: draws into the layer,
// records the point for pens, then repaints and reports the area touched. Returns true even when
// there is no layer or view to draw on.
bool TQzExeDM::MoveStroke(double px, double py) {
    if (!LayerPixels || ViewWidth <= 0 || ViewHeight <= 0) return true;
    const double fx = ZoomScaleX();
    const double fy = ZoomScaleY();
    double bx = 0, by = 0;
    ViewToBoard(px, py, bx, by);
    if (PenUsesStrokeMask()) {
        // Line pens draw one straight horizontal or vertical band from the press point.
        const bool vertical = std::abs(TruncInt(px - PointerX)) < std::abs(TruncInt(py - PointerY));
        double sx = 0, sy = 0;
        ViewToBoard(PointerX, PointerY, sx, sy);
        // When the line flips between horizontal and vertical, the band drawn so far is wrong. The
        // layer goes back to the snapshot, the mask is emptied and the stroke starts again at the
        // press point.
        if (vertical != LineIsVertical) {
            LineIsVertical = vertical;
            RevertToSnapshot();
            if (StrokeBlendMask)
                std::fill_n(StrokeBlendMask.get(),
                            static_cast<std::size_t>(std::int64_t{LayerWidth} * LayerHeight), 0);
            StrokePrevX = sx;
            StrokePrevY = sy;
            GestureRect = {TruncInt(PointerX), TruncInt(PointerY), TruncInt(PointerX), TruncInt(PointerY)};
        }
        if (vertical)
            bx = sx;
        else
            by = sy;
    }
    LayerDirty = true;
    const double lx = static_cast<double>(LayerWidth) / ViewWidth,
                 ly = static_cast<double>(LayerHeight) / ViewHeight;
    // Coordinates go over doubled, which keeps half pixels after truncation. With a layer twice as
    // wide as the view, bx = 100.25 becomes 2 * 100.25 * 2 = 401.
    StrokeSegment(TruncInt(2 * StrokePrevX * lx), TruncInt(2 * StrokePrevY * ly), TruncInt(2 * bx * lx),
                  TruncInt(2 * by * ly));
    if (IsPenDrag(DragState)) {
        // Points are kept as x, y pairs in tenths of a layer pixel, and only for pens; the eraser
        // leaves none.
        StrokePoints.push_back(TruncInt(10 * bx * lx));
        StrokePoints.push_back(TruncInt(10 * by * ly));
    }
    // Turns the tip box from layer to view pixels, with 2 to spare for rounding: a box of 8 on a
    // layer of 1600 and a view of 800 gives 8 * 800 / 1600 + 2 = 6.
    const std::int32_t mx = TipBox * ViewWidth / std::max(LayerWidth, 1) + 2;
    const std::int32_t my = TipBox * ViewHeight / std::max(LayerHeight, 1) + 2;
    IntRect seg{TruncInt(std::min(StrokePrevX, bx)) - mx, TruncInt(std::min(StrokePrevY, by)) - my,
                TruncInt(std::max(StrokePrevX, bx)) + mx, TruncInt(std::max(StrokePrevY, by)) + my};
    seg = Intersect(seg, IntRect{0, 0, ViewWidth, ViewHeight});
    if (IsZoomed()) {
        // The inverse of ViewToBoard: from here on the segment is in window pixels, as repainting
        // and reporting expect.
        seg = {TruncInt((seg.left - ViewRect.left) * fx), TruncInt((seg.top - ViewRect.top) * fy),
               TruncInt((seg.right - ViewRect.left) * fx), TruncInt((seg.bottom - ViewRect.top) * fy)};
    }
    InvalidateBoardRect(seg);
    // A stroke on the preview plane, such as a lasso, isn't ink on the layer, so it isn't
    // reported.
    if (!PreviewPlane && !seg.IsEmpty()) ReportPiece(seg);
    StrokePrevX = bx;
    StrokePrevY = by;
    return true;
}

// Serves hover and drag alike. It works out the pen width, sorts arrow moves into page swipes or
// others, then hands the move to the branch for the current DragState and widens the gesture box.
// False means the move wasn't used here.
bool TQzExeDM::PointerMove(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj* part) {
    double px = 0, py = 0;
    ReadPoint(x, y, px, py);
    if (!DrawingToolsOn || !ViewImage || KeyToolSwitch) return false;
    TBoardWindowServices& window = BoardWindowServices();
    TObj* selected = SimMainServices().FocusPart();
    // Hovering outside rectangle 8 closes the mini panel; that one lies beyond the eight that a
    // press is tested against. Kind 11 stays open.
    if (buttons == 0 && MiniPanelKind != 0 && MiniPanelKind != 11 &&
        !MiniPanelRects[8].Contains(TruncInt(px), TruncInt(py)))
        CloseMiniPanel();
    if (ActiveTool == ToolScissors && selected && !window.MovedSincePress()) return false;

    const std::int32_t kind = CurrentPenKind();
    if (IsPenSlot(ActiveTool) && buttons != 0 && (kind == PenKindPen || kind == PenKindPseudoPressure)) {
        const double diameter = 1.5 * ToolPenDiameter(ActiveTool);
        const TStylusState stylus = window.Stylus();
        const bool pressure = PressureOn >= 0 && stylus.Present && stylus.Pressure != -1;
        double width = -1;
        if (pressure) {
            // Full pressure of 4096 gives one and a half times the pen size: a pen of 6 has a
            // diameter of 9, and pressure 2048 draws 4.5 wide.
            width = stylus.Pressure * diameter / 4096;
        } else if (kind == PenKindPseudoPressure) {
            TrackPenSpeed(TruncInt(px), TruncInt(py), MsOfDay(), TruncInt(diameter));
            width = InkBudget() * diameter / 4096;
        }
        if (width >= 0) {
            PenRadiusSetup(width);
            // Shifts the last width into first place, so a segment knows its width at both ends
            // and can taper between them.
            SegmentWidths = {SegmentWidths[1], width};
        } else {
            // A plain pen without a pressure reading leaves the width at -1 and comes here, where
            // zeros stand for no varying width.
            SegmentWidths = {0, 0};
        }
    } else {
        SegmentWidths = {0, 0};
    }
    PressFlags = buttons;
    // PointerDown uses this stored point when a press comes as a button id without a position.
    PressPointX = px;
    PressPointY = py;
    PointerPart = part;

    const std::int64_t tap = TapRadius();
    if (buttons == 1) {
        const std::int64_t moved = SquaredDistance(PointerX, PointerY, px, py);
        // Both marks are only set here, so moving back to the press point doesn't undo them. With
        // a tap radius of 8, the limits are 8 and 16 pixels, compared as squares.
        if (moved >= tap * tap) MovedBeyondTap = true;
        if (moved >= 4 * tap * tap) MovedBeyondDrag = true;
        if (DragState == DragPageSwipe) {
            // Pulling a page swipe more than 4 pixels back past its start cancels it: started
            // leftwards at 300, it ends at 305. The slack keeps a trembling hand from ending it,
            // and the page position returns to that of the press.
            const bool back = (PageDragState == 1 && px > PageDragStartX + 4) ||
                              (PageDragState == 2 && px < PageDragStartX - 4);
            if (back) {
                platform::Cursors().ShowCursor(0);
                SwipeKind = 1;
                DragState = DragNone;
                if (Board && Board->PagePos != DragPagePos) Board->SetPagePos(DragPagePos);
                DragPagePosNow = DragPagePos;
                InvalidateBoardRect(ViewImage->PlaceRect);
            }
        }
        // Decides whether a drag with the arrow or scissors turns a page. SwipeKind 0 is
        // undecided, 2 is leftwards, 3 is rightwards, and 1 rules a swipe out for the rest of the
        // press.
        if (DragState == DragNone && (ActiveTool == ToolArrow || ActiveTool == ToolScissors)) {
            const std::int32_t t = ViewWidth / 3;
            if (!ArrowDragTurnsPage || window.DraggedPart()) SwipeKind = 1;
            const std::int32_t dx = TruncInt(px) - TruncInt(PointerX), dy = TruncInt(py) - TruncInt(PointerY);
            SwipeExtent = {std::min(SwipeExtent[0], dx), std::max(SwipeExtent[1], dx),
                           std::min(SwipeExtent[2], dy), std::max(SwipeExtent[3], dy)};
            // A swipe may not turn round: after reaching -20, coming back to -11 is 9 pixels and
            // rules it out. So does a mainly vertical move of more than a sixth of the view width.
            if ((SwipeExtent[0] < -8 && dx - SwipeExtent[0] > 8) ||
                (SwipeExtent[1] >= 9 && SwipeExtent[1] - dx > 8) ||
                (SwipeExtent[2] < -8 && dy - SwipeExtent[2] > 8) ||
                (SwipeExtent[3] >= 9 && SwipeExtent[3] - dy > 8) ||
                (std::abs(dy) > std::abs(dx) && std::abs(dy) > t / 2))
                SwipeKind = 1;
            const std::int64_t d2 = std::int64_t{dx} * dx + std::int64_t{dy} * dy;
            if (d2 < std::int64_t{t} * t) {
                // A swipe has to cover a third of the view width. The 4 pixels of slack keep a
                // chosen direction from being lost by wavering at that distance.
                if ((SwipeKind == 2 || SwipeKind == 3) && d2 < std::int64_t{t - 4} * (t - 4)) SwipeKind = 1;
            } else if (IsZoomed()) {
                if (SwipeKind == 2 || SwipeKind == 3) SwipeKind = 1;
            } else if (SwipeKind != 1) {
                const double pi = std::acos(-1.0);
                // Splits the circle into 16 sectors, turned by half a sector so that the main
                // directions lie mid-sector. Straight left gives 0.5 or 16.5, both sector 0 after
                // the remainder; straight right gives 8.5, sector 8.
                const std::int32_t sector =
                    static_cast<std::int32_t>(std::trunc((std::atan2(dy, dx) + pi + pi / 16) * 8 / pi)) % 16;
                std::int32_t direction = 0;
                if (ArrowDragTurnsPage && !window.DraggedPart()) {
                    // Three sectors each way accept a slant of up to about 34 degrees.
                    if (sector == 0 || sector == 1 || sector == 15) direction = 2;
                    if (sector >= 7 && sector <= 9) direction = 3;
                }
                if (SwipeKind == 0 && direction != 0)
                    SwipeKind = direction;
                else if (SwipeKind != direction)
                    SwipeKind = 1;
            }
            // Until the direction is settled the stroke start follows the pointer.
            if (SwipeKind == 0) ViewToBoard(px, py, StrokePrevX, StrokePrevY);
            if (SwipeKind == 2 || SwipeKind == 3) BeginPageDrag(TruncInt(px), TruncInt(py));
        }
    }
    if (ConnectorPart) {
        // A figure follows the pointer even with no button down, so this has to come before the
        // hover exit.
        MoveShapeFigure(px, py, buttons);
        return true;
    }
    if (buttons == 0) return UpdateCursor(ActiveTool == ToolArrow, part);
    if (DragState == DragNone) return false;

    if (DragState == DragEraser && selected && !MiniPanelRects[9].Contains(TruncInt(px), TruncInt(py))) {
        TObjMatrix m;
        const TBoardViewTransform view = window.ViewTransform();
        // Fills m, which the inverse mapping below needs to take the pointer into the part's own
        // coordinates.
        selected->GetTransformedBounds(Board, view.ScaleX, view.ScaleY, &m);
        const double vx = px + view.OriginX, vy = py + view.OriginY;
        if (selected->HitTest(Board, m.InverseX(vx, vy), m.InverseY(vx, vy), static_cast<std::int32_t>(tap),
                              m)) {
            // The stroke so far was the start of a drag on the selected part.
            CommitLayerChange();
            DragState = DragOnSelection;
            SetButtonPressed(ToolEraser, 0);
        }
    }
    // Away from the selected part the eraser keeps erasing (the chain below reaches its stroke).
    if ((DragState == DragOnSelection || DragState == DragCopyOut) && selected) {
        ContinueSelectionDrag(px, py, *selected);
    } else if (DragState == DragPageSwipe && Board) {
        // Half the view width turns a whole page: with a view of 800, starting on page 3 and
        // moving 200 left gives 3 + 200 * 2 / 800 = 3.5.
        double shown = DragPagePos;
        if ((PageDragState == 1 && px < PageDragStartX) || (PageDragState == 2 && px > PageDragStartX))
            shown = DragPagePos - (px - PageDragStartX) * 2 / std::max(ViewWidth, 1);
        // Keeps the position from page 0 up, at most one page back and just short of one page on,
        // so from page 3 it stays between 2 and 3.99999999.
        shown = std::min(std::max({shown, 0.0, std::trunc(DragPagePos) - 1}), DragPagePos + 1 - 1e-8);
        if (shown != DragPagePosNow) {
            DragPagePosNow = shown;
            InvalidateBoardRect(ViewImage->PlaceRect);
        }
    } else if (DragState >= DragPrevPageButton && DragState <= DragSecondPress && MovedBeyondDrag) {
        const double distance = std::sqrt(static_cast<double>(SquaredDistance(PointerX, PointerY, px, py)));
        // Only the distance past twice the tap radius counts, so the scrub starts at 0 instead of
        // jumping.
        const std::int32_t s = std::max(0, TruncInt(distance - 2.0 * static_cast<double>(tap)));
        const bool first = DragState <= DragToolButton;
        // Each pressed-button state has its dragged counterpart four places on; first marks the
        // move that makes the change.
        if (first) DragState += 4;
        if (ActiveTool == ToolUndo || ActiveTool == ToolRedo) {
            if (first) ChangeHub().RequestGoto(0x40000004);
            ChangeHub().RequestGoto(ActiveTool == ToolUndo ? -s : s);
        }
        if (first && (DragState == DragPrevPageScrub || DragState == DragNextPageScrub) && Board)
            PageAtPress = Board->CurPage;
        // One page for each tap radius: with a radius of 8, 40 pixels leave s = 24, three pages,
        // so page 5 goes back to page 2. Both ends of the page range stop it, and only PageShown
        // changes here.
        if (PageAtPress != -1 && Board && tap > 0) {
            std::int32_t page = PageShown;
            if (DragState == DragPrevPageScrub)
                page = std::max(0, PageAtPress - s / static_cast<std::int32_t>(tap));
            if (DragState == DragNextPageScrub)
                page = std::min(Board->PageCount() - 1, PageAtPress + s / static_cast<std::int32_t>(tap));
            PageShown = page;
        }
        if (first)
            SetButtonPressed(DragState == DragSecondPress ? ActiveTool : PressedButton,
                             DragState == DragSecondPress ? 1 : 0);
    } else if ((DragState >= DragEraser && DragState <= DragPenLast) || PreviewPlane) {
        MoveStroke(px, py);
    } else if (DragState == DragZoom && !PreviewPlane && ViewWidth > 0 && ViewHeight > 0) {
        // Panning the zoomed view, kept inside the board.
        const std::int32_t dx = TruncInt((PointerX - px) * ViewRectAtPress.Width() / ViewWidth);
        const std::int32_t dy = TruncInt((PointerY - py) * ViewRectAtPress.Height() / ViewHeight);
        // The offset may not push the rectangle past the view's edges: from 100 to 500 in a view
        // of 800, it stays between -100 and 300.
        const std::int32_t ox = std::clamp(dx, -ViewRectAtPress.left, ViewWidth - ViewRectAtPress.right);
        const std::int32_t oy = std::clamp(dy, -ViewRectAtPress.top, ViewHeight - ViewRectAtPress.bottom);
        const IntRect moved{ViewRectAtPress.left + ox, ViewRectAtPress.top + oy, ViewRectAtPress.right + ox,
                            ViewRectAtPress.bottom + oy};
        // The view moves there in the update cycle, which tells the history and the peers.
        const IntRect& now = ZoomPending ? ZoomTargetRect : ViewRect;
        if (!(moved == now)) {
            ZoomTargetRect = moved;
            ZoomSource = nullptr;
            ZoomPending = true;
            InvalidateBoardRect(ViewImage->PlaceRect);
        }
    }
    const std::int32_t ix = TruncInt(px), iy = TruncInt(py);
    GestureRect = {std::min(GestureRect.left, ix), std::min(GestureRect.top, iy),
                   std::max(GestureRect.right, ix), std::max(GestureRect.bottom, iy)};
    // Clears the flag once the pointer has come back more than 8 pixels from its furthest point
    // towards the press: pressed at 100, out to 40 and back to 60.
    if ((GestureRect.left + 8 < px && px < PointerX) || (PointerX < px && px < GestureRect.right - 8) ||
        (GestureRect.top + 8 < py && py < PointerY) || (PointerY < py && py < GestureRect.bottom - 8))
        StrokeFirstMove = false;
    return true;
}

// Sets EraseAllArmed and NoCursorChange from what lies under the pointer: a button, a part or ink.
// PointerDown reads NoCursorChange to choose between keeping and dropping the snapshot, so the
// hover state has to be current before a press.
void TQzExeDM::PointerHover(std::int32_t x, std::int32_t y, TObj* part, std::int32_t zone) {
    if (!ViewImage || ViewWidth <= 0 || ViewHeight <= 0) {
        EraseAllArmed = part != nullptr;
        NoCursorChange = false;
        return;
    }
    if (ConnectorPart) {
        EraseAllArmed = NoCursorChange = false;
        return;
    }
    TBoardWindowServices& window = BoardWindowServices();
    TObj* selected = SimMainServices().FocusPart();
    const bool onButton = ButtonsShown && !window.IsOverFocusPart(x, y) && ToolButtonAt(x, y) != ToolNone;
    if ((ActiveTool == ToolEraser || IsPenSlot(ActiveTool)) && LayerPixels) {
        NoCursorChange = false;
        if (onButton) {
            EraseAllArmed = false;
            return;
        }
        // A part under the eraser or pen counts only if some part is focused, if it has a mouse
        // mode of its own, or in zone 10.
        EraseAllArmed = part && (selected || part->GetEffectiveMouseMode() != 0 || zone == 10);
        if (EraseAllArmed) return;
        if (IsZoomed()) {
            NoCursorChange = true;
            return;
        }
        // The search radius is a button's width in layer pixels: 40 on a layer twice as wide as
        // the view gives 80.
        const std::int64_t r = ButtonRects[1].Width() * LayerWidth / ViewWidth;
        const std::int64_t cx = std::int64_t{x} * LayerWidth / ViewWidth,
                           cy = std::int64_t{y} * LayerHeight / ViewHeight;
        // Looks for ink in a circle round the pointer, cut off at the layer's edges, and stops at
        // the first drawn pixel. If none is found, both flags stay false.
        for (std::int64_t j = std::max<std::int64_t>(cy - r, 0);
             j <= std::min<std::int64_t>(cy + r, LayerHeight - 1); ++j)
            for (std::int64_t i = std::max<std::int64_t>(cx - r, 0);
                 i <= std::min<std::int64_t>(cx + r, LayerWidth - 1); ++i)
                if ((i - cx) * (i - cx) + (j - cy) * (j - cy) <= r * r &&
                    IsDrawn(LayerPixels[j * LayerWidth + i])) {
                    EraseAllArmed = false;
                    NoCursorChange = true;
                    return;
                }
        return;
    }
    if (ActiveTool == ToolArrow && LayerPixels && !selected) {
        EraseAllArmed = part != nullptr;
        NoCursorChange = false;
        bool inked = false;
        // Only the zoomed view tests the ink for the arrow, and only the one pixel under the
        // pointer.
        if (IsZoomed()) {
            double bx = 0, by = 0;
            ViewToBoard(x, y, bx, by);
            const std::int64_t lx = static_cast<std::int64_t>(bx * LayerWidth / ViewWidth);
            const std::int64_t ly = static_cast<std::int64_t>(by * LayerHeight / ViewHeight);
            inked = lx >= 0 && ly >= 0 && lx < LayerWidth && ly < LayerHeight &&
                    IsDrawn(LayerPixels[ly * LayerWidth + lx]);
        }
        if (onButton || inked) EraseAllArmed = NoCursorChange = false;
        return;
    }
    // Reached by the remaining tools, by the arrow while a part is focused, and when there is no
    // layer.
    EraseAllArmed = part && (ActiveTool == ToolEraser || ActiveTool == ToolArrow);
    NoCursorChange = true;
    if (onButton) EraseAllArmed = NoCursorChange = false;
}

}  // namespace tallisk
