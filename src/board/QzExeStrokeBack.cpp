// Strokes that turn out to be gestures: remembering the last stroke's pixels, taking it out of the
// layer (reported, so that peers and the undo history see the ink go), putting it back for a cut,
// and recognising a straight stroke.
#include <cmath>
#include <cstring>

#include "board/BoardGeometry.h"
#include "board/FigureParts.h"
#include "board/LayerOps.h"
#include "board/QzExe.h"
#include "imaging/Image.h"
#include "parts/Services.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

TFigureParts& FigureParts() { return platform::SlotOf<TFigureParts>().Get(); }
void SetFigureParts(TFigureParts* parts) { platform::SlotOf<TFigureParts>().installed = parts; }

// Records the rectangle DifferingRect finds between layer and snapshot, with that rectangle's
// bytes from both planes; TakeBackStroke and RestoreStrokeAndCut work from this record. If a plane
// is missing or the sizes differ, it returns early and an earlier record stays in force.
void TQzExeDM::SaveStrokeDiff(bool close) {
    if (!LayerPixels || !SnapshotPixels || SnapshotWidth != LayerWidth || SnapshotHeight != LayerHeight)
        return;
    // The path from the pointer to the last point is marked first, and only then is WorkPlane
    // copied to become the region mask.
    if (close && WorkPlane && ViewWidth > 0 && ViewHeight > 0) {
        double ax = 0, ay = 0, bx = 0, by = 0;
        ViewToBoard(PointerX, PointerY, ax, ay);
        ViewToBoard(LastPointX, LastPointY, bx, by);
        const double sx = 2.0 * LayerWidth / ViewWidth, sy = 2.0 * LayerHeight / ViewHeight;
        MarkStrokePath(TruncInt(ax * sx), TruncInt(ay * sy), TruncInt(bx * sx), TruncInt(by * sy));
        // The copy takes two rows more than the picture has, so both buffers must be at least
        // LayerHeight + 2 rows long.
        const std::int64_t cells = std::int64_t{LayerHeight + 2} * LayerWidth;
        RegionBuffer = NewLayerBuffer(LayerWidth, LayerHeight, false);
        if (RegionBuffer) std::memcpy(RegionBuffer.get(), WorkPlane.get(), static_cast<std::size_t>(cells));
        RegionWidth = LayerWidth;
        RegionHeight = LayerHeight;
        RegionRect = GestureRect;
    }
    const IntRect r = DifferingRect(LayerPixels, SnapshotPixels.get(), LayerWidth, LayerHeight);
    SavedStrokeWidth = LayerWidth;
    SavedStrokeHeight = LayerHeight;
    SavedStrokeRect = r;
    const auto bytes = static_cast<std::size_t>(r.Width() * r.Height());
    SavedStrokeAfter.assign(bytes, 0);
    SavedStrokeBefore.assign(bytes, 0);
    ReadPlaneRect(LayerPixels, LayerWidth, r, SavedStrokeAfter.data());
    ReadPlaneRect(SnapshotPixels.get(), LayerWidth, r, SavedStrokeBefore.data());
}

// Needs the record of SaveStrokeDiff at the present layer size; with no record, another size or an
// empty rectangle nothing happens. The snapshot is made to show the old picture, the change is
// committed, and a fresh snapshot is then given the stroke's pixels.
void TQzExeDM::TakeBackStroke() {
    if (SavedStrokeWidth == 0 || SavedStrokeWidth != LayerWidth || SavedStrokeHeight != LayerHeight ||
        !SnapshotPixels || SavedStrokeRect.IsEmpty())
        return;
    const IntRect& r = SavedStrokeRect;
    // The snapshot holds the picture before the stroke wherever the stroke wrote.
    const auto putInSnapshot = [&](const std::vector<std::uint8_t>& bytes) {
        SnapshotZeroed = false;
        std::size_t k = 0;
        for (std::int32_t y = r.top; y < r.bottom; ++y) {
            // The buffer is looked up on each row, so the second call writes to whatever snapshot
            // exists after EnsureSnapshotBuffers. The index k runs row by row through the saved
            // rectangle, and pixels the stroke left alone are skipped.
            std::uint8_t* row = SnapshotPixels.get() + std::int64_t{y} * LayerWidth;
            for (std::int32_t x = r.left; x < r.right; ++x, ++k)
                if (SavedStrokeBefore[k] != SavedStrokeAfter[k]) row[x] = bytes[k];
        }
    };
    putInSnapshot(SavedStrokeBefore);
    CommitLayerChange();
    EnsureSnapshotBuffers();
    SnapshotLayer();
    // The snapshot gets the stroke back, so that a later exchange restores it.
    putInSnapshot(SavedStrokeAfter);
}

