// The real program under its own X server: a person draws two lines, takes both back with the undo
// button on the tool bar, brings the first back with the redo button and saves.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>
#include <cstdio>
#include <string>

#include "RealWindowEnv.h"
#include "board/LayerPixel.h"
#include "board/LayerStream.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_undo_test {

using test::ButtonCentreX;
using test::ButtonsShown;
using test::InkAlong;
using test::kButtonSide;
using test::kRedoButton;
using test::kUndoButton;

// Large enough for the whole tool bar; the window's client area takes the board's size.
constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

class RealUndoTest : public test::RealWindowTest {};

TEST_F(RealUndoTest, UndoTwiceAndRedoOnceLeavesTheFirstLine) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);

    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const QString id = QString::fromStdString(shown.window);
    const int clientWidth = shown.width, clientHeight = shown.height;
    ASSERT_EQ(clientWidth, kBoardWidth);
    ASSERT_EQ(clientHeight, kBoardHeight);

    // Two lines across the board, well apart, above and below the picture in the middle.
    const int barY = clientHeight - kButtonSide / 2;
    const int left = clientWidth / 5, right = clientWidth * 4 / 5;
    const int firstY = clientHeight / 4, secondY = clientHeight * 2 / 3;
    // The pen is the tool the board starts with (a click on it, the active tool, would open its
    // settings panel).
    ASSERT_TRUE(Drag(id, left, right, firstY));
    ASSERT_TRUE(Drag(id, left, right, secondY));
    // Undo takes the second line back, undo again the first; redo brings the first back.
    for (const int button : {kUndoButton, kUndoButton, kRedoButton}) {
        QThread::msleep(300);
        ASSERT_TRUE(Click(id, ButtonCentreX(clientWidth, button), barY));
    }
    QThread::msleep(300);

    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));

    // An empty layer means the redo did not bring the first line back.
    LayerBuffer layer;
    std::int32_t width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(test::ReadSavedLayer(path, layer, width, height));
    // The layer covers the board, which the window shows whole; a pen's reach in layer pixels.
    const auto boardX = [&](int x) { return x * width / clientWidth; };
    const auto boardY = [&](int y) { return y * height / clientHeight; };
    const std::int32_t reach = boardY(12);
    const std::int32_t x0 = boardX(left), x1 = boardX(right), row = boardY(firstY);
    // The first line nearly all along its drag (its ends are rounded), and no ink anywhere else:
    // every row further than a pen's reach from it is clean, and so is its own band beyond its ends.
    EXPECT_GE(InkAlong(layer, width, x0 + reach, x1 - reach, row), (x1 - x0 - 2 * reach) * 9 / 10)
        << "the first line is not there";
    for (std::int32_t y = 0; y < height; ++y) {
        if (y > row - reach && y < row + reach) {
            EXPECT_EQ(InkAlong(layer, width, 0, x0 - reach, y), 0) << "ink left of the line on row " << y;
            EXPECT_EQ(InkAlong(layer, width, x1 + reach, width, y), 0)
                << "ink right of the line on row " << y;
            continue;
        }
        ASSERT_EQ(InkAlong(layer, width, 0, width, y), 0)
            << "ink on row " << y << (y == boardY(secondY) ? ": the second line is still there" : "");
    }
}

}  // namespace real_undo_test
}  // namespace tallisk
