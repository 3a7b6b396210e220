// What a released gesture becomes: a zoom range, a scissors cut, or by the pen's kind a stroke that
// stays, a text part, a highlight box, or an offer of the mini panel.
#include <algorithm>
#include <cmath>

#include "board/BoardGeometry.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/TimeOfDay.h"
#include "imaging/Cursor.h"
#include "imaging/Image.h"
#include "parts/Services.h"
#include "run/RunUnits.h"

namespace tallisk {

namespace {

// Squares are compared, so no root is needed. The gap d2 must be under 48 units and under half the
// gesture's diagonal. A gap of 30 gives 4 * 900 = 3600: a 50 by 50 gesture (5000) is closed, a 40
// by 40 one (3200) is not.
bool IsClosedStroke(std::int64_t d2, const IntRect& gesture) {
    const std::int64_t w = gesture.Width(), h = gesture.Height();
    return d2 < 2304 && 4 * d2 < w * w + h * h;
}

}  // namespace

void TQzExeDM::FinishZoomRange() {
    const std::int64_t w = GestureRect.Width(), h = GestureRect.Height();
    PreviewPlane.reset();
    const std::int64_t tap = TapRadius();
    // One side reaching the tap radius is enough for a range; while already zoomed, no new range
    // is applied.
    if (!IsZoomed() && (w >= tap || h >= tap) && ViewWidth > 0 && ViewHeight > 0) {
        const double fx = static_cast<double>(ViewRect.Width() * w / ViewWidth) / ViewWidth;
        const double fy = static_cast<double>(ViewRect.Height() * h / ViewHeight) / ViewHeight;
        // The larger share serves both axes, so the new rectangle keeps the view's proportions,
        // and it never goes below a tenth. A 500 by 200 range in an unzoomed 1000 by 800 view
        // gives 0.5 and 0.25, hence a 500 by 400 rectangle.
        const double f = std::max({fx, fy, 0.1});
        const std::int32_t nw = TruncInt(ViewWidth * f), nh = TruncInt(ViewHeight * f);
        double cx = 0, cy = 0;
        ViewToBoard((GestureRect.left + GestureRect.right) / 2.0,
                    (GestureRect.top + GestureRect.bottom) / 2.0, cx, cy);
        std::int32_t left = TruncInt(cx - nw / 2.0), top = TruncInt(cy - nh / 2.0);
        // The rectangle is centred on the range and then pushed back inside the view; the max with
        // 0 keeps the clamp's limits in order.
        left = std::clamp(left, 0, std::max(ViewWidth - nw, 0));
        top = std::clamp(top, 0, std::max(ViewHeight - nh, 0));
        ApplyViewRect({left, top, left + nw, top + nh}, nullptr);
    }
    // IsZoomed is asked again because ApplyViewRect may have changed it. A tap that leaves the
    // view unzoomed returns to the tool held at the press.
    if (!MovedBeyondTap && !IsZoomed()) {
        SetButtonPressed(ToolZoom, 0);
        SetTool(ToolAtPress);
        SetButtonPressed(ToolAtPress, 1);
    }
}

void TQzExeDM::FinishScissorsLasso(std::int64_t d2) {
    const bool closed = IsClosedStroke(d2, GestureRect);
    const double zoom = ViewWidth > 0 ? static_cast<double>(ViewRect.Width()) / ViewWidth : 1.0;
    // The allowance grows with the gap between the ends and shrinks with zoom: a gap of 100 gives
    // 28, or 14 when half the view's width is shown.
    const double tolerance = std::trunc(std::sqrt(static_cast<double>(d2)) * 0.2 + 8) * zoom;
    // The straightness test reads PreviewPlane, so it must come before the move into RegionBuffer.
    const bool straight = !closed && IsStraightLasso(PreviewPlane.get(), tolerance);
    RegionBuffer = std::move(PreviewPlane);
    RegionWidth = LayerWidth;
    RegionHeight = LayerHeight;
    RegionRect = GestureRect;
    const std::int64_t tap = TapRadius();
    // A tap, or a straight snip shorter than two tap radii, counts as pressing a part and not as a
    // cut. The pressed part is traced up to the one lying directly on the board; if that already
    // has the focus, the arrow tool is chosen instead of selecting it again.
    if (!MovedBeyondTap || (straight && d2 < 4 * tap * tap)) {
        TObj* pressed = PressPart;
        while (pressed && pressed->Parent && pressed->Parent != Board) pressed = pressed->Parent;
        if (pressed && pressed->Parent == Board) {
            if (SimMainServices().FocusPart() == pressed)
                SelectTool(ToolArrow);
            else
                SimMainServices().SelectRunObject(pressed);
            SnapshotLayer();
            ShowMiniPanel(6, TruncInt(LastPointX), TruncInt(LastPointY));
        } else {
            SelectTool(ToolArrow);
        }
        InvalidateBoardRect(ViewImage->PlaceRect);
        // No cut follows, so the mask stored above is dropped.
        RegionBuffer.reset();
        return;
    }
    if (Board) SimMainUnits().StopAnimation(*Board, nullptr);
    if (closed) {
        NoteRegionCut();
        PostBoardCommand(36, nullptr, 0);
    } else {
        PostBoardCommand(straight ? 38 : 37);
    }
}

void TQzExeDM::FinishPenStroke(std::int64_t d2, std::int32_t now, bool panelOpen) {
    // This slot indexes PenColour and PenSize without a clamp, so the active tool must be a pen
    // when this is called.
    const std::size_t slot = static_cast<std::size_t>(ActiveTool - ToolEraser);
    StrokeDiameter = ToolPenDiameter(ActiveTool);
    const std::int32_t kind = CurrentPenKind();
    const std::int64_t w = GestureRect.Width(), h = GestureRect.Height();
    const bool closed = IsClosedStroke(d2, GestureRect);
    const std::int32_t elapsed = MsBetween(now, PressTime);
    switch (kind) {
        case PenKindText: {
            // The order matters: TakeBackStroke removes only what SaveStrokeDiff has just
            // recorded.
            SaveStrokeDiff(false);
            RecogniseStraightStroke();
            TakeBackStroke();
            const TBoardViewTransform view = BoardWindowServices().ViewTransform();
            TObj* target = MainWindowServices().PartAtPoint(
                (GestureRect.left + GestureRect.right) / 2.0 + view.OriginX,
                (GestureRect.top + GestureRect.bottom) / 2.0 + view.OriginY, true);
            if (!MovedBeyondTap && target) SimMainServices().SelectRunObject(target);
            // Colour sits in the low 24 bits, size in the next six, and bit 31 is always set; a
            // drag taller than wide adds bit 30. Colour 0x112233 at size 5 gives 0x85112233, or
            // 0xC5112233 when tall.
            std::int64_t style =
                (PenColour[slot] & 0xFFFFFFu) | (std::int64_t{PenSize[slot] & 0x3F} << 24) | (1LL << 31);
            if (h > w && MovedBeyondTap) style |= 1LL << 30;
            PostTextPartCommand(style, target);
            break;
        }
        case PenKindLine:
        case PenKindLineMarker:
            // The region size: a loop fills its inside, an open stroke becomes a highlight box over
            // its range.
            if (PenSize[slot] == 7 && closed) {
                FinishLineRegion();
            } else if (PenSize[slot] == 7) {
                SaveStrokeDiff(false);
                // A gesture without width has no box to fill, so its ink stays.
                if (w > 0) {
                    RecogniseStraightStroke();
                    TakeBackStroke();
                    RegionRect = GestureRect;
                    FillPenRect();
                }
            }
            break;
        case PenKindHide:
        case PenKindTransparent:
            // An open panel is passed as at least 1, which keeps it distinct from 0 for no panel.
            FinishRegionStroke(LastPointX, LastPointY, now, panelOpen ? std::max(MiniPanelKind, 1) : 0, d2);
            break;
        default: {
            const std::int64_t diagonal = w * w + h * h;
            if (!NoCursorChange && !MovedBeyondTap) {
                if (elapsed <= TapMs && !panelOpen && PressCursor != CURPOINT)
                    ShowMiniPanel(3, TruncInt(LastPointX), TruncInt(LastPointY));
            } else if (d2 < 2304 && diagonal > 9 * d2) {
                // Near ends on a straight stroke mean it went out and came back. The recogniser
                // runs before the size test, so StrokePoints is reduced to two points even if no
                // panel 5 follows.
                if (RecogniseStraightStroke() && diagonal > 2500) {
                    ShowMiniPanel(5, TruncInt(LastPointX), TruncInt(LastPointY));
                } else if (elapsed >= TapMs && diagonal > 2304) {
                    MenuPart = nullptr;
                    ShowMiniPanel(4, TruncInt(LastPointX), TruncInt(LastPointY));
                }
            }
            break;
        }
    }
    DragState = DragNone;
}

}  // namespace tallisk