void TQzExeDM::RestoreStrokeAndCut() {
    if (SavedStrokeAfter.empty() || SavedStrokeWidth != LayerWidth || SavedStrokeHeight != LayerHeight ||
        !LayerPixels)
        return;
    if (ActiveTool != ToolScissors && LayerWidth > 0 && LayerHeight > 0 && ViewWidth > 0 && ViewHeight > 0) {
        // The margin is the pen's width in layer pixels, turned into view units and widened by
        // zoom. With m = 9, a view of 1000, a layer of 2000 and a ViewRect 500 wide, zx is 0.5 and
        // the margin is 9 * 0.5 / 0.5 + 2 = 11.
        const double m = CurrentPenKind() == PenKindBucket ? 0 : std::trunc(ToolPenDiameter(ActiveTool) + 1);
        const double zx = static_cast<double>(ViewRect.Width()) / ViewWidth;
        const double zy = static_cast<double>(ViewRect.Height()) / ViewHeight;
        RegionRect =
            InflateRect(RegionRect, TruncInt(m * (static_cast<double>(ViewWidth) / LayerWidth) / zx + 2),
                        TruncInt(m * (static_cast<double>(ViewHeight) / LayerHeight) / zy + 2));
    }
    // The stroke goes back into the layer; its cut comes with the scissors.
    std::vector<std::uint8_t> current(SavedStrokeAfter.size());
    // The layer's present pixels are read before the stroke overwrites them, and the swap keeps
    // them in SavedStrokeAfter. The call is therefore an exchange: afterwards that field holds the
    // picture without the stroke.
    ReadPlaneRect(LayerPixels, LayerWidth, SavedStrokeRect, current.data());
    WritePlaneRect(LayerPixels, LayerWidth, SavedStrokeRect, SavedStrokeAfter.data());
    SavedStrokeAfter.swap(current);
    LayerDirty = true;
    RegionBuffer = NewLayerBuffer(LayerWidth, LayerHeight, false);
    InvalidateChangedBand();
    NoteRegionCut();
}

// Takes the point farthest from the start as the line's end, then checks how far every point lies
// off that line. The end need not be the last point, so a stroke that runs out and back also
// counts. On success the point list is replaced by the two ends; on failure it is untouched.
bool TQzExeDM::RecogniseStraightStroke() {
    const std::size_t count = StrokePoints.size() / 2;
    if (count < 2) return false;
    const double x0 = StrokePoints[0], y0 = StrokePoints[1];
    std::size_t far = 0;
    double best = 0;
    for (std::size_t i = 1; i < count; ++i) {
        const double dx = StrokePoints[2 * i] - x0, dy = StrokePoints[2 * i + 1] - y0;
        if (dx * dx + dy * dy > best) {
            best = dx * dx + dy * dy;
            far = i;
        }
    }
    // All points coincide with the start, so there is no direction, and the divisions by length
    // below would be by zero.
    if (best == 0) return false;
    const double fx = StrokePoints[2 * far], fy = StrokePoints[2 * far + 1];
    const double length = std::sqrt(best);
    for (std::size_t i = 1; i < count; ++i) {
        const double px = StrokePoints[2 * i] - x0, py = StrokePoints[2 * i + 1] - y0;
        // The cross product over the length gives the distance from the line, cut to whole units.
        // For a line from (0,0) to (100,0) the limit is 10: a point at (50,10) passes, one at
        // (50,11) fails.
        const double off = std::trunc(py * (fx - x0) / length - px * (fy - y0) / length);
        if (std::fabs(off) > length * 0.1) return false;
    }
    const std::int32_t ix = StrokePoints[0], iy = StrokePoints[1];
    const std::int32_t jx = StrokePoints[2 * far], jy = StrokePoints[2 * far + 1];
    // The trailing 0 makes the count odd, the form in which StrokeToLinePart takes the last value
    // as a marker and not as a coordinate.
    StrokePoints = {ix, iy, jx, jy, 0};
    StrokeBounds = {ix, iy, jx, jy};
    return true;
}

void TQzExeDM::StrokeToLinePart() {
    if (StrokePointsDone.size() <= 2 || !Board) return;
    const double diameter = ToolPenDiameter(ActiveTool);
    const std::size_t slot = static_cast<std::size_t>(std::clamp(ActiveTool - ToolEraser, 0, 9));
    // The pen colour is made opaque, then a marker pen swaps that alpha for 0x80: 0x112233 becomes
    // 0xFF112233, and 0x80112233 for a marker.
    std::uint32_t colour = PenColour[slot] | 0xFF000000u;
    if (CurrentPenKind() == PenKindMarker) colour = (colour & 0x00FFFFFFu) | 0x80000000u;
    std::vector<std::int32_t> points = StrokePointsDone;
    std::int32_t marker = 0;
    if (points.size() % 2 == 1) {
        marker = points.back();
        points.pop_back();
    }
    TObj* part =
        FigureParts().MakeLinePart(*Board, points, LayerWidth, LayerHeight, marker, diameter, colour);
    if (part) ChangeHub().NotifyObjReplaced(nullptr, part, -1, nullptr);
}

}  // namespace tallisk
