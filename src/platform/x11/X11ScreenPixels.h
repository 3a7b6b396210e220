#pragma once
// One screen pixel read from the X server's root window.
#include <memory>

#include "platform/ScreenPixels.h"

namespace tallisk::platform {

class X11ScreenPixels final : public ScreenPixels {
public:
    // Connects to the display named by DISPLAY; without one every read answers none.
    X11ScreenPixels();
    ~X11ScreenPixels() override;
    X11ScreenPixels(const X11ScreenPixels&) = delete;
    X11ScreenPixels& operator=(const X11ScreenPixels&) = delete;

    std::optional<std::uint32_t> PixelAt(std::int32_t x, std::int32_t y) override;

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace tallisk::platform
