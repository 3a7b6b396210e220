#pragma once
// The screen of an X display through Xlib on a connection of its own: rectangles through the
// shared-memory extension where the server offers it (a plain image request elsewhere), the
// cursor through XFixes, buttons and keys by polling.
#include <memory>
#include <string>

#include "platform/ScreenCapture.h"

namespace tallisk::platform {

class X11ScreenCapture final : public ScreenCapture {
public:
    // `display` names the X display as DISPLAY does; empty takes DISPLAY.  The connection opens
    // on first use.
    explicit X11ScreenCapture(std::string display = {});
    ~X11ScreenCapture() override;
    X11ScreenCapture(const X11ScreenCapture&) = delete;
    X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

    bool Available() override;
    std::int32_t BitsPerPixel() override;
    ScreenRect Desktop() override;
    bool Grab(const ScreenRect& rect, Bitmap& out) override;
    std::uint64_t CursorSerial(ScreenCursorImage* shape) override;
    PointerState Pointer() override;
    bool KeyDown(WatchedKey key) override;
    std::vector<TopLevelWindow> TopLevelWindows() override;
    bool ResizeWindow(std::uint64_t id, std::int32_t width, std::int32_t height) override;

    // True when rectangles come through shared memory.
    bool UsesSharedMemory();

private:
    struct Connection;
    Connection* Connect();

    std::string display_;
    std::unique_ptr<Connection> x_;
    bool tried_ = false;
};

}  // namespace tallisk::platform
