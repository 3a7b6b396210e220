// The real program under its own X server: a person uses the pen the way a teacher at the board
// does.  A stroke goes on while the page is turned with the arrow key, and undo takes it back page
// by page without touching the other ink of either page.  A loop drawn round ink near the top edge
// offers the scissors beside it, and the pointer reaches them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "board/BoardSettings.h"
#include "board/LayerStream.h"
#include "board/QzExe.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_pen_tools_test {

using test::ButtonCentreX;
using test::InkAlong;
using test::kButtonSide;
using test::kUndoButton;

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

class RealPenToolsTest : public test::RealWindowTest {
protected:
    // A white board of two pages with a new board's settings, sized to the board.
    std::string MakeTwoPages() {
        const std::string path = env_.Folder() + "/lesson.jpeg";
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "lesson";
        board->InsertPage(1, "", board->NewPageId());
        TQzExeDM settings;
        settings.ResetSettings(false, 0);
        settings.Settings.BoardSizeW = kBoardWidth;
        settings.Settings.BoardSizeH = kBoardHeight;
        TVFile out(board->PFile.get(), TBoardSettings::StreamName);
        out.Clear();
        settings.WriteExeConfig(&out);
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
    // The page the window's caption names, "lesson (page/count)"; -1 when it names none.
    int ShownPage() {
        const auto name = Xdotool({"getwindowname", QString::fromStdString(shown.window)});
        if (!name) return -1;
        const std::size_t open = name->find('(');
        return open == std::string::npos ? -1 : std::atoi(name->c_str() + open + 1);
    }
    // Whether the screen shows ink at client point (x, y).
    bool InkAt(const TImg& screen, int x, int y) const {
        const std::uint32_t p = screen.Row(shown.y + y)[shown.x + x];
        return (p & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && ((p >> 16) & 0xFF) < 128;
    }
    // Drags from (x, y0) down to (x, y1) in a slow hand's steps; halfway the arrow key turns to the
    // next page while the button stays down.
    bool StrokeTurningThePage(int x, int y0, int y1) {
        const QString id = QString::fromStdString(shown.window);
        QStringList steps = {
            "windowfocus",       "--sync",    id,  "mousemove", "--window", id, QString::number(x),
            QString::number(y0), "mousedown", "1", "sleep",     "0.2"};
        const int half = (y0 + y1) / 2;
        for (int y = y0 + 10; y <= y1; y += 10) {
            steps << "mousemove"
                  << "--window" << id << QString::number(x) << QString::number(y) << "sleep"
                  << "0.05";
            if (y == half)
                steps << "key"
                      << "Right"
                      << "sleep"
                      << "1";
        }
        steps << "sleep"
              << "0.2"
              << "mouseup"
              << "1";
        return Xdotool(steps).has_value();
    }

    test::ProgramWindow shown;
};

TEST_F(RealPenToolsTest, UndoTakesBackAStrokeAcrossAPageTurnPageByPage) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeTwoPages();
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    ASSERT_EQ(shown.width, kBoardWidth);
    ASSERT_EQ(shown.height, kBoardHeight);
    const QString id = QString::fromStdString(shown.window);
    const int barY = shown.height - kButtonSide / 2;

    // A line across the second page, then back to the first.
    const int lineY = kBoardHeight / 2, strokeX = kBoardWidth / 4;
    ASSERT_TRUE(Key(id, "Right"));
    ASSERT_TRUE(test::WaitFor([&] { return ShownPage() == 1; }, 5000)) << "the arrow key turned no page";
    ASSERT_TRUE(Drag(id, kBoardWidth / 8, kBoardWidth * 7 / 8, lineY));
    QThread::msleep(300);
    ASSERT_TRUE(Key(id, "Left"));
    ASSERT_TRUE(test::WaitFor([&] { return ShownPage() == 0; }, 5000));

    // Down the first page; the page turns under the pen and the stroke crosses the line there.
    const int top = kBoardHeight / 6, bottom = kBoardHeight * 2 / 3;
    ASSERT_TRUE(StrokeTurningThePage(strokeX, top, bottom));
    ASSERT_TRUE(test::WaitFor([&] { return ShownPage() == 1; }, 5000));
    QThread::msleep(500);
    TImg screen(1, 1);
    ASSERT_TRUE(Screenshot(screen));
    ASSERT_TRUE(InkAt(screen, strokeX, bottom - 20)) << "the stroke did not go on on the second page";

    // Two undo presses, one per page: each shows the page it takes the stroke back from, and the
    // second page's line is never broken.
    bool secondClean = false, firstClean = false;
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        ASSERT_TRUE(Click(id, ButtonCentreX(shown.width, kUndoButton), barY));
        QThread::msleep(700);
        ASSERT_TRUE(Screenshot(screen));
        const int page = ShownPage();
        if (page == 1) {
            EXPECT_TRUE(InkAt(screen, kBoardWidth / 8 + 40, lineY)) << "undo took the second page's line back";
            EXPECT_TRUE(InkAt(screen, strokeX, lineY))
                << "undoing the stroke broke the second page's line where the stroke crossed it";
            EXPECT_FALSE(secondClean) << "both presses showed the second page";
            secondClean = !InkAt(screen, strokeX, bottom - 20);
        } else {
            EXPECT_EQ(page, 0);
            EXPECT_FALSE(firstClean) << "both presses showed the first page";
            firstClean = !InkAt(screen, strokeX, top + 20);
        }
    }
    ASSERT_TRUE(secondClean && firstClean) << "two undo presses did not take the stroke back from both pages";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare);
    std::int32_t w = 0, h = 0;
    const LayerBuffer first = ReadDrawData(saved, 0, w, h);
    if (first) {
        // Nothing of the stroke is left on the first page, up to where the page turned.
        const std::int32_t x0 = (strokeX - 8) * w / kBoardWidth, x1 = (strokeX + 8) * w / kBoardWidth;
        for (int y = top; y <= bottom; y += 2)
            EXPECT_EQ(InkAlong(first, w, x0, x1, y * h / kBoardHeight), 0) << "stroke left on row " << y;
    }
    const LayerBuffer second = ReadDrawData(saved, 1, w, h);
    ASSERT_TRUE(second) << "the second page lost its line";
    const std::int32_t row = lineY * h / kBoardHeight;
    const std::int32_t x0 = kBoardWidth / 8 * w / kBoardWidth + 8,
                       x1 = kBoardWidth * 7 / 8 * w / kBoardWidth - 8;
    EXPECT_EQ(InkAlong(second, w, x0, x1, row), x1 - x0) << "the line on the second page has a gap";
}

