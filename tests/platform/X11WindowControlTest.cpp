// Window control on a real X server of the test's own: the compositing manager's selection, the
// input region of a window, the window manager's requests, a key that only the active window may
// get and reads of the screen.
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

#include "OwnXServer.h"
#include "platform/x11/X11WindowControl.h"

namespace tallisk::platform {
namespace {

class X11WindowControlTest : public OwnXServerTest {
protected:
    // The input region of the window, as the shape extension reports it.
    std::vector<xcb_rectangle_t> InputRegion(xcb_window_t window) {
        xcb_shape_get_rectangles_reply_t* reply = xcb_shape_get_rectangles_reply(
            c_, xcb_shape_get_rectangles(c_, window, XCB_SHAPE_SK_INPUT), nullptr);
        std::vector<xcb_rectangle_t> rects;
        if (!reply) return rects;
        const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply);
        rects.assign(r, r + xcb_shape_get_rectangles_rectangles_length(reply));
        std::free(reply);
        return rects;
    }
    static std::int64_t Area(const std::vector<xcb_rectangle_t>& rects) {
        std::int64_t area = 0;
        for (const xcb_rectangle_t& r : rects) area += std::int64_t{r.width} * r.height;
        return area;
    }
};

TEST_F(X11WindowControlTest, ACompositorIsTheOwnerOfTheScreensSelection) {
    X11WindowControl control(display_);
    EXPECT_FALSE(control.CompositorRunning());
    const xcb_window_t manager = NewWindow();
    xcb_set_selection_owner(c_, manager, Atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    Sync();
    EXPECT_TRUE(control.CompositorRunning());
}

TEST_F(X11WindowControlTest, TheWindowTakesThePointerOnlyWhereItIsToldInsideTheChangedArea) {
    X11WindowControl control(display_);
    const xcb_window_t window = NewWindow();  // 100 x 80
    // The requests go on the control's own connection: the server takes them in its own time.
    ASSERT_TRUE(control.SetInputWithin(window, {0, 0, 100, 80}, {{10, 10, 20, 5}, {50, 40, 1, 1}}));
    EXPECT_TRUE(Await([&] { return Area(InputRegion(window)) == 20 * 5 + 1; }));
    // A change of one area keeps what lies outside it.
    ASSERT_TRUE(control.SetInputWithin(window, {0, 0, 40, 40}, {}));
    EXPECT_TRUE(Await([&] {
        const std::vector<xcb_rectangle_t> left = InputRegion(window);
        return left.size() == 1 && left[0].x == 50 && left[0].y == 40 && Area(left) == 1;
    }));
    ASSERT_TRUE(control.TakeInputEverywhere(window));
    EXPECT_TRUE(Await([&] { return Area(InputRegion(window)) == 100 * 80; }));
}

TEST_F(X11WindowControlTest, TellsTheWindowsProcessAndAsksTheWindowManagerToCloseOrMinimise) {
    X11WindowControl control(display_);
    const xcb_window_t window = NewWindow();
    EXPECT_EQ(control.WindowProcess(window), 0);
    const std::uint32_t pid = 4242;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    Sync();
    EXPECT_EQ(control.WindowProcess(window), 4242);

    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    Sync();
    ASSERT_TRUE(control.CloseWindow(window));
    std::optional<xcb_client_message_event_t> request = NextRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->type, Atom("_NET_CLOSE_WINDOW"));
    EXPECT_EQ(request->window, window);
    ASSERT_TRUE(control.MinimizeWindow(window));
    request = NextRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->type, Atom("WM_CHANGE_STATE"));
    EXPECT_EQ(request->data.data32[0], 3u);
    EXPECT_FALSE(control.CloseWindow(0x7FFFFF));
}

