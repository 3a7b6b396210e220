// The menu of a board running without the drawing tools: its items follow the window's state, the
// frame and translucency items keep the client area, and volume and speed step within their range.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <map>
#include <string>
#include <vector>

#include "WindowTestEnv.h"
#include "common/Globals.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/ProgramStartup.h"
#include "mainwindow/RunTimeMenu.h"

namespace tallisk {
namespace {

// The defaults stand for an item that is greyed and unticked, which is also what `operator[]`
// yields for an item the map does not hold.
struct TItemLook {
    bool enabled = false;
    bool checked = false;
};

// Builds the menu without showing it and copies each item's look into a map, since the actions go
// away with the local `menu`. The item is identified by the number in the action's data, not by
// its caption. Two actions with the same number would share one entry, the later one winning, and
// an action without data would read as item 0.
std::map<TRunTimeItem, TItemLook> LookOf(const TRunTimeMenuState& state) {
    QMenu menu;
    BuildRunTimeMenu(menu, state);
    std::map<TRunTimeItem, TItemLook> looks;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            looks[static_cast<TRunTimeItem>(action->data().toInt())] = {action->isEnabled(),
                                                                        action->isChecked()};
    return looks;
}

// Volume runs from 0 to 100 and speed from 0 to 500, and each end greys only the step that would
// pass it. The rows mix the two values to catch a swapped cell or limit: at volume 100 and speed
// 100 only SoundUp is greyed, because 100 is the end for volume but not for speed.
TEST(RunTimeMenuItems, VolumeAndSpeedItemsFollowTheirOwnCellAtTheEnds) {
    const struct {
        std::int32_t volume, speed;
        bool soundUp, soundDown, speedUp, speedDown;
    } cases[] = {
        {100, 100, false, true, true, true},
        {0, 100, true, false, true, true},
        {50, 500, true, true, false, true},
        {100, 0, false, true, true, false},
    };
    for (const auto& c : cases) {
        TRunTimeMenuState state;
        state.Volume = c.volume;
        state.Speed = c.speed;
        auto look = LookOf(state);
        SCOPED_TRACE("volume " + std::to_string(c.volume) + ", speed " + std::to_string(c.speed));
        EXPECT_EQ(look[TRunTimeItem::SoundUp].enabled, c.soundUp);
        EXPECT_EQ(look[TRunTimeItem::SoundDown].enabled, c.soundDown);
        EXPECT_EQ(look[TRunTimeItem::SpeedUp].enabled, c.speedUp);
        EXPECT_EQ(look[TRunTimeItem::SpeedDown].enabled, c.speedDown);
    }
}

TEST(RunTimeMenuItems, TheSwitchesShowTheWindowsState) {
    TRunTimeMenuState state;
    // Bordered is set opposite to the other three, so a menu that ticks all of its switches alike
    // fails.
    state.FullScreen = true;
    state.Paused = true;
    state.Bordered = false;
    state.Translucent = true;
    auto look = LookOf(state);
    EXPECT_TRUE(look[TRunTimeItem::FullScreen].checked);
    EXPECT_TRUE(look[TRunTimeItem::Pause].checked);
    EXPECT_FALSE(look[TRunTimeItem::Border].checked);
    EXPECT_TRUE(look[TRunTimeItem::Translucent].checked);
    EXPECT_EQ(look.size(), 13u) << "an item is missing";
}

class RunTimeMenuWindowTest : public ::testing::Test {
protected:
    RunTimeMenuWindowTest() {
        // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failure here
        // is recorded and the setup goes on.
        EXPECT_TRUE(engines_.Ready());
        window.View().SetBoard(test::WindowTestEnv::NewBoard(400, 300));
        BoardRunning = 1;
        window.resize(400, 300);
        window.show();
        // Drops the boxes recorded during setup, so that a test counts only those its own item
        // raises.
        env_.ui.boxes.Clear();
    }
    ~RunTimeMenuWindowTest() override {
        // The destructor's body runs before the members are destroyed, so the view already has
        // this flag when `window` goes. BoardRunning is a global and would otherwise stay 1 for
        // later tests in the same process.
        window.View().Closing = true;
        BoardRunning = 0;
    }

    // The order of these members matters: `window` is built last and destroyed first, while the
    // environment and the engines still exist.
    test::WindowTestEnv env_{test::TBlockCache::FromStartUp};
    TProgramStartup engines_;
    TMainForRunF window;
};

// "半透明表示(&T)" in full screen leaves full screen and shows the framed window at alpha 192;
// chosen again, the window is opaque.
TEST_F(RunTimeMenuWindowTest, TranslucentFromFullScreenLeavesItWithAFrame) {
    window.SetWindowMode(2);
    ASSERT_TRUE(window.isFullScreen());
    window.RunTimeMenuItemClick(TRunTimeItem::Translucent);
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_TRUE(window.RunTimeMenuState().Bordered);
    // 192 / 255 is about 0.753; the tolerance of 0.01 spans some two and a half alpha steps,
    // leaving room for rounding.
    EXPECT_NEAR(window.windowOpacity(), 192 / 255.0, 0.01);
    EXPECT_TRUE(window.RunTimeMenuState().Translucent);
    window.RunTimeMenuItemClick(TRunTimeItem::Translucent);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
    EXPECT_FALSE(window.RunTimeMenuState().Translucent);
}

// "ｳｨﾝﾄﾞｳ枠表示(&W)" takes the frame away and gives it back, the client area keeping its size.
TEST_F(RunTimeMenuWindowTest, TheFrameItemKeepsTheClientSize) {
    // QWidget's size() leaves the window frame out, so it can be compared with and without one.
    const QSize client = window.size();
    window.RunTimeMenuItemClick(TRunTimeItem::Border);
    EXPECT_FALSE(window.RunTimeMenuState().Bordered);
    EXPECT_EQ(window.size(), client);
    window.RunTimeMenuItemClick(TRunTimeItem::Border);
    EXPECT_TRUE(window.RunTimeMenuState().Bordered);
    EXPECT_EQ(window.size(), client);
}

// Volume and speed step as the keys do and stop at their ends.
TEST_F(RunTimeMenuWindowTest, VolumeAndSpeedStepWithinTheirRange) {
    // Both cells start half a step below their end: 95 + 10 would give 105 and 495 + 10 would give
    // 505, so the step up must stop at 100 and 500. The step down then starts from the end itself,
    // giving 90 and 490.
    window.Keys().VolumeCell = 95;
    window.Keys().SpeedCell = 495;
    window.RunTimeMenuItemClick(TRunTimeItem::SoundUp);
    window.RunTimeMenuItemClick(TRunTimeItem::SpeedUp);
    EXPECT_EQ(window.Keys().VolumeCell, 100);
    EXPECT_EQ(window.Keys().SpeedCell, 500);
    window.RunTimeMenuItemClick(TRunTimeItem::SoundDown);
    window.RunTimeMenuItemClick(TRunTimeItem::SpeedDown);
    EXPECT_EQ(window.Keys().VolumeCell, 90);
    EXPECT_EQ(window.Keys().SpeedCell, 490);
}

TEST_F(RunTimeMenuWindowTest, TheVersionItemNamesThePlayer) {
    window.RunTimeMenuItemClick(TRunTimeItem::Version);
    // Stops the test when there is no box, as the next line reads the first text.
    ASSERT_EQ(env_.ui.boxes.Texts().size(), 1u);
    EXPECT_EQ(env_.ui.boxes.Texts()[0].substr(0, 15), "QzPlayer 13.2.8");
}

}  // namespace
}  // namespace tallisk
