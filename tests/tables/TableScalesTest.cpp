// Chart scales: ranges from the cells and from the range texts, steps, rows shown per page, and
// the mapping of values to pixels.
#include <climits>

#include "TableTestEnv.h"

namespace tallisk::test {
namespace {

// The display is a copy of the defaults that is not put into the table's list. It is handed to the
// scale methods as an argument, and they leave their results in the table's CatMin to ValueStep
// fields, which the tests read after each call.
class TableScales : public TableEnv {
protected:
    TableScales() {
        AddTable();
        display = TTableDisplay::Defaults();
        display.disptype = 1;
    }
    TTableDisplay display;
};

TEST_F(TableScales, CellsFiveToEightGiveZeroToTenInStepsOfTwo) {
    // The value axis ends at 10 although the largest cell, 8, is itself a multiple of the step.
    // The category axis counts from 0, so four rows end at 3.
    SetCells(1, 4, {"5", "6", "7", "8"});
    TTableObjData& d = Data();
    d.ComputeScales(d.Settings, display, 300, 200);
    EXPECT_DOUBLE_EQ(d.ValueMin, 0);
    EXPECT_DOUBLE_EQ(d.ValueStep, 2);
    EXPECT_DOUBLE_EQ(d.ValueMax, 10);
    EXPECT_DOUBLE_EQ(d.CatMax, 3);
    // 300 pixels hold four labels of size 20: three categories in steps of 1.
    EXPECT_DOUBLE_EQ(d.CatStep, 1);
}

TEST_F(TableScales, NegativeValuesEndAtZeroAndWidenDownward) {
    // The cells span 20, and 5 % of that takes the lower end from -30 to -31. Rounding to the step
    // may take it further down, hence the bound instead of an exact value.
    SetCells(1, 2, {"-10", "-30"});
    TTableObjData& d = Data();
    d.ComputeScales(d.Settings, display, 300, 200);
    EXPECT_DOUBLE_EQ(d.ValueMax, 0);
    EXPECT_LE(d.ValueMin, -31);
    EXPECT_GT(d.ValueStep, 0);
}

TEST_F(TableScales, ReversedRangeTextsStepDownward) {
    SetCells(1, 2, {"1", "2"});
    // Ends given as texts are kept in the order typed, and the step takes its sign from them, so
    // code walking the scale has to cope with a falling range.
    display.ymin = "10";
    display.ymax = "0";
    TTableObjData& d = Data();
    d.ComputeScales(d.Settings, display, 300, 200);
    EXPECT_DOUBLE_EQ(d.ValueMin, 10);
    EXPECT_DOUBLE_EQ(d.ValueMax, 0);
    EXPECT_LT(d.ValueStep, 0);
}

TEST_F(TableScales, AStepTextOfTooManyStepsBecomesAHundredthOfTheRange) {
    SetCells(1, 2, {"1", "2"});
    display.ymin = "0";
    display.ymax = "1000";
    // 1000 steps of 1 are too many, so the step becomes 1000 / 100 = 10.
    display.yinc = "1";
    TTableObjData& d = Data();
    d.ComputeScales(d.Settings, display, 300, 200);
    EXPECT_DOUBLE_EQ(d.ValueStep, 10);
    display.yinc = "0";
    // The range is shortened as well: a step of 1 over 1000 would be replaced by 10 again, while
    // 50 steps are allowed.
    display.ymax = "50";
    d.ComputeScales(d.Settings, display, 300, 200);
    EXPECT_DOUBLE_EQ(d.ValueStep, 1) << "a zero step counts as 1";
}

TEST_F(TableScales, StackedChartsScaleToTheLargestRowSum) {
    // Cells run column after column: row 0 is 3 + 5 = 8 and row 1 is 4 + 1 = 5. The largest single
    // cell is only 5.
    SetCells(2, 2, {"3", "4", "5", "1"});
    display.stack = 1;
    TTableObjData& d = Data();
    d.ComputeScales(d.Settings, display, 300, 200);
    EXPECT_DOUBLE_EQ(d.ValueMin, 0);
    EXPECT_GE(d.ValueMax, 8.4) << "row 0 sums to 8, widened by 5 %";
}

TEST_F(TableScales, ASelectColumnCountsThePassingRows) {
    SetCells(2, 5, {"1", "0", "2", "3", "-1", "5", "5", "5", "5", "5"});
    display.cols = 1;
    // The select column is stored counting from 1, so this means column 0. Its "0" drops one row
    // while "-1" passes, leaving four rows and a last category of 3.
    display.selectcol = 1;
    TTableObjData& d = Data();
    d.ComputeScales(d.Settings, display, 300, 200);
    EXPECT_DOUBLE_EQ(d.CatMax, 3);
    display.selectcol = 0;
    d.ComputeScales(d.Settings, display, 300, 200);
    EXPECT_DOUBLE_EQ(d.CatMax, 4);
    // A single row would give 1 - 1 = 0 and an axis without length, so the end is held at 1.
    display.rowe = 1;
    d.ComputeScales(d.Settings, display, 300, 200);
    EXPECT_DOUBLE_EQ(d.CatMax, 1) << "one row still makes a category axis";
}

TEST_F(TableScales, PagingShowsTheRowsOfThePagePosition) {
    SetCells(1, 10, {});
    // The end row sets the page length, here 5 rows, and PagePos counts in pages. Position 0.5 is
    // row 2.5, rounded to 3; position 3 would be row 15, so the first row is held at the last one,
    // 9.
    display.rowe = 5;
    TTableObjData& d = Data();
    table->PagePos = 1;
    TTableObjData::ShownRange r = d.ComputeShownRange(display);
    EXPECT_EQ(r.firstRow, 5);
    EXPECT_EQ(r.lastRow, 9);
    table->PagePos = 0.5;
    r = d.ComputeShownRange(display);
    EXPECT_EQ(r.firstRow, 3);
    EXPECT_EQ(r.lastRow, 7);
    table->PagePos = 3;
    r = d.ComputeShownRange(display);
    EXPECT_EQ(r.firstRow, 9);
    EXPECT_EQ(r.lastRow, 9);
}

TEST_F(TableScales, StoredEndsAndSelectColumnOutsideTheGridStandForTheirDefaults) {
    SetCells(3, 10, {});
    TTableObjData& d = Data();
    struct Case {
        // The same number goes into all three fields. They count from 1, so 2 means index 1. Zero,
        // negative numbers and numbers beyond the 10 rows or 3 columns give the last row, the last
        // column and -1 for no select column.
        std::int32_t stored;
        std::int32_t lastRow, lastCol, selectColumn;
    };
    const Case cases[] = {{2, 1, 1, 1},          {1, 0, 0, 0},   {0, 9, 2, -1},         {-5, 9, 2, -1},
                          {INT32_MIN, 9, 2, -1}, {11, 9, 2, -1}, {INT32_MAX, 9, 2, -1}, {3, 2, 2, 2}};
    for (const Case& c : cases) {
        display.rowe = display.cole = display.selectcol = c.stored;
        const TTableObjData::ShownRange r = d.ComputeShownRange(display);
        EXPECT_EQ(r.lastRow, c.lastRow) << c.stored;
        EXPECT_EQ(r.lastCol, c.lastCol) << c.stored;
        EXPECT_EQ(r.selectColumn, c.selectColumn) << c.stored;
    }
}

TEST_F(TableScales, XYLimitsFollowTheCellsWithoutRounding) {
    // Column 0 is X and column 1 is Y. X spans 3, and 5 % of it makes the end 4 + 0.15 = 4.15; Y
    // spans 20, so 30 becomes 31 and is then rounded up to 40.
    SetCells(2, 3, {"1", "2", "4", "10", "30", "20"});
    display.disptype = 5;
    TTableObjData& d = Data();
    d.ComputeXYScales(d.Settings, display, 300, 200);
    EXPECT_DOUBLE_EQ(d.CatMin, 0);
    EXPECT_DOUBLE_EQ(d.CatMax, 4.15);
    EXPECT_DOUBLE_EQ(d.ValueMin, 0);
    EXPECT_DOUBLE_EQ(d.ValueMax, 40) << "the Y scale is rounded to its step";
}

TEST_F(TableScales, ValuesMapToPixelsAndFarValuesAreHeld) {
    TTableObjData& d = Data();
    d.ValueMin = 0;
    d.ValueMax = 10;
    // The arguments after the value are the plot's length and its offset. Vertical positions run
    // upward: value 0 is at 5 + 100, value 10 at 5.
    EXPECT_EQ(d.ValuePosition(0, 100, 5), 105);
    EXPECT_EQ(d.ValuePosition(10, 100, 5), 5);
    // Such a position does not fit an integer, so it is held at a far but drawable limit.
    EXPECT_EQ(d.ValuePosition(1e30, 100, 5), -100000);
    d.Horizontal = true;
    // Horizontal values grow with the pixel number instead: 5 + 50 = 55.
    EXPECT_EQ(d.ValuePosition(5, 100, 5), 55);
    // A single category stands in the middle, as there are no gaps to divide the length by.
    // Otherwise the last of three lies at the far end: 10 + 100 * 2 / 2 = 110.
    EXPECT_EQ(d.CategoryPosition(0, 1, 100, 0), 50);
    EXPECT_EQ(d.CategoryPosition(2, 3, 100, 10), 110);
}

}  // namespace
}  // namespace tallisk::test
