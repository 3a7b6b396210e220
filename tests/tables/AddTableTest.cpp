// The create-table dialog: the caption and headers of the marked range, and the parts each type
// button makes.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "TableTestEnv.h"
#include "kinds/TextObjData.h"
#include "tables/AddTable.h"
#include "tables/forms/AddTableObj.h"

namespace tallisk {
namespace {

// Grid columns and rows count from 1, the names shown count from 0: marking columns 3 to 5 and
// rows 4 to 10 reads D2-D4,3-9. The size in front is the right and bottom end, 5 x 10, so the
// columns and rows before the mark count too. A mark that starts at 1, 1 gets no range text, and a
// header past the marked end stands in parentheses.
TEST(AddTableRules, TheCaptionNamesTheTableAndTheShownRange) {
    EXPECT_EQ(CreateTableCaption(1, 1, 1, 1), "表グラフ作成 - 1 x 1");
    EXPECT_EQ(CreateTableCaption(3, 4, 5, 10), "表グラフ作成 - 5 x 10 (表示範囲 D2-D4,3-9)");
    EXPECT_EQ(TypeGridColumnHeader(3, 5), "D2");
    EXPECT_EQ(TypeGridColumnHeader(6, 5), "(D5)");
    EXPECT_EQ(TypeGridRowHeader(1, 1), " 0");
    EXPECT_EQ(TypeGridRowHeader(2, 1), " (1)");
}

class AddTableTest : public test::TableEnv {
protected:
    AddTableTest() {
        RegisterTextKind();
        root->Width = 1600;
        root->Height = 1200;
    }
    // The kind registered by the constructor is taken out again, so that it does not carry over
    // into later tests of the same process.
    ~AddTableTest() override { UnregisterKindData(KindText); }
    // The widths and heights describe the whole type grid, 10 columns and 101 rows, not just the
    // marked cells, so they stay the same whatever range is asked for.
    TNewTableRequest Request(TNewTableKind kind, std::int32_t l, std::int32_t t, std::int32_t r,
                             std::int32_t b) {
        TNewTableRequest request;
        request.Kind = kind;
        request.Left = l, request.Top = t, request.Right = r, request.Bottom = b;
        request.ColumnWidths.assign(10, 45);
        request.RowHeights.assign(101, 20);
        return request;
    }
    // Only for parts whose kind data is a table's: the cast gives null for another kind, and the
    // result is dereferenced at once.
    static TTableObjData& Data(TObj& part) { return *dynamic_cast<TTableObjData*>(part.KindData.get()); }
    // Looks at direct children only and gives null when none has the name, which the tests use to
    // check that a label was left out.
    static TObj* Child(TObj& part, const std::string& name) {
        for (const auto& c : part.Children)
            if (c->Name == name) return c.get();
        return nullptr;
    }
};

TEST_F(AddTableTest, TypeButtonsMakeTheirParts) {
    struct Case {
        TNewTableKind kind;
        std::int32_t l, t, r, b;
        std::int32_t width, height;
        bool labels;
    };
    // One cell of 45 by 20 in the type grid becomes a table of 180 by 80, four times as large each
    // way.
    const Case cases[] = {
        {TNewTableKind::Table, 1, 1, 1, 1, 180, 80, false},
        {TNewTableKind::Line, 3, 4, 5, 10, 280, 480, true},
        {TNewTableKind::Bar, 1, 1, 3, 4, 480, 480, true},
        {TNewTableKind::Pie, 1, 1, 2, 2, 240, 240, false},
    };
    for (const Case& c : cases) {
        TObj& part = CreateTablePart(*root, root.get(), Request(c.kind, c.l, c.t, c.r, c.b));
        EXPECT_EQ(part.Width, c.width) << static_cast<int>(c.kind);
        EXPECT_EQ(part.Height, c.height) << static_cast<int>(c.kind);
        // The table holds everything up to the right and bottom end, not just the marked part: the
        // Line case marks columns 3 to 5 and gets 5 columns, and rows 4 to 10 give 10 rows.
        EXPECT_EQ(Data(part).colcount, c.r);
        EXPECT_EQ(Data(part).rowcount, c.b);
        EXPECT_EQ(Child(part, "Max") != nullptr, c.labels);
        EXPECT_EQ(Child(part, "Min") != nullptr, c.labels);
        // The pie and the plain table have this child as well; just Max and Min depend on the
        // type.
        ASSERT_NE(Child(part, "Label"), nullptr);
        if (c.labels) {
            // The limit labels are tables themselves, with their text in the first cell.
            EXPECT_EQ(Data(*Child(part, "Min")).Cells.at(0), "0");
            EXPECT_EQ(Data(*Child(part, "Max")).Cells.at(0), "1");
        }
    }
}

TEST_F(AddTableTest, ANumberedTableCountsDownEachColumn) {
    TObj& part = CreateTablePart(*root, root.get(), Request(TNewTableKind::NumberedTable, 1, 1, 2, 3));
    // Cells are stored column by column, so with 3 rows the first column holds 0, 1, 2 and the
    // second 3, 4, 5.
    EXPECT_EQ(Data(part).Cells, (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
}

TEST_F(AddTableTest, WithoutInputOrMinLabelTheChartIsPlain) {
    TNewTableRequest request = Request(TNewTableKind::Line, 1, 1, 1, 3);
    request.InputEnabled = false;
    request.MinLabel = false;
    TObj& part = CreateTablePart(*root, root.get(), request);
    EXPECT_TRUE(part.Memo.empty());
    EXPECT_EQ(Data(part).Displays[0]->inputenablemode, 0);
    EXPECT_EQ(Child(part, "Min"), nullptr);
    // MinLabel governs the lower label alone; the upper one is still made.
    EXPECT_NE(Child(part, "Max"), nullptr);
}

TEST_F(AddTableTest, GridSizesAreStoredUnscaled) {
    TNewTableRequest request = Request(TNewTableKind::Table, 1, 1, 2, 2);
    request.Percent = 150;
    request.ColumnWidths.assign(10, 96);
    TObj& part = CreateTablePart(*root, root.get(), request);
    // At 150 percent a grid column of 96 stands for 96 / 1.5 = 64. Of the ten widths given, the
    // two marked columns are kept.
    EXPECT_EQ(Data(part).ColWidths, (std::vector<std::int32_t>{64, 64}));
}

TEST_F(AddTableTest, TheDialogShowsItsCaptionsAndEnterMakesAnEmptyTable) {
    TAddTableObjF dialog(nullptr);
    dialog.TargetParent = root.get();
    dialog.show();
    const std::pair<const char*, const char*> buttons[] = {
        {"TableObjBtn2", "表 [  ]"},    {"TableObjBtn3", "表 [0]"},    {"GraphObjBtn2", "折れ線"},
        {"AreaGraphObjBtn2", "面ｸﾞﾗﾌ"}, {"BarGraphObjBtn2", "棒ｸﾞﾗﾌ"}, {"CircleGraphObjBtn2", "円ｸﾞﾗﾌ"},
        {"CancelBtn", "キャンセル"},
    };
    for (const auto& [name, caption] : buttons)
        EXPECT_EQ(dialog.findChild<QPushButton*>(name)->text().toStdString(), caption) << name;
    EXPECT_EQ(dialog.findChild<QCheckBox*>("InputEnableCBox")->text().toStdString(),
              "ドラッグやキー入力での値の入力有効");
    EXPECT_EQ(dialog.findChild<QCheckBox*>("MinLabelCBox")->text().toStdString(), "グラフの最小値を表示");
    EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->text().toStdString(),
              "ｸﾘｯｸかﾄﾞﾗｯｸﾞで範囲を指定して種類ﾎﾞﾀﾝを押して下さい。枠ｻｲｽﾞも変更出来ます。");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "表グラフ作成 - 1 x 1");
    // Item 1 is the second column, since Qt counts header items from 0. The dialog starts with a
    // mark of one cell, so this column lies outside it and has parentheses.
    EXPECT_EQ(dialog.Grid()->horizontalHeaderItem(1)->text().toStdString(), "(D1)");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before it returns and needs no keyboard focus, so the created
    // part can be checked right after.
    QApplication::sendEvent(dialog.Grid(), &enter);
    ASSERT_NE(dialog.CreatedPart, nullptr);
    EXPECT_EQ(dialog.CreatedPart->Width, 180);
    EXPECT_EQ(Data(*dialog.CreatedPart).colcount, 1);
}

}  // namespace
}  // namespace tallisk
