#pragma once
// The desktop's top-level windows as the window manager lists them: which exist, which one has the
// focus, and bringing one back to the front.  Without a window manager that publishes them (or
// without a display) none of it is available, and callers do without.
#include <cstdint>
#include <vector>

#include "platform/Screen.h"
#include "platform/ServiceSlot.h"

namespace tallisk::platform {

// A top-level window of the desktop; 0 is none.
using WindowId = std::uint64_t;

// A shown top-level window where it lies on the screen: its frame included, named by the window
// its program made (the one ActiveWindow names), or by the top-level window itself when no program
// window lies inside it.
struct StackedWindow {
    WindowId Id = 0;
    ScreenRect Bounds;
};

class UnlistedDesktopWindows;
class DesktopWindows {
public:
    // The quiet answer is the display that lists no windows.
    using None = UnlistedDesktopWindows;
    virtual ~DesktopWindows() = default;
    // True when the window manager lists its client windows and tells the active one.
    virtual bool Available() = 0;
    // The client windows the window manager manages, minimised ones included.
    virtual std::vector<WindowId> ClientWindows() = 0;
    // The window that has the focus; 0 when none or unknown.
    virtual WindowId ActiveWindow() = 0;
    // True while the window still exists and is shown or only minimised (the window manager still
    // manages it); false once it was closed.
    virtual bool IsVisible(WindowId /*window*/) = 0;
    // Shows the window normally (a minimised one comes back), keeps it above other windows and
    // gives it the focus, without moving or sizing it.  False when it could not be asked for.
    virtual bool BringToFront(WindowId /*window*/) = 0;
    // The shown top-level windows in their stacking order, front-most first; windows that take no
    // part in it (menus and hints of any program included) are listed where the server stacks them.
    virtual std::vector<StackedWindow> StackedWindows() = 0;
    // The shown always-on-top windows of other programs, front-most first.
    virtual std::vector<TopmostWindow> TopmostWindowsOfOtherPrograms() = 0;
};

// A display without a window manager that lists its windows (another windowing system, or none):
// nothing is listed and nothing can be brought to the front.
class UnlistedDesktopWindows final : public DesktopWindows {
public:
    bool Available() override { return false; }
    std::vector<WindowId> ClientWindows() override { return {}; }
    WindowId ActiveWindow() override { return 0; }
    bool IsVisible(WindowId /*window*/) override { return false; }
    bool BringToFront(WindowId /*window*/) override { return false; }
    std::vector<StackedWindow> StackedWindows() override { return {}; }
    std::vector<TopmostWindow> TopmostWindowsOfOtherPrograms() override { return {}; }
};

inline DesktopWindows& CurrentDesktopWindows() { return SlotOf<DesktopWindows>().Get(); }

}  // namespace tallisk::platform
