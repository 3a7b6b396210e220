// Resizing, writing cells, the selection and typing, change reports and the display-type helpers.
#include "TableTestEnv.h"

namespace tallisk::test {
namespace {

// The table made here has 2 columns and 5 rows. Its cells lie column by column, so row r of column
// c is Cells[c * 5 + r].
class TableCells : public TableEnv {
protected:
    TableCells() { AddTable(); }
};

TEST_F(TableCells, SizeIsClampedEmptiesTheCellsAndIsReportedOnce) {
    TTableObjData& d = Data();
    d.Cells[0] = "old";
    d.SetSize(0, 5000, false);
    // 0 columns become 1 and 5000 rows become 999, which leaves 999 empty cells.
    EXPECT_EQ(d.colcount, 1);
    EXPECT_EQ(d.rowcount, 999);
    EXPECT_EQ(d.Cells, std::vector<std::string>(999));
    ASSERT_EQ(hub.Count("cells"), 1);
    EXPECT_EQ(hub.calls.back().code, 14);
    // The report carries the texts as they were before the change, although the cells are already
    // empty by now.
    EXPECT_EQ(hub.calls.back().before[0], "old");
    EXPECT_EQ(machine.events, (std::vector<std::int32_t>{14}));
    EXPECT_TRUE(d.ImageStale);

    // The wish is compared after clamping: 0 by 5000 is again 1 by 999, so nothing changes and
    // nothing is reported.
    d.SetSize(0, 5000, false);
    EXPECT_EQ(hub.Count("cells"), 1);
    EXPECT_EQ(machine.events.size(), 1u);
}

TEST_F(TableCells, NewColumnsAndRowsTakeTheSizeOfTheOldLastOnes) {
    TTableObjData& d = Data();
    d.ColWidths = {30, 50};
    d.RowHeights = {16, 16, 16, 16, 22};
    d.SetSize(3, 6, false);
    // The third column copies the width 50 of the old last one, and likewise the sixth row takes
    // the height 22.
    EXPECT_EQ(d.ColWidths, (std::vector<std::int32_t>{30, 50, 50}));
    EXPECT_EQ(d.RowHeights.back(), 22);
    EXPECT_EQ(d.Cells.size(), 18u);
}

TEST_F(TableCells, SetCellWritesInsideTheGridOnlyAndReportsTheTextsFromBefore) {
    TTableObjData& d = Data();
    // SetCell takes the row first, while CellText takes the column first. Row 5 and column 2 are
    // each one past the end, and both calls are dropped without a report.
    d.SetCell(5, 0, "x");
    d.SetCell(0, 2, "x");
    EXPECT_EQ(hub.Count("cells"), 0);
    d.SetCell(4, 1, "9");
    EXPECT_EQ(d.Cells[9], "9");
    ASSERT_EQ(hub.Count("cells"), 1);
    EXPECT_EQ(hub.calls.back().before[9], "");
    // Writing the text a cell already has is no change, so the count stays at 1.
    d.SetCell(4, 1, "9");
    EXPECT_EQ(hub.Count("cells"), 1);
}

TEST_F(TableCells, AListOfAnotherLengthReplacesTheCellsAndIsReported) {
    TTableObjData& d = Data();
    const std::vector<std::string> list{"a", "b", "c"};
    d.SetCellsFromStrings(&list, nullptr, nullptr);
    // The list is taken as it is, so Cells may be shorter than colcount * rowcount. Code that
    // reads by position should go through CellText, which copes with that.
    EXPECT_EQ(d.Cells, list);
    EXPECT_EQ(hub.Count("cells"), 1);
    // The same list again changes nothing and says nothing.
    d.SetCellsFromStrings(&list, nullptr, nullptr);
    EXPECT_EQ(hub.Count("cells"), 1);
    // Readers take the missing cells as empty.
    EXPECT_EQ(d.CellText(1, 4), "");
}

struct PushCase {
    std::int32_t cols;
    std::int32_t rows;
    std::vector<std::string> list;
    std::vector<std::string> expected;  // row by row
};

class TablePush : public TableCells, public ::testing::WithParamInterface<PushCase> {};

TEST_P(TablePush, ADroppedPartPushesItsTextsInFrontRowByRow) {
    const PushCase& c = GetParam();
    TTableObjData& d = Data();
    std::vector<std::string> cells;
    for (std::int32_t col = 0; col < c.cols; ++col) {
        // Each cell holds its number in reading order, though the list is built column by column
        // as it is stored: in a table 3 wide, row 1 of column 2 gets 1 * 3 + 2 = 5.
        for (std::int32_t row = 0; row < c.rows; ++row) cells.push_back(std::to_string(row * c.cols + col));
    }
    SetCells(c.cols, c.rows, cells);
    TObj dropped;
    // With a drop source set, the list is pushed in front of the old texts instead of replacing
    // them.
    d.DropSource = &dropped;
    d.SetCellsFromStrings(&c.list, nullptr, table);
    // The dropped part is a local and dies before the table does, so the pointer must not outlast
    // it.
    d.DropSource = nullptr;
    std::vector<std::string> rowByRow;
    for (std::int32_t row = 0; row < c.rows; ++row) {
        for (std::int32_t col = 0; col < c.cols; ++col) rowByRow.push_back(d.CellText(col, row));
    }
    EXPECT_EQ(rowByRow, c.expected);
    // Every cell may move, yet the push is reported as one change.
    EXPECT_EQ(hub.Count("cells"), 1);
}

// The table keeps its size, so as many texts fall off the end as come in: two new texts in 12
// cells push out 10 and 11. The last case shows that a list need not fill a whole row.
INSTANTIATE_TEST_SUITE_P(
    Cases, TablePush,
    ::testing::Values(
        PushCase{1, 5, {"n"}, {"n", "0", "1", "2", "3"}},
        PushCase{3, 4, {"a", "b", "c"}, {"a", "b", "c", "0", "1", "2", "3", "4", "5", "6", "7", "8"}},
        PushCase{3, 4, {"a", "b"}, {"a", "b", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}}));

TEST_F(TableCells, SelectingTheCurrentCellDoesNothingAndATableWithoutGridSelectsSilently) {
    TTableObjData& d = Data();
    d.SetSelectedCell(1, 1);
    EXPECT_TRUE(d.ImageStale) << "the grid shows its selection";
    d.ImageStale = false;
    d.SetSelectedCell(1, 1);
    EXPECT_FALSE(d.ImageStale);
    d.SetDisplayType(*d.Displays[0], 1);
    d.SetSelectedCell(2, 0);
    EXPECT_EQ(d.SelectedRow, 2);
    // The flag was cleared before the type was changed, so this also requires SetDisplayType
    // itself to leave it alone.
    EXPECT_FALSE(d.ImageStale);
}

TEST_F(TableCells, TypingWritesTheCellWhenTheEditEndsWithCommit) {
    TTableObjData& d = Data();
    d.SetSelectedCell(0, 0);
    d.BeginCellEdit();
    d.EditText = "42";
    d.EndCellEdit(false);
    EXPECT_EQ(d.Cells[0], "");
    EXPECT_EQ(d.EditText, "42") << "without commit the typed text stays";
    d.BeginCellEdit();
    d.EditText = "42";
    d.EndCellEdit(true);
    EXPECT_EQ(d.Cells[0], "42");
    EXPECT_EQ(d.EditText, "");
    EXPECT_FALSE(d.Editing);
    // A new size ends an edit keeping what was typed.
    d.BeginCellEdit();
    d.EditText = "7";
    // This is the size the table already has, so the cells are not emptied, yet the open edit is
    // still committed.
    d.SetSize(2, 5, false);
    EXPECT_EQ(d.Cells[0], "7");
}

struct FormatCase {
    const char* format;
    bool repaints;
};

class TableFormatTest : public TableCells, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(TableFormatTest, TheFormatTestSkipsTablesThatShowNoNumbers) {
    TTableObjData& d = Data();
    d.Displays[0]->yscalefmt = GetParam().format;
    d.ImageStale = false;
    d.MarkChanged(nullptr, true);
    EXPECT_EQ(d.ImageStale, GetParam().repaints) << GetParam().format;
}

// A format shows a number when it has 0 or # outside quotes. Inside quotes these are plain text,
// so "0#" in quotes does not repaint, while a # ahead of an unclosed quote still counts. An empty
// format shows numbers too.
INSTANTIATE_TEST_SUITE_P(Cases, TableFormatTest,
                         ::testing::Values(FormatCase{"", true}, FormatCase{"\"0#\"", false},
                                           FormatCase{"kg", false}, FormatCase{"\"kg\" 0.0", true},
                                           FormatCase{"#\"", true}));

TEST_F(TableCells, APushButtonChangeIsHeldWhileButtonsShowLonger) {
    TTableObjData& d = Data();
    services.longer = true;
    services.step = 37;
    // The held state is the whole part of the cell's number: 1.9 is cut to 1, not rounded to 2.
    d.Cells[0] = "1.9";
    d.MarkChanged(nullptr, false);
    EXPECT_EQ(d.HeldButton, 0) << "no push button";
    d.Displays[0]->disptype = 8;
    d.MarkChanged(nullptr, false);
    // The hold takes its value from the step the services give, and Save ends it by setting it
    // back to 0.
    EXPECT_EQ(d.HeldButton, 37);
    EXPECT_EQ(d.HeldButtonDown, 1);
    d.Save(false);
    EXPECT_EQ(d.HeldButton, 0);
}

TEST_F(TableCells, DropsAreAcceptedByTheFirstDisplayThatDecides) {
    TTableObjData& d = Data();
    d.Displays[0]->disptype = 1;
    d.Displays[0]->inputenablemode = 0;
    d.Displays.push_back(std::make_unique<TTableDisplay>(TTableDisplay::Defaults()));
    d.Displays[1]->disptype = 8;
    // The second display is not asked once the first has refused, so the order of Displays
    // matters.
    EXPECT_FALSE(d.AcceptsDrop());
    d.Displays[0]->inputenablemode = 1;
    EXPECT_TRUE(d.AcceptsDrop());
}

TEST_F(TableCells, PicturesNamedBySettingsAreFoundExactly) {
    TTableObjData& d = Data();
    d.Displays[0]->imgname = "mark";
    EXPECT_FALSE(d.RefersToPart("mark")) << "imgtype 1 is a colour";
    // imgname counts as the name of a part only when imgtype says so; the same text is ignored
    // while the type is a colour. The comparison minds upper and lower case.
    d.Displays[0]->imgtype = 2;
    EXPECT_TRUE(d.RefersToPart("mark"));
    EXPECT_FALSE(d.RefersToPart("Mark"));
    d.Drawing = true;
    // While the table is being drawn the answer is no, even for a name that RefersToPart would
    // match.
    EXPECT_FALSE(d.UsesPartAsPicture("mark"));
}

TEST_F(TableCells, DisplayTypesBringTheirDefaults) {
    TTableObjData& d = Data();
    TTableDisplay& disp = *d.Displays[0];
    d.SetDisplayType(disp, 1);
    EXPECT_EQ(disp.linetype, 1);
    EXPECT_EQ(disp.linecolore, 255u);
    EXPECT_EQ(disp.linewidth, 4);
    EXPECT_EQ(disp.imgsize, 10);
    EXPECT_EQ(disp.xinnerscale, 0);
    d.SetDisplayType(disp, 3);
    EXPECT_EQ(disp.xinnerscale, 1);
    EXPECT_EQ(disp.changecolor2, 1);
    // The defaults depend on the table as well as on the type: with a single cell and a horizontal
    // display, type 1 now gives a mark size of 15 instead of 10 and line colour 0 instead of 255.
    SetCells(1, 1, {"5"});
    disp.horzdisp = 1;
    d.SetDisplayType(disp, 1);
    EXPECT_EQ(disp.imgsize, 15);
    EXPECT_EQ(disp.changecolor1, 1);
    EXPECT_EQ(disp.linecolore, 0u);
    EXPECT_EQ(disp.yinnerscale, 0);
}

struct SingleCase {
    std::vector<std::string> cells;
    const char* min;
    const char* max;
};

class TableSingleType : public TableCells, public ::testing::WithParamInterface<SingleCase> {};

// Negative values make the scale even about zero: the largest size among 3, -8, 5 and 1 is 8, so
// it runs from -8 to 8. Without negatives it starts at 0, and with no numbers it is 0 to 1, so
// that it still has a height.
TEST_P(TableSingleType, ChartButtonsScaleToTheCells) {
    TTableObjData& d = Data();
    SetCells(2, 2, GetParam().cells);
    d.SetSingleDisplayType(3);
    EXPECT_EQ(d.Displays[0]->ymin, GetParam().min);
    EXPECT_EQ(d.Displays[0]->ymax, GetParam().max);
    EXPECT_EQ(d.Displays[0]->yhidescale, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, TableSingleType,
                         ::testing::Values(SingleCase{{"3", "-8", "5", "1"}, "-8", "8"},
                                           SingleCase{{"3", "5", "", ""}, "0", "5"},
                                           SingleCase{{"", "", "", ""}, "0", "1"}));

TEST_F(TableCells, AShortCellListKeepsOneRow) {
    TTableObjData& d = Data();
    d.colcount = 3;
    d.Cells.clear();
    d.SetSingleDisplayType(0);
    // No cells over three columns would come to no rows at all; the count is held at 1.
    EXPECT_EQ(d.rowcount, 1);
}

// Rounding goes away from zero, so 37.2 becomes 40 and -37.2 becomes -40, while 5 and 100 stay. A
// size below 1 becomes 1 with its sign kept, so 0.05 gives 1.
TEST(RoundUpScaleLimit, RoundsUpToOneSignificantDigit) {
    const std::pair<double, const char*> cases[] = {{37.2, "40"},  {95, "100"}, {100, "100"},  {5, "5"},
                                                    {-0.34, "-1"}, {0.05, "1"}, {-37.2, "-40"}};
    for (const auto& [value, expected] : cases) {
        std::string field;
        RoundUpScaleLimit(field, value);
        EXPECT_EQ(field, expected) << value;
    }
}

TEST_F(TableCells, EmptySeriesValuesAreFilledFromTheirNeighbours) {
    TTableObjData& d = Data();
    SetCells(1, 4, {"1", "", "", "7"});
    d.SeriesRows = {0, 1, 2, 3};
    // The gap is filled along a straight line by distance: one of three steps from 1 to 7 gives 1
    // + 6 / 3 = 3. With a number on one side only, that number is used, and with none the value is
    // 0.
    EXPECT_DOUBLE_EQ(d.GetSeriesValue(0, 1), 3);
    SetCells(1, 4, {"", "", "", "7"});
    EXPECT_DOUBLE_EQ(d.GetSeriesValue(0, 1), 7);
    SetCells(1, 4, {});
    EXPECT_DOUBLE_EQ(d.GetSeriesValue(0, 1), 0);
}

TEST_F(TableCells, CellTextNamesRowsForColumnMinusOne) {
    TTableObjData& d = Data();
    // Column -1 is no stored column: it gives the row's own number, counted from 0, and an empty
    // text past the last row.
    EXPECT_EQ(d.CellText(-1, 3), "3");
    EXPECT_EQ(d.CellText(-1, d.rowcount), "");
    EXPECT_EQ(d.CellNumber(5, 5), 0);
}

TEST_F(TableCells, PagingDisplaysRedrawOnlyWhenTheirFirstRowMoves) {
    TTableObjData& d = Data();
    SetCells(1, 10, {});
    d.Displays[0]->rowe = 5;
    d.DrawnPagePos = 0;
    d.ImageStale = false;
    // Of ten rows 0.05 is at most half a row, so the same row stays first; 0.5 moves it by whole
    // rows.
    table->PagePos = 0.05;
    d.OnPagePositionChanged(nullptr);
    EXPECT_FALSE(d.ImageStale);
    table->PagePos = 0.5;
    d.OnPagePositionChanged(nullptr);
    EXPECT_TRUE(d.ImageStale);
}

}  // namespace
}  // namespace tallisk::test
