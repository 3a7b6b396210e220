#pragma once
// Reading the colour of one pixel of the whole screen, other programs' windows included.
#include <cstdint>
#include <optional>

#include "platform/ServiceSlot.h"

namespace tallisk::platform {

class ScreenPixelsNone;
class ScreenPixels {
public:
    using None = ScreenPixelsNone;
    virtual ~ScreenPixels() = default;
    // The pixel at screen coordinates as 0x00RRGGBB; none outside the screen or where the window
    // system does not let a program read the screen.
    virtual std::optional<std::uint32_t> PixelAt(std::int32_t x, std::int32_t y) = 0;
};

class ScreenPixelsNone : public ScreenPixels {
public:
    std::optional<std::uint32_t> PixelAt(std::int32_t /*x*/, std::int32_t /*y*/) override {
        return std::nullopt;
    }
};

inline ScreenPixels& ScreenPixelReader() { return SlotOf<ScreenPixels>().Get(); }

}  // namespace tallisk::platform
