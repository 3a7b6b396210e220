// The on-board button bar: sizes and places, hit tests, timed showing and hiding, moving the bar
// by dropping its dialog button.
#include <gtest/gtest.h>

#include "EngineTestEnv.h"

namespace tallisk {
namespace {

using test::EngineEnv;

// Starts each test with the default list of 14 buttons and a bar size that gives 50-pixel buttons
// where the view has room.
class ButtonsTest : public ::testing::Test {
protected:
    ButtonsTest() {
        TQzExeDM::DefaultToolButtons(dm.ButtonIds, dm.ButtonCount);
        dm.BarSize = 4;
    }
    // Setting the position alone moves nothing; showing the bar lays the buttons out, so sizes and
    // rectangles are read after this call.
    void Place(std::int32_t position) {
        dm.BarPosition = position;
        dm.ShowToolButtons(true, true);
    }
    EngineEnv env{800, 600};
    TQzExeDM& dm = env.engine;
};

TEST_F(ButtonsTest, AFullBarShrinksItsButtonsToTheViewsHeight) {
    Place(0);
    // 15 slots of 50 pixels would need 750; the 600-pixel view gives 40.
    EXPECT_EQ(dm.ButtonSize, 40);
    // The first button starts half a slot down, at 20, and covers 760 to 800 by 20 to 60. The four
    // pixels are added at both sides and at the bar's ends only, so neighbouring buttons do not
    // overlap: the top becomes 16 here, and the last button's bottom goes from 580 to 584.
    EXPECT_EQ(dm.ButtonRects[0], (IntRect{756, 16, 804, 60})) << "hit area four pixels larger outwards";
    EXPECT_EQ(dm.ButtonRects[13], (IntRect{756, 540, 804, 584}));
    EXPECT_EQ(dm.ToolButtonAt(780, 30), ToolDialog);
    EXPECT_EQ(dm.ToolButtonAt(780, 570), ToolNextPage);
    EXPECT_EQ(dm.ToolButtonAt(700, 30), ToolNone);
}

TEST_F(ButtonsTest, HorizontalBarsRunAlongTheBottomOrTop) {
    Place(11);  // bottom, centred: 15 slots of 50 pixels fit the 800-pixel width
    EXPECT_EQ(dm.ButtonSize, 50);
    // Half of the 50 pixels left over plus half a slot: the first button starts at 25 + 25 = 50.
    const std::int32_t start = (800 - 15 * 50) / 2 + 25;
    EXPECT_EQ(dm.ToolButtonAt(start + 10, 575), ToolDialog);
    EXPECT_EQ(dm.ToolButtonAt(start + 13 * 50 + 10, 575), ToolNextPage);
    Place(13);  // top, from the left
    EXPECT_EQ(dm.ToolButtonAt(25 + 10, 10), ToolDialog);
}

TEST_F(ButtonsTest, AnEmptyListHitsNothing) {
    dm.ButtonCount = 0;
    Place(0);
    for (std::int32_t y = 0; y < 600; y += 10) EXPECT_EQ(dm.ToolButtonAt(790, y), ToolNone);
    EXPECT_FALSE(dm.IsOnToolButton(790, 300));
}

TEST_F(ButtonsTest, ATwoSidedBarAnswersOnBothSides) {
    Place(4);
    EXPECT_EQ(dm.ToolButtonAt(20, 30), ToolDialog);
    EXPECT_EQ(dm.ToolButtonAt(780, 30), ToolDialog);
    EXPECT_EQ(dm.ToolButtonAt(780, 570), ToolNextPage);
    EXPECT_EQ(dm.ButtonIndexOf(ToolNextPage), 13);
    // The pressed state goes by button id, so there is one state for both sides of the bar.
    dm.SetButtonPressed(ToolNextPage, 1);
    EXPECT_EQ(dm.IsButtonPressed(ToolNextPage), 1);
    dm.SetButtonPressed(ToolNextPage, -1);
    EXPECT_EQ(dm.IsButtonPressed(ToolNextPage), 0) << "a negative value toggles";
}

TEST(ButtonBarTest, DroppingTheDialogButtonMovesTheBar) {
    EngineEnv env(1200, 900);
    TQzExeDM& dm = env.engine;
    TQzExeDM::DefaultToolButtons(dm.ButtonIds, dm.ButtonCount);
    dm.BarSize = 4;
    dm.BarPosition = 0;
    dm.ShowToolButtons(true, true);
    // Each bar's anchor is its second button: 14 buttons of 50 make a 700-pixel bar.  A drop is
    // compared by the button's top-left corner, half a button up and left of the point.
    const std::int32_t rightLowerX = 1150 + 25, rightLowerY = 900 - 700 * 13 / 14 + 25;
    // The corner compared is 1150, 250: the bar starts at 900 - 700 = 200 and its second button is
    // 50 further down. The results build on each other, since the same drop gives 4 from position
    // 0 and 2 from position 4.
    EXPECT_EQ(dm.MoveBarNear(rightLowerX, rightLowerY), 4) << "on its own edge again: two-sided";
    EXPECT_EQ(dm.BarPosition, 4);
    EXPECT_EQ(dm.MoveBarNear(rightLowerX, rightLowerY), 2) << "on one side of a two-sided bar: the other";
    EXPECT_EQ(dm.MoveBarNear(1200 - 700 + 50 + 25, 25), 12) << "the top edge, towards the right";
    EXPECT_EQ(dm.BarPosition, 12);
    dm.ButtonCount = 0;
    EXPECT_EQ(dm.MoveBarNear(rightLowerX, rightLowerY), 12) << "no buttons, nothing moves";
}

TEST_F(ButtonsTest, ATimedBarHidesAfterItsTimeoutAndTheKeyShortensIt) {
    dm.BarDisplay = 3;  // 3000 ms
    Place(0);
    env.files.ui.clock.SetMsOfDay(10000);
    env.window.pointerX = 780;
    env.window.pointerY = 300;
    dm.UpdateButtonVisibility();  // in the zone: the time is taken
    env.window.pointerX = 100;
    // Exactly 3000 ms after the last time in the zone the bar still shows; it takes one more
    // millisecond to hide it.
    env.files.ui.clock.SetMsOfDay(13000);
    dm.UpdateButtonVisibility();
    EXPECT_TRUE(dm.ButtonsShown);
    env.files.ui.clock.SetMsOfDay(13001);
    dm.UpdateButtonVisibility();
    EXPECT_FALSE(dm.ButtonsShown);

    env.window.pointerX = 780;
    dm.UpdateButtonVisibility();
    EXPECT_TRUE(dm.ButtonsShown) << "coming back to the bar's edge shows it";
    // The bar came back at 13001. With this bit set it is gone at 14002, 1001 ms later, although
    // the 3000 ms have not passed.
    dm.BarDisplay |= 0x100;
    env.window.pointerX = 100;
    env.files.ui.clock.SetMsOfDay(14002);
    dm.UpdateButtonVisibility();
    EXPECT_FALSE(dm.ButtonsShown);
}

TEST_F(ButtonsTest, ABarHiddenByItsTimeoutStillTurnsPagesButAForcedHideDoesNot) {
    dm.BarDisplay = 2;
    Place(0);
    // A false second argument hides the bar as its timeout does, a true one forces it. After the
    // first kind only the page button is found to answer.
    dm.ShowToolButtons(false, false);
    EXPECT_EQ(dm.ToolButtonAt(780, 570), ToolNextPage);
    EXPECT_EQ(dm.ToolButtonAt(780, 30), ToolNone);
    dm.ShowToolButtons(true, true);
    dm.ShowToolButtons(false, true);
    EXPECT_EQ(dm.ToolButtonAt(780, 570), ToolNone);
}

TEST_F(ButtonsTest, LayingOutPressesTheActiveToolsButtonAndRepaintsWhatMoved) {
    Place(0);
    dm.SetTool(ToolArrow);
    // Clears the request left by the steps before, so that the flag speaks for the next layout
    // alone.
    dm.RenderRequested = false;
    dm.LayoutToolButtons();
    EXPECT_EQ(dm.IsButtonPressed(ToolArrow), 1);
    EXPECT_EQ(dm.IsButtonPressed(ToolEraser), 0);
    EXPECT_FALSE(dm.RenderRequested) << "nothing moved";
    dm.BarPosition = 2;
    dm.LayoutToolButtons();
    EXPECT_TRUE(dm.RenderRequested);
    EXPECT_EQ(dm.RenderRect, dm.ViewImage->PlaceRect);
}

}  // namespace
}  // namespace tallisk
