#pragma once
// Reading the screen as a recording does: rectangles of pixels, the cursor's shape and place, the
// mouse buttons, a few keys, and the top-level windows a person can pick.  Under X it is the
// root window's contents; elsewhere nothing is available and callers say so.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Screen.h"
#include "platform/ServiceSlot.h"

namespace tallisk::platform {

// The cursor's picture as the window system shows it: straight ARGB pixels, top row first.
struct ScreenCursorImage {
    std::uint64_t Serial = 0;  // changes whenever the shape does; 0 is "no cursor"
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t HotX = 0;
    std::int32_t HotY = 0;
    std::vector<std::uint32_t> Argb;
};

struct PointerState {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::uint32_t Buttons = 0;  // bit 0 left, 1 right, 2 middle
};

enum class WatchedKey { Escape, NumLock, PrintScreen };

// A top-level window of the desktop with its outer rectangle and its inside (without the frame
// the window manager drew round it).
struct TopLevelWindow {
    std::uint64_t Id = 0;
    std::string Title;
    ScreenRect Outer;
    ScreenRect Inside;
};

class ScreenCaptureNone;
class ScreenCapture {
public:
    using None = ScreenCaptureNone;
    virtual ~ScreenCapture() = default;
    virtual bool Available() = 0;
    // Bits per pixel of the screen; 0 when unknown.
    virtual std::int32_t BitsPerPixel() = 0;
    // The whole desktop in screen coordinates.
    virtual ScreenRect Desktop() = 0;
    // An opaque 32-bit bitmap of the rectangle; parts outside the screen read black.  False when
    // the screen cannot be read.
    virtual bool Grab(const ScreenRect& rect, Bitmap& out) = 0;
    // The cursor's serial now (0: hidden or unknown); `shape` gets the picture when not null.
    virtual std::uint64_t CursorSerial(ScreenCursorImage* shape) = 0;
    virtual PointerState Pointer() = 0;
    virtual bool KeyDown(WatchedKey key) = 0;
    // Front-most first; windows without a title or not shown are left out.
    virtual std::vector<TopLevelWindow> TopLevelWindows() = 0;
    // Sizes the inside of the window, keeping its place.
    virtual bool ResizeWindow(std::uint64_t id, std::int32_t width, std::int32_t height) = 0;
};

class ScreenCaptureNone : public ScreenCapture {
public:
    bool Available() override { return false; }
    std::int32_t BitsPerPixel() override { return 0; }
    ScreenRect Desktop() override { return {}; }
    bool Grab(const ScreenRect&, Bitmap&) override { return false; }
    std::uint64_t CursorSerial(ScreenCursorImage*) override { return 0; }
    PointerState Pointer() override { return {}; }
    bool KeyDown(WatchedKey) override { return false; }
    std::vector<TopLevelWindow> TopLevelWindows() override { return {}; }
    bool ResizeWindow(std::uint64_t, std::int32_t, std::int32_t) override { return false; }
};

inline ScreenCapture& CurrentScreenCapture() { return SlotOf<ScreenCapture>().Get(); }

}  // namespace tallisk::platform
