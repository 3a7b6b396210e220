// Run-mode input of table parts: drags per display type, clicks on controls and the keypad, keys
// and typing, and "@Get" of the cell under the pointer.
#include <cmath>

#include "TableTestEnv.h"
#include "common/Globals.h"
#include "imaging/Image.h"

namespace tallisk::test {
namespace {

// A 200 x 100 table: its displays span part x -100..99 and y -50..49.
class TableInput : public TableEnv {
protected:
    TableInput() { AddTable(200, 100); }
    TTableDisplay& disp() { return *Data().Displays[0]; }
    void Type(std::int32_t type) { Data().SetDisplayType(disp(), type); }
    // Pointer at (dx, dy) from the display's top-left corner; window pixels follow the same moves.
    bool Press(double dx, double dy) {
        return Data().HandleMouse(dx - 100, dy - 50, false, static_cast<int>(dx), static_cast<int>(dy));
    }
    bool Drag(double dx, double dy, int wx, int wy) {
        return Data().HandleMouseDrag(dx - 100, dy - 50, wx, wy);
    }
    bool Release(double dx, double dy) {
        return Data().HandleMouseUp(dx - 100, dy - 50, static_cast<int>(dx), static_cast<int>(dy));
    }
    // The pie's centre lies at (99, 49) of the display.
    void PiePoint(double degrees, double radius, double& dx, double& dy) {
        const double a = degrees * 3.14159265358979 / 180;
        dx = 99 + radius * std::sin(a);
        dy = 49 - radius * std::cos(a);
    }
};

TEST_F(TableInput, DraggingATableCellUpRaisesItsNumber) {
    SetCells(2, 5, {"12", "abc", "1.5"});
    TTableObjData& d = Data();
    ASSERT_TRUE(Press(10, 5));
    EXPECT_EQ(d.SelectedRow, 0);
    EXPECT_EQ(d.SelectedCol, 0);
    // The move that passes the threshold starts the drag; the value follows the moves after it.
    EXPECT_TRUE(Drag(10, 35, 10, 35));
    EXPECT_EQ(d.Cells[0], "12");
    EXPECT_TRUE(Drag(10, 5, 10, 5));
    EXPECT_EQ(d.Cells[0], "42");
    EXPECT_EQ(hub.Count("cells"), 1);

    ASSERT_TRUE(Press(10, 45));
    EXPECT_EQ(d.SelectedRow, 2);
    Drag(10, 15, 10, 15);
    Drag(10, 10, 10, 10);
    EXPECT_EQ(d.Cells[2], "2.0") << "one decimal, one tenth a pixel";

    ASSERT_TRUE(Press(10, 25));
    Drag(10, -25, 10, -25);
    Drag(10, -55, 10, -55);
    EXPECT_EQ(d.Cells[1], "abc");
}

TEST_F(TableInput, SmallMovesWaitForTheThresholdOrAHold) {
    SetCells(2, 5, {"12"});
    ASSERT_TRUE(Press(10, 5));
    Drag(10, -5, 10, -5);
    EXPECT_EQ(Data().Cells[0], "12");
    ui.clock.Advance(800);
    Drag(10, -5, 10, -5);
    Drag(10, -7, 10, -7);
    EXPECT_EQ(Data().Cells[0], "14");
}

TEST_F(TableInput, MovingSidewaysMakesTheStepsFiner) {
    SetCells(2, 5, {"0"});
    ASSERT_TRUE(Press(10, 5));
    Drag(10, 35, 10, 35);  // starts the drag there
    Drag(10, 5, 35, 5);
    EXPECT_EQ(Data().Cells[0], "3");
}

TEST_F(TableInput, RangeTextsStepInTenthsAndStopAtTheirLimits) {
    SetCells(2, 5, {"9.5"});
    disp().ymin = "0";
    disp().ymax = "10";
    ASSERT_TRUE(Press(10, 5));
    Drag(10, 35, 10, 35);
    Drag(10, 32, 10, 32);
    EXPECT_EQ(Data().Cells[0], "9.8");
    Drag(10, -5, 10, -5);
    EXPECT_EQ(Data().Cells[0], "10");
    Drag(10, -4, 10, -4);
    EXPECT_EQ(Data().Cells[0], "9.9") << "moving down lowers it again at once";
}

TEST_F(TableInput, AShortClickOnATableOpensTheKeypadAndChangesNothing) {
    SetCells(2, 5, {"12"});
    services.pressTime = 1000;
    services.releaseTime = 1200;
    ASSERT_TRUE(Press(10, 5));
    Drag(15, 8, 15, 8);
    EXPECT_TRUE(Release(15, 8));
    EXPECT_EQ(Data().Cells[0], "12");
    EXPECT_EQ(services.keypads, (std::vector<std::int32_t>{-1}));
    EXPECT_FALSE(Data().Pressed);
}

TEST_F(TableInput, ACheckBoxTogglesOnAShortClickOnly) {
    Type(7);
    SetCells(1, 1, {""});
    services.pressTime = 1000;
    services.releaseTime = 1500;
    EXPECT_FALSE(Press(50, 50)) << "the part's own click handling runs";
    EXPECT_FALSE(Release(50, 50));
    EXPECT_EQ(Data().Cells[0], "1");
    Press(50, 50);
    Release(50, 50);
    EXPECT_EQ(Data().Cells[0], "");
    services.releaseTime = 1900;
    Press(50, 50);
    Release(50, 50);
    EXPECT_EQ(Data().Cells[0], "") << "a long hold is no click";
}

TEST_F(TableInput, APartInMouseModeTwoBecomesAllOnes) {
    SetCells(2, 5, {"0", "3"});
    table->SetMouseMode(2, nullptr);
    EXPECT_FALSE(Press(10, 5));
    EXPECT_EQ(Data().Cells, std::vector<std::string>(10, "1"));
    EXPECT_FALSE(Data().Pressed);
}

TEST_F(TableInput, ALineChartDragPaintsTheRowsItPasses) {
    Type(1);
    SetCells(1, 5, {"5", "5", "5", "5", "5"});
    disp().ymin = "0";
    disp().ymax = "10";
    ASSERT_TRUE(Press(49.75, 50));
    EXPECT_EQ(Data().SelectedRow, 1);
    Drag(149.25, 20, 149, 20);
    // 20 of 99 pixels from the top of 0..10, snapped to a 0.2 grid.
    EXPECT_EQ(Data().Cells, (std::vector<std::string>{"5", "5", "8", "8", "5"}));
    EXPECT_EQ(Data().SelectedRow, 3);
}

TEST_F(TableInput, AStackedBarTakesThePointerValueLessTheSeriesBelow) {
    Type(3);
    SetCells(2, 2, {"3", "3", "2", "2"});
    disp().stack = 1;
    disp().ymin = "0";
    disp().ymax = "10";
    Data().CategorySpacing = 100;
    // Pointer over the upper series of the first bar (3 + 2 = 5 at the top of the stack).
    ASSERT_TRUE(Press(0, 49));
    EXPECT_EQ(Data().SelectedCol, 1);
    Drag(0, 29.7, 0, 30);
    EXPECT_EQ(Data().CellText(1, 0), "4") << "7 at the pointer less 3 below";
}

TEST_F(TableInput, ASingleRowPieFollowsTheAngleAndStopsAtTwelve) {
    Type(4);
    SetCells(1, 1, {"0.5"});
    double dx = 0;
    double dy = 0;
    PiePoint(45, 30, dx, dy);
    ASSERT_TRUE(Press(dx, dy));
    PiePoint(90, 30, dx, dy);
    Drag(dx, dy, 0, 0);
    EXPECT_EQ(Data().Cells[0], "0.25");
    for (double degrees : {200.0, 300.0, 350.0, 10.0}) {
        PiePoint(degrees, 30, dx, dy);
        Drag(dx, dy, 0, 0);
    }
    EXPECT_EQ(Data().Cells[0], "1") << "past 12 o'clock the circle stays full";
}

TEST_F(TableInput, PieBoundariesMoveInHundredthsOfTheTotal) {
    Type(4);
    SetCells(1, 3, {"1", "1", "2"});
    double dx = 0;
    double dy = 0;
    PiePoint(80, 30, dx, dy);
    ASSERT_TRUE(Press(dx, dy));
    EXPECT_EQ(Data().SelectedRow, 0);
    PiePoint(100, 30, dx, dy);
    Drag(dx, dy, 0, 0);
    EXPECT_EQ(Data().Cells, (std::vector<std::string>{"1.12", "0.88", "2"}));
    PiePoint(200, 30, dx, dy);
    Drag(dx, dy, 0, 0);
    EXPECT_EQ(Data().Cells, (std::vector<std::string>{"2", "0", "2"})) << "the larger takes the pair";
}

// A pie of the first three of five rows (1, 1, 2 of 1, 1, 2, 5, 5) has its last slice from 6 to 12
// o'clock.  Grabbed near 12 o'clock, that slice's boundary with the first one is the only one the
// pie shows there; it moves its other boundary, as the last row of a whole table does, and the
// rows the pie does not show keep their values.
TEST_F(TableInput, ThePiesLastShownSliceTradesOnlyWithShownSlices) {
    Type(4);
    SetCells(1, 5, {"1", "1", "2", "5", "5"});
    disp().rowe = 3;
    double dx = 0;
    double dy = 0;
    PiePoint(350, 30, dx, dy);
    ASSERT_TRUE(Press(dx, dy));
    EXPECT_EQ(Data().SelectedRow, 2);
    // 270 degrees is three quarters of the shown total of 4.
    PiePoint(270, 30, dx, dy);
    Drag(dx, dy, 0, 0);
    EXPECT_EQ(Data().Cells, (std::vector<std::string>{"1", "2", "1", "5", "5"}));
    // The first shown slice of a later page trades with the second, not with the row before it.
    Data().Cells = {"5", "1", "1", "2", "5"};
    disp().rows = 1;
    disp().rowe = 4;
    PiePoint(10, 30, dx, dy);
    ASSERT_TRUE(Press(dx, dy));
    EXPECT_EQ(Data().SelectedRow, 1);
    PiePoint(180, 30, dx, dy);
    Drag(dx, dy, 0, 0);
    EXPECT_EQ(Data().Cells, (std::vector<std::string>{"5", "2", "0", "2", "5"}));
}

TEST_F(TableInput, AnAllZeroRingGetsEqualSlicesAtThePress) {
    Type(4);
    SetCells(1, 3, {"0", "0", "0"});
    double dx = 0;
    double dy = 0;
    PiePoint(30, 30, dx, dy);
    Press(dx, dy);
    EXPECT_EQ(Data().Cells, (std::vector<std::string>{"1", "1", "1"}));
}

// With the inner scale the axes draw the lanes inside a tenth of the display's height at the top
// and at the bottom: of 99 pixels, 9 are left at each end and the three lanes are 27 pixels each,
// from 9, 36 and 63.  Presses and drags find the lanes where they are drawn.
TEST_F(TableInput, TimeChartLanesAreTakenWhereTheyAreDrawn) {
    Type(6);
    SetCells(3, 2, {"1", "1", "1", "1", "1", "1"});
    disp().imgsize = 2;
    const struct {
        bool inner;
        double dy;
        std::int32_t lane;
    } presses[] = {{true, 34, 0}, {true, 38, 1},  {true, 62, 1},
                   {true, 65, 2}, {false, 34, 1}, {false, 65, 1}};
    for (const auto& p : presses) {
        disp().yinnerscale = p.inner ? 1 : 0;
        ASSERT_TRUE(Press(10, p.dy));
        EXPECT_EQ(Data().SelectedCol, p.lane) << "inner " << p.inner << " at " << p.dy;
        Release(10, p.dy);
    }
    // Lane 2 has its high level at 63 + 2 and its low level at 90 - 2: 80 lies nearer the low one.
    // (The releases above wrote their lanes' levels.)
    SetCells(3, 2, {"1", "1", "1", "1", "1", "1"});
    disp().yinnerscale = 1;
    ASSERT_TRUE(Press(10, 66));
    Drag(10, 80, 10, 80);
    EXPECT_EQ(Data().CellText(2, 0), "0");
    Drag(10, 70, 10, 70);
    EXPECT_EQ(Data().CellText(2, 0), "1");
    EXPECT_EQ(Data().CellText(1, 0), "1") << "the lane above stays";
}

TEST_F(TableInput, AnXYPointOfOneColumnTakesOnlyItsX) {
    Type(5);
    SetCells(1, 2, {"2", "8"});
    disp().xmin = disp().ymin = "0";
    disp().xmax = disp().ymax = "10";
    ASSERT_TRUE(Press(40, 79));
    EXPECT_EQ(Data().SelectedRow, 0);
    Drag(99.5, 50, 0, 0);
    EXPECT_EQ(Data().Cells[0], "5");
    EXPECT_EQ(Data().Cells[1], "8");
}

TEST_F(TableInput, ArrowKeysMoveOverTheGridAndShiftStepsValues) {
    SetCells(2, 5, {"2"});
    TTableObjData& d = Data();
    Press(150, 5);
    EXPECT_EQ(d.SelectedCol, 1);
    EXPECT_TRUE(d.HandleKey(0, 0, 39, 0, 0, false));
    EXPECT_EQ(d.SelectedCol, 0) << "right of the last column wraps";
    d.SetSelectedCell(4, 0);
    d.HandleKey(0, 0, 40, 0, 0, false);
    EXPECT_EQ(d.SelectedRow, 0);
    EXPECT_EQ(d.SelectedCol, 1) << "below the last row comes the next column";
    d.SetSelectedCell(0, 0);
    disp().yinc = "2";
    d.HandleKey(0, 0, 38, 0, TTableObjData::kShift, false);
    EXPECT_EQ(d.Cells[0], "4");
    d.HandleKey(0, 0, 39, 0, TTableObjData::kShift, false);
    EXPECT_EQ(d.Cells[0], "24");
}

TEST_F(TableInput, ChartKeysStepOnTheGridWithinTheLimits) {
    Type(1);
    SetCells(1, 5, {"3.5", "5", "5", "5", "5"});
    disp().ymax = "8";
    disp().ymin = "0";
    TTableObjData& d = Data();
    ASSERT_TRUE(Press(0, 50));
    d.HandleKey(0, 0, 38, 0, 0, false);
    EXPECT_EQ(d.Cells[0], "4");
    d.HandleKey(0, 0, 38, 0, TTableObjData::kShift, false);
    EXPECT_EQ(d.Cells[0], "8");
}

TEST_F(TableInput, TypingReplacesTheCellAndEnterMovesOn) {
    SetCells(2, 5, {"12"});
    TTableObjData& d = Data();
    Press(10, 5);
    TImg picture(CentredRect(200, 100));
    d.DrawDisplays(picture);  // the display drawn last gives Enter its window
    d.HandleKey(0, 0, 0, '5', 0, false);
    EXPECT_EQ(d.Cells[0], "5");
    d.HandleKey(0, 0, 8, 0, 0, false);
    EXPECT_EQ(d.Cells[0], "");
    d.HandleKey(0, 0, 0, U'月', 0, false);
    EXPECT_EQ(d.Cells[0], "月");
    d.SetSelectedCell(4, 0);
    d.HandleKey(0, 0, 0, 13, 0, false);
    EXPECT_EQ(d.SelectedRow, 0);
    EXPECT_EQ(d.SelectedCol, 1);
}

TEST_F(TableInput, ForeignKeysAndControlAreNotTaken) {
    SetCells(2, 5, {"1"});
    Press(10, 5);
    for (std::int32_t key : {19, 27, 33, 34, 35, 36, 45, 112, 123})
        EXPECT_FALSE(Data().HandleKey(0, 0, key, 0, 0, false)) << key;
    EXPECT_FALSE(Data().HandleKey(0, 0, 38, 0, TTableObjData::kCtrl, false));
    EXPECT_TRUE(Data().HandleKey(0, 0, 38, 0, 0, true));
}

TEST_F(TableInput, GetAnswersTheCellUnderThePointer) {
    SetCells(2, 5, {"1"});
    services.hasPointer = true;
    services.pointerX = 50;
    services.pointerY = -5;  // y up: 5 below the centre
    bool found = false;
    EXPECT_EQ(Data().GetProperty("RowAtMouse", found), "2");
    EXPECT_TRUE(found);
    EXPECT_EQ(Data().GetProperty("colatmouse", found), "1");
    EXPECT_FALSE(Data().Pressed);
    Data().GetProperty("xtitle", found);
    EXPECT_FALSE(found);
    services.pointerX = 500;
    EXPECT_EQ(Data().GetProperty("rowatmouse", found), "-1");
}

TEST_F(TableInput, TheRunSelectionTakesNoInputUnlessForced) {
    services.selection = table;
    EXPECT_FALSE(Data().HitTest(0, 0, false));
    EXPECT_TRUE(Data().HitTest(0, 0, true));
    disp().inputenablemode = 0;
    EXPECT_FALSE(Data().HitTest(0, 0, true));
}

}  // namespace
}  // namespace tallisk::test
