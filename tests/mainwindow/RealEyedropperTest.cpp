// The eyedropper's screen reading on a real X server: a window of a known colour is read back
// through the root window, the way the colour dialog samples other programs' windows.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "RealWindowEnv.h"
#include "ScopedEnv.h"
#include "platform/x11/X11ScreenPixels.h"

namespace tallisk {
namespace real_eyedropper_test {

TEST(RealEyedropper, AWindowsColourIsReadFromTheScreen) {
    test::XServer server;
    if (!server.Running()) GTEST_SKIP() << server.Problem();
    const test::ScopedEnv display("DISPLAY", server.Display().c_str());
    xcb_connection_t* c = xcb_connect(server.Display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // A 24-bit TrueColor screen takes the pixel value as 0x00RRGGBB.
    const std::uint32_t colour = 0x3366C9;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {colour, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 100, 120, 60, 40, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    xcb_flush(c);
    platform::X11ScreenPixels pixels;
    std::optional<std::uint32_t> inside, outside;
    EXPECT_TRUE(test::WaitFor(
        [&] {
            inside = pixels.PixelAt(130, 140);
            return inside == colour;
        },
        5000))
        << std::hex << inside.value_or(0xFFFFFFFF);
    outside = pixels.PixelAt(10, 10);
    ASSERT_TRUE(outside.has_value());
    EXPECT_NE(*outside, colour);
    EXPECT_FALSE(pixels.PixelAt(-1, 5).has_value());
    EXPECT_FALSE(pixels.PixelAt(5000, 5).has_value());
    xcb_disconnect(c);
}

}  // namespace real_eyedropper_test
}  // namespace tallisk
