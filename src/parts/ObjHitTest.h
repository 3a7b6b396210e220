#pragma once
#include <cstdint>

namespace tallisk {

class TObj;

// Handle size and selection-frame margin in view pixels at the recorded display percentage.
std::int32_t SelectionHandleSize();
std::int32_t SelectionFrameMargin();
// The frame look of a part: 6 plus a step chosen by its "mousedragmode".
std::int32_t SelectionFrameIndex(const TObj& part);

// The look of one selection frame: edge colour, inside colour (0xAARRGGBB) and opacity 0..255.
struct TFrameLook {
    std::uint32_t Edge = 0xFF000000u;
    std::uint32_t Inside = 0xFFFFFFFFu;
    std::int32_t Opacity = 0;
};

// What selection frames ask of the board tools and the main window.  The defaults draw the grid
// frame with opacity 0 (no change) and keep the overlay mode off.
class TSelectionFrameServices {
public:
    virtual ~TSelectionFrameServices() = default;
    // The grid look of frame index `index` (the board tools' grid colours and opacity).
    virtual TFrameLook GridFrameLook(std::int32_t /*index*/) { return {0xFF000000u, 0xFF000000u, 0}; }
    virtual bool OverlayMode() { return false; }
    virtual std::uint32_t OverlayKey() { return 0; }
};

TSelectionFrameServices& SelectionFrameServices();
void SetSelectionFrameServices(TSelectionFrameServices* services);

}  // namespace tallisk
