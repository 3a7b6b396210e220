// The real program under its own X server on a three-page lesson started with a page list: the
// page with the table comes first, a pupil types a number on the on-screen keypad, the teacher
// switches to full screen and saves, and the saved board holds the new page order and the number.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRect>
#include <QString>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "tables/TableObjData.h"

namespace tallisk {
namespace real_lesson_window_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
constexpr std::uint32_t kKeypadGrey = 0x808080;

class RealLessonWindowTest : public test::RealWindowTest {
protected:
    RealLessonWindowTest() { RegisterTableKind(); }
    ~RealLessonWindowTest() override { UnregisterKindData(KindTable); }

    // Pages P0, P1, P2; an input table of one column and two rows that types with the numeric pad
    // lies on P2 only.
    std::string MakeLesson() {
        const std::string path = env_.Folder() + "/lesson.jpeg";
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "lesson";
        board->InsertPage(1, "", board->NewPageId());
        board->InsertPage(2, "", board->NewPageId());
        for (std::int32_t page = 0; page < 3; ++page) board->SetPageName(page, "P" + std::to_string(page));
        TObj* part = new TObj(board.get(), "Answers", KindTable, 2);
        part->SetSize(200, 100, nullptr);
        part->Settings.DragByte() = 0;
        TTableObjData& table = *TableData(*part);
        table.SetSize(1, 2, false);
        table.Displays[0]->inputenablemode = 1;
        table.Displays[0]->yscalealign = 2;
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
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

TEST_F(RealLessonWindowTest, APageListKeypadNumberAndFullScreenSurviveTheSave) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeLesson();
    QProcess program;
    test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, {QString::fromStdString(path), "/L2,0-1"}));
    std::string window;
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(window, left, top, width, height));
    ASSERT_EQ(width, kBoardWidth);
    ASSERT_EQ(height, kBoardHeight);
    TImg screen(1, 1);
    ASSERT_TRUE(AwaitButtons(screen, left, top, width, height)) << "no board with its tool buttons";
    const QString id = QString::fromStdString(window);
    ASSERT_TRUE(Click(id, test::ButtonCentreX(width, test::kArrowButton), height - test::kButtonSide / 2));
    QThread::msleep(300);

    // The first cell, at the top left of the table in the board's middle.
    ASSERT_TRUE(Click(id, kBoardWidth / 2 - 100 + 10, kBoardHeight / 2 - 50 + 10));
    QRect pad;
    ASSERT_TRUE(
        test::WaitFor([&] { return Screenshot(screen) && !(pad = KeypadOnScreen(screen)).isEmpty(); }, 5000))
        << "a tap on the cell did not open the keypad";
    screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-lesson-keypad.png", false);
    // 1, 2, minus/point/erase, 5, next cell on the 3 x 4 pad.
    for (const int key : {6, 7, 9, 4, 11}) {
        const int x = pad.left() + (2 * (key % 3) + 1) * pad.width() / 6 - left;
        const int y = pad.top() + (2 * (key / 3) + 1) * pad.height() / 8 - top;
        ASSERT_TRUE(Click(id, x, y)) << "key " << key;
        QThread::msleep(150);
    }

    // With the drawing tools F11 chooses a tool; Alt+Enter switches to full screen.
    ASSERT_TRUE(Key(id, "alt+Return"));
    ASSERT_TRUE(test::WaitFor(
        [&] {
            AwaitProgramWindow(window, left, top, width, height);
            return left == 0 && top == 0 && width == 1024 && height == 768;
        },
        5000))
        << "Alt+Enter did not fill the screen: " << left << "," << top << " " << width << "x" << height;
    QThread::msleep(300);
    ASSERT_TRUE(Screenshot(screen));
    screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-lesson-full-screen.png", false);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    ASSERT_EQ(saved.PageCount(), 3);
    EXPECT_EQ(saved.GetPageName(0), "P2");
    EXPECT_EQ(saved.GetPageName(1), "P0");
    EXPECT_EQ(saved.GetPageName(2), "P1");
    TObj* part = saved.FindChildByPath("Answers");
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(saved.ShowsAtPagePos(part, 0)) << "the table did not move with its page";
    EXPECT_FALSE(saved.ShowsAtPagePos(part, 1));
    ASSERT_NE(TableData(*part), nullptr);
    EXPECT_EQ(TableData(*part)->CellText(0, 0), "12.5");
}

}  // namespace real_lesson_window_test
}  // namespace tallisk
