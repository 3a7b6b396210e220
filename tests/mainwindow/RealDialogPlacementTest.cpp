// The real program places its message boxes at the pointer but clear of another program's small
// always-on-top window there (a clock, a palette), with and without a window manager.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QProcess>
#include <QString>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "RealWindowEnv.h"

namespace tallisk {
namespace real_dialog_placement_test {

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Meets(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

// A window of this test process, which to the program is another program: shown always on top.
class OtherProgramsWindow {
public:
    OtherProgramsWindow(const std::string& display, const Box& at) {
        c_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t background = screen->black_pixel;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, static_cast<std::int16_t>(at.left),
                          static_cast<std::int16_t>(at.top), static_cast<std::uint16_t>(at.right - at.left),
                          static_cast<std::uint16_t>(at.bottom - at.top), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, &background);
        // Set before it maps, as a program asks a window manager for the state.
        const xcb_atom_t above = Atom("_NET_WM_STATE_ABOVE");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, Atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &above);
        const auto pid = static_cast<std::uint32_t>(getpid());
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        const char title[] = "clock";
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            sizeof title - 1, title);
        // Its own place, which window managers keep.
        std::uint32_t hints[18] = {};
        hints[0] = 1 | 2 | 4 | 8;  // user and program position and size
        hints[1] = static_cast<std::uint32_t>(at.left);
        hints[2] = static_cast<std::uint32_t>(at.top);
        hints[3] = static_cast<std::uint32_t>(at.right - at.left);
        hints[4] = static_cast<std::uint32_t>(at.bottom - at.top);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                            32, 18, hints);
        xcb_map_window(c_, window_);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~OtherProgramsWindow() {
        if (c_) xcb_disconnect(c_);
    }
    OtherProgramsWindow(const OtherProgramsWindow&) = delete;
    OtherProgramsWindow& operator=(const OtherProgramsWindow&) = delete;

    bool Made() const { return c_ && !xcb_connection_has_error(c_) && window_ != 0; }

    // Waits until the window shows, in a window manager's frame when `framed`; `frame` is where it
    // lies on the screen, frame and all.
    bool AwaitShown(Box& frame, bool framed) {
        return test::WaitFor(
            [&] {
                xcb_get_window_attributes_reply_t* a =
                    xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window_), nullptr);
                const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(a);
                return viewable && TopLevel(frame, framed);
            },
            10000);
    }

private:
    // The screen rectangle of the root's child that holds the window.
    bool TopLevel(Box& frame, bool framed) {
        xcb_window_t top = window_;
        for (int depth = 0; depth < 4; ++depth) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, top), nullptr);
            if (!tree) return false;
            const bool atRoot = tree->parent == tree->root;
            const xcb_window_t parent = tree->parent;
            std::free(tree);
            if (atRoot) break;
            top = parent;
        }
        if (framed && top == window_) return false;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, top), nullptr);
        if (!g) return false;
        const int border = 2 * g->border_width;
        frame = {g->x, g->y, g->x + g->width + border, g->y + g->height + border};
        std::free(g);
        return true;
    }

    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
};

class RealDialogPlacementTest : public test::RealWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    // A board file whose container the program cannot read: it says so in an error box at start.
    std::string UnreadableBoard() {
        const std::string path = MakeBoard(400, 300);
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(0x10000 + 2254);
        file.write("XXXXXXXXX", 9);
        return path;
    }
    // Where window `id` lies on the screen.
    void Place(const std::string& id, Box& box) {
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(WindowGeometry(id, x, y, width, height));
        box = {x, y, x + width, y + height};
    }
};

TEST_P(RealDialogPlacementTest, AMessageBoxAtThePointerKeepsClearOfAnotherProgramsAlwaysOnTopWindow) {
    const bool underWindowManager = GetParam();
    const std::string board = UnreadableBoard();
    // The clock runs before the window manager starts, which then takes it into a frame.
    OtherProgramsWindow clock(x_.Display(), {560, 240, 760, 340});
    ASSERT_TRUE(clock.Made());
    if (underWindowManager) {
        ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    }
    Box covered;
    ASSERT_TRUE(clock.AwaitShown(covered, underWindowManager));
    // The pointer over the clock: a box centred on it would hide under the clock.
    const int pointerX = 660, pointerY = 290;
    ASSERT_TRUE(Xdotool({"mousemove", QString::number(pointerX), QString::number(pointerY)}));

    QProcess program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, {QString::fromStdString(board)}));
    const std::string box = AwaitWindow("^エラー$", 15000);
    ASSERT_FALSE(box.empty()) << "no error box for the unreadable board";
    Box shown;
    ASSERT_NO_FATAL_FAILURE(Place(box, shown));
    KeepScreenshot(underWindowManager ? "real-dialog-placement-openbox.png" : "real-dialog-placement.png");
    EXPECT_FALSE(shown.Meets(covered)) << "the box at " << shown.left << "," << shown.top << " " << shown.right
                                       << "," << shown.bottom << " lies under the clock at " << covered.left
                                       << "," << covered.top << " " << covered.right << "," << covered.bottom;
    // Still near the pointer: the nearest free place, not the screen's middle or a corner.
    const int centreX = (shown.left + shown.right) / 2, centreY = (shown.top + shown.bottom) / 2;
    EXPECT_LT(std::abs(centreX - pointerX) + std::abs(centreY - pointerY), 260)
        << "the box's centre " << centreX << "," << centreY;
    ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
    EXPECT_TRUE(test::EndProgram(program));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, RealDialogPlacementTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "UnderOpenbox" : "WithoutWindowManager";
                         });

}  // namespace real_dialog_placement_test
}  // namespace tallisk
