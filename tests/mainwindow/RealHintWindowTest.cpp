// The real program under its own X server: Ctrl+F1 switches the hints on, a pointer resting on a
// tool button shows the button's hint in the program's hint window, a small jitter keeps it and a
// real move closes it, as does leaving the window; a board saved with its hints on shows them when
// it opens.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "container/PFile.h"
#include "imaging/Image.h"

namespace tallisk {
namespace real_hint_window_test {

class RealHintWindowTest : public test::RealWindowTest {
protected:
    bool HintShown() {
        const auto found = Xdotool({"search", "--onlyvisible", "--name", "^Tallisk hint$"}, 2000);
        return found && !found->empty();
    }
    // The pointer comes to rest on the next-page button of the window's bar, from `from` pixels
    // to its left.
    bool RestOnNextPage(const test::ProgramWindow& shown, int from) {
        const QString id = QString::fromStdString(shown.window);
        const int x = test::ButtonCentreX(shown.width, test::kNextPageButton);
        const int y = shown.height - test::kButtonSide / 2;
        return Xdotool({"mousemove", "--window", id, QString::number(x - from), QString::number(y)}) &&
               Xdotool({"mousemove", "--window", id, QString::number(x), QString::number(y)});
    }
};

TEST_F(RealHintWindowTest, AButtonsHintShowsAfterTheDelayAndARealMoveClosesIt) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(program, MakeBoard(800, 600), test::kArrowButton, window, left,
                                              top, width, height));
    const QString id = QString::fromStdString(window);
    ASSERT_TRUE(Key(id, "ctrl+F1")) << "the hints were not switched on";
    const int x = test::ButtonCentreX(width, test::kNextPageButton);
    const int y = height - test::kButtonSide / 2;
    ASSERT_TRUE(
        Xdotool({"mousemove", "--window", id, QString::number(x - 20), QString::number(y)}).has_value());
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, QString::number(x), QString::number(y)}).has_value());
    ASSERT_TRUE(test::WaitFor([&] { return HintShown(); }, 6000)) << "no hint over the next-page button";
    TImg screen(1, 1);
    ASSERT_TRUE(Screenshot(screen));
    screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-hint.png", false);

    ASSERT_TRUE(
        Xdotool({"mousemove", "--window", id, QString::number(x + 3), QString::number(y)}).has_value());
    QThread::msleep(200);
    EXPECT_TRUE(HintShown()) << "a 3-pixel jitter closed the hint";
    ASSERT_TRUE(
        Xdotool({"mousemove", "--window", id, QString::number(x + 3), QString::number(y - 12)}).has_value());
    EXPECT_TRUE(test::WaitFor([&] { return !HintShown(); }, 1000)) << "a real move kept the hint";

    // Shown again, it goes once the pointer leaves the window for the desktop beside it.
    ASSERT_TRUE(
        Xdotool({"mousemove", "--window", id, QString::number(x - 6), QString::number(y)}).has_value());
    ASSERT_TRUE(test::WaitFor([&] { return HintShown(); }, 6000)) << "no hint over the button again";
    ASSERT_TRUE(Xdotool({"mousemove", QString::number(left + width + 40), QString::number(top + 10)}));
    EXPECT_TRUE(test::WaitFor([&] { return !HintShown(); }, 2000)) << "the hint stayed after the pointer left";
}

// The hint window that the help opens beside its notice: with the keyboard in it, the board's
// shortcut F2 still shows the part information window.
TEST_F(RealHintWindowTest, TheBoardsShortcutsWorkWhileTheHintWindowHasTheKeyboard) {
    const std::string path = MakeBoard(800, 600);
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const QString id = QString::fromStdString(shown.window);
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, "200", "150"}).has_value());
    // Without a help file beside the program the help says so first; the hint window follows.
    ASSERT_TRUE(Key(id, "F1"));
    const std::string notice = AwaitWindow("^エラー$", 3000);
    if (!notice.empty()) {
        ASSERT_TRUE(Key(QString::fromStdString(notice), "Return"));
    }
    const std::string hints = AwaitWindow("^ヒント$", 10000);
    ASSERT_FALSE(hints.empty()) << "the help opened no hint window";
    ASSERT_TRUE(Key(QString::fromStdString(hints), "F2"));
    EXPECT_FALSE(AwaitWindow("^部品情報", 5000).empty())
        << "F2 in the hint window showed no part information";
}

// The board's options keep its hint level: a board saved with every hint shown shows them when it
// opens, and Ctrl+F1 then switches them off.
TEST_F(RealHintWindowTest, ABoardSavedWithItsHintsOnShowsThemWhenItOpens) {
    constexpr std::uint32_t kFastDrawing = 1u << 16, kEveryHint = 5u << 20;
    const std::string path = env_.Folder() + "/hints.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(800, 600);
        board->Name = "hints";
        TPFileHeader& header = board->PFile->Header;
        header.SetBoardOptions(header.BoardOptions() | kFastDrawing);
        header.SetSaveOptions(header.SaveOptions() | kEveryHint);
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    // Hints show in the window that has the keyboard.
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", QString::fromStdString(shown.window)}));
    ASSERT_TRUE(RestOnNextPage(shown, 20));
    EXPECT_TRUE(test::WaitFor([&] { return HintShown(); }, 6000)) << "the board's hints are off";

    ASSERT_TRUE(Key(QString::fromStdString(shown.window), "ctrl+F1"));
    EXPECT_TRUE(test::WaitFor([&] { return !HintShown(); }, 2000));
    ASSERT_TRUE(RestOnNextPage(shown, 30));
    QThread::msleep(2500);
    EXPECT_FALSE(HintShown()) << "Ctrl+F1 did not switch the hints off";
}

}  // namespace real_hint_window_test
}  // namespace tallisk
