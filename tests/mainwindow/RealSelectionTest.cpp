// The real program under its own X server: a part selected by a scissors tap shows its frame and
// stays selected while the eraser rubs out a line beside it; the part panel the tap opens takes
// the part off the page with its last button; a drag across the selected part and off it pulls a copy out
// that stays where it was let go, the part itself in its place.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_selection_test {

using test::ButtonCentreX;
using test::kButtonSide;

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
// MakeBoard's picture: 80 x 60 in the middle of the board, which the window shows at 1:1.
constexpr int kPictureLeft = 360, kPictureRight = 440, kPictureTop = 270, kPictureBottom = 330;

bool White(std::uint32_t pixel) { return (pixel & 0xFFFFFFu) == 0xFFFFFFu; }

class RealSelectionTest : public test::RealWindowTest {
protected:
    // Pixels besides the board's white in the band of `reach` pixels around the picture's outline,
    // read on the client area at (x, y) of `screen`.
    static int MarkedAroundPicture(const TImg& screen, int x, int y, int reach) {
        int marked = 0;
        for (int row = kPictureTop - reach; row < kPictureBottom + reach; ++row)
            for (int col = kPictureLeft - reach; col < kPictureRight + reach; ++col) {
                const bool inside = col >= kPictureLeft + 2 && col < kPictureRight - 2 &&
                                    row >= kPictureTop + 2 && row < kPictureBottom - 2;
                const bool outside = col < kPictureLeft - 2 || col >= kPictureRight + 2 ||
                                     row < kPictureTop - 2 || row >= kPictureBottom + 2;
                if (!inside && outside && !White(screen.Row(y + row)[x + col])) ++marked;
            }
        return marked;
    }
    // Opens MakeBoard's board in the program with the tool of bar button `button` chosen.  Use under
    // ASSERT_NO_FATAL_FAILURE.
    void Open(int button) {
        path_ = MakeBoard(kBoardWidth, kBoardHeight);
        int width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(
            OpenBoardWithTool(program_, path_, button, window_, clientX_, clientY_, width, height));
        ASSERT_EQ(width, kBoardWidth);
        ASSERT_EQ(height, kBoardHeight);
        id_ = QString::fromStdString(window_);
    }
    std::string path_;
    QProcess program_;
    test::ProgramStop stop_{program_};
    std::string window_;
    QString id_;
    // The client area's place on the screen.
    int clientX_ = 0, clientY_ = 0;
};

TEST_F(RealSelectionTest, TheSelectedPartShowsItsFrameAndTheEraserStillRubsOutBesideIt) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(Open(test::kPenButton));
    const QString& id = id_;
    const int x = clientX_, y = clientY_;
    TImg screen(1, 1);
    ASSERT_TRUE(Screenshot(screen));
    const int width = kBoardWidth, barY = kBoardHeight - kButtonSide / 2;
    EXPECT_EQ(MarkedAroundPicture(screen, x, y, 12), 0) << "a frame before anything was selected";

    // The pen the board starts with draws a line well above the picture.
    constexpr int lineY = 120;
    ASSERT_TRUE(Drag(id, 100, 500, lineY));
    // A scissors tap selects the picture: its frame and handles show around it.
    ASSERT_TRUE(Click(id, ButtonCentreX(width, test::kScissorsButton), barY));
    ASSERT_TRUE(Click(id, 400, 300));
    EXPECT_TRUE(test::WaitFor(
        [&] { return Screenshot(screen) && MarkedAroundPicture(screen, x, y, 12) > 40; }, 10000))
        << "the selected picture shows no frame";
    // The eraser keeps the selection and rubs out the left half of the line.
    ASSERT_TRUE(Click(id, ButtonCentreX(width, test::kEraserButton), barY));
    ASSERT_TRUE(Drag(id, 80, 300, lineY));
    ASSERT_TRUE(
        test::WaitFor([&] { return Screenshot(screen) && White(screen.Row(y + lineY)[x + 200]); }, 10000))
        << "the eraser left the line beside the selected picture";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program_, window_));

    LayerBuffer layer;
    std::int32_t layerWidth = 0, layerHeight = 0;
    ASSERT_NO_FATAL_FAILURE(test::ReadSavedLayer(path_, layer, layerWidth, layerHeight));
    const auto boardX = [&](int v) { return v * layerWidth / kBoardWidth; };
    const std::int32_t row = lineY * layerHeight / kBoardHeight;
    EXPECT_EQ(test::InkAlong(layer, layerWidth, boardX(120), boardX(280), row), 0)
        << "the erased half was saved";
    EXPECT_GT(test::InkAlong(layer, layerWidth, boardX(340), boardX(480), row),
              (boardX(480) - boardX(340)) / 2)
        << "the half the eraser did not touch was lost";
}

