// The table data editor: the grid's layout of the cell list, the fills, the chart labels, the
// count limits, and the form writing into the part at once.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <algorithm>

#include "TableTestEnv.h"
#include "tables/TableEditRules.h"
#include "tables/forms/TableEdit.h"

namespace tallisk {
namespace {

using Cells = std::vector<std::string>;

TEST(TableEditRules, TheCellListIsLaidOutDownEachColumn) {
    const Cells cells{"a", "b", "c", "d", "e", "f"};
    // The counts are columns, then rows. Eight places for six texts leave two empty ones at the
    // end, and a smaller table drops the texts that no longer fit. The order of the list itself
    // never changes.
    EXPECT_EQ(LayoutCells(cells, 2, 4), (Cells{"a", "b", "c", "d", "e", "f", "", ""}));
    EXPECT_EQ(LayoutCells(cells, 2, 3), cells);
    EXPECT_EQ(LayoutCells(cells, 1, 2), (Cells{"a", "b"}));
}

TEST(TableEditRules, FillsNumberTheCellsDownEachColumn) {
    EXPECT_EQ(FillCells(TCellFill::ZeroToN, 2, 3), (Cells{"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(FillCells(TCellFill::OneToN, 2, 3), (Cells{"1", "2", "3", "4", "5", "6"}));
    // Six cells start at -6 / 2 = -3 and count up, so they end at 2 and not at 3.
    EXPECT_EQ(FillCells(TCellFill::CentredOnZero, 2, 3), (Cells{"-3", "-2", "-1", "0", "1", "2"}));
    EXPECT_EQ(FillCells(TCellFill::Clear, 1, 2), (Cells{"", ""}));
    // The number source is passed in to make the result predictable; 1234 becomes 34, its
    // remainder by 100, which keeps the fill within 0..99.
    EXPECT_EQ(FillCells(TCellFill::Random, 1, 2, [] { return 1234; }), (Cells{"34", "34"}));
}

TEST(TableEditRules, LabelLimitsRoundOutwardAtTheLeadingDigit) {
    struct Case {
        Cells cells;
        double lo, hi;
    };
    // 23 goes up to 30 and -0.042 down to -0.05, while -7 and 2 have a single digit and stay. Zero
    // is always within the limits, so 0.35 and 2 start at 0. Without any number the limits are 0
    // and 1.
    const Case cases[] = {
        {{"5", "23", "-7"}, -7, 30}, {{"0.35", "2"}, 0, 2}, {{"", ""}, 0, 1}, {{}, 0, 1},
        {{"-0.042"}, -0.05, 0},
    };
    for (const Case& c : cases) {
        const auto [lo, hi] = LimitLabelValues(c.cells);
        // Values such as -0.05 have no exact binary form, so the comparison allows the last few
        // bits to differ.
        EXPECT_DOUBLE_EQ(lo, c.lo);
        EXPECT_DOUBLE_EQ(hi, c.hi);
    }
    EXPECT_EQ(LabelNumberText(30), "30");
    EXPECT_EQ(LabelNumberText(-0.05), "-0.05");
}

TEST(TableEditRules, CountsStayWithinWhatATableHolds) {
    EXPECT_EQ(ClampRowCount("1000"), 1000);
    EXPECT_EQ(ClampRowCount("1001"), 1000);
    EXPECT_EQ(ClampRowCount("0"), 1);
    // A text that is no number gives the lowest count, just as 0 does.
    EXPECT_EQ(ClampRowCount("x"), 1);
    EXPECT_EQ(ClampColumnCount("101"), 100);
    EXPECT_EQ(ClampColumnCount("7"), 7);
    // At 150 a size of 64 becomes 64 * 150 / 100 = 96 pixels, and the way back must give 64 again
    // so that sizes do not drift.
    EXPECT_EQ(ToTableUnits(ToGridPixels(64, 150), 150), 64);
    EXPECT_EQ(ToGridPixels(64, 150), 96);
}

// The editor gets its table and is shown in the constructor, so each test starts with a filled
// grid of two columns and three rows. Edits go from the grid into the part, and the hub counts
// what is reported.
class TableEditForm : public test::TableEnv {
protected:
    TableEditForm() {
        AddTable(200, 100);
        data().SetSize(2, 3, false);
        data().Cells = {"a", "b", "c", "d", "e", "f"};
        editor.Table = table;
        editor.show();
    }
    ~TableEditForm() override { editor.hide(); }
    TTableObjData& data() { return *dynamic_cast<TTableObjData*>(table->KindData.get()); }
    // This reads the grid and not the part, with the row first. In the part's list the same cell
    // stands at column * 3 + row.
    std::string Cell(int row, int column) { return editor.Grid()->item(row, column)->text().toStdString(); }
    QAction* Item(const char* name) { return editor.PopupMenu()->findChild<QAction*>(name); }

    TTableEditF editor{nullptr};
};

TEST_F(TableEditForm, EveryCaptionAndItemReadsAsTheProgramSaysIt) {
    const std::pair<const char*, const char*> buttons[] = {
        {"ConfigBtn", "表示設定"},
        {"ReadBtn", "読み込み"},
        {"WriteBtn", "保存"},
        {"ChartTypeBtn1", "表形式で表示"},
        {"ChartTypeBtn2", "折れ線グラフ表示"},
        {"ChartTypeBtn4", "棒グラフ表示"},
        {"CloseBtn", "閉じる"},
    };
    for (const auto& [name, caption] : buttons) {
        // findChild compares object names exactly, so the names here must be spelled as in the
        // form, and the ASSERT below stops before a missing button is used.
        auto* button = editor.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text().toStdString(), caption);
    }
    const std::pair<const char*, const char*> items[] = {
        {"ClaerAllDataMItem", "全ﾃﾞｰﾀｸをﾘｱ(&C)"},     {"SetRandDataMItem", "0～99の乱数を設定(&R)"},
        {"Set0ToNDataMItem", "0～N-1の値を設定(&0)"}, {"Set1ToNDataMItem", "1～Nの値を設定(&1)"},
        {"SetN2Data", "-N/2～N/2の値を設定(&2)"},     {"ResetRowColSizeMItem", "幅と高さを初期化(&I)"},
    };
    for (const auto& [name, caption] : items) {
        ASSERT_NE(Item(name), nullptr) << name;
        EXPECT_EQ(Item(name)->text().toStdString(), caption);
    }
    // The title gives the columns, the rows and the number of cells.
    EXPECT_EQ(editor.windowTitle().toStdString(), "表ｸﾞﾗﾌ - T [2][3]:6");
    EXPECT_EQ(editor.Grid()->horizontalHeaderItem(1)->text().toStdString(), "D1");
    // Row numbers are padded with a space in front, unlike the column names.
    EXPECT_EQ(editor.Grid()->verticalHeaderItem(2)->text().toStdString(), " 2");
    EXPECT_EQ(editor.RowCount()->maximum(), 1000);
    EXPECT_EQ(editor.ColumnCount()->maximum(), 100);
}

// A new window opens at most two thirds of the screen wide; on a small screen that is less than the
// tool row needs, and the buttons must not be squeezed below their captions.
TEST_F(TableEditForm, TheToolButtonsShowTheirWholeCaptions) {
    for (auto* button : editor.findChildren<QPushButton*>()) {
        const int needed = button->fontMetrics().horizontalAdvance(button->text());
        EXPECT_GT(button->width(), needed) << button->objectName().toStdString();
        // Room for the text alone is not enough; the size hint also counts the button's frame and
        // padding.
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->objectName().toStdString();
    }
    EXPECT_GE(editor.minimumWidth(), 500);
}

TEST_F(TableEditForm, ATypedCellGoesIntoThePartAtOnce) {
    editor.Grid()->item(0, 1)->setText("42");
    // Row 0 of column 1 follows the three rows of column 0, so it is index 3.
    EXPECT_EQ(data().Cells[3], "42");
    EXPECT_GE(hub.Count("cells"), 1);
}

TEST_F(TableEditForm, ANewRowCountMovesTextsBetweenColumns) {
    // The list keeps its order while each column now takes four texts, so "d" moves from the top
    // of the second column to the foot of the first.
    editor.RowCount()->setValue(4);
    EXPECT_EQ(data().rowcount, 4);
    EXPECT_EQ(data().Cells, (Cells{"a", "b", "c", "d", "e", "f", "", ""}));
    EXPECT_EQ(Cell(3, 0), "d");
    EXPECT_EQ(Cell(0, 1), "e");
}

TEST_F(TableEditForm, FillsWriteTheGridIntoThePart) {
    Item("SetN2Data")->trigger();
    EXPECT_EQ(data().Cells, (Cells{"-3", "-2", "-1", "0", "1", "2"}));
    Item("ClaerAllDataMItem")->trigger();
    // Clearing empties the texts but keeps all six cells.
    EXPECT_EQ(data().Cells, (Cells(6, "")));
}

TEST_F(TableEditForm, ALineChartGetsItsLimitLabels) {
    // The letters of the fixture are cleared first, so the limits come from the three numbers
    // alone.
    Item("ClaerAllDataMItem")->trigger();
    editor.Grid()->item(0, 0)->setText("5");
    editor.Grid()->item(1, 0)->setText("23");
    editor.Grid()->item(2, 0)->setText("-7");
    editor.ChooseChartType(1);
    // Choosing a line chart also gives the part a new size; it was 200 x 100.
    EXPECT_EQ(table->Width, 120);
    EXPECT_EQ(table->Height, 480);
    std::map<std::string, std::string> labels;
    // Each label is a child part that is itself a table, with its number in the first cell.
    for (const auto& child : table->Children)
        labels[child->Name] = dynamic_cast<TTableObjData*>(child->KindData.get())->Cells.at(0);
    EXPECT_EQ(labels["Min"], "-7");
    EXPECT_EQ(labels["Max"], "30");
    editor.ChooseChartType(0);
    EXPECT_TRUE(table->Children.empty()) << "a table shows no limit labels";
}

// The row arrows stop at 999, while 1000 can be typed.
TEST_F(TableEditForm, TheRowArrowsStopAt999AndTypingGoesTo1000) {
    QSpinBox& rows = *editor.RowCount();
    rows.setValue(998);
    // Five steps from 998 would reach 1003, but the arrows stop at 999, although the box accepts
    // 1000 when it is set directly.
    rows.stepBy(5);
    EXPECT_EQ(rows.value(), 999);
    rows.setValue(1000);
    EXPECT_EQ(data().rowcount, 1000);
    rows.stepBy(-1);
    EXPECT_EQ(rows.value(), 999);
}

// Enter goes down the column, from its last row to the top of the next column; a cell edited and
// ended with Enter is kept.
TEST_F(TableEditForm, EnterGoesDownTheColumnAndOnToTheNext) {
    QTableWidget& grid = *editor.Grid();
    grid.setCurrentCell(0, 0);
    const auto press = [&](QWidget* to) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(to, &key);
        // Work that the key press has queued must run before the current cell is checked.
        QApplication::processEvents();
    };
    press(&grid);
    EXPECT_EQ(grid.currentRow(), 1);
    grid.setCurrentCell(2, 0);
    press(&grid);
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_EQ(grid.currentColumn(), 1);
    grid.editItem(grid.item(0, 1));
    // Editing puts a line edit inside the grid. Enter goes to that editor and not to the grid, and
    // it must both store the text and move one row down.
    auto* cellEditor = grid.findChild<QLineEdit*>();
    ASSERT_NE(cellEditor, nullptr);
    cellEditor->setText("12");
    press(cellEditor);
    EXPECT_EQ(data().Cells[3], "12");
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(grid.currentColumn(), 1);
}

// A column dragged by its number to another place takes its data along; so does a row.
TEST_F(TableEditForm, DraggedColumnsAndRowsTakeTheirData) {
    // The second column is moved to the front, so its three texts come first in the list as a
    // block.
    editor.Grid()->horizontalHeader()->moveSection(1, 0);
    EXPECT_EQ(data().Cells, (Cells{"d", "e", "f", "a", "b", "c"}));
    // The data moves and the header goes back to its own order, so grid columns and list positions
    // keep matching.
    EXPECT_EQ(editor.Grid()->horizontalHeader()->logicalIndex(0), 0) << "the header keeps its plain order";
    editor.Grid()->verticalHeader()->moveSection(2, 0);
    // The last row moves to the top within each column: d, e, f becomes f, d, e and a, b, c
    // becomes c, a, b.
    EXPECT_EQ(data().Cells, (Cells{"f", "d", "e", "c", "a", "b"}));
}

// What the editor does is an undo step of its own, even right after a change that left its step
// open (a text just turned into this table).
TEST_F(TableEditForm, TheEditorsWorkIsAnUndoStepOfItsOwn) {
    // The fixture has already shown the editor, which accounts for this first step.
    EXPECT_EQ(hub.Count("step"), 1) << "showing the editor closes the step before it";
    editor.Grid()->item(0, 0)->setText("x");
    editor.hide();
    EXPECT_EQ(hub.Count("step"), 2) << "closing it ends its own";
}

TEST_F(TableEditForm, ClosingReportsOneReplacement) {
    std::int32_t replaced = 0;
    struct Counting : TChangeHubNone {
        std::int32_t* count = nullptr;
        void NotifyObjReplaced(TObj* oldPart, TObj* newPart, std::int32_t page, TObj*) override {
            // Just a replacement that names both parts, with page -1, is counted; other calls are
            // ignored.
            if (oldPart && newPart && page == -1) ++*count;
        }
    } counting;
    counting.count = &replaced;
    editor.Grid()->item(0, 0)->setText("x");
    // The counting hub goes in after the edit, so the count covers what closing reports.
    SetChangeHub(&counting);
    editor.hide();
    // The fixture's hub comes back before the test ends, because the local one is gone by the time
    // the fixture's destructor hides the editor again.
    SetChangeHub(&hub);
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(editor.Table, nullptr);
}

}  // namespace
}  // namespace tallisk
