// The main window's periodic housekeeping as the run loop reaches it: the caption, the board
// tools' timed buttons, monitors that changed, and the framed window's bounds kept for next time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <functional>
#include <utility>

#include "FakeDesktop.h"
#include "WindowTestEnv.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "imaging/Image.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MouseCheckRules.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/Services.h"
#include "platform/DesktopWindows.h"
#include "platform/WindowControl.h"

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

    // A pen that was down on the old screens: the tablet module is made anew for the new ones.
    TStylusDM& stylus = window.Stylus();
    stylus.InputSource = TStylusDM::SourcePen;
    stylus.ActiveTabletContext = 7;
    stylus.ActiveStylusId = 3;
    stylus.PenDown = true;
    stylus.CursorKind = TStylusDM::CursorEraser;
    emit qApp->primaryScreenChanged(QGuiApplication::primaryScreen());
    EXPECT_TRUE(window.MonitorsChanged());
    window.MouseCheckTimerTimer();
    EXPECT_FALSE(window.MonitorsChanged());
    EXPECT_EQ(stylus.InputSource, TStylusDM::SourceIdle);
    EXPECT_FALSE(stylus.PenDown);
    EXPECT_EQ(stylus.ActiveTabletContext, -1);
    EXPECT_EQ(stylus.ActiveStylusId, -1);
    EXPECT_EQ(stylus.CursorKind, TStylusDM::CursorUnknown);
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

