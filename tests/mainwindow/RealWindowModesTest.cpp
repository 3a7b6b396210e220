// The real program under openbox, as on a teacher's desktop: full screen is left again by a second
// Alt+Enter, by the command dialog's 通常 and by the board menu's 全画面表示; the dialog's 前面 and
// a borderless board over a see-through page stay above another program's window, the board's
// window the same one throughout; and F1 opens the help page that ships beside the program with the
// desktop's browser.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <string>

#include "RealWindowEnv.h"
#include "dialogs/QzDialog.h"
#include "mainwindow/PageSnapshots.h"

namespace tallisk {
namespace real_window_modes_test {

using test::kDialogButton;
using test::kTabsToTransparentBackground;
using test::ProgramWindow;
using test::RealWindowTest;

constexpr int kScreenWidth = 1024, kScreenHeight = 768;

class RealWindowModesTest : public RealWindowTest {
protected:
    // Waits until the window fills the screen (`full`) or is framed again, smaller than the screen;
    // its client area in `shown`.
    bool AwaitFullScreen(ProgramWindow& shown, bool full) {
        return test::WaitFor(
            [&] {
                if (!ReadWindowGeometry(shown.window, shown.x, shown.y, shown.width, shown.height))
                    return false;
                const bool whole = shown.x == 0 && shown.y == 0 && shown.width == kScreenWidth &&
                                   shown.height == kScreenHeight;
                return full ? whole : shown.width < kScreenWidth && shown.height < kScreenHeight;
            },
            10000);
    }
    // The program's windows on the screen (the board's and each open menu's).
    int ShownWindows() {
        const auto found = Xdotool({"search", "--onlyvisible", "--classname", "tallisk"}, 2000);
        return found ? static_cast<int>(std::count(found->begin(), found->end(), '\n')) : -1;
    }
    // The board menu's 全画面表示, in 表示・その他's submenu 表示・編集関連, opened by a right click
    // with the arrow; each submenu takes the keys once it shows.
    void ChooseMenuFullScreen(ProgramWindow& shown) {
        const QString id = QString::fromStdString(shown.window);
        ASSERT_TRUE(Xdotool({"mousemove", "--window", id, QString::number(shown.width / 3),
                             QString::number(shown.height / 3)}));
        ASSERT_TRUE(Key(id, "F7"));
        ASSERT_TRUE(OpenMenuAtPointer()) << "no menu opened";
        const int menus = ShownWindows();
        ASSERT_GT(menus, 0);
        // 表示・その他(&I), down past its seven items to 表示・編集関連, and there past 等倍表示, 拡大
        // and 縮小.
        ASSERT_TRUE(Xdotool({"key", "i"}));
        ASSERT_TRUE(test::WaitFor([&] { return ShownWindows() == menus + 1; }, 5000))
            << "表示・その他 did not open";
        QStringList keys = {"key"};
        for (int i = 0; i < 7; ++i) keys << "Down";
        keys << "Right";
        ASSERT_TRUE(Xdotool(keys));
        ASSERT_TRUE(test::WaitFor([&] { return ShownWindows() == menus + 2; }, 5000))
            << "表示・編集関連 did not open";
        ASSERT_TRUE(Xdotool({"key", "Down", "Down", "Down", "Return"}));
    }
    // A window-mode button of the command dialog (通常, 前面), clicked where the dialog shows it.
    void PressDialogWindowButton(ProgramWindow& shown, TQzDialogButton button) {
        std::string dialog;
        ASSERT_NO_FATAL_FAILURE(
            OpenFromBar(shown.window, shown.width, shown.height, kDialogButton, "^Tallisk 1", dialog));
        QThread::msleep(300);
        TQzDialogHostNone host;
        TQzDialogF layout(host);
        layout.show();
        QAbstractButton& pressed = *layout.Button(button);
        const QPoint at = pressed.mapTo(&layout, pressed.rect().center());
        layout.hide();
        ASSERT_TRUE(Click(QString::fromStdString(dialog), at.x(), at.y()));
        ASSERT_TRUE(AwaitClosed("^Tallisk 1")) << "the command dialog stayed open";
    }
    void PressDialogNormal(ProgramWindow& shown) {
        ASSERT_NO_FATAL_FAILURE(PressDialogWindowButton(shown, NormalWindowBtn));
    }

