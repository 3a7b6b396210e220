// The desktop's windows on a real X server of the test's own, with the test standing in for the
// window manager: it publishes the hints on the root window and takes the requests sent to it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OwnXServer.h"
#include "platform/x11/X11DesktopWindows.h"

namespace tallisk::platform {
namespace {

class X11DesktopWindowsTest : public OwnXServerTest {};

TEST_F(X11DesktopWindowsTest, WithoutAWindowManagerNothingIsAvailable) {
    X11DesktopWindows windows(display_);
    const xcb_window_t window = NewWindow();
    EXPECT_FALSE(windows.Available());
    EXPECT_TRUE(windows.ClientWindows().empty());
    EXPECT_EQ(windows.ActiveWindow(), 0u);
    // A mapped window is still seen as shown.
    EXPECT_TRUE(windows.IsVisible(window));
    EXPECT_FALSE(windows.IsVisible(0));
}

TEST_F(X11DesktopWindowsTest, ListsTheClientsTellsTheActiveOneAndWhetherItIsStillThere) {
    X11DesktopWindows windows(display_);
    const xcb_window_t board = NewWindow();
    const xcb_window_t folder = NewWindow();
    Publish({board, folder}, folder);
    ASSERT_TRUE(windows.Available());
    EXPECT_EQ(windows.ClientWindows(), (std::vector<WindowId>{board, folder}));
    EXPECT_EQ(windows.ActiveWindow(), folder);
    EXPECT_TRUE(windows.IsVisible(folder));

    // Minimised: unmapped, still managed.
    xcb_unmap_window(c_, folder);
    Sync();
    EXPECT_TRUE(windows.IsVisible(folder));
    // Closed: gone from the list and from the server.
    xcb_destroy_window(c_, folder);
    Publish({board}, board);
    EXPECT_FALSE(windows.IsVisible(folder));
    EXPECT_EQ(windows.ClientWindows(), std::vector<WindowId>{board});
}

TEST_F(X11DesktopWindowsTest, BringingAWindowToTheFrontAsksTheWindowManagerToKeepItAboveAndActivateIt) {
    X11DesktopWindows windows(display_);
    const xcb_window_t board = NewWindow();
    const xcb_window_t folder = NewWindow();
    Publish({board, folder}, board);
    // Requests to the root window come to the window manager.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    Sync();

    ASSERT_TRUE(windows.BringToFront(folder));
    const auto state = NextRequest();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->window, folder);
    EXPECT_EQ(state->type, Atom("_NET_WM_STATE"));
    EXPECT_EQ(state->data.data32[0], 1u);  // add
    EXPECT_EQ(state->data.data32[1], Atom("_NET_WM_STATE_ABOVE"));
    const auto activate = NextRequest();
    ASSERT_TRUE(activate.has_value());
    EXPECT_EQ(activate->window, folder);
    EXPECT_EQ(activate->type, Atom("_NET_ACTIVE_WINDOW"));
    EXPECT_EQ(activate->data.data32[0], 2u);  // asked for by the user's tool, not stolen

    xcb_destroy_window(c_, folder);
    Sync();
    EXPECT_FALSE(windows.BringToFront(folder));
}

}  // namespace
}  // namespace tallisk::platform
