// The real program under its own X server: a pupil taps a cell of a table too tall for the keypad to
// fit above or below it, so the keypad opens over the table itself; the keys typed on it reach the
// cells and the saved board holds them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRect>
#include <QString>
#include <QThread>
#include <algorithm>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "tables/TableObjData.h"

namespace tallisk {
namespace real_table_keypad_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
constexpr int kTableWidth = 400;
constexpr int kTableHeight = 300;
constexpr std::uint32_t kKeypadGrey = 0x808080;

class RealTableKeypadTest : public test::RealWindowTest {
protected:
    RealTableKeypadTest() { RegisterTableKind(); }
    ~RealTableKeypadTest() override { UnregisterKindData(KindTable); }
};

// The bounding box of the keypad's grey back on the screen; empty when none shows.
QRect KeypadOnScreen(const TImg& screen) {
    int left = screen.Width, top = screen.Height, right = -1, bottom = -1;
    for (int y = 0; y < screen.Height; ++y)
        for (int x = 0; x < screen.Width; ++x)
            if ((screen.Row(y)[x] & 0xFFFFFFu) == kKeypadGrey) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

TEST_F(RealTableKeypadTest, KeysOfAKeypadLyingOverItsTableTypeIntoTheCells) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/answers.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "answers";
        TObj* part = new TObj(board.get(), "Answers", KindTable, 0);
        part->SetSize(kTableWidth, kTableHeight, nullptr);
        part->Settings.DragByte() = 0;
        TTableObjData& table = *TableData(*part);
        table.SetSize(2, 3, false);
        table.Cells = {"1", "2", "3", "4", "5", "6"};
        table.Displays[0]->inputenablemode = 1;
        table.Displays[0]->yscalealign = 2;
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(
        OpenBoardWithTool(program, path, test::kArrowButton, window, left, top, width, height));
    ASSERT_EQ(width, kBoardWidth);
    ASSERT_EQ(height, kBoardHeight);
    const QString id = QString::fromStdString(window);

    // The first cell, at the top left of the table in the board's middle.
    const int tableLeft = (kBoardWidth - kTableWidth) / 2, tableTop = (kBoardHeight - kTableHeight) / 2;
    ASSERT_TRUE(Click(id, tableLeft + 50, tableTop + 20));
    TImg screen(1, 1);
    QRect pad;
    ASSERT_TRUE(
        test::WaitFor([&] { return Screenshot(screen) && !(pad = KeypadOnScreen(screen)).isEmpty(); }, 5000))
        << "a tap on the cell did not open the keypad";
    screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-table-keypad.png", false);
    const QRect tableOnScreen(left + tableLeft, top + tableTop, kTableWidth, kTableHeight);
    // Neither below nor above the table is room for the keypad: it lies at the view's bottom edge,
    // over the table.
    ASSERT_TRUE(pad.intersects(tableOnScreen)) << "the keypad does not lie over the table";
    // 7 and 8 of the top row of the 3 x 4 pad, both over the table, then the next-cell key and 3.
    for (const int key : {0, 1, 11, 8}) {
        const int x = pad.left() + (2 * (key % 3) + 1) * pad.width() / 6 - left;
        const int y = pad.top() + (2 * (key / 3) + 1) * pad.height() / 8 - top;
        if (key <= 1) {
            ASSERT_TRUE(tableOnScreen.contains(left + x, top + y)) << "key " << key;
        }
        ASSERT_TRUE(Click(id, x, y)) << "key " << key;
        QThread::msleep(150);
    }
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    TObj* part = saved.FindChildByPath("Answers");
    ASSERT_NE(part, nullptr);
    ASSERT_NE(TableData(*part), nullptr);
    const TTableObjData& table = *TableData(*part);
    EXPECT_EQ(table.CellText(0, 0), "78") << "the keys went to the table under the keypad";
    EXPECT_EQ(table.CellText(0, 1), "3") << "the next-cell key moves down the column";
    EXPECT_EQ(table.CellText(1, 0), "4") << "the other cells stay";
}

}  // namespace real_table_keypad_test
}  // namespace tallisk