    // Whether the window manager keeps window `id` above the others, as the window asks.
    bool KeptAbove(const std::string& id) {
        const auto state = Run("xprop", {"-id", QString::fromStdString(id), "_NET_WM_STATE"}, 3000);
        return state && state->find("_NET_WM_STATE_ABOVE") != std::string::npos;
    }
    // Whether window `id` is still the one on the screen.
    bool Viewable(const std::string& id) {
        const auto info = Run("xwininfo", {"-id", QString::fromStdString(id)}, 3000);
        return info && info->find("IsViewable") != std::string::npos;
    }
    bool AwaitKeptAbove(const std::string& id, bool above) {
        return test::WaitFor([&] { return KeptAbove(id) == above; }, 5000);
    }

    // Another program's window, framed by the window manager, over the middle of the screen.
    // Use under ASSERT_NO_FATAL_FAILURE.
    void OpenOtherProgram() {
        other_ = xcb_connect(x_.Display().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(other_)) << "no connection to the test's X server";
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other_)).data;
        otherWindow_ = xcb_generate_id(other_);
        const std::uint32_t values[] = {kOtherColour};
        xcb_create_window(other_, XCB_COPY_FROM_PARENT, otherWindow_, screen->root, kOtherLeft, kOtherTop,
                          kOtherSide, kOtherSide, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL, values);
        const char title[] = "another program";
        xcb_change_property(other_, XCB_PROP_MODE_REPLACE, otherWindow_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            sizeof title - 1, title);
        // Placed where it asks, clear of the board's tool bar.
        const std::uint32_t hints[18] = {kUserPosition | kUserSize, kOtherLeft, kOtherTop, kOtherSide,
                                         kOtherSide};
        xcb_change_property(other_, XCB_PROP_MODE_REPLACE, otherWindow_, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        xcb_map_window(other_, otherWindow_);
        xcb_flush(other_);
        ASSERT_FALSE(AwaitWindow("^another program$", 5000).empty())
            << "the other program's window did not show";
    }
    // The other program's window is activated, as a click on it does: true when it then shows in
    // front of the board at the middle of the screen.
    bool OtherComesInFront() {
        if (!Xdotool({"windowactivate", QString::number(otherWindow_)})) return false;
        TImg screen(1, 1);
        return test::WaitFor(
            [&] {
                return Screenshot(screen) && screen.Width > kProbeX &&
                       (screen.Row(kProbeY)[kProbeX] & 0xFFFFFFu) == kOtherColour;
            },
            3000);
    }

    ~RealWindowModesTest() override {
        if (other_) xcb_disconnect(other_);
    }

