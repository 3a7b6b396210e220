// The main window's periodic housekeeping as the run loop reaches it: the caption, the board
// tools' timed buttons, monitors that changed, and the framed window's bounds kept for next time.
#include <gtest/gtest.h>

#include <QApplication>

#include "WindowTestEnv.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/Services.h"

namespace tallisk {
namespace {

class MouseCheckTest : public ::testing::Test {
protected:
    MouseCheckTest() {
        EXPECT_TRUE(engines_.Ready());
        window.resize(400, 300);
        window.View().SetBoard(test::WindowTestEnv::NewBoard(400, 300));
        BoardRunning = 1;
        DrawingToolsOn = true;
        QzExeDM->AttachBoard(window.BoardRoot());
    }
    ~MouseCheckTest() override {
        window.View().Closing = true;
        BoardRunning = 0;
        DrawingToolsOn = false;
    }

    test::WindowTestEnv env_{test::TBlockCache::FromStartUp};
    TProgramStartup engines_;
    TMainForRunF window;
};

// The board tools' mini panel closes after its time; the run loop's step does it.
TEST_F(MouseCheckTest, TheStepClosesTheMiniPanelAfterItsTime) {
    WindowModeServices().MouseCheckTimerTimer();  // the first step takes the board area in
    QzExeDM->MiniPanelKind = 1;
    QzExeDM->MiniPanelTime = platform::MsOfDay();
    env_.ui.clock.Advance(2900);
    WindowModeServices().MouseCheckTimerTimer();
    EXPECT_NE(QzExeDM->MiniPanelTime, 0);
    env_.ui.clock.Advance(200);
    WindowModeServices().MouseCheckTimerTimer();
    EXPECT_EQ(QzExeDM->MiniPanelTime, 0);
}

TEST_F(MouseCheckTest, TheStepRebuildsADirtyCaptionAndFollowsChangedMonitors) {
    window.View().CaptionDirty = true;
    window.MouseCheckTimerTimer();
    EXPECT_FALSE(window.CaptionDirty());

    emit qApp->primaryScreenChanged(QGuiApplication::primaryScreen());
    EXPECT_TRUE(window.MonitorsChanged());
    window.MouseCheckTimerTimer();
    EXPECT_FALSE(window.MonitorsChanged());
}

TEST_F(MouseCheckTest, NothingRunsWhileNoBoardRuns) {
    BoardRunning = 0;
    window.View().CaptionDirty = true;
    window.MouseCheckTimerTimer();
    EXPECT_TRUE(window.CaptionDirty());
}

// A framed window that moves keeps its bounds for the next framed start; full screen does not.
TEST_F(MouseCheckTest, AFramedWindowsNewBoundsAreKept) {
    window.show();
    window.move(120, 80);
    QApplication::processEvents();
    const IntRect kept = QzExeDM->Settings.WindowRect;
    EXPECT_EQ(kept.left, window.frameGeometry().left());
    EXPECT_EQ(kept.top, window.frameGeometry().top());
    EXPECT_EQ(kept.Width(), window.frameGeometry().width());
    window.showFullScreen();
    QApplication::processEvents();
    EXPECT_EQ(QzExeDM->Settings.WindowRect.left, kept.left);
    EXPECT_EQ(QzExeDM->Settings.WindowRect.Width(), kept.Width());
}

// When the session ends the run stops at once.
TEST_F(MouseCheckTest, TheSessionsEndStopsTheRun) {
    window.EndSession();
    EXPECT_EQ(BoardRunning, 0);
    EXPECT_TRUE(window.View().Closing);
}

}  // namespace
}  // namespace tallisk