TEST_F(RealSelectionTest, AScissorsTapOnAPartOpensItsPanelWhoseLastButtonTakesItOffThePage) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(Open(test::kScissorsButton));
    const QString& id = id_;
    const int x = clientX_, y = clientY_;

    // The tap selects the picture and opens the part panel above the tapped point: five buttons
    // of the bar's size, centred on it, 100 pixels higher.
    ASSERT_TRUE(Click(id, 400, 300));
    TImg screen(1, 1);
    constexpr int panelTop = 200, lastLeft = 400 + 75;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            if (!Screenshot(screen)) return false;
            for (int col = lastLeft + 5; col < lastLeft + kButtonSide - 5; ++col)
                if (!White(screen.Row(y + panelTop + kButtonSide / 2)[x + col])) return true;
            return false;
        },
        10000))
        << "no part panel above the tapped picture";
    ASSERT_TRUE(Click(id, lastLeft + kButtonSide / 2, panelTop + kButtonSide / 2));
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return Screenshot(screen) && White(screen.Row(y + 300)[x + 400]) &&
                   White(screen.Row(y + 285)[x + 380]);
        },
        10000))
        << "the picture is still on the page";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program_, window_));

    TObj saved(path_);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    for (const auto& child : saved.Children) {
        if (child->Name != "green") continue;
        EXPECT_EQ(child->FindPlacement(0), nullptr) << "the picture stayed on the page";
    }
}

TEST_F(RealSelectionTest, ADragAcrossTheSelectedPartAndOffItPullsACopyOutWhereItIsLetGo) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(Open(test::kScissorsButton));
    // A scissors tap selects the picture, and the arrow is chosen; a drag from the empty board to its
    // right crosses it and goes on up and left onto the empty board.
    ASSERT_TRUE(Click(id_, 400, 300));
    TImg screen(1, 1);
    ASSERT_TRUE(test::WaitFor(
        [&] { return Screenshot(screen) && MarkedAroundPicture(screen, clientX_, clientY_, 12) > 40; }, 10000))
        << "the tap selected nothing";
    ASSERT_TRUE(Click(id_, ButtonCentreX(kBoardWidth, test::kArrowButton), kBoardHeight - kButtonSide / 2));
    const int fromX = 650, fromY = 300, overX = 400, overY = 300, toX = 150, toY = 150;
    QStringList drag = {"mousemove", "--window", id_, QString::number(fromX), QString::number(fromY), "mousedown",
                        "1"};
    const auto leg = [&](int x0, int y0, int x1, int y1) {
        for (int step = 1; step <= 10; ++step)
            drag << "sleep"
                 << "0.03"
                 << "mousemove"
                 << "--window" << id_ << QString::number(x0 + (x1 - x0) * step / 10)
                 << QString::number(y0 + (y1 - y0) * step / 10);
    };
    leg(fromX, fromY, overX, overY);
    leg(overX, overY, toX, toY);
    drag << "sleep"
         << "0.2"
         << "mouseup"
         << "1";
    ASSERT_TRUE(Xdotool(drag).has_value());
    QThread::msleep(500);
    Screenshot(screen);
    const QString shot = QString(TALLISK_SHOT_FOLDER) + "/real-selection-pulled-copy.png";
    screen.SavePngFile(shot.toStdString(), false);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program_, window_));

    TObj saved(path_);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    ASSERT_EQ(saved.Children.size(), 2u) << "no copy pulled out; see " << shot.toStdString();
    const TObj* original = saved.Children[0].get();
    TObj* copy = saved.Children[1].get();
    EXPECT_DOUBLE_EQ(original->X, 0) << "the picture itself moved";
    EXPECT_DOUBLE_EQ(original->Y, 0);
    // The copy's centre follows the pointer: client (150, 150), the board's centre at (400, 300).
    EXPECT_NEAR(copy->X, -250, 12) << "see " << shot.toStdString();
    EXPECT_NEAR(copy->Y, 150, 12) << "see " << shot.toStdString();
    EXPECT_NE(copy->FindPlacement(saved.CurPage), nullptr) << "the copy is not on the page";
}

}  // namespace real_selection_test
}  // namespace tallisk
