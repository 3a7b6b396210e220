// The real program under openbox, as on a teacher's desktop: full screen is left again by a second
// Alt+Enter, by the command dialog's 通常 and by the board menu's 全画面表示;
// and F1 opens the help page that ships beside the program with the desktop's browser.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <string>

#include "RealWindowEnv.h"
#include "dialogs/QzDialog.h"

namespace tallisk {
namespace real_window_modes_test {

using test::kDialogButton;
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
    // The command dialog's 通常, clicked where the dialog shows it.
    void PressDialogNormal(ProgramWindow& shown) {
        std::string dialog;
        ASSERT_NO_FATAL_FAILURE(
            OpenFromBar(shown.window, shown.width, shown.height, kDialogButton, "^Tallisk 1", dialog));
        QThread::msleep(300);
        TQzDialogHostNone host;
        TQzDialogF layout(host);
        layout.show();
        QAbstractButton& normal = *layout.Button(NormalWindowBtn);
        const QPoint at = normal.mapTo(&layout, normal.rect().center());
        layout.hide();
        ASSERT_TRUE(Click(QString::fromStdString(dialog), at.x(), at.y()));
    }
};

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
