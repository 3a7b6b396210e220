#pragma once
// WindowControl on X: the compositing manager's selection, the shape extension's input region,
// the window manager's hints (_NET_WM_PID, _NET_CLOSE_WINDOW, WM_CHANGE_STATE, _NET_WM_STATE) and
// XTest for a key, on a connection of its own; screen reads through a screen capture of its own,
// which reads through shared memory where the server offers it.
#include <memory>
#include <mutex>
#include <string>

#include "platform/WindowControl.h"

namespace tallisk::platform {

class XcbDisplayLink;
class X11ScreenCapture;

class X11WindowControl final : public WindowControl {
public:
    // `display` names the X display as DISPLAY does; empty takes DISPLAY.  The connection opens on
    // first use; without one nothing is available.
    explicit X11WindowControl(std::string display = {});
    ~X11WindowControl() override;
    X11WindowControl(const X11WindowControl&) = delete;
    X11WindowControl& operator=(const X11WindowControl&) = delete;

    bool CompositorRunning() override;
    bool TakeInputEverywhere(WindowId window) override;
    bool SetInputWithin(WindowId window, const ShapeRect& area, const std::vector<ShapeRect>& rects) override;
    std::int64_t WindowProcess(WindowId window) override;
    bool CloseWindow(WindowId window) override;
    bool MinimizeWindow(WindowId window) override;
    bool KeepAbove(WindowId window, bool above) override;
    bool GrabScreen(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    Bitmap& out) override;
    bool PressPageDown(WindowId window) override;

private:
    struct Connection;
    // The open connection, or null; mutex_ held.
    Connection* Connect();
    // Asks the window manager to close the window, or else to minimise it.
    bool AskWindowManager(WindowId window, bool close);

    std::mutex mutex_;
    std::unique_ptr<XcbDisplayLink> link_;
    std::unique_ptr<Connection> x_;
    // Opened on the first screen read; mutex_ held.
    std::unique_ptr<X11ScreenCapture> screen_;
};

}  // namespace tallisk::platform