// Kept above: a window on the screen asks the window manager; one off the screen carries the state
// in its own property, beside the states it had.
TEST_F(X11WindowControlTest, KeepingAboveAsksTheWindowManagerOrMarksAWindowNotShown) {
    X11WindowControl control(display_);
    const xcb_window_t shown = NewWindow();
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    Sync();
    for (const bool above : {true, false}) {
        ASSERT_TRUE(control.KeepAbove(shown, above));
        const std::optional<xcb_client_message_event_t> request = NextRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->window, shown);
        EXPECT_EQ(request->type, Atom("_NET_WM_STATE"));
        EXPECT_EQ(request->data.data32[0], above ? 1u : 0u);
        EXPECT_EQ(request->data.data32[1], Atom("_NET_WM_STATE_ABOVE"));
    }

    const xcb_window_t hidden = NewWindow();
    xcb_unmap_window(c_, hidden);
    const xcb_atom_t skip = Atom("_NET_WM_STATE_SKIP_TASKBAR");
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, hidden, Atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1,
                        &skip);
    Sync();
    const auto states = [&] {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, hidden, Atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 16), nullptr);
        std::vector<xcb_atom_t> atoms;
        if (reply && reply->format == 32) {
            const auto* a = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            atoms.assign(a, a + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return atoms;
    };
    // Done when the call returns: the window may be shown at once.
    ASSERT_TRUE(control.KeepAbove(hidden, true));
    EXPECT_EQ(states(), (std::vector<xcb_atom_t>{skip, Atom("_NET_WM_STATE_ABOVE")}));
    ASSERT_TRUE(control.KeepAbove(hidden, true));
    EXPECT_EQ(states().size(), 2u) << "kept above twice";
    ASSERT_TRUE(control.KeepAbove(hidden, false));
    EXPECT_EQ(states(), (std::vector<xcb_atom_t>{skip}));
    EXPECT_FALSE(control.KeepAbove(0x7FFFFF, true));
}

TEST_F(X11WindowControlTest, PageDownGoesOnlyToTheActiveWindow) {
    X11WindowControl control(display_);
    const xcb_window_t linked = NewWindow();
    const xcb_window_t other = NewWindow();
    const std::uint32_t keys = XCB_EVENT_MASK_KEY_PRESS;
    xcb_change_window_attributes(c_, linked, XCB_CW_EVENT_MASK, &keys);
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, linked, XCB_CURRENT_TIME);
    Publish({linked, other}, other);
    EXPECT_FALSE(control.PressPageDown(linked));
    Publish({linked, other}, linked);
    ASSERT_TRUE(control.PressPageDown(linked));
    bool pressed = false;
    Await([&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            pressed = pressed || (event->response_type & 0x7F) == XCB_KEY_PRESS;
            std::free(event);
        }
        return pressed;
    });
    EXPECT_TRUE(pressed);
}

// Bands of the screen read one after another, as the overlay reads them: each holds the pixels
// that show now, whatever size the band before it had, and a band that leaves the screen is not read.
TEST_F(X11WindowControlTest, ReadsTheScreenBandByBand) {
    X11WindowControl control(display_);
    const xcb_window_t window = NewWindow(100, 50, 200, 100, 0xFF2010);
    const auto inside = [](const Bitmap& b, std::int32_t x, std::int32_t y) { return b.Row32(y)[x]; };
    Bitmap band;
    ASSERT_TRUE(Await(
        [&] { return control.GrabScreen(0, 40, 640, 60, band) && inside(band, 150, 30) == 0xFFFF2010u; }));
    EXPECT_EQ(band.Width, 640);
    EXPECT_EQ(band.Height, 60);
    // Above the window and left of it lies the root's own background.
    EXPECT_NE(inside(band, 150, 5), 0xFFFF2010u);
    EXPECT_NE(inside(band, 50, 30), 0xFFFF2010u);

    const std::uint32_t blue = 0x1030FF;
    xcb_change_window_attributes(c_, window, XCB_CW_BACK_PIXEL, &blue);
    xcb_clear_area(c_, 0, window, 0, 0, 0, 0);
    Sync();
    ASSERT_TRUE(control.GrabScreen(120, 60, 20, 10, band));
    EXPECT_EQ(band.Width, 20);
    EXPECT_EQ(band.Height, 10);
    for (std::int32_t y = 0; y < 10; ++y)
        for (std::int32_t x = 0; x < 20; ++x) ASSERT_EQ(inside(band, x, y), 0xFF1030FFu) << x << "," << y;
    ASSERT_TRUE(control.GrabScreen(0, 40, 640, 60, band));
    EXPECT_EQ(inside(band, 150, 30), 0xFF1030FFu);

    EXPECT_FALSE(control.GrabScreen(630, 0, 20, 10, band));
    EXPECT_FALSE(control.GrabScreen(0, -1, 20, 10, band));
    EXPECT_FALSE(control.GrabScreen(0, 0, 0, 10, band));
}

}  // namespace
}  // namespace tallisk::platform