    static constexpr std::uint32_t kOtherColour = 0x3060C0;
    static constexpr int kOtherLeft = 362, kOtherTop = 150, kOtherSide = 300;
    static constexpr std::uint32_t kUserPosition = 1, kUserSize = 2;
    // A point of the screen inside the other program's window and inside the framed board.
    static constexpr int kProbeX = 512, kProbeY = 300;
    xcb_connection_t* other_ = nullptr;
    xcb_window_t otherWindow_ = 0;
};

// 前面 keeps the framed board above another program's window, even once that one is activated;
// 通常 lets it come in front again.  The board keeps its window throughout.
TEST_F(RealWindowModesTest, TheDialogsFrontKeepsTheBoardAboveAnotherProgramUntilNormal) {
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    const std::string path = MakeBoard(800, 600);
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const std::string board = shown.window;
    ASSERT_NO_FATAL_FAILURE(OpenOtherProgram());
    ASSERT_FALSE(KeptAbove(board));

    ASSERT_NO_FATAL_FAILURE(PressDialogWindowButton(shown, TopMostWindowBtn));
    EXPECT_TRUE(AwaitKeptAbove(board, true)) << "前面 did not keep the board above";
    EXPECT_FALSE(OtherComesInFront()) << "the other program came in front of the board kept in front";
    KeepScreenshot("real-window-modes-front.png");

    ASSERT_NO_FATAL_FAILURE(PressDialogNormal(shown));
    EXPECT_TRUE(AwaitKeptAbove(board, false)) << "通常 left the board kept above";
    EXPECT_TRUE(OtherComesInFront()) << "the other program stayed behind the board after 通常";
    EXPECT_TRUE(Viewable(board)) << "the board's window was made anew";
}

// Without a compositing manager a see-through page cannot show the desktop: full screen then keeps
// the borderless board itself above the other programs, and framed again it is an ordinary window.
TEST_F(RealWindowModesTest, ABorderlessBoardOverASeeThroughPageStaysAboveTheOtherPrograms) {
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    const std::string path = env_.Folder() + "/see-through.jpeg";
    {
        auto made = test::WindowTestEnv::NewBoard(800, 600);
        made->Name = "see-through";
        made->SetPageKind(kPageTransparent);
        ASSERT_EQ(made->SaveAsImageBoard(path), 0);
    }
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const std::string board = shown.window;
    ASSERT_NO_FATAL_FAILURE(OpenOtherProgram());
    ASSERT_FALSE(KeptAbove(board));

    ASSERT_TRUE(Key(QString::fromStdString(board), "alt+Return"));
    const std::string warning = AwaitWindow("^警告$", 10000);
    ASSERT_FALSE(warning.empty()) << "no word that the desktop cannot show through";
    ASSERT_TRUE(Xdotool({"windowactivate", "--sync", QString::fromStdString(warning), "key", "Return"}));
    ASSERT_TRUE(AwaitClosed("^警告$"));
    ASSERT_TRUE(AwaitFullScreen(shown, true)) << "Alt+Enter did not fill the screen";
    EXPECT_TRUE(AwaitKeptAbove(board, true)) << "the borderless board is not kept above";
    EXPECT_FALSE(OtherComesInFront()) << "the other program came in front of the borderless board";
    KeepScreenshot("real-window-modes-see-through.png");

    ASSERT_TRUE(Key(QString::fromStdString(board), "alt+Return"));
    ASSERT_TRUE(AwaitFullScreen(shown, false)) << "a second Alt+Enter did not bring the window back";
    EXPECT_TRUE(AwaitKeptAbove(board, false)) << "the framed board is still kept above";
    EXPECT_TRUE(Viewable(board)) << "the board's window was made anew";
}

TEST_F(RealWindowModesTest, FullScreenIsLeftByAltEnterAndTheDialogsNormal) {
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    const std::string path = MakeBoard(800, 600);
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    ASSERT_LT(shown.width, kScreenWidth) << "the window should start framed";
    const QString id = QString::fromStdString(shown.window);

    ASSERT_TRUE(Key(id, "alt+Return"));
    ASSERT_TRUE(AwaitFullScreen(shown, true)) << "Alt+Enter did not fill the screen";
    ASSERT_TRUE(Key(id, "alt+Return"));
    EXPECT_TRUE(AwaitFullScreen(shown, false)) << "a second Alt+Enter did not bring the window back";

    ASSERT_TRUE(Key(id, "alt+Return"));
    ASSERT_TRUE(AwaitFullScreen(shown, true));
    ASSERT_NO_FATAL_FAILURE(PressDialogNormal(shown));
    EXPECT_TRUE(AwaitFullScreen(shown, false)) << "the dialog's 通常 did not bring the window back";
    KeepScreenshot("real-window-modes-normal-again.png");
}

TEST_F(RealWindowModesTest, FullScreenIsLeftByTheMenusFullScreenItem) {
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    const std::string path = MakeBoard(800, 600);
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    ASSERT_LT(shown.width, kScreenWidth) << "the window should start framed";
    ASSERT_NO_FATAL_FAILURE(ChooseMenuFullScreen(shown));
    ASSERT_TRUE(AwaitFullScreen(shown, true)) << "the menu's 全画面表示 did not fill the screen";
    ASSERT_NO_FATAL_FAILURE(ChooseMenuFullScreen(shown));
    EXPECT_TRUE(AwaitFullScreen(shown, false)) << "the menu's 全画面表示 did not bring the window back";
}

TEST_F(RealWindowModesTest, F1OpensTheHelpPageBesideTheProgramWithTheDesktopsBrowser) {
    test::StubOpener opener(env_.Folder());
    const std::string path = MakeBoard(800, 600);
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    ASSERT_TRUE(Key(QString::fromStdString(shown.window), "F1"));
    const std::string opened = opener.AwaitArgument();
    EXPECT_EQ(opened, QFileInfo(TALLISK_BINARY).absolutePath().toStdString() + "/Tallisk_Help.html");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(opened))) << "no help page beside the program";
    EXPECT_TRUE(AwaitWindow("^エラー$", 500).empty()) << "the help was reported missing";
}

}  // namespace real_window_modes_test
}  // namespace tallisk