// Once the queued commands have run, a window without a border takes the foreground back from
// another program's window; a framed or minimised window, or one whose own window has the focus,
// leaves it.
TEST_F(MouseCheckTest, ABorderlessWindowTakesTheForegroundBackFromAnotherProgramAfterItsCommands) {
    test::FakeDesktop desktop;
    auto* const windows = std::exchange(platform::SlotOf<platform::DesktopWindows>().installed, &desktop);
    auto* const control = std::exchange(platform::SlotOf<platform::WindowControl>().installed, &desktop);
    // The toolkit's answers come with its events.
    const auto within = [](const std::function<bool()>& ready, int ms) {
        QElapsedTimer timer;
        timer.start();
        while (!ready() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
        return ready();
    };
    QWidget other;
    other.resize(100, 100);
    other.show();
    window.show();
    const std::int64_t ours = QCoreApplication::applicationPid();
    const struct {
        bool frameless, minimised;
        std::int64_t process;
        bool takesForeground;
    } cases[] = {
        {true, false, ours + 1, true},
        {true, false, ours, false},
        {false, false, ours + 1, false},
        {true, true, ours + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frameless " << c.frameless << ", minimised " << c.minimised
                                        << ", process " << c.process);
        window.setWindowFlag(Qt::FramelessWindowHint, c.frameless);
        if (c.minimised)
            window.showMinimized();
        else
            window.showNormal();
        desktop.windows = {{0x5A5A5, c.process}};
        desktop.active = 0x5A5A5;
        other.activateWindow();
        ASSERT_TRUE(within([&] { return other.isActiveWindow(); }, 2000));
        // A command that finds nothing to change.
        window.View().PostCommand(0, 0, 26);
        window.View().RunUpdateCycle();
        EXPECT_EQ(within([&] { return window.isActiveWindow(); }, 500), c.takesForeground);
        EXPECT_EQ(window.isMinimized(), c.minimised);
    }
    platform::SlotOf<platform::DesktopWindows>().installed = windows;
    platform::SlotOf<platform::WindowControl>().installed = control;
}

// When the session ends the run stops at once.
TEST_F(MouseCheckTest, TheSessionsEndStopsTheRun) {
    window.EndSession();
    EXPECT_EQ(BoardRunning, 0);
    EXPECT_TRUE(window.View().Closing);
}

// --- the copy torn off by a press the overlay let through ---

TEST(TearOffPhaseTest, ThePressMustCrossTheFocusPartFromOutsideIt) {
    struct Case {
        std::int32_t phase;
        TTearOffSight sight;
        std::int32_t next;
        TTearOffAct act;
    } const cases[] = {
        {0, {false, 0, false, false}, 0, TTearOffAct::None},  // not there yet
        {0, {true, 0, false, false}, 0, TTearOffAct::None},   // on the focus part's box, not on it
        {0, {true, 1, false, false}, 1, TTearOffAct::None},   // over the focus part
        {1, {true, 1, false, false}, 1, TTearOffAct::None},   // still over it
        {1, {false, 1, false, false}, 2, TTearOffAct::None},  // over another part
        {1, {true, 0, false, false}, 2, TTearOffAct::None},   // off it
        {2, {false, 0, false, false}, 3, TTearOffAct::TearOff},
        {2, {false, 0, true, false}, 2, TTearOffAct::None},  // the press began on a part
        {3, {false, 0, false, true}, 3, TTearOffAct::FollowPointer},
        {3, {true, 1, false, false}, 3, TTearOffAct::None},  // the copy left the board
    };
    for (const Case& c : cases) {
        TTearOffAct act = TTearOffAct::FollowPointer;
        EXPECT_EQ(NextTearOffPhase(c.phase, c.sight, act), c.next) << "phase " << c.phase;
        EXPECT_EQ(act, c.act) << "phase " << c.phase;
    }
}

TEST(CoveredBoardTest, TheTestedPointIsTheFirstButtonElseTheFirstDrawnPixelUnderTheFocusedWindow) {
    TImg overlay(IntRect{0, 0, 40, 30});
    overlay.Fill(0);
    overlay.Row(12)[30] = 0x01000000u;  // barely drawn, but drawn
    overlay.Row(20)[5] = 0xFF102030u;
    TCoverSight sight;
    sight.Bounds = {100, 50, 140, 80};
    sight.Overlay = &overlay;
    std::int32_t x = 0, y = 0;

    sight.ButtonsShown = true;
    sight.FirstButton = {10, 20, 20, 30};
    ASSERT_TRUE(CoverTestPoint(sight, x, y));
    EXPECT_EQ(x, 115);
    EXPECT_EQ(y, 75);

    // Hidden buttons: the first drawn pixel row by row where the focused window lies over the board.
    sight.ButtonsShown = false;
    sight.Front = {0, 0, 1000, 1000};
    ASSERT_TRUE(CoverTestPoint(sight, x, y));
    EXPECT_EQ(x, 130);
    EXPECT_EQ(y, 62);
    sight.Front = {100, 66, 120, 100};  // over the lower left only
    ASSERT_TRUE(CoverTestPoint(sight, x, y));
    EXPECT_EQ(x, 105);
    EXPECT_EQ(y, 70);
    sight.Front = {120, 66, 140, 80};  // over nothing drawn
    EXPECT_FALSE(CoverTestPoint(sight, x, y));
    sight.Front = {300, 300, 400, 400};  // beside the board
    EXPECT_FALSE(CoverTestPoint(sight, x, y));
    // An overlay of another size than the window is not asked.
    sight.Front = {0, 0, 1000, 1000};
    sight.Bounds = {100, 50, 141, 80};
    EXPECT_FALSE(CoverTestPoint(sight, x, y));
    sight.Overlay = nullptr;
    EXPECT_FALSE(CoverTestPoint(sight, x, y));
}

TEST(CoveredBoardTest, TheWindowAtAPointIsTheFrontMostThatHoldsIt) {
    const std::vector<platform::StackedWindow> stack = {
        {7, {100, 100, 200, 200}}, {8, {0, 0, 1024, 768}}, {9, {150, 150, 160, 160}}};
    EXPECT_EQ(WindowAtPoint(stack, 150, 150), 7u);
    EXPECT_EQ(WindowAtPoint(stack, 200, 150), 8u);  // right and bottom edges lie outside
    EXPECT_EQ(WindowAtPoint(stack, 99, 99), 8u);
    EXPECT_EQ(WindowAtPoint(stack, 2000, 10), 0u);
    EXPECT_EQ(WindowAtPoint({}, 10, 10), 0u);
}

// The desktop of the covered-board tests: one window of another program in front, with the
// process that made it.
class CoveringDesktop final : public platform::DesktopWindows, public platform::WindowControlNone {
public:
    platform::WindowId active = 0;
    std::int64_t process = 0;
    std::vector<platform::StackedWindow> stack;

    bool Available() override { return true; }
    std::vector<platform::WindowId> ClientWindows() override { return {active}; }
    platform::WindowId ActiveWindow() override { return active; }
    bool IsVisible(platform::WindowId) override { return true; }
    bool BringToFront(platform::WindowId) override { return false; }
    std::vector<platform::StackedWindow> StackedWindows() override { return stack; }
    std::vector<platform::TopmostWindow> TopmostWindowsOfOtherPrograms() override { return {}; }
    std::int64_t WindowProcess(platform::WindowId window) override { return window == active ? process : 0; }
};

class CoveredBoardWindowTest : public MouseCheckTest {
protected:
    CoveredBoardWindowTest() {
        installedWindows_ = std::exchange(platform::SlotOf<platform::DesktopWindows>().installed, &desktop);
        installedControl_ = std::exchange(platform::SlotOf<platform::WindowControl>().installed, &desktop);
        window.setWindowFlag(Qt::FramelessWindowHint, true);
        window.setGeometry(0, 0, 400, 300);
        window.show();
        other.setGeometry(500, 0, 100, 100);
        other.show();
        other.activateWindow();
        QApplication::processEvents();
        QzExeDM->LayoutToolButtons();
        QzExeDM->ButtonsShown = true;
        const IntRect button =
            QzExeDM->ButtonRects[0].IsEmpty() ? QzExeDM->ButtonRects2[0] : QzExeDM->ButtonRects[0];
        const QPoint origin = window.mapToGlobal(QPoint(0, 0));
        buttonX = origin.x() + (button.left + button.right) / 2;
        buttonY = origin.y() + (button.top + button.bottom) / 2;
        desktop.active = 4242;
        desktop.process = QCoreApplication::applicationPid() + 1;
    }
    ~CoveredBoardWindowTest() override {
        platform::SlotOf<platform::DesktopWindows>().installed = installedWindows_;
        platform::SlotOf<platform::WindowControl>().installed = installedControl_;
    }
    // Another window over the board's first button, or beside it.
    void CoverButton(bool over) {
        const platform::StackedWindow front{
            4242, over ? platform::ScreenRect{buttonX - 5, buttonY - 5, buttonX + 5, buttonY + 5}
                       : platform::ScreenRect{900, 900, 950, 950}};
        const platform::StackedWindow board{static_cast<platform::WindowId>(window.winId()),
                                            {0, 0, 400, 300}};
        desktop.stack = {front, board};
    }
    bool Reclaimed() {
        window.MouseCheckTimerTimer();
        QApplication::processEvents();
        return window.isActiveWindow();
    }

    CoveringDesktop desktop;
    QWidget other;
    std::int32_t buttonX = 0, buttonY = 0;

private:
    platform::DesktopWindows* installedWindows_ = nullptr;
    platform::WindowControl* installedControl_ = nullptr;
};

TEST_F(CoveredBoardWindowTest, AnotherProgramsWindowOverTheFirstButtonTakesTheScreenBack) {
    ASSERT_FALSE(window.isActiveWindow());
    ASSERT_FALSE(QzExeDM->ButtonRects[0].IsEmpty() && QzExeDM->ButtonRects2[0].IsEmpty());
    CoverButton(true);
    EXPECT_TRUE(Reclaimed());
}

TEST_F(CoveredBoardWindowTest, NothingIsTakenBackFromAWindowBesideTheButtonsOrFromThisProcess) {
    CoverButton(false);
    EXPECT_FALSE(Reclaimed()) << "a window beside the first button covers nothing";
    CoverButton(true);
    desktop.process = QCoreApplication::applicationPid();
    EXPECT_FALSE(Reclaimed()) << "a window of this process never covers the board";
    desktop.process = QCoreApplication::applicationPid() + 1;
    window.setWindowFlag(Qt::FramelessWindowHint, false);
    window.show();
    other.activateWindow();
    QApplication::processEvents();
    EXPECT_FALSE(Reclaimed()) << "a framed window is not taken back";
}

}  // namespace
}  // namespace tallisk
