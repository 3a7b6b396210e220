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

// Always-on-top windows of other programs, as the window manager marks them on the program's
// window (or the program itself, without a window manager); the program's own ones do not count.
TEST_F(X11DesktopWindowsTest, TellsTheShownAlwaysOnTopWindowsOfOtherPrograms) {
    X11DesktopWindows windows(display_);
    const xcb_atom_t above = Atom("_NET_WM_STATE_ABOVE");
    const xcb_atom_t sticky = Atom("_NET_WM_STATE_STICKY");
    const auto mark = [&](xcb_window_t window, std::vector<xcb_atom_t> state, std::optional<std::uint32_t> pid,
                          const std::string& title) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(state.size()), state.data());
        if (pid)
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                                &*pid);
        if (!title.empty())
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 8,
                                static_cast<std::uint32_t>(title.size()), title.data());
        Sync();
    };
    const std::uint32_t own = static_cast<std::uint32_t>(getpid());
    const std::uint32_t other = own == 1 ? 2 : 1;

    const xcb_window_t clock = NewWindow(500, 20, 120, 60);
    mark(clock, {sticky, above}, other, "時計");
    const xcb_window_t unnamed = NewWindow(20, 300, 50, 40);
    mark(unnamed, {above}, std::nullopt, "");
    const xcb_window_t ours = NewWindow(200, 200, 80, 80);
    mark(ours, {above}, own, "情報");
    const xcb_window_t plain = NewWindow(300, 100, 80, 80);
    mark(plain, {sticky}, other, "editor");
    const xcb_window_t hidden = NewWindow(300, 300, 80, 80);
    mark(hidden, {above}, other, "hidden");
    xcb_unmap_window(c_, hidden);
    // A managed window: the frame the window manager made holds it, the state is on the window.
    const xcb_window_t frame = NewWindow(100, 20, 160, 120);
    const xcb_window_t client = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, client, frame, 4, 20, 150, 96, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c_, client);
    const std::uint32_t normal[] = {1, 0};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, client, Atom("WM_STATE"), Atom("WM_STATE"), 32, 2, normal);
    mark(client, {above}, other, "palette");

    const std::vector<TopmostWindow> topmost = windows.TopmostWindowsOfOtherPrograms();
    struct Expected {
        xcb_window_t id;
        ScreenRect rect;
        const char* title;
    };
    // Front-most first, as they are stacked.
    const Expected expected[] = {
        {client, {100, 20, 260, 140}, "palette"},
        {unnamed, {20, 300, 70, 340}, ""},
        {clock, {500, 20, 620, 80}, "時計"},
    };
    ASSERT_EQ(topmost.size(), std::size(expected));
    for (std::size_t i = 0; i < topmost.size(); ++i) {
        EXPECT_EQ(topmost[i].id, expected[i].id) << i;
        EXPECT_EQ(topmost[i].rect.left, expected[i].rect.left) << i;
        EXPECT_EQ(topmost[i].rect.top, expected[i].rect.top) << i;
        EXPECT_EQ(topmost[i].rect.right, expected[i].rect.right) << i;
        EXPECT_EQ(topmost[i].rect.bottom, expected[i].rect.bottom) << i;
        EXPECT_EQ(topmost[i].title, expected[i].title) << i;
    }
}

}  // namespace
}  // namespace tallisk::platform
