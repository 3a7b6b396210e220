// The mini panel: when a gesture opens it, where its buttons lie, when it closes, and what its
// buttons do at the release.
#include <gtest/gtest.h>

#include <memory>

#include "EngineTestEnv.h"
#include "board/BoardNeighbours.h"
#include "imaging/Cursor.h"
#include "platform/ServiceSlot.h"
#include "tables/TableObjData.h"
#include "tables/TableRecords.h"

namespace tallisk {
namespace {

using test::EngineEnv;
using test::FocusFake;

// Runs whole taps through the engine against a clock that stands still until a test sets it, so
// how long a tap lasts and how old a panel is are exact numbers.
class MiniPanelTest : public ::testing::Test {
protected:
    // The button list has to be filled before the buttons are shown. The clock starts at 10000 ms;
    // the test of closing times counts from there.
    MiniPanelTest() {
        TQzExeDM::DefaultToolButtons(dm.ButtonIds, dm.ButtonCount);
        dm.BarPosition = 11;  // along the bottom: buttons of 50 pixels, the panel's at scale 1
        dm.ShowToolButtons(true, true);
        dm.UiFlags = 0x40;  // tool popup buttons on
        env.files.ui.clock.SetMsOfDay(10000);
    }
    // The clock is moved between press and release, so ms is the length of the tap. It adds to the
    // present time, and later taps therefore come later.
    void Tap(std::int32_t x, std::int32_t y, std::int32_t ms) {
        dm.PointerDown(x, y, 1, nullptr);
        env.files.ui.clock.SetMsOfDay(env.files.ui.clock.MsOfDay() + ms);
        dm.PointerUp(x, y, 1, nullptr);
    }
    EngineEnv env{800, 600};
    TQzExeDM& dm = env.engine;
    FocusFake run;
    // The cursors: a pen tap under the special pen cursor opens no panel.
    TCursorDM cursors;
};

TEST_F(MiniPanelTest, AQuickPenTapOffersTheEraserAndASlowOneNothing) {
    env.UsePen(ToolPenFirst, PenKindPen, 2, 0);
    Tap(300, 300, 800);
    EXPECT_EQ(dm.MiniPanelKind, 0);
    Tap(300, 300, 500);
    EXPECT_EQ(dm.MiniPanelKind, 3);
    EXPECT_EQ(dm.MiniPanelCount, 1);
    // The 50-pixel button is centred on the release point's x, 275 to 325, and its lower edge at
    // 250 stays 50 above the point at y 300.
    EXPECT_EQ(dm.MiniPanelRects[0], (IntRect{275, 200, 325, 250}));
}

TEST_F(MiniPanelTest, ChoosingTheEraserTakesTheTapBackAndOffersTheNextPen) {
    env.UsePen(ToolPenFirst, PenKindPen, 2, 0);
    Tap(300, 300, 100);
    ASSERT_EQ(dm.MiniPanelKind, 3);
    EXPECT_GT(env.InkCount(), 0);
    // (300, 225) is the middle of the button at (275, 200, 325, 250). The following panels open in
    // the same place, so the same tap keeps choosing the next tool.
    Tap(300, 225, 100);
    EXPECT_EQ(dm.ActiveTool, ToolEraser);
    EXPECT_EQ(env.InkCount(), 0) << "the tap's dot is gone, and so is the press on the panel";
    EXPECT_EQ(dm.MiniPanelKind, 9);
    EXPECT_EQ(dm.NextPenSlot, 7);
    Tap(300, 225, 100);
    EXPECT_EQ(dm.ActiveTool, 7);
    EXPECT_EQ(dm.NextPenSlot, 8);
    Tap(300, 225, 100);
    EXPECT_EQ(dm.ActiveTool, 8);
    EXPECT_EQ(dm.NextPenSlot, ToolEraser) << "no button carries slot 9: the eraser next";
}

TEST_F(MiniPanelTest, AReleaseBesideTheButtonsClosesThePanelAndOpensNoOther) {
    env.UsePen(ToolPenFirst, PenKindPen, 2, 0);
    Tap(300, 300, 100);
    ASSERT_EQ(dm.MiniPanelKind, 3);
    // A tap this short with the pen would normally open the eraser panel again. Kind 0 afterwards
    // shows that the release was used up by closing.
    Tap(340, 260, 100);  // within the panel's frame, beside its button
    EXPECT_EQ(dm.MiniPanelKind, 0);
}

// Near the top edge the panel moves beside the release point; the pointer on its way from there
// to the button must not close it.
TEST_F(MiniPanelTest, APanelPushedFromTheTopEdgeCanBeReachedFromTheReleasePoint) {
    env.UsePen(ToolPenFirst, PenKindPen, 2, 0);
    // The usual place would start 100 above the point, at y -60. The button is pushed down to 0
    // and set 100 to the right, so that it does not cover the point.
    Tap(300, 40, 100);
    ASSERT_EQ(dm.MiniPanelKind, 3);
    ASSERT_EQ(dm.MiniPanelRects[0], (IntRect{400, 0, 450, 50}));
    for (const std::int32_t x : {300, 330, 360, 390, 425}) {
        dm.PointerMove(x, 40 - (x - 300) / 10, 0, nullptr);
        ASSERT_EQ(dm.MiniPanelKind, 3) << "closed on the way, at x " << x;
    }
    Tap(425, 25, 100);
    EXPECT_EQ(dm.ActiveTool, ToolEraser) << "the panel's button was reached";
    dm.PointerMove(700, 500, 0, nullptr);
    EXPECT_EQ(dm.MiniPanelKind, 0) << "leaving it still closes it";
}

TEST_F(MiniPanelTest, APanelStaysOnTheView) {
    dm.ShowMiniPanel(8, 100, 50);  // near the top: pushed down and beside the point
    EXPECT_EQ(dm.MiniPanelCount, 3);
    // Three buttons pushed off the top edge start 100 right of the point and take 150 pixels, 200
    // to 350.
    EXPECT_EQ(dm.MiniPanelRects[0], (IntRect{200, 0, 250, 50}));
    EXPECT_EQ(dm.MiniPanelRects[2].right, 350);
    dm.CloseMiniPanel();
    run.focus = new TObj(env.board.get(), "p", KindControl, 0);
    dm.ShowMiniPanel(6, 790, 300);  // five buttons near the right edge
    EXPECT_EQ(dm.MiniPanelCount, 5);
    // Five buttons are 250 wide, so their middle can be no further right than 800 - 125 = 675. The
    // row then runs from 550 to 800.
    EXPECT_EQ(dm.MiniPanelRects[0].left, 800 - 125 - 125);
    EXPECT_EQ(dm.MiniPanelRects[4].right, 800);
}

TEST_F(MiniPanelTest, WithoutPopupButtonsOnPartsASelectionOpensNothing) {
    run.focus = new TObj(env.board.get(), "p", KindControl, 0);
    // Bit 0x04 set keeps the panel for a selected part away. The same call with the bit cleared
    // opens it, so the flag alone makes the difference.
    dm.UiFlags |= 0x04;
    dm.PopupMiniPanel(nullptr, 300, 300);
    EXPECT_EQ(dm.MiniPanelKind, 0);
    dm.UiFlags &= ~0x04;
    dm.PopupMiniPanel(nullptr, 300, 300);
    EXPECT_EQ(dm.MiniPanelKind, 6);
}

TEST_F(MiniPanelTest, TheKeypadCountsAsPanel) {
    EXPECT_FALSE(dm.IsOnMiniPanel(20, 20));
    dm.KeypadKind = 3;
    // The keypad is hit-tested by its image's place, 10 to 60 each way: x 20 is on it, x 70 is
    // past it. No mini panel is open here.
    dm.KeypadImage = std::make_unique<TImg>(IntRect{10, 10, 60, 60});
    EXPECT_TRUE(dm.IsOnMiniPanel(20, 20));
    EXPECT_FALSE(dm.IsOnMiniPanel(70, 20));
    dm.KeypadKind = 0;
}

TEST_F(MiniPanelTest, PanelsCloseAfterTheirTime) {
    dm.ShowMiniPanel(3, 300, 300);
    // Opened at 10000, the panel is 2999 ms old here and 3001 ms at the next check, either side of
    // a three-second limit. The part panel opens at 13001 and is 8999 ms old at 22000.
    env.files.ui.clock.SetMsOfDay(12999);
    dm.UpdateButtonVisibility();
    EXPECT_EQ(dm.MiniPanelKind, 3);
    env.files.ui.clock.SetMsOfDay(13001);
    dm.UpdateButtonVisibility();
    EXPECT_EQ(dm.MiniPanelKind, 0);
    run.focus = new TObj(env.board.get(), "p", KindControl, 0);
    dm.ShowMiniPanel(6, 300, 300);
    env.files.ui.clock.SetMsOfDay(22000);
    dm.UpdateButtonVisibility();
    EXPECT_EQ(dm.MiniPanelKind, 6) << "the part panel waits ten seconds";
}

TEST_F(MiniPanelTest, DeletingFromThePartPanelTakesThePartOffThisPageOnly) {
    TObj* part = new TObj(env.board.get(), "p", KindControl, 0);
    auto placement = std::make_unique<TPlacement>();
    placement->Child = part;
    // The part already lies on page 0; this second placement puts it on page 1 as well. The
    // panel's last button must remove the first placement and leave this one.
    env.board->PageList[1].Placements.push_back(std::move(placement));
    run.focus = part;
    // The arrow tool keeps the tap from being taken as a pen stroke.
    dm.SetTool(ToolArrow);
    dm.ShowMiniPanel(6, 300, 300);
    ASSERT_EQ(dm.MiniPanelCount, 5);
    const IntRect last = dm.MiniPanelRects[4];
    Tap(last.left + 10, last.top + 10, 100);
    EXPECT_EQ(part->FindPlacement(0), nullptr);
    EXPECT_NE(part->FindPlacement(1), nullptr);
}

// The part panel's edit button hands the part to the window's edit panel and goes away itself.
TEST_F(MiniPanelTest, ThePartPanelsEditButtonOpensTheEditPanelInsteadOfItself) {
    TObj* part = new TObj(env.board.get(), "p", KindControl, 0);
    run.focus = part;
    dm.SetTool(ToolArrow);
    dm.ShowMiniPanel(6, 300, 300);
    // Copied before the tap, which closes the panel. Index 2 is the edit button.
    const IntRect edit = dm.MiniPanelRects[2];
    env.window.commands.clear();
    Tap(edit.left + 10, edit.top + 10, 100);
    ASSERT_EQ(env.window.commands.size(), 1u);
    EXPECT_EQ(env.window.commands[0].Code, 1);
    EXPECT_EQ(env.window.commands[0].Part, part);
    EXPECT_EQ(env.window.commands[0].Value, 3);
    EXPECT_EQ(dm.MiniPanelKind, 0) << "the panel stays over the edit panel";
}

// A table that takes input is clickable to the part panel while its mouse mode is still 0: the
// click button offers and does what it does on any clickable part.
TEST_F(MiniPanelTest, ThePartPanelCountsATableTakingInputAsClickable) {
    // Notes the command numbers and carries nothing out, so the tests see which command the button
    // chose, not its effect on the part.
    struct PartCommands final : TBoardPartCommandsNone {
        std::int32_t RunObjMenuCommand(TObj*, std::int32_t command, std::int32_t) override {
            commands.push_back(command);
            return -1;
        }
        std::vector<std::int32_t> commands;
    } partCommands;
    platform::SlotOf<TBoardPartCommands>().installed = &partCommands;
    RegisterTableKind();
    for (const bool input : {false, true}) {
        SCOPED_TRACE(input);
        TObj* part = new TObj(env.board.get(), "T", KindTable, 0);
        auto* table = dynamic_cast<TTableObjData*>(part->KindData.get());
        ASSERT_NE(table, nullptr);
        // One display is left, so its input mode alone decides whether the table takes input.
        table->Displays.clear();
        table->Displays.push_back(std::make_unique<TTableDisplay>());
        table->Displays.back()->inputenablemode = input ? 1 : 0;
        // The stored mouse mode starts at 0 in both rounds; the difference in hint and command can
        // then come from the input mode alone.
        ASSERT_EQ(part->Settings.Bytes[5], 0);
        run.focus = part;
        dm.SetTool(ToolArrow);
        dm.ShowMiniPanel(6, 300, 300);
        EXPECT_EQ(dm.MiniPanelHint(1), input ? "クリックで親部品のページを変更します。" : "操作ありにします。");
        partCommands.commands.clear();
        const IntRect click = dm.MiniPanelRects[1];
        Tap(click.left + 10, click.top + 10, 100);
        EXPECT_EQ(partCommands.commands, std::vector<std::int32_t>{input ? 25 : 24});
        EXPECT_EQ(part->GetMouseParentMode(), input ? 7 : 0);
        dm.CloseMiniPanel();
    }
    // The slot points to an object on this test's stack and has to be emptied before the test
    // returns.
    platform::SlotOf<TBoardPartCommands>().installed = nullptr;
}

TEST_F(MiniPanelTest, ThePagePanelAddsPages) {
    dm.SetTool(ToolArrow);
    dm.ShowMiniPanel(8, 300, 300);
    const std::int32_t pages = env.board->PageCount();
    Tap(dm.MiniPanelRects[0].left + 10, dm.MiniPanelRects[0].top + 10, 100);
    EXPECT_EQ(env.board->PageCount(), pages + 1);
    // The new page goes in after the current page 0 and becomes current itself.
    EXPECT_EQ(env.board->CurPage, 1);
    EXPECT_EQ(dm.MiniPanelKind, 0);
}

TEST_F(MiniPanelTest, TheViewDrawsTheShownPanel) {
    env.window.backing = std::make_unique<TImg>(IntRect{0, 0, 800, 600});
    dm.ShowMiniPanel(8, 300, 300);
    dm.RenderPending();
    const IntRect r = dm.MiniPanelRects[1];
    // Looks at the middle of a 50-pixel button; a value other than 0 means something was drawn
    // there.
    EXPECT_NE(env.window.backing->Row(r.top + 25)[r.left + 25], 0u);
}

}  // namespace
}  // namespace tallisk
