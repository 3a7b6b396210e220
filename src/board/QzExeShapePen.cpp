// The shape pen: instead of ink it builds a figure part while the pointer moves.  A drag gives a
// line, a rectangle or an ellipse; point by point, each press adds a corner until a second tap on
// the last one ends the figure.  The figure's points go through TFigureParts.
#include <algorithm>
#include <cmath>

#include "board/BoardGeometry.h"
#include "board/BoardWindow.h"
#include "board/FigureParts.h"
#include "board/QzExe.h"
#include "common/TimeOfDay.h"
#include "imaging/Image.h"
#include "parts/Services.h"
#include "run/RunUnits.h"

namespace tallisk {

namespace {

// SetPoint takes one of these as its kind. The first two are stored with a point; kDeletePoints
// removes points instead, with index -1 before a figure is rebuilt from point 0 and index -2 to
// shorten the list from its end.
constexpr std::uint8_t kLinePoint = 1, kArcPoint = 2, kDeletePoints = 15;

struct BoardPoint {
    double x = 0, y = 0;
};

// A square of 100 board units, or a circle of that diameter, around the figure's origin.
void MakeDefaultShape(TFigureParts& figures, TObj& figure, bool circle) {
    // The old points go first, since the new shape may have fewer of them than the figure holds.
    figures.SetPoint(figure, -1, kDeletePoints, 0, 0);
    if (circle) {
        // An arc point between two coinciding ends gives a full circle: it starts at (-50, 0),
        // passes through (50, 0) and returns, so the diameter is 100.
        figures.SetPoint(figure, 0, kLinePoint, -50, 0);
        figures.SetPoint(figure, 1, kArcPoint, 50, 0);
        figures.SetPoint(figure, 2, kLinePoint, -50, 0);
        return;
    }
    // The fifth corner repeats the first, which closes the outline.
    static constexpr double kCorners[5][2] = {{-50, 50}, {50, 50}, {50, -50}, {-50, -50}, {-50, 50}};
    for (std::int32_t i = 0; i < 5; ++i)
        figures.SetPoint(figure, i, kLinePoint, kCorners[i][0], kCorners[i][1]);
}

}  // namespace

std::int32_t TQzExeDM::ShapeMode() const {
    // The low bit of the pen size is a separate switch, so sizes 2 and 3 both give mode 1. Mode 0
    // is a line, 1 a rectangle, 2 an ellipse and 3 point by point; a tool that is no pen slot
    // gives 0.
    return IsPenSlot(ActiveTool) ? PenSize[static_cast<std::size_t>(ActiveTool - ToolEraser)] / 2 : 0;
}

// Turns a pointer position into board units and flips y, because board y grows upwards. With an
// origin of -50 and a scale of 2, x = 150 becomes 50 and y = 30 becomes 10. A scale of 0 counts as
// 1 to avoid dividing by it.
void TQzExeDM::ShapeBoardPoint(double x, double y, bool snap, double& bx, double& by) const {
    const TBoardViewTransform view = BoardWindowServices().ViewTransform();
    bx = (x + view.OriginX) / (view.ScaleX != 0 ? view.ScaleX : 1);
    by = -(y + view.OriginY) / (view.ScaleY != 0 ? view.ScaleY : 1);
    if (!snap) return;
    const std::int32_t g = ShapeGridStep();
    // Rounds to the nearest grid multiple, halves upwards: with a step of 20, 50 goes to 60 and
    // -50 to -40. Without a grid it rounds to whole units.
    const auto round = [&](double v) { return g > 0 ? std::floor(v / g + 0.5) * g : std::floor(v + 0.5); };
    bx = round(bx);
    by = round(by);
}

// Runs on a press. The first press creates the figure with its pen child and point 0; while
// ConnectorPart is set, later presses only move the anchor. A pen tool must be active, as the slot
// indexes the pen tables directly.
void TQzExeDM::BeginShapeFigure() {
    if (!Board) return;
    TFigureParts& figures = FigureParts();
    const std::size_t slot = static_cast<std::size_t>(ActiveTool - ToolEraser);
    const std::int32_t kind = CurrentPenKind(), size = PenSize[slot], options = PenOptions[slot];
    const std::uint32_t colour = PenColour[slot] & 0xFFFFFFu;
    double sx = 0, sy = 0;
    ShapeBoardPoint(PointerX, PointerY, true, sx, sy);
    if (!ConnectorPart) {
        SimMainUnits().StopAnimation(*Board, nullptr);
        TObj* figure = new TObj(Board, "Draw", KindDraw, Board->CurPage);
        figure->SetMouseDragMode(4, nullptr);
        TObj* pen = new TObj(figure, "Pen", KindPen, figure->CurPage);
        std::int32_t endCode = 0;
        bool pattern = false;
        // The bucket draws a filled figure, so its outline has one set thickness (7/32) and takes
        // nothing from the option bits.
        if (kind == PenKindBucket) {
            pen->SetScaleX(0.21875);
            pen->SetScaleY(0.21875);
        } else {
            // The options pack several fields: bits 28-29 the thickness step, 26-27 the dash
            // style, 24-25 the line ends, 16-23 the transparency. An odd size adds 4 to the
            // thickness, so step 1 gives t = 4 or t = 8, and a scale of t / 32.
            const std::int32_t step = (options >> 28) & 3, style = (options >> 26) & 3;
            const bool ends = ((options >> 24) & 3) != 0;
            const double t = (size & 1) ? step + 7 : step + 3;
            pen->SetScaleX(t / 32);
            pen->SetScaleY(t / 32);
            pen->SetAlpha(255 - ((options >> 16) & 0xFF));
            if (style == 1 || style == 2) {
                // A dashed line: the pen's image child carries one period of the dash.
                pattern = true;
                endCode = ends ? 3 : 2;
                const std::int32_t w = style == 1 ? 32 : 48;
                TObj* image = new TObj(pen, "PenImage", KindImage, pen->CurPage);
                TImg dash(w, 32);
                const std::uint32_t ink = 0xFF000000u | colour;
                // Coordinates run from the image's centre. Style 1 has 24 pixels of ink and a gap
                // of 8; style 2 has a dash of 24, a gap of 8, a dot of 8 and another gap of 8.
                if (style == 1) {
                    dash.FillRect({-16, -16, 8, 16}, ink);
                } else {
                    dash.FillRect({-24, -16, 0, 16}, ink);
                    dash.FillRect({8, -16, 16, 16}, ink);
                }
                image->SetSize(w, 32, nullptr);
                if (image->KindData) image->KindData->SetPageImage(0, dash, nullptr);
                if (pen->Width > 0 && pen->Height > 0) {
                    image->SetScaleX(static_cast<double>(pen->Width) / w);
                    image->SetScaleY(static_cast<double>(pen->Height) / 32);
                }
                // The period becomes 4t or 6t units long. As 32:48 equals 4:6, both styles stretch
                // alike: with t = 4 a dash is 12 units long and a gap 4, so the pattern grows with
                // the thickness.
                if (pen->Width > 0) pen->SetScaleX(t * (style == 1 ? 4 : 6) / pen->Width);
            } else {
                endCode = ends ? 1 : 0;
            }
        }
        figures.SetPenRecord(*pen, 0xFF000000u | colour, endCode, pattern);
        // The figure's origin sits on the snapped press point, which is why point 0 below is (0,
        // 0).
        figure->SetX(sx);
        figure->SetY(sy);
        if (kind == PenKindBucket) {
            TObj* paint = new TObj(figure, "Paint", KindPaint, figure->CurPage);
            figures.SetPaintRecord(*paint, 0xFF000000u | colour);
            if (size & 1) {
                pen->SetAlpha(170);
                paint->SetAlpha(170);
            }
        }
        figures.SetPoint(*figure, 0, kLinePoint, 0, 0);
        // Zero means that the first press is still shaping the figure. A positive count is the
        // index of the point that follows the pointer, a negative one the negated index of an arc
        // point being bent.
        ShapePointCount = 0;
        ConnectorPart = figure;
    }
    ShapeAnchorX = TruncInt(sx);
    ShapeAnchorY = TruncInt(sy);
}

// Reshapes the figure for the pointer at (px, py). Thresholds use the distance from the press in
// pointer units, so they don't depend on the zoom, while the points themselves are in board units.
void TQzExeDM::MoveShapeFigure(double px, double py, std::int32_t buttons) {
    TObj* figure = ConnectorPart;
    if (!figure) return;
    TFigureParts& figures = FigureParts();
    const std::size_t slot = static_cast<std::size_t>(std::clamp(ActiveTool - ToolEraser, 0, 9));
    const bool wire = CurrentPenKind() == PenKindShape && (PenOptions[slot] & 2);
    const std::int32_t m = ShapeMode();
    const std::int64_t moved = SquaredDistance(PointerX, PointerY, px, py);
    // Set at 4 pixels from the press and not cleared here, so a drag that returns to its start
    // still isn't a tap.
    if (moved >= 16) MovedBeyondTap = true;
    double sx = 0, sy = 0, rx = 0, ry = 0;
    ShapeBoardPoint(px, py, true, sx, sy);
    // Arc points take the unsnapped position, line ends and corners the snapped one.
    ShapeBoardPoint(px, py, false, rx, ry);
    // Relative to the figure, y up; the figure's points are stored with y down.
    const BoardPoint s{sx - figure->X, sy - figure->Y}, r{rx - figure->X, ry - figure->Y};
    const BoardPoint a{ShapeAnchorX - figure->X, ShapeAnchorY - figure->Y};
    const bool far = moved >= 32 * 32;
    // Point 0 stays at the anchor and point 4 returns to it. With the anchor at the figure's
    // origin and the pointer at (40, -30), the stored corners are (40, 0), (40, 30), (0, 30) and
    // (0, 0).
    const auto rectangle = [&] {
        figures.SetPoint(*figure, 1, kLinePoint, s.x, -a.y);
        figures.SetPoint(*figure, 2, kLinePoint, s.x, -s.y);
        figures.SetPoint(*figure, 3, kLinePoint, a.x, -s.y);
        figures.SetPoint(*figure, 4, kLinePoint, a.x, -a.y);
    };
    // One drag can switch from a rectangle with five points to an arc with three, so the surplus
    // has to go.
    const auto keepThree = [&] {
        while (figures.PointCount(*figure) > 3) figures.SetPoint(*figure, -2, kDeletePoints, 0, 0);
    };
    // Point by point, the pointer also moves with no button down, so bending needs a held button
    // and 16 pixels of travel.
    const bool active = m == 3 ? buttons != 0 && moved >= 256 : MovedBeyondTap;
    if (active && (ShapePointCount == 0 || m == 3)) {
        if (m == 0 || wire) {
            if (ShapePointCount == 0) figures.SetPoint(*figure, 1, kLinePoint, s.x, -s.y);
        } else if (m == 1) {
            rectangle();
        } else if (m == 2) {
            // A circle through both ends on the longer axis, scaled into an ellipse.
            keepThree();
            // Works in board coordinates because the figure's own position changes with each move.
            // From (0, 0) to (80, 40) the centre is (40, 20), the points lie at x = -40 and 40,
            // and the y scale is 0.5.
            const double ax = ShapeAnchorX, ay = ShapeAnchorY;
            figure->SetX((ax + sx) / 2);
            figure->SetY((ay + sy) / 2);
            const double dx = std::fabs(sx - ax), dy = std::fabs(sy - ay);
            const bool wide = dx >= dy;
            const double along = std::max(dx, dy), across = std::min(dx, dy);
            // With no extent at all the ratio is 1, which avoids dividing by zero.
            const double ratio = along > 0 ? across / along : 1;
            figure->SetScaleX(wide ? 1.0 : ratio);
            figure->SetScaleY(wide ? ratio : 1.0);
            const double ex = wide ? (ax - sx) / 2 : 0, ey = wide ? 0 : (ay - sy) / 2;
            figures.SetPoint(*figure, 0, kLinePoint, ex, -ey);
            figures.SetPoint(*figure, 1, kArcPoint, -ex, ey);
            figures.SetPoint(*figure, 2, kLinePoint, ex, -ey);
        } else if (ShapePointCount == 0) {
            // On the first press the direction of the drag picks the shape: 33 or more pixels both
            // ways make a rectangle, anything flatter an arc that leaves the anchor and comes back
            // to it.
            const double dx = std::fabs(px - PointerX), dy = std::fabs(py - PointerY);
            if (dx >= 33 && dy >= 33) {
                rectangle();
            } else {
                keepThree();
                figures.PlaceArcPoint(*figure, 1, r.x, -r.y, far);
                figures.SetPoint(*figure, 2, kLinePoint, a.x, -a.y);
            }
        } else if (ShapePointCount >= 1) {
            // Bending the segment of this press into an arc that follows the pointer.
            const std::int32_t placed = ShapePointCount;
            // The anchor is set as the segment's end before the arc point is placed at the same
            // index. The count then turns negative, so later moves go on bending this arc.
            figures.SetPoint(*figure, placed, kLinePoint, a.x, -a.y);
            figures.PlaceArcPoint(*figure, placed, r.x, -r.y, far);
            ShapePointCount = -placed;
        }
    }
    // This also runs with no button held, so the next point trails the pointer between presses.
    if (ShapePointCount >= 1)
        figures.SetPoint(*figure, ShapePointCount, kLinePoint, s.x, -s.y);
    else if (ShapePointCount < 0)
        figures.PlaceArcPoint(*figure, -ShapePointCount, r.x, -r.y, far);
    figures.FitSizeToPoints(*figure);
}

// The size is fitted after the alignment, and the content rectangle is read after both, because
// each step depends on the geometry left by the one before.
void TQzExeDM::CompleteShapeFigure(TObj& figure) {
    TFigureParts& figures = FigureParts();
    figures.AlignToMainAxis(figure);
    figures.FitSizeToPoints(figure);
    const IntRect content = figure.GetContentRect(false);
    figure.SetBoundsRect(content.left, content.top, content.right, content.bottom, nullptr);
}

// Saves the figure before the hub hears of it, then reports it as an insertion (no old object) and
// sends its alpha separately. ConnectorPart stays set; the callers clear it.
void TQzExeDM::AddShapeFigure(TObj& figure) {
    FigureParts().SaveFigure(figure);
    TChangeHub& hub = ChangeHub();
    hub.NotifyObjReplaced(nullptr, &figure, -1, nullptr);
    const std::int32_t alpha = figure.Alpha;
    hub.NotifyPropertyChanged(figure, 4, nullptr, &alpha, -1);
}

void TQzExeDM::DropShapeFigure() {
    TObj* figure = ConnectorPart;
    ConnectorPart = nullptr;
    if (!figure) return;
    // Focus and press must let go of the figure before it leaves its parent, or they would still
    // point at a removed part.
    if (SimMainServices().FocusPart() == figure) SimMainServices().SelectRunObject(nullptr);
    if (PressPart == figure) PressPart = nullptr;
    figure->RemoveFromParent(-1, nullptr);
}

void TQzExeDM::RemoveLastShapePoint() {
    TObj* figure = ConnectorPart;
    if (!figure) return;
    TFigureParts& figures = FigureParts();
    const std::int32_t placed = std::abs(ShapePointCount);
    // With fewer than two points placed, taking one back leaves no figure worth keeping.
    if (placed < 2) {
        DropShapeFigure();
        return;
    }
    figures.SetPoint(*figure, -2, kDeletePoints, 0, 0);
    // Steps towards zero and keeps the sign: 3 becomes 2, and -3 becomes -2.
    ShapePointCount = ShapePointCount < 0 ? ShapePointCount + 1 : ShapePointCount - 1;
    figures.FitSizeToPoints(*figure);
}

// Runs on release. A dragged shape or a wire ends here; in mode 3 the figure stays in
// ConnectorPart until a tap on its last or first point.
void TQzExeDM::FinishShapeFigure(std::int32_t now) {
    TObj* figure = ConnectorPart;
    if (!figure) return;
    TFigureParts& figures = FigureParts();
    const std::size_t slot = static_cast<std::size_t>(std::clamp(ActiveTool - ToolEraser, 0, 9));
    const std::int32_t kind = CurrentPenKind(), options = PenOptions[slot], m = ShapeMode();
    const bool wire = kind == PenKindShape && (options & 2);
    const bool quick = MsBetween(now, PressTime) < 751;
    // Kept in a local because PressFlags is cleared here, before the button is tested further
    // down.
    const std::int32_t buttons = PressFlags;
    PressFlags = 0;
    DragState = DragNone;

    if (m != 3 || wire) {
        if (MovedBeyondTap || !quick) {
            CompleteShapeFigure(*figure);
            // Only a figure of exactly two points can become a wire. In mode 0, bit 30 takes
            // precedence over bit 1; in the other modes bit 1 alone decides, so mode 2 with bit 1
            // gives kind 3.
            if (kind == PenKindShape && figures.PointCount(*figure) == 2) {
                const bool bit1 = options & 2, bit30 = options & (1 << 30);
                if (m == 0 && bit30)
                    figures.MakeWire(*figure, bit1 ? 2 : 6);
                else if (m == 0 && bit1)
                    figures.AddWireScript(*figure, 5);
                else if (m >= 1 && bit1)
                    figures.MakeWire(*figure, m == 1 ? 1 : m == 2 ? 3 : 4);
            }
            AddShapeFigure(*figure);
            ConnectorPart = nullptr;
            return;
        }
        // A quick tap: a square or a circle of the standard size; a line needs a drag.
        figures.SetPoint(*figure, -1, kDeletePoints, 0, 0);
        if (!wire && (m == 1 || m == 2)) {
            MakeDefaultShape(figures, *figure, m == 2);
            CompleteShapeFigure(*figure);
            AddShapeFigure(*figure);
            ConnectorPart = nullptr;
        } else {
            DropShapeFigure();
        }
        return;
    }

    // Point by point: a tap on the last placed point ends the figure, a tap on the first point
    // closes it; any other press places the next point.
    if (buttons == 2) return;  // the right button keeps the figure going
    std::int32_t count = figures.PointCount(*figure);
    bool ended = false;
    const std::int32_t placed = ShapePointCount;
    if (!MovedBeyondTap && quick && placed >= 1 && placed <= count) {
        const TBoardViewTransform view = BoardWindowServices().ViewTransform();
        // The tap's point in the figure's stored coordinates (y down).
        const double tx = ShapeAnchorX - figure->X, ty = -(ShapeAnchorY - figure->Y);
        // Matches within the given board units or within 16 view pixels, so a tap still hits when
        // zoomed out: at scale 0.5, 30 units are 15 pixels and count as near. Arc points don't
        // match, nor does an index without a point.
        const auto near = [&](std::int32_t i, double units) {
            std::uint8_t k = 0;
            double x = 0, y = 0;
            if (!figures.GetPoint(*figure, i, k, x, y)) return false;
            const double dx = x - tx, dy = y - ty, vx = dx * view.ScaleX, vy = dy * view.ScaleY;
            return k != kArcPoint && (dx * dx + dy * dy <= units * units || vx * vx + vy * vy < 256);
        };
        // Index `placed` is the point trailing the pointer, so the last one set down is `placed -
        // 1`.
        const bool onLast = near(placed - 1, 0);
        const bool onFirst = placed >= 3 && near(0, 10);
        if (onLast || onFirst) {
            while (figures.PointCount(*figure) > placed) figures.SetPoint(*figure, -2, kDeletePoints, 0, 0);
            // Closing copies point 0 to the end of the list. If the tap is near both ends, the
            // figure ends open.
            if (onFirst && !onLast) {
                std::uint8_t k = 0;
                double x0 = 0, y0 = 0;
                figures.GetPoint(*figure, 0, k, x0, y0);
                figures.SetPoint(*figure, placed, kLinePoint, x0, y0);
            }
            count = figures.PointCount(*figure);
            ended = true;
        }
    }
    // After a bent segment the count skips the arc point and its end: -1 with three points gives
    // 3. It is capped at the point count so that no index is left out.
    if (!ended) {
        // The next press adds a point after the ones placed so far.
        ShapePointCount = ShapePointCount < 0 ? std::min(-ShapePointCount + 2, count) : count;
        return;
    }
    CompleteShapeFigure(*figure);
    // A second tap on the very first point leaves a single point, which draws nothing.
    if (figures.PointCount(*figure) < 2) {
        DropShapeFigure();
        return;
    }
    AddShapeFigure(*figure);
    SimMainServices().SelectRunObject(figure);
    ConnectorPart = nullptr;
    WorkPlane.reset();
    if (!NoCursorChange && MiniPanelKind == 0) ShowMiniPanel(6, TruncInt(LastPointX), TruncInt(LastPointY));
}

}  // namespace tallisk
