// The real program under its own X server: a scissors lasso around a picture and a stroke makes a
// piece holding both; the part action panel's "背景に描画して削除" paints the piece into the board's
// picture, and the board goes on showing it (the piece's mini panel leaves the screen with it),
// through an undo and a redo; the saved board keeps the painted picture.  The same shows when the
// panel opens before the window has shown the piece.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"

namespace tallisk {
namespace real_draw_into_background_test {

using test::ButtonCentreX;
using test::kButtonSide;

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
// MakeBoard's green picture, 80 x 60 in the middle of the board, which the window shows at 1:1,
// and a stroke drawn above it.
constexpr int kPictureLeft = 360, kPictureRight = 440, kPictureTop = 270, kPictureBottom = 330;
constexpr int kStrokeY = 240, kStrokeLeft = 330, kStrokeRight = 470;

bool White(std::uint32_t pixel) { return (pixel & 0xFFFFFFu) == 0xFFFFFFu; }
bool Green(std::uint32_t pixel) {
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return g > r + 40 && g > b + 40;
}

class RealDrawIntoBackgroundTest : public test::RealWindowTest {
protected:
    // The pointer through the points (client pixels) in steps of at most 10, pressing the left
    // button at the first and releasing it at the last when asked.
    bool Move(const std::vector<std::pair<int, int>>& points, bool press, bool release) {
        QStringList args = {"mousemove", "--window", id_, QString::number(points[0].first),
                            QString::number(points[0].second)};
        if (press)
            args << "mousedown"
                 << "1";
        for (std::size_t i = 1; i < points.size(); ++i) {
            const auto [x0, y0] = points[i - 1];
            const auto [x1, y1] = points[i];
            const int steps = std::max(1, std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / 10);
            for (int s = 1; s <= steps; ++s)
                args << "mousemove"
                     << "--window" << id_ << QString::number(x0 + (x1 - x0) * s / steps)
                     << QString::number(y0 + (y1 - y0) * s / steps);
        }
        if (release)
            args << "mouseup"
                 << "1";
        return Xdotool(args).has_value();
    }
    bool Shot() {
        return Screenshot(screen_) && screen_.Width >= x_ + kBoardWidth &&
               screen_.Height >= y_ + kBoardHeight;
    }
    std::uint32_t At(int x, int y) const { return screen_.Row(y_ + y)[x_ + x]; }
    bool PictureShown() const {
        return Green(At((kPictureLeft + kPictureRight) / 2, (kPictureTop + kPictureBottom) / 2)) &&
               Green(At(kPictureLeft + 4, kPictureBottom - 4));
    }
    // Pixels besides white on the board away from the picture and the stroke, above the tool bar:
    // a frame, a handle or a panel left on the screen.
    std::int32_t MarkedElsewhere() const {
        std::int32_t marked = 0;
        for (int y = 0; y < kBoardHeight - kButtonSide - 4; ++y)
            for (int x = 0; x < kBoardWidth; ++x) {
                const bool picture = x >= kPictureLeft - 3 && x < kPictureRight + 3 && y >= kPictureTop - 3 &&
                                     y < kPictureBottom + 3;
                const bool stroke =
                    x >= kStrokeLeft - 6 && x < kStrokeRight + 6 && y >= kStrokeY - 8 && y < kStrokeY + 8;
                if (!picture && !stroke && !White(At(x, y))) ++marked;
            }
        return marked;
    }
    // Waits until the screen shows the picture and the stroke, and nothing else on the board.
    bool AwaitPaintedBoardOnly(int ms) {
        return test::WaitFor(
            [&] { return Shot() && PictureShown() && !White(At(400, kStrokeY)) && MarkedElsewhere() == 0; },
            ms);
    }
    bool PressBar(int button) {
        return Click(id_, ButtonCentreX(kBoardWidth, button), kBoardHeight - kButtonSide / 2);
    }
    // Opens the board, draws the stroke with the pen the board starts with and draws the scissors'
    // lasso around the picture and the stroke up to its last corner, the button still held.  Use
    // under ASSERT_NO_FATAL_FAILURE.
    void StrokeAndLasso() {
        path_ = MakeBoard(kBoardWidth, kBoardHeight);
        int width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(OpenBoardShown(program_, path_, window_, x_, y_, width, height));
        ASSERT_EQ(width, kBoardWidth);
        ASSERT_EQ(height, kBoardHeight);
        id_ = QString::fromStdString(window_);
        ASSERT_TRUE(Drag(id_, kStrokeLeft, kStrokeRight, kStrokeY));
        ASSERT_TRUE(test::WaitFor([&] { return Shot() && !White(At(400, kStrokeY)); }, 10000)) << "no stroke";
        // The lasso goes on from each corner once the window has drawn its trace there (the window
        // takes only the newest of the moves waiting for it).
        ASSERT_TRUE(PressBar(test::kScissorsButton));
        const std::vector<std::pair<int, int>> corners = {
            {300, 200}, {500, 200}, {500, 370}, {300, 370}, {300, 215}};
        ASSERT_TRUE(Move({corners[0]}, true, false));
        for (std::size_t i = 1; i < corners.size(); ++i) {
            ASSERT_TRUE(Move({corners[i - 1], corners[i]}, false, false));
            const auto [cx, cy] = corners[i];
            ASSERT_TRUE(test::WaitFor([&] { return Shot() && !White(At(cx, cy)); }, 10000))
                << "no trace at corner " << i;
        }
    }
    // In the open action panel, five buttons on from the focused delete button is
    // "背景に描画して削除".  Use under ASSERT_NO_FATAL_FAILURE.
    void DrawIntoTheBackground(const std::string& panel) {
        ASSERT_TRUE(Xdotool({"windowfocus", "--sync", QString::fromStdString(panel), "key", "Tab", "Tab",
                             "Tab", "Tab", "Tab", "space"}));
        ASSERT_TRUE(AwaitClosed("^編集 - ")) << "the panel stayed";
    }

