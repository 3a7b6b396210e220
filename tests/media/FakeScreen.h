/*
 * Stands in for the real screen by answering captures from an array of pixels held in memory, one
 * 32-bit value each, row after row. A test changes the public fields or paints whole rows, and the
 * next query sees the new state. Each grab is counted, runs the optional hook and then copies the
 * asked rectangle out, so a test can change the picture between frames without a second thread.
 */
#pragma once
// A screen for the recording tests without a display: the test paints its pixels and sets the
// pointer and keys.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/ScreenCapture.h"

namespace tallisk::test {

// A screen the test paints; every grab may run a step first (moving time, pressing keys).
class FakeScreen final : public platform::ScreenCapture {
public:
    FakeScreen(std::int32_t w, std::int32_t h)
        : pixels(static_cast<std::size_t>(w) * h, 0xFF000000u), w_(w), h_(h) {}
    bool Available() override { return true; }
    std::int32_t BitsPerPixel() override { return 32; }
    platform::ScreenRect Desktop() override { return {0, 0, w_, h_}; }
    bool Grab(const platform::ScreenRect& r, platform::Bitmap& out) override {
        ++grabs;
        // The count is already raised, so the first grab passes 1, and what the hook paints shows
        // in this same grab.
        if (onGrab) onGrab(grabs);
        out.Create(r.Width(), r.Height(), 32);
        // The rectangle must lie inside the desktop, as no index is checked: on a screen 10 wide,
        // left 2 and top 3 start at pixel 32.
        for (std::int32_t y = 0; y < r.Height(); ++y)
            for (std::int32_t x = 0; x < r.Width(); ++x)
                out.Row32(y)[x] = pixels[static_cast<std::size_t>(y + r.top) * w_ + x + r.left];
        return true;
    }
    std::uint64_t CursorSerial(platform::ScreenCursorImage* shape) override {
        // With a serial of 0 the shape stays untouched and 0 is returned.
        if (shape && serial) {
            shape->Serial = serial;
            shape->Width = shape->Height = 4;
            shape->HotX = 1;
            shape->HotY = 2;
            shape->Argb.assign(16, 0xFF102030u);
            shape->Argb[0] = 0;
        }
        return serial;
    }
    platform::PointerState Pointer() override { return pointer; }
    bool KeyDown(platform::WatchedKey key) override { return key == platform::WatchedKey::Escape && escape; }
    std::vector<platform::TopLevelWindow> TopLevelWindows() override { return {}; }
    bool ResizeWindow(std::uint64_t, std::int32_t, std::int32_t) override { return false; }

    void Paint(std::int32_t row, std::uint32_t value) {
        for (std::int32_t x = 0; x < w_; ++x) pixels[static_cast<std::size_t>(row) * w_ + x] = value;
    }

    std::vector<std::uint32_t> pixels;
    std::uint64_t serial = 7;
    platform::PointerState pointer{5, 6, 0};
    bool escape = false;
    int grabs = 0;
    std::function<void(int)> onGrab;

private:
    std::int32_t w_, h_;
};

}  // namespace tallisk::test
