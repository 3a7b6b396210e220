#pragma once
// The desktop's windows through the hints that an X window manager publishes on the root window
// (_NET_CLIENT_LIST, _NET_ACTIVE_WINDOW), on a connection of its own: launches ask from their own
// thread, and the toolkit's connection is no business of theirs.
#include <memory>
#include <mutex>
#include <string>

#include "platform/DesktopWindows.h"

namespace tallisk::platform {

class XcbDisplayLink;

class X11DesktopWindows : public DesktopWindows {
public:
    // `display` names the X display as DISPLAY does; empty takes DISPLAY.  The connection opens on
    // first use; without one nothing is available.
    explicit X11DesktopWindows(std::string display = {});
    ~X11DesktopWindows() override;
    X11DesktopWindows(const X11DesktopWindows&) = delete;
    X11DesktopWindows& operator=(const X11DesktopWindows&) = delete;

    bool Available() override;
    std::vector<WindowId> ClientWindows() override;
    WindowId ActiveWindow() override;
    bool IsVisible(WindowId window) override;
    bool BringToFront(WindowId window) override;
    std::vector<StackedWindow> StackedWindows() override;
    // Shown windows whose state holds _NET_WM_STATE_ABOVE and whose _NET_WM_PID is not this
    // process's, front-most first.
    std::vector<TopmostWindow> TopmostWindowsOfOtherPrograms() override;

private:
    struct Connection;
    // The open connection, or null; mutex_ held.
    Connection* Connect();
    // StackedWindows on the open connection; mutex_ held.
    static std::vector<StackedWindow> StackedWindowsOf(const Connection& x);

    std::mutex mutex_;
    std::unique_ptr<XcbDisplayLink> link_;
    std::unique_ptr<Connection> x_;
};

}  // namespace tallisk::platform
