// The real program on a board whose settings ask for the screen's resolution to fit the board: the
// X server's screen takes the board's size while the program runs, and its old size comes back
// when the program is closed, and also when it dies without closing.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <cstring>
#include <string>

#include "RealWindowEnv.h"
#include "board/QzExe.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "parts/Obj.h"

// Last: Xlib's macros (Status, Bool, None) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace tallisk {
namespace real_screen_mode_test {

// The size the screen's output shows now, asked on a connection of its own.
bool ScreenSize(const std::string& display, int& width, int& height) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return false;
    const Window root = DefaultRootWindow(dpy);
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
    bool ok = false;
    if (res && res->ncrtc > 0) {
        if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, res, res->crtcs[0])) {
            width = static_cast<int>(crtc->width);
            height = static_cast<int>(crtc->height);
            ok = crtc->mode != 0;
            XRRFreeCrtcInfo(crtc);
        }
    }
    if (res) XRRFreeScreenResources(res);
    XCloseDisplay(dpy);
    return ok;
}

// Offers 800 x 600 and 640 x 480 besides the server's own 1024 x 768, as a monitor would.
bool AddModes(const std::string& display) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return false;
    const Window root = DefaultRootWindow(dpy);
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
    if (!res || res->noutput < 1) return false;
    for (const auto& [w, h] : {std::pair{800, 600}, std::pair{640, 480}}) {
        XRRModeInfo mode;
        std::memset(&mode, 0, sizeof mode);
        mode.width = static_cast<unsigned>(w);
        mode.height = static_cast<unsigned>(h);
        mode.hTotal = static_cast<unsigned>(w + 256);
        mode.vTotal = static_cast<unsigned>(h + 28);
        mode.dotClock = static_cast<unsigned long>(mode.hTotal) * mode.vTotal * 60;
        std::string name = std::to_string(w) + "x" + std::to_string(h);
        mode.name = name.data();
        mode.nameLength = static_cast<unsigned>(name.size());
        XRRAddOutputMode(dpy, res->outputs[0], XRRCreateMode(dpy, root, &mode));
    }
    XSync(dpy, False);
    XRRFreeScreenResources(res);
    XCloseDisplay(dpy);
    return true;
}

class RealScreenModeTest : public test::RealWindowTest {
protected:
    // An 800 x 600 board whose settings ask for the screen mode of its size.
    std::string FittingBoard() {
        const std::string path = env_.Folder() + "/fit.jpeg";
        auto board = test::WindowTestEnv::NewBoard(800, 600);
        board->Name = "fit";
        test::WriteBoardSettings(*board, 800, 600, [](TQzExeDM& settings) { settings.MiscFlags |= 1 << 11; });
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
    bool AwaitScreen(int width, int height) {
        return test::WaitFor(
            [&] {
                int w = 0, h = 0;
                return ScreenSize(x_.Display(), w, h) && w == width && h == height;
            },
            15000);
    }
};

TEST_F(RealScreenModeTest, TheScreenTakesTheBoardsSizeAndGetsItsOwnBackWhenTheProgramEndsOrDies) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    ASSERT_TRUE(AddModes(x_.Display()));
    const std::string path = FittingBoard();
    {
        test::ProgramWindow shown;
        ASSERT_NO_FATAL_FAILURE(OpenBoard(shown, path));
        EXPECT_TRUE(AwaitScreen(800, 600)) << "the screen did not take the board's size";
        ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
        EXPECT_TRUE(AwaitScreen(1024, 768)) << "closing the program did not put the screen back";
    }
    {
        test::ProgramWindow shown;
        ASSERT_NO_FATAL_FAILURE(OpenBoard(shown, path));
        ASSERT_TRUE(AwaitScreen(800, 600)) << "the screen did not take the board's size";
        // A crash: the program ends without a word.
        ::kill(static_cast<pid_t>(shown.program.processId()), SIGKILL);
        ASSERT_TRUE(shown.program.waitForFinished(10000));
        EXPECT_TRUE(AwaitScreen(1024, 768)) << "the screen kept the board's size after the program died";
    }
}

}  // namespace real_screen_mode_test
}  // namespace tallisk