    std::string path_;
    QProcess program_;
    test::ProgramStop stop_{program_};
    std::string window_;
    QString id_;
    int x_ = 0, y_ = 0;
    TImg screen_{1, 1};
};

TEST_F(RealDrawIntoBackgroundTest, ACutPieceDrawnIntoTheBackgroundStaysShownThroughUndoAndRedo) {
    ASSERT_NO_FATAL_FAILURE(StrokeAndLasso());
    ASSERT_TRUE(Move({{300, 215}}, false, true));
    // The piece is selected: its frame and mini panel show beside the picture and the stroke.
    ASSERT_TRUE(test::WaitFor([&] { return Shot() && MarkedElsewhere() > 40; }, 10000))
        << "the cut piece shows no frame";

    // Delete opens the action panel on the piece with its delete button focused; five buttons on
    // is "背景に描画して削除".
    std::string panel;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            if (!Key(id_, "Delete")) return false;
            panel = AwaitWindow("^編集 - ", 1500);
            return !panel.empty();
        },
        10000))
        << "the action panel did not open on the piece";
    ASSERT_NO_FATAL_FAILURE(DrawIntoTheBackground(panel));
    const bool painted = AwaitPaintedBoardOnly(10000);
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-draw-into-background.png"));
    ASSERT_TRUE(painted) << "after the drawing the board shows " << MarkedElsewhere()
                         << " pixels besides the picture and the stroke";

    // Undo gives the picture and the stroke back as they were; redo paints them in again.
    ASSERT_TRUE(PressBar(test::kUndoButton));
    ASSERT_TRUE(test::WaitFor([&] { return Shot() && PictureShown() && !White(At(400, kStrokeY)); }, 10000))
        << "undo lost the picture or the stroke";
    ASSERT_TRUE(PressBar(test::kRedoButton));
    ASSERT_TRUE(AwaitPaintedBoardOnly(10000)) << "redo lost the painted picture";

    // The window goes on drawing: a pen stroke below the picture shows.
    ASSERT_TRUE(PressBar(test::kPenButton));
    ASSERT_TRUE(Drag(id_, 300, 500, 450));
    ASSERT_TRUE(test::WaitFor([&] { return Shot() && !White(At(400, 450)); }, 10000))
        << "the window no longer shows what is drawn";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program_, window_));

    // The board's own picture holds the green and the stroke; no part is left on the page.
    TObj saved(path_);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    ASSERT_TRUE(saved.KindData);
    EXPECT_TRUE(saved.PageList[0].Placements.empty()) << "a part stayed on the page";
    std::unique_ptr<TImg> picture = saved.KindData->ReadPageImage(0, saved.Width, saved.Height);
    ASSERT_TRUE(picture) << "the board has no picture";
    const auto board = [&](int x, int y) { return picture->Row(y)[x]; };
    EXPECT_TRUE(Green(board(400, 300))) << std::hex << board(400, 300);
    EXPECT_FALSE(White(board(400, kStrokeY))) << "the stroke is not in the board's picture";
    EXPECT_FALSE(Green(board(100, 100))) << "the picture spread over the board";
}

// Delete pressed the moment the lasso closes reaches the window before it has shown the cut piece;
// the piece painted in from its panel shows all the same, its stroke with it.
TEST_F(RealDrawIntoBackgroundTest, APiecePaintedInBeforeTheWindowShowedItShowsWithItsStroke) {
    ASSERT_NO_FATAL_FAILURE(StrokeAndLasso());
    ASSERT_TRUE(Xdotool({"mouseup", "1", "key", "Delete"}));
    const std::string panel = AwaitWindow("^編集 - ", 10000);
    ASSERT_FALSE(panel.empty()) << "the action panel did not open on the piece";
    ASSERT_NO_FATAL_FAILURE(DrawIntoTheBackground(panel));
    const bool painted = AwaitPaintedBoardOnly(10000);
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-draw-into-background-at-once.png"));
    EXPECT_TRUE(painted) << "after the drawing the board shows " << MarkedElsewhere()
                         << " pixels besides the picture and the stroke, the stroke "
                         << (White(At(400, kStrokeY)) ? "missing" : "shown");
}

}  // namespace real_draw_into_background_test
}  // namespace tallisk
