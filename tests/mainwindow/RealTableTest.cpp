// The real program under its own X server runs a board with a table part: a pupil drags a number
// cell upward and the saved board holds the raised number.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "tables/TableObjData.h"

namespace tallisk {
namespace real_table_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

class RealTableTest : public test::RealWindowTest {
protected:
    RealTableTest() { RegisterTableKind(); }
    ~RealTableTest() override { UnregisterKindData(KindTable); }

    // Opens a board with a 2 x 5 table in its middle whose pupils may change the cells, chooses the
    // tool `button`, drags the first cell up by 60 pixels and reads the saved board back.
    void DragTheFirstCellUp(int button);
};

void RealTableTest::DragTheFirstCellUp(int button) {
    const std::string path = env_.Folder() + "/scores.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "scores";
        TObj* part = new TObj(board.get(), "Scores", KindTable, 0);
        part->SetSize(200, 100, nullptr);
        // Fixed in place, so that a drag on a cell is the pupil's input (the board keeps its own
        // drag mode).
        part->Settings.DragByte() = 0;
        TTableObjData& table = *TableData(*part);
        table.SetSize(2, 5, false);
        table.SetCell(0, 0, "12");
        table.SetCell(1, 0, "7");
        table.Displays[0]->inputenablemode = 1;
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(program, path, button, window, left, top, width, height));
    ASSERT_EQ(width, kBoardWidth);
    ASSERT_EQ(height, kBoardHeight);
    const QString id = QString::fromStdString(window);
    // The first cell, in the grid's top row around the board's middle.  The first 30 pixels up pass
    // the drag threshold and start the drag; the next 30 raise the number by one a pixel.
    const QString x = QString::number(kBoardWidth / 2 - 100 + 10);
    const int y = kBoardHeight / 2 - 50 + 10;
    ASSERT_TRUE(Xdotool({"mousemove",
                         "--window",
                         id,
                         x,
                         QString::number(y),
                         "mousedown",
                         "1",
                         "sleep",
                         "0.1",
                         "mousemove",
                         "--window",
                         id,
                         x,
                         QString::number(y - 30),
                         "sleep",
                         "0.2",
                         "mousemove",
                         "--window",
                         id,
                         x,
                         QString::number(y - 45),
                         "sleep",
                         "0.2",
                         "mousemove",
                         "--window",
                         id,
                         x,
                         QString::number(y - 60),
                         "sleep",
                         "0.2",
                         "mouseup",
                         "1"})
                    .has_value());
    QThread::msleep(300);
    TImg screen(1, 1);
    ASSERT_TRUE(Screenshot(screen));
    ASSERT_GE(screen.Width, left + kBoardWidth);
    ASSERT_GE(screen.Height, top + kBoardHeight);
    // Above the table the dragged path stays white: no stroke, and the part did not rise there.
    std::int32_t inked = 0;
    for (int py = y - 55; py < kBoardHeight / 2 - 50 - 2; ++py)
        inked += (screen.Row(top + py)[left + x.toInt()] & 0xFFFFFFu) != 0xFFFFFFu ? 1 : 0;
    EXPECT_EQ(inked, 0) << "something was drawn or moved over the dragged path";
    const QString shot = QString(TALLISK_SHOT_FOLDER) + "/real-table-" + QString::number(button) + ".png";
    screen.SavePngFile(shot.toStdString(), false);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    TObj* part = saved.FindChildByPath("Scores");
    ASSERT_NE(part, nullptr);
    ASSERT_NE(TableData(*part), nullptr);
    const TTableObjData& table = *TableData(*part);
    ASSERT_EQ(table.Cells.size(), 10u);
    EXPECT_EQ(table.Cells[0], "42");
    EXPECT_EQ(table.Cells[1], "7") << "only the dragged cell changes";
    EXPECT_EQ(part->X, 0) << "the part stays where it was";
    EXPECT_EQ(part->Y, 0);
}

// The table part keeps the drag mode of a new part (and so does the board), so the cell's drag must
// not become a drag of the whole part; neither may the pen draw over the cell instead.
TEST_F(RealTableTest, DraggingANumberCellUpRaisesItByThePointersDistance) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    for (const int button : {test::kArrowButton, test::kPenButton}) {
        SCOPED_TRACE(button == test::kArrowButton ? "arrow tool" : "pen");
        ASSERT_NO_FATAL_FAILURE(DragTheFirstCellUp(button));
    }
}

// Keys typed with the pointer on a cell of a running board's table replace what the cell held;
// BackSpace takes the last character off again, a whole Japanese character at a time.
TEST_F(RealTableTest, BackSpaceTakesTheLastTypedCharacterOffTheCellUnderThePointer) {
    const std::string path = env_.Folder() + "/scores.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "scores";
        TObj* part = new TObj(board.get(), "Scores", KindTable, 0);
        part->SetSize(200, 100, nullptr);
        TTableObjData& table = *TableData(*part);
        table.SetSize(2, 5, false);
        table.SetCell(0, 0, "12");
        table.SetCell(1, 0, "7");
        table.Displays[0]->inputenablemode = 1;
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(shown, path, test::kArrowButton));
    const QString id = QString::fromStdString(shown.window);
    // The first cell, in the grid's top row around the board's middle.
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, QString::number(kBoardWidth / 2 - 90),
                         QString::number(kBoardHeight / 2 - 40)})
                    .has_value());
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", id, "type", "--delay", "100", QString::fromUtf8("あい")})
                    .has_value());
    ASSERT_TRUE(Key(id, "BackSpace"));
    QThread::msleep(300);
    KeepScreenshot("real-table-backspace.png");
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    TObj* part = saved.FindChildByPath("Scores");
    ASSERT_NE(part, nullptr);
    ASSERT_NE(TableData(*part), nullptr);
    const TTableObjData& table = *TableData(*part);
    ASSERT_EQ(table.Cells.size(), 10u);
    EXPECT_EQ(table.Cells[0], "あ");
    EXPECT_EQ(table.Cells[1], "7") << "only the cell under the pointer changes";
    EXPECT_EQ(saved.Children.size(), 1u) << "BackSpace made a part of its own";
}

}  // namespace real_table_test
}  // namespace tallisk
