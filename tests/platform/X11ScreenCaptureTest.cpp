// Frames of the screen read into one bitmap again and again, as a recording reads them: each frame
// holds what shows now, opaque, at any width, and what lies off the screen is black even where
// the frame before it had pixels.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "OwnXServer.h"
#include "platform/x11/X11ScreenCapture.h"

namespace tallisk::platform {
namespace {

using X11ScreenCaptureTest = OwnXServerTest;

TEST_F(X11ScreenCaptureTest, EachFrameIntoTheSameBitmapHoldsOnlyWhatShowsNow) {
    NewWindow(600, 440, 40, 40, 0xFF2010);
    X11ScreenCapture screen(display_);
    Bitmap frame;
    ASSERT_TRUE(Await([&] { return screen.Grab({610, 450, 630, 460}, frame) && frame.Row32(0)[0] == 0xFFFF2010u; }));
    struct Case {
        ScreenRect rect;
        std::int32_t onWidth, onHeight;  // the part of the frame that lies on the screen
    } cases[] = {
        {{610, 450, 630, 460}, 20, 10},
        // The same size again, now reaching past the screen's right and bottom edges.
        {{630, 475, 650, 485}, 10, 5},
        {{610, 450, 630, 460}, 20, 10},
        // Odd widths, whose rows are not a multiple of any vector's length.
        {{601, 441, 638, 444}, 37, 3},
        {{639, 441, 640, 442}, 1, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(screen.Grab(c.rect, frame));
        ASSERT_EQ(frame.Width, c.rect.Width());
        ASSERT_EQ(frame.Height, c.rect.Height());
        for (std::int32_t y = 0; y < frame.Height; ++y)
            for (std::int32_t x = 0; x < frame.Width; ++x)
                ASSERT_EQ(frame.Row32(y)[x], x < c.onWidth && y < c.onHeight ? 0xFFFF2010u : 0u)
                    << c.rect.left << "," << c.rect.top << " at " << x << "," << y;
    }
}

}  // namespace
}  // namespace tallisk::platform
