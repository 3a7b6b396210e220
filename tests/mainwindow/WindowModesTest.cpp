// The window's modes: the framed size a board gets, the monitor a rectangle belongs to, mode 7's
// fresh placement and its way back, full screen and the slide show's page times.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <string>

#include "WindowTestEnv.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "dialogs/DialogServices.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/PageSnapshots.h"
#include "mainwindow/ProgramStartup.h"
#include "mainwindow/QzExeLink.h"
#include "mainwindow/WindowModes.h"
#include "parts/Obj.h"
#include "run/SimMain.h"

namespace tallisk {
namespace {

TEST(FramedBoardSize, WidensSmallBoardsAndShrinksLargeOnes) {
    struct Case {
        QSize board;
        bool tools;
        QSize frame, work, expected;
    };
    const Case cases[] = {
        {{320, 240}, true, {0, 0}, {1920, 1080}, {640, 480}},
        {{320, 240}, false, {0, 0}, {1920, 1080}, {320, 240}},
        {{640, 200}, true, {0, 0}, {1920, 1080}, {1536, 480}},
        {{400, 600}, true, {0, 0}, {1920, 1080}, {640, 960}},
        // Three quarters fit.
        {{1600, 1000}, false, {0, 0}, {1280, 800}, {1200, 750}},
        // Neither the whole nor three quarters: halved, then it fits with the frame.
        {{2000, 1500}, false, {10, 30}, {1280, 800}, {1000, 750}},
        // Halving stops after twenty rounds.
        {{1 << 30, 1 << 30}, false, {0, 0}, {100, 100}, {1024, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.board.width()) + "x" + std::to_string(c.board.height()));
        EXPECT_EQ(FramedBoardSize(c.board, c.tools, c.frame, c.work), c.expected);
    }
}

TEST(MonitorIndexForRect, TheMonitorSharingMostOfTheRectangle) {
    const std::vector<QRect> one{{0, 0, 1920, 1080}};
    const std::vector<QRect> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(MonitorIndexForRect(one, {1800, 10, 400, 300}), 0);
    EXPECT_EQ(MonitorIndexForRect(one, {5000, 5000, 10, 10}), 0);
    EXPECT_EQ(MonitorIndexForRect(two, {1800, 10, 400, 300}), 1);
    EXPECT_EQ(MonitorIndexForRect(two, {1720, 10, 400, 300}), 0);  // a tie keeps the earlier
    EXPECT_EQ(MonitorIndexForRect(two, {-500, -500, 10, 10}), 0);
}

// The program's engines and its window on a board of `pages` pages with the drawing tools.
class WindowModesTest : public ::testing::Test {
protected:
    WindowModesTest() {
        EXPECT_TRUE(engines_.Ready());
        DrawingToolsOn = true;
        auto board = test::WindowTestEnv::NewBoard(320, 240);
        for (std::int32_t page = 1; page < 3; ++page) board->InsertPage(page, "", board->NewPageId());
        window.View().SetBoard(std::move(board));
        window.SetEngine(&link_);
        link_.AttachBoard(window.BoardRoot());
        BoardRunning = 1;
        env_.ui.boxes.Clear();
    }
    ~WindowModesTest() override {
        window.SetEngine(nullptr);
        window.View().Closing = true;
        BoardRunning = 0;
        DrawingToolsOn = false;
    }
    QRect Work() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    test::WindowTestEnv env_{test::TBlockCache::FromStartUp};
    TProgramStartup engines_;
    TMainForRunF window;
    TQzExeLink link_{*QzExeDM};
};

TEST_F(WindowModesTest, APlacementAnewGoesBackWhenAskedAgain) {
    // One monitor here: every query answers monitor 0.
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    EXPECT_EQ(window.WindowMonitorIndex(), 0);
    QRect monitor;
    EXPECT_EQ(window.GetMonitorByIndex(-1, &monitor, nullptr), 1);
    EXPECT_EQ(monitor, QGuiApplication::primaryScreen()->geometry());
    QRect untouched(1, 2, 3, 4);
    EXPECT_EQ(window.GetMonitorByIndex(5, &untouched, nullptr), 1);
    EXPECT_EQ(untouched, QRect(1, 2, 3, 4));

    window.show();
    window.setGeometry(10, 10, 200, 150);
    const QRect first = window.frameGeometry();
    window.SetWindowMode(kWindowPlacedAnew);
    EXPECT_EQ(window.WindowMode(), kWindowFramed);
    // The 320 x 240 board with the drawing tools: 640 x 480 centred on the work area.
    EXPECT_EQ(window.size(), QSize(640, 480));
    EXPECT_EQ(window.frameGeometry().center().x(), Work().center().x());
    window.SetWindowMode(kWindowPlacedAnew);
    EXPECT_EQ(window.frameGeometry(), first);

    // Kept bounds with the title bar off the work area are replaced by fresh ones.
    QzExeDM->Settings.WindowRect = {-5000, -5000, -4000, -4200};
    const QRect fresh = window.DefaultWindowBounds();
    EXPECT_TRUE(Work().contains(fresh));
    EXPECT_EQ(fresh.size() - (window.frameGeometry().size() - window.size()), QSize(640, 480));
}

TEST_F(WindowModesTest, FullScreenCoversTheMonitorAndFramedComesBack) {
    window.show();
    window.SetWindowMode(kWindowFramed);
    QApplication::processEvents();
    const QRect framed = window.frameGeometry();
    const QSize framedSize = window.size();
    window.SetWindowMode(kWindowFullScreen);
    QApplication::processEvents();
    EXPECT_EQ(window.WindowMode(), kWindowFullScreen);
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint) << "full screen has no border";
    // The framed bounds are kept for the way back, not the monitor's.
    const IntRect kept = QzExeDM->Settings.WindowRect;
    EXPECT_EQ(QRect(kept.left, kept.top, kept.right - kept.left, kept.bottom - kept.top), framed);
    window.SetWindowMode(kWindowOnTop);
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.KeptOnTop());
    EXPECT_EQ(window.WindowMode(), kWindowOnTop);
    window.SetWindowMode(kWindowFramed);
    EXPECT_FALSE(window.KeptOnTop());
    EXPECT_EQ(window.size(), framedSize) << "the framed window did not come back";
}

