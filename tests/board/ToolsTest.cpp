// Tool state: setting tools, the pen table's diameters and masks, the eraser at zoom, the part
// tint of the scissors, the grid that the tools show, and the pen tablet's tool switches.
#include <gtest/gtest.h>

#include "EngineTestEnv.h"
#include "board/BoardSettings.h"
#include "container/VFile.h"

namespace tallisk {
namespace {

using test::EngineEnv;

// Checks how the drawing engine answers tool changes: which tool becomes active, what pen width,
// mask, tint and grid follow from it, and what is kept for later. The tests write the engine's
// public tables directly, call one of its tool methods and read the resulting state back.
// GoogleTest builds a fresh fixture for each test, and env must stay declared before dm, which
// refers into it. DrawingToolsOn and BoardRunning live outside the engine, so the tests that
// change them put them back themselves.
class ToolsTest : public ::testing::Test {
protected:
    EngineEnv env{400, 300};
    TQzExeDM& dm = env.engine;
};

TEST_F(ToolsTest, SettingTheActiveToolChangesNothingAndWithoutToolsOnlyTheTime) {
    env.files.ui.clock.SetMsOfDay(5000);
    dm.SetTool(ToolPenFirst);
    const std::int32_t set = dm.ToolSetTime;
    env.files.ui.clock.SetMsOfDay(9000);
    // The clock has moved on by 4000 ms, so a repeated choice of the active tool that restamped
    // ToolSetTime would show here.
    dm.SetTool(ToolPenFirst);
    EXPECT_EQ(dm.ToolSetTime, set);
    DrawingToolsOn = false;
    dm.SetTool(ToolArrow);
    // Switched back on before the checks, because the flag is global and would otherwise stay off
    // for later tests.
    DrawingToolsOn = true;
    EXPECT_EQ(dm.ToolSetTime, 9000);
    EXPECT_EQ(dm.ActiveTool, ToolPenFirst);
}

TEST_F(ToolsTest, DiametersAndStrokeMasksByPenKind) {
    // The width does not simply grow with size: the line pen gives 4 without a mask at size 7, but
    // 6 with a mask at size 2.
    struct Case {
        std::int32_t kind, size, options;
        double diameter;
        bool mask;
    };
    for (const Case& c : {Case{PenKindPen, 3, 0, 6, false}, Case{PenKindMarker, 1, 0, 3, false},
                          Case{PenKindLine, 7, 0, 4, false}, Case{PenKindLine, 2, 0, 6, true},
                          Case{PenKindHide, 0, 0, 4, false}, Case{PenKindHide, 0, 3 << 8, 40, true},
                          Case{PenKindText, 0, 0, 3, false}, Case{PenKindNone, 0, 0, 2, false}}) {
        env.UsePen(ToolPenFirst, c.kind, c.size, 0);
        // UsePen takes no options, so they go straight into entry 1, the one ToolPenFirst reads.
        // For the hide pen, 3 << 8 turns diameter 4 into 40 and brings in the mask.
        dm.PenOptions[1] = c.options;
        EXPECT_EQ(dm.ToolPenDiameter(ToolPenFirst), c.diameter) << "kind " << c.kind << " size " << c.size;
        EXPECT_EQ(dm.PenUsesStrokeMask(), c.mask) << "kind " << c.kind << " size " << c.size;
    }
    // The last case left the pen slot at diameter 2, so this 3 does not come from the pen.
    EXPECT_EQ(dm.ToolPenDiameter(ToolArrow), 3);
}

TEST_F(ToolsTest, EraserKeepsItsSizeOnTheScreenWhenZoomed) {
    dm.PenSize[0] = 5;  // 16 layer pixels
    EXPECT_EQ(dm.EraserDiameter(), 16);
    // A view of 100 x 75 on a 400 x 300 board magnifies four times, so 16 / 4 = 4 layer pixels
    // look as wide as before.
    dm.ViewRect = {0, 0, 100, 75};  // four times
    EXPECT_EQ(dm.EraserDiameter(), 4);
    dm.PenSize[0] = 0;
    EXPECT_EQ(dm.EraserDiameter(), 1) << "at least one pixel";
}

TEST_F(ToolsTest, ScissorsTintThePartsAndTakingThemOffRedrawsAgain) {
    TObj* child = new TObj(env.board.get(), "p", KindControl, 0);
    // Cleared before each tool change, so that the flags seen afterwards come from that change
    // alone.
    child->DirtyFlags = 0;
    dm.SetTool(ToolScissors);
    EXPECT_EQ(dm.ToolTint, 0xFF0000u);
    EXPECT_EQ(child->DirtyFlags, DirtyAll);
    child->DirtyFlags = 0;
    dm.SetTool(ToolArrow);
    EXPECT_EQ(child->DirtyFlags, DirtyAll);
    child->DirtyFlags = 0;
    dm.SetTool(ToolPenFirst);
    EXPECT_EQ(child->DirtyFlags, 0) << "from one untinted tool to another: no redraw";
}

TEST_F(ToolsTest, ShapePenInPointModeShowsItsGrid) {
    env.UsePen(ToolPenFirst, PenKindShape, 6, 0);
    dm.UpdateGridState();
    EXPECT_EQ(dm.GridStyle, 0);
    dm.StyleSize[0] = 0;
    dm.GridOn = true;
    // The same shape pen goes from style 0 to 3 once StyleSize[0] is 0 and GridOn is set.
    dm.UpdateGridState();
    EXPECT_EQ(dm.GridStyle, 3);
    env.UsePen(ToolPenFirst + 1, PenKindPen, 0, 0);
    dm.GridOn = false;
    dm.UpdateGridState();
    EXPECT_EQ(dm.GridStyle, -1);
}

// The cycle follows button order and skips ToolNextPage, which is no drawing tool: arrow, eraser,
// pen, then round to the arrow.
TEST_F(ToolsTest, CyclingThroughTheDrawingButtons) {
    dm.ButtonCount = 4;
    dm.ButtonIds[0] = ToolArrow;
    dm.ButtonIds[1] = ToolEraser;
    dm.ButtonIds[2] = ToolPenFirst;
    dm.ButtonIds[3] = ToolNextPage;
    dm.SetTool(ToolArrow);
    dm.CycleDrawingTool();
    EXPECT_EQ(dm.ActiveTool, ToolEraser);
    dm.CycleDrawingTool();
    EXPECT_EQ(dm.ActiveTool, ToolPenFirst);
    dm.CycleDrawingTool();
    EXPECT_EQ(dm.ActiveTool, ToolArrow);
    dm.ButtonCount = 0;
    dm.CycleDrawingTool();
    EXPECT_EQ(dm.ActiveTool, ToolArrow) << "no drawing button: the arrow stays";
}

TEST_F(ToolsTest, ThePensEraserEndSelectsTheEraserAndItsTipThePenSlotBefore) {
    dm.SelectTool(8);
    dm.SelectToolForPenEnd(true);
    EXPECT_EQ(dm.ActiveTool, ToolEraser);
    dm.SelectToolForPenEnd(false);
    EXPECT_EQ(dm.ActiveTool, 8);

    dm.SelectTool(ToolArrow);
    dm.LastPenSlot = 0;  // none remembered
    dm.SelectToolForPenEnd(false);
    EXPECT_EQ(dm.ActiveTool, ToolPenFirst);
}

TEST_F(ToolsTest, PressureInputOffPutsTheEraserInThePensPlaceAndOnBringsThePenBack) {
    dm.SelectTool(9);
    dm.SelectToolForPressure(false);
    EXPECT_EQ(dm.ActiveTool, ToolEraser);
    // A second report of the same state must not overwrite the remembered pen 9 with the eraser,
    // or the next call could not bring 9 back.
    dm.SelectToolForPressure(false);
    EXPECT_EQ(dm.ActiveTool, ToolEraser);
    dm.SelectToolForPressure(true);
    EXPECT_EQ(dm.ActiveTool, 9);
    dm.SelectTool(ToolArrow);
    dm.SelectToolForPressure(true);
    EXPECT_EQ(dm.ActiveTool, ToolArrow) << "only the eraser gives way to the pen";
}

}  // namespace
}  // namespace tallisk

