// The hide and transparent pens leave no ink: their stroke marks a region that the scissors turn
// into a cover card (a straight band, a closed loop, or the range of an open stroke).
#include <cmath>

#include "board/BoardGeometry.h"
#include "board/BoardWindow.h"
#include "board/CutRegion.h"
#include "board/QzExe.h"
#include "common/TimeOfDay.h"
#include "imaging/Image.h"

namespace tallisk {

namespace {

constexpr std::int32_t kRegionCutCommand = 36, kStrokeCutCommand = 37, kRegionPenValue = 3;

}  // namespace

// An unmoved press posts no cut; a moved stroke leaves its area in RegionRect and posts a command.
// Each path saves the diff, recognises the stroke and takes it back, in that order.
void TQzExeDM::FinishRegionStroke(double x, double y, std::int32_t now, std::int32_t panelKind,
                                  std::int64_t d2) {
    if (!MovedBeyondTap) {
        SaveStrokeDiff(false);
        RecogniseStraightStroke();
        TakeBackStroke();
        if (MsBetween(now, PressTime) <= TapMs && panelKind == 0) {
            SnapshotLayer();
            ShowMiniPanel(3, TruncInt(x), TruncInt(y));
        }
        return;
    }
    const auto slot = static_cast<std::size_t>(ActiveTool - ToolEraser);
    double d = ToolPenDiameter(ActiveTool);
    // Zoom widens the pen in the window: a view 1000 wide showing 500 doubles d.
    if (IsZoomed() && ViewImage && ViewRect.Width() > 0) d = ViewImage->Width * d / ViewRect.Width();
    const std::int64_t w = GestureRect.Width(), h = GestureRect.Height();
    // Dropped first, so that a buffer found later belongs to this stroke.
    RegionBuffer.reset();
    // Bits 8 to 15 of the pen's option choose the band, ahead of the loop test.
    if (slot < PenOptions.size() && ((PenOptions[slot] >> 8) & 0xFF) != 0) {
        SaveStrokeDiff(false);
        const auto dx = static_cast<std::int32_t>(ViewWidth * d / std::max(LayerWidth, 1));
        const auto dy = static_cast<std::int32_t>(ViewHeight * d / std::max(LayerHeight, 1));
        RecogniseStraightStroke();
        TakeBackStroke();
        // A band along the axis the stroke mostly ran, through the press point.
        if (LineIsVertical) {
            const std::int32_t px = TruncInt(PointerX);
            RegionRect = {px - dx, GestureRect.top, px + dx, GestureRect.bottom};
        } else {
            const std::int32_t py = TruncInt(PointerY);
            RegionRect = {GestureRect.left, py - dy, GestureRect.right, py + dy};
        }
        PostBoardCommand(kRegionCutCommand, nullptr, kRegionPenValue);
        return;
    }
    // The gap must be under 48 pixels and under half the box's diagonal.
    if (d2 < 2304 && 4 * d2 < w * w + h * h) {
        SaveStrokeDiff(true);
        RecogniseStraightStroke();
        TakeBackStroke();
        // Without a buffer the command is still posted, with the rectangle alone.
        if (std::uint8_t* plane = RegionBuffer.get()) {
            const std::int32_t cx = GestureRect.left < 1 ? LayerWidth - 1 : 0;
            const std::int32_t cy = GestureRect.top < 1 ? LayerHeight - 1 : 0;
            MaskFillSpan(plane, cx, cy);
            // Reduces the flooded plane to two values, outside and closed inside.
            for (std::int64_t i = 0; i < std::int64_t{LayerWidth} * LayerHeight; ++i)
                plane[i] = IsOutsideRegion(plane[i]) ? kRegionOutside : kRegionClosedInside;
        }
        // Grown by a full diameter on each side, whereas the open stroke below keeps the bare
        // gesture box.
        RegionRect = InflateRect(GestureRect, TruncInt(d), TruncInt(d));
        PostBoardCommand(kRegionCutCommand, nullptr, kRegionPenValue);
        return;
    }
    SaveStrokeDiff(false);
    RecogniseStraightStroke();
    TakeBackStroke();
    RegionRect = GestureRect;
    PostBoardCommand(kStrokeCutCommand, nullptr, kRegionPenValue);
}

}  // namespace tallisk
