#pragma once
// The desktop's top-level windows as the window manager lists them: which exist, which one has the
// focus, and bringing one back to the front.  Without a window manager that publishes them (or
// without a display) none of it is available, and callers do without.
#include <cstdint>
#include <vector>

#include "platform/ServiceSlot.h"

namespace tallisk::platform {

// A top-level window of the desktop; 0 is none.
using WindowId = std::uint64_t;

class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;
    // True when the window manager lists its client windows and tells the active one.
    virtual bool Available() { return false; }
    // The client windows the window manager manages, minimised ones included.
    virtual std::vector<WindowId> ClientWindows() { return {}; }
    // The window that has the focus; 0 when none or unknown.
    virtual WindowId ActiveWindow() { return 0; }
    // True while the window still exists and is shown or only minimised (the window manager still
    // manages it); false once it was closed.
    virtual bool IsVisible(WindowId /*window*/) { return false; }
    // Shows the window normally (a minimised one comes back), keeps it above other windows and
    // gives it the focus, without moving or sizing it.  False when it could not be asked for.
    virtual bool BringToFront(WindowId /*window*/) { return false; }
};

inline DesktopWindows& CurrentDesktopWindows() { return SlotOf<DesktopWindows>().Get(); }

}  // namespace tallisk::platform
