// The real program under its own X server: the window shows the board colour from the moment it
// maps, filled by the server until the program's first paint, and after that paint the server
// draws nothing of its own into it, so that a window cleared or uncovered shows what the program
// painted rather than a flash of the board colour.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"

namespace tallisk {
namespace real_map_fill_test {

constexpr int kBoardWidth = 640;
constexpr int kBoardHeight = 480;

using test::ButtonsShown;
using test::RealWindowTest;

TEST_F(RealWindowTest, AWindowClearedAfterItsFirstPaintKeepsWhatThePaintDrew) {
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const int x = shown.x, y = shown.y, width = shown.width, height = shown.height;
    TImg before(1, 1);
    ASSERT_TRUE(Screenshot(before));

    // Another client clears the whole window and asks for no repaint: a background left on the
    // window would wipe its tool bar and the board's green picture to the board colour.
    xcb_connection_t* c = xcb_connect(x_.Display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_clear_area(c, 0, static_cast<xcb_window_t>(std::stoul(shown.window)), 0, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);

    TImg after(1, 1);
    ASSERT_TRUE(Screenshot(after));
    ASSERT_EQ(after.Width, before.Width);
    ASSERT_EQ(after.Height, before.Height);
    EXPECT_TRUE(ButtonsShown(after, x, y, width, height));
    int changed = 0;
    for (int row = y; row < y + height && row < after.Height; ++row)
        for (int column = x; column < x + width && column < after.Width; ++column)
            changed += (after.Row(row)[column] & 0xFFFFFFu) != (before.Row(row)[column] & 0xFFFFFFu) ? 1 : 0;
    EXPECT_EQ(changed, 0);
}

}  // namespace real_map_fill_test
}  // namespace tallisk
