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

// What selection frames ask of the board tools and the main window.
class TSelectionFrameServicesNone;
class TSelectionFrameServices {
public:
    using None = TSelectionFrameServicesNone;
    virtual ~TSelectionFrameServices() = default;
    // The look of grid slot `index` (the board tools' display styles: colours and opacity).
    virtual TFrameLook GridFrameLook(std::int32_t index) = 0;
    virtual bool OverlayMode() = 0;
    // The pixel value the overlay takes as see-through yet catching the pointer.
    virtual std::uint32_t OverlayKey() = 0;
};

// TSelectionFrameServices's quiet answer: a grid frame of opacity 0 (no change), no overlay.
class TSelectionFrameServicesNone : public TSelectionFrameServices {
public:
    TFrameLook GridFrameLook(std::int32_t) override { return {0xFF000000u, 0xFF000000u, 0}; }
    bool OverlayMode() override { return false; }
    std::uint32_t OverlayKey() override { return 0; }
};

TSelectionFrameServices& SelectionFrameServices();
void SetSelectionFrameServices(TSelectionFrameServices* services);

}  // namespace tallisk