namespace tallisk {
namespace {

using test::EngineEnv;

// The tool chosen while a board runs is where the next start begins, except on the open menu,
// whose arrow the program chooses itself.
TEST(StartToolTest, AToolChosenWhileRunningIsTheNextStartsUnlessTheOpenMenuShows) {
    struct Case {
        bool running, openMenu;
        std::int32_t expected;
    };
    for (const Case& c : {Case{true, false, ToolScissors}, Case{true, true, ToolPenFirst + 2},
                          Case{false, false, ToolPenFirst + 2}}) {
        EngineEnv env{200, 150};
        // Differs from the scissors chosen below, so an untouched StartTool can be told from an
        // overwritten one.
        env.engine.StartTool = ToolPenFirst + 2;
        env.window.openMenu = c.openMenu;
        BoardRunning = c.running;
        env.engine.SetTool(ToolScissors);
        BoardRunning = 0;
        EXPECT_EQ(env.engine.StartTool, c.expected) << "running " << c.running << " open menu " << c.openMenu;
    }
}

// Both roads that turn the grid over keep it in the board's settings record, so that the board
// saved afterwards opens with the grid as it was left.
TEST(GridSwitchTest, TurningTheGridOverWritesTheSettingsRecord) {
    // A second engine reads the record from the board's stream, so the result shows what was
    // stored and not what the first engine holds in memory.
    const auto storedGrid = [](TObj& board) {
        TQzExeDM reader;
        TVFile stream(board.PFile.get(), TBoardSettings::StreamName);
        reader.ReadExeConfig(&stream);
        return reader.GridOn;
    };
    {
        EngineEnv env{200, 150};
        ASSERT_FALSE(env.engine.GridOn);
        env.engine.GridMItemClick();
        EXPECT_TRUE(env.engine.GridOn);
        EXPECT_TRUE(storedGrid(*env.board)) << "the popup menu's grid item";
    }
    {
        // A drag off the zoom button pressed a second time.
        EngineEnv env{200, 150};
        TQzExeDM& dm = env.engine;
        dm.SetTool(ToolZoom);
        dm.ButtonCount = 1;
        dm.ButtonIds[0] = ToolZoom;
        dm.ButtonRects[0] = {0, 0, 40, 40};
        dm.ButtonsShown = true;
        env.files.ui.clock.SetMsOfDay(env.files.ui.clock.MsOfDay() + 100);
        dm.PointerDown(10, 10, 1, nullptr);
        // The zoom tool is already active and (10, 10) lies inside its button, which makes this a
        // second press.
        ASSERT_EQ(dm.DragState, DragSecondPress);
        // At y = 60 the pointer is already below the button, whose rectangle ends at 40.
        for (std::int32_t x = 20; x <= 150; x += 10) dm.PointerMove(x, 60, 1, nullptr);
        dm.PointerUp(150, 60, 1, nullptr);
        EXPECT_TRUE(dm.GridOn);
        EXPECT_TRUE(storedGrid(*env.board)) << "the zoom button's drag";
    }
}

}  // namespace
}  // namespace tallisk