TEST_F(WindowModesTest, AfterAPageKindSwitchOnlyAKeptOnTopOrBorderlessWindowStaysOnTop) {
    struct Case {
        bool frameless;
        std::int32_t mode;
        bool onTopBefore;
        bool onTopAfter;
    };
    const Case cases[] = {
        {false, kWindowFramed, true, false},
        {false, kWindowFramed, false, false},
        {false, kWindowOnTop, true, true},
        {true, kWindowFramed, false, true},
    };
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frameless) + " " + std::to_string(c.mode));
        window.SetWindowMode(c.mode);
        window.setWindowFlag(Qt::FramelessWindowHint, c.frameless);
        window.KeepOnTop(c.onTopBefore);
        window.show();
        window.SwitchPageKind(kPageNormal, false);
        EXPECT_EQ(window.KeptOnTop(), c.onTopAfter);
        EXPECT_TRUE(window.isVisible());
    }
}

// Command 64 keeps the page and puts the new background on a new page after it only with
// "背景切換でﾍﾟｰｼﾞを追加" (bit 3 of the first flag word).
TEST_F(WindowModesTest, ABackgroundChangeAddsAPageOnlyWithTheAddAPageSetting) {
    TObj& board = *window.BoardRoot();
    window.show();
    for (const bool addPage : {false, true}) {
        QzExeDM->UiFlags = addPage ? 0x08 : 0x00;
        const std::int32_t pages = board.PageCount();
        const std::int32_t page = board.CurPage;
        window.PostCommand(0, kPageNormal, 64);
        window.RunUpdateCycle();
        EXPECT_EQ(board.PageCount(), pages + (addPage ? 1 : 0)) << addPage;
        EXPECT_EQ(board.CurPage, page + (addPage ? 1 : 0)) << addPage;
    }
}

TEST_F(WindowModesTest, ASlideShowTimesEveryPageAndGivesTheTimesBack) {
    TObj& board = *window.BoardRoot();
    board.SetPageTime(0, 3000);
    board.SetPageTime(2, 7000);
    const std::int32_t kept[3] = {board.GetPageTime(0), board.GetPageTime(1), board.GetPageTime(2)};
    // Interval index 3, staying in the window's mode.
    QzExeDM->Settings.SlideShowOptions = 3 | 0x10000;
    window.show();
    window.StartSlideShow();
    EXPECT_TRUE(window.SlideShowRunning());
    for (std::int32_t page = 0; page < 3; ++page) EXPECT_EQ(board.GetPageTime(page), 1000) << page;
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_EQ(QzExeDM->ActiveTool, ToolArrow);
    window.EndSlideShow();
    EXPECT_FALSE(window.SlideShowRunning());
    for (std::int32_t page = 0; page < 3; ++page) EXPECT_EQ(board.GetPageTime(page), kept[page]) << page;

    // Full screen unless told to stay; the framed window comes back at the end.
    QzExeDM->Settings.SlideShowOptions = 1;
    window.StartSlideShow();
    EXPECT_TRUE(window.isFullScreen());
    window.EndSlideShow();
    EXPECT_FALSE(window.isFullScreen());
}

// The show closes every other window, plays a paused run on and makes a board that stops at its
// last page go round.
TEST_F(WindowModesTest, ASlideShowClosesTheOtherWindowsAndPlaysAPausedRunRound) {
    TObj& board = *window.BoardRoot();
    QzExeDM->Settings.SlideShowOptions = 3 | 0x10000;
    window.show();
    QWidget other;
    other.show();
    TSimMainF& run = *SimMainF;
    run.Paused = true;
    board.Settings.AnimModeCode() = 3;
    window.StartSlideShow();
    EXPECT_FALSE(other.isVisible()) << "another window stayed open over the show";
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(run.Paused);
    EXPECT_EQ(board.Settings.AnimModeCode(), 1);
    window.EndSlideShow();
}

// The help item's command opens the help and shows the hint window beside it.
TEST_F(WindowModesTest, TheHelpCommandShowsTheHintWindow) {
    struct Spy final : THintWindowFontNone {
        void ShowHintWindow() override { ++shown; }
        int shown = 0;
    } spy;
    THintWindowFont* kept = platform::SlotOf<THintWindowFont>().installed;
    platform::SlotOf<THintWindowFont>().installed = &spy;
    window.PostCommand(0, 0, 21);
    window.RunUpdateCycle();
    platform::SlotOf<THintWindowFont>().installed = kept;
    EXPECT_EQ(spy.shown, 1);
}

TEST_F(WindowModesTest, AMissingHelpFileIsReported) {
    window.ShowHelp();
    ASSERT_EQ(env_.ui.boxes.Texts().size(), 1u);
    EXPECT_NE(env_.ui.boxes.Texts()[0].find("がないため、Helpを起動出来ません。"), std::string::npos);
    EXPECT_NE(env_.ui.boxes.Texts()[0].find("Tallisk_Help.html"), std::string::npos);
}

}  // namespace
}  // namespace tallisk
