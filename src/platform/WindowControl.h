#pragma once
// What the board's overlay and its link to another program need of the window system beyond
// listing windows: whether translucent windows show what lies behind them, where a window takes the
// pointer, and acting on one other window (whose process started it, closing, minimising, a key).
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/DesktopWindows.h"
#include "platform/ServiceSlot.h"

namespace tallisk::platform {

// A rectangle of window pixels.
struct ShapeRect {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

class WindowControlNone;
class WindowControl {
public:
    using None = WindowControlNone;
    virtual ~WindowControl() = default;
    // A compositing manager runs: a translucent window shows the desktop behind it.
    virtual bool CompositorRunning() = 0;
    // The window takes the pointer on all of its area.
    virtual bool TakeInputEverywhere(WindowId window) = 0;
    // Inside `area` the window takes the pointer exactly on `rects` (which lie in it) and lets it
    // through elsewhere; outside `area` nothing changes.
    virtual bool SetInputWithin(WindowId window, const ShapeRect& area, const std::vector<ShapeRect>& rects) = 0;
    // The process that made the window, as the window says; 0 when it does not say.
    virtual std::int64_t WindowProcess(WindowId window) = 0;
    // Asks the window to close as its close button would.
    virtual bool CloseWindow(WindowId window) = 0;
    virtual bool MinimizeWindow(WindowId window) = 0;
    // Asks the window manager to keep the window above ordinary windows, or no longer.  A window
    // not on the screen carries the wish into its next showing.
    virtual bool KeepAbove(WindowId window, bool above) = 0;
    // A rectangle of the screen as it shows (other programs' windows and translucent ones blended),
    // in root coordinates; false where the screen cannot be read.
    virtual bool GrabScreen(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                            Bitmap& out) = 0;
    // Presses and releases the Page Down key, only while `window` is the active one: the key
    // never reaches another program.  False when it was not sent.
    virtual bool PressPageDown(WindowId window) = 0;
};

// No window system that can do any of it.
class WindowControlNone : public WindowControl {
public:
    bool CompositorRunning() override { return false; }
    bool TakeInputEverywhere(WindowId) override { return false; }
    bool SetInputWithin(WindowId, const ShapeRect&, const std::vector<ShapeRect>&) override { return false; }
    std::int64_t WindowProcess(WindowId) override { return 0; }
    bool CloseWindow(WindowId) override { return false; }
    bool MinimizeWindow(WindowId) override { return false; }
    bool KeepAbove(WindowId, bool) override { return false; }
    bool GrabScreen(std::int32_t, std::int32_t, std::int32_t, std::int32_t, Bitmap&) override { return false; }
    bool PressPageDown(WindowId) override { return false; }
};

inline WindowControl& CurrentWindowControl() { return SlotOf<WindowControl>().Get(); }

}  // namespace tallisk::platform
