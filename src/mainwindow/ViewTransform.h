#pragma once
// The board view's transform: how the shown part's page fills the client area, with the drawing
// engine's zoom.  Pure arithmetic; the window keeps the results in the module-wide view values.
#include <cstdint>
#include <optional>

#include "imaging/Rect.h"

namespace tallisk {

struct TViewTransform {
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    std::int32_t OriginX = 0;
    std::int32_t OriginY = 0;
};

// The zoom as the repaint pass sees it: zoomed when the engine shows a source rectangle of another
// size than its view; the magnification and the source's centre.
struct TZoomState {
    bool Zoomed = false;
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    std::int32_t CentreX = 0;
    std::int32_t CentreY = 0;
};

// Client size W x H showing a board of BW x BH, magnified by the zoom when it is on: the centre of
// the zoom source rectangle (view-image pixels) lands on the window's centre.
TViewTransform ComputeViewTransform(std::int32_t clientWidth, std::int32_t clientHeight,
                                    std::int32_t boardWidth, std::int32_t boardHeight, const TZoomState& zoom,
                                    const IntRect& zoomSource);

TZoomState MeasureZoom(bool engineShowsView, const IntRect& zoomSource, std::int32_t viewWidth,
                       std::int32_t viewHeight);

// One wheel or menu step of the zoom around window point (x, y): the new zoom rectangle (even
// sizes, kept inside the view), or none when the step does nothing (beyond the largest
// magnification, or out while at 1 : 1).  Steps are powers of 1.5.
std::optional<IntRect> ZoomStepRect(std::int32_t viewWidth, std::int32_t viewHeight, const IntRect& zoom,
                                    bool zoomIn, std::int32_t x, std::int32_t y);

}  // namespace tallisk
