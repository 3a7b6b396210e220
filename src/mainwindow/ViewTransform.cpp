/*
 * Computes the board view's scale and origin and the source rectangle of the next zoom step.
 * MeasureZoom turns a source rectangle into a magnification, which ComputeViewTransform applies on
 * top of the fit to the window; ZoomStepRect yields a new source rectangle. Nothing is kept
 * between calls.
 */
#include "mainwindow/ViewTransform.h"

#include <algorithm>
#include <cmath>

namespace tallisk {

namespace {

constexpr double kLogStep = 0.1760913;  // log10 1.5
// The reciprocal of kLogStep; the two must change together.
constexpr double kStepsPerDecade = 5.678872266829764;
constexpr double kLargestMagnification = 26.0;

}  // namespace

TViewTransform ComputeViewTransform(std::int32_t w, std::int32_t h, std::int32_t boardWidth,
                                    std::int32_t boardHeight, const TZoomState& zoom, const IntRect& source) {
    TViewTransform t;
    t.ScaleX = static_cast<double>(w) / std::max(boardWidth, 1);
    t.ScaleY = static_cast<double>(h) / std::max(boardHeight, 1);
    t.OriginX = -(w / 2);
    t.OriginY = -(h / 2);
    if (!zoom.Zoomed) return t;
    t.ScaleX *= zoom.ScaleX;
    t.ScaleY *= zoom.ScaleY;
    // With w 800, zoom 2 and a source from 0 to 400, this gives -800: the source centre, 200 left
    // of the middle, scales to -400 and lands on client 400.
    t.OriginX = static_cast<std::int32_t>(std::floor(
        (static_cast<double>(source.left) + source.right - w) * zoom.ScaleX * 0.5 - w * 0.5 + 0.5));
    t.OriginY = static_cast<std::int32_t>(std::floor(
        (static_cast<double>(source.top) + source.bottom - h) * zoom.ScaleY * 0.5 - h * 0.5 + 0.5));
    return t;
}

TZoomState MeasureZoom(bool engineShowsView, const IntRect& source, std::int32_t viewWidth,
                       std::int32_t viewHeight) {
    TZoomState z;
    // The empty check also guards the divisions below.
    z.Zoomed = engineShowsView && (source.Width() != viewWidth || source.Height() != viewHeight) &&
               !source.IsEmpty();
    if (!z.Zoomed) return z;
    z.ScaleX = static_cast<double>(viewWidth) / static_cast<double>(source.Width());
    z.ScaleY = static_cast<double>(viewHeight) / static_cast<double>(source.Height());
    z.CentreX = (source.left + source.right) / 2;
    z.CentreY = (source.top + source.bottom) / 2;
    return z;
}

std::optional<IntRect> ZoomStepRect(std::int32_t viewWidth, std::int32_t viewHeight, const IntRect& zoom,
                                    bool zoomIn, std::int32_t x, std::int32_t y) {
    if (viewWidth <= 0 || viewHeight <= 0 || zoom.IsEmpty()) return std::nullopt;
    const double zoomWidth = static_cast<double>(zoom.Width());
    const double zoomHeight = static_cast<double>(zoom.Height());
    const double m0 = viewWidth / zoomWidth;
    // The view-image point under (x, y), which is to stay there after the step.
    const double cx = zoom.left + x * zoomWidth / viewWidth;
    const double cy = zoom.top + y * zoomHeight / viewHeight;
    // Rounding to the nearest step keeps size rounding from building up: 800 / 532 is 1.504,
    // counts as step 1, and zooming in goes to 2.25.
    const double k = std::floor(std::log10(m0) * kStepsPerDecade + 0.5);
    double m = std::pow(10.0, kLogStep * (zoomIn ? k + 1 : k - 1));
    if (zoomIn && m > kLargestMagnification) return std::nullopt;
    if (!zoomIn && m < 1.0) {
        // Zooming out from between 1 and the first step stops at exactly 1.
        if (m0 <= 1.0) return std::nullopt;
        m = 1.0;
    }
    auto w = static_cast<std::int32_t>(std::floor(viewWidth / m + 0.5));
    auto h = static_cast<std::int32_t>(std::floor(viewHeight / m + 0.5));
    // Even sizes let MeasureZoom halve left + right without a remainder.
    w -= w % 2;
    h -= h % 2;
    // Zooming in from the full 800 wide view at x 200 gives w 532 and left 67, so 200 stays under
    // the pointer. Near an edge the clamp wins and the point shifts.
    auto left = static_cast<std::int32_t>(std::floor(cx - static_cast<double>(x) * w / viewWidth + 0.5));
    auto top = static_cast<std::int32_t>(std::floor(cy - static_cast<double>(y) * h / viewHeight + 0.5));
    left = std::clamp(left, 0, std::max(viewWidth - w, 0));
    top = std::clamp(top, 0, std::max(viewHeight - h, 0));
    return IntRect{left, top, left + w, top + h};
}

}  // namespace tallisk