TEST_F(RealPenToolsTest, TheLassoPanelBesideALoopAtTheTopEdgeCutsTheInkOut) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeTwoPages();
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    ASSERT_EQ(shown.width, kBoardWidth);
    const QString id = QString::fromStdString(shown.window);

    // A word's worth of ink, then a slow loop round it that ends near the top edge.
    const int inkY = 150;
    ASSERT_TRUE(Drag(id, 200, 300, inkY));
    QThread::msleep(300);
    const int left = shown.x + 100, right = shown.x + 400, top = shown.y + 30, bottom = shown.y + 250;
    QStringList loop = test::DragPress(left, top);
    test::DragLeg(loop, left, top, right, top);
    test::DragLeg(loop, right, top, right, bottom);
    test::DragLeg(loop, right, bottom, left, bottom);
    test::DragLeg(loop, left, bottom, left + 10, top + 10);
    loop << "mouseup"
         << "1";
    ASSERT_TRUE(Xdotool(loop, 20000).has_value());
    QThread::msleep(300);

    // The panel's one button sits beside the release point, pushed down from the edge: 125 pixels
    // to its right, its top at the top of the board.  The pointer goes there and presses it.
    const int releaseX = 110, buttonX = releaseX + 125, buttonY = 25;
    QStringList reach;
    for (int i = 1; i <= 5; ++i)
        reach << "mousemove"
              << "--window" << id << QString::number(releaseX + (buttonX - releaseX) * i / 5)
              << QString::number(40 - (40 - buttonY) * i / 5) << "sleep"
              << "0.05";
    reach << "mousedown"
          << "1"
          << "sleep"
          << "0.15"
          << "mouseup"
          << "1";
    ASSERT_TRUE(Xdotool(reach).has_value());
    QThread::msleep(1500);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare);
    std::int32_t w = 0, h = 0;
    const LayerBuffer layer = ReadDrawData(saved, 0, w, h);
    if (!layer) return;  // the ink and the loop went, and with them the whole layer
    for (int y = inkY - 6; y <= inkY + 6; y += 2)
        EXPECT_EQ(InkAlong(layer, w, 190 * w / kBoardWidth, 310 * w / kBoardWidth, y * h / kBoardHeight), 0)
            << "the ink inside the loop is still in the layer on row " << y;
    EXPECT_EQ(InkAlong(layer, w, 0, w, 250 * h / kBoardHeight), 0) << "the loop itself was left in the layer";
}

}  // namespace real_pen_tools_test
}  // namespace tallisk
