#pragma once
// The screen's display modes: what the screen can show, and switching it to another resolution
// for as long as the program runs.  The mode found before the first switch comes back when the
// program ends, also when it ends without cleaning up (a crash, a kill).
#include <cstdint>
#include <vector>

#include "platform/ServiceSlot.h"

namespace tallisk::platform {

struct DisplayMode {
    std::int32_t Width = 0, Height = 0;
    std::int32_t BitsPerPixel = 0;
    std::uint64_t Id = 0;  // the window system's name for the mode
    bool operator==(const DisplayMode&) const = default;
};

// The mode of `modes` the board of `width` x `height` fits best: the least squared distance of the
// sizes, plus one for another colour depth than `current`'s; modes below 15 bits are never taken.
// Nothing (Width 0) when no mode comes under the bound.
DisplayMode ClosestDisplayMode(const std::vector<DisplayMode>& modes, const DisplayMode& current,
                               std::int32_t width, std::int32_t height);

class DisplayModesNone;
class DisplayModes {
public:
    using None = DisplayModesNone;
    virtual ~DisplayModes() = default;
    // Whether the screen's mode can be changed here.
    virtual bool CanChange() = 0;
    virtual std::vector<DisplayMode> Modes() = 0;
    virtual DisplayMode Current() = 0;
    // Switches the screen to `mode`; false when the window system refused.
    virtual bool Switch(const DisplayMode& mode) = 0;
    // Puts back the mode found before the first switch (nothing when none happened).
    virtual void Restore() = 0;
};

class DisplayModesNone : public DisplayModes {
public:
    bool CanChange() override { return false; }
    std::vector<DisplayMode> Modes() override { return {}; }
    DisplayMode Current() override { return {}; }
    bool Switch(const DisplayMode&) override { return false; }
    void Restore() override {}
};

inline DisplayModes& DisplayModeService() { return SlotOf<DisplayModes>().Get(); }

}  // namespace tallisk::platform
