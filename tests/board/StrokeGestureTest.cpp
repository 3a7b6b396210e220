// Strokes that end as gestures: straight-line recognition, taking a stroke back and giving it
// again, the text pen's command and the line pen's highlight box.
#include <gtest/gtest.h>

#include "EngineTestEnv.h"
#include "board/LayerPixel.h"

namespace tallisk {
namespace {

using test::EngineEnv;

class StrokeGestureTest : public ::testing::Test {
protected:
    EngineEnv env{200, 150};
    TQzExeDM& dm = env.engine;
};

TEST_F(StrokeGestureTest, StraightWithinATenthOfItsLength) {
    struct Case {
        std::vector<std::int32_t> points;
        bool straight;
    };
    const std::vector<Case> cases = {
        {{0, 0, 50, 10, 100, 0}, true},    // 10 % off the line to the farthest point
        {{0, 0, 50, 11, 100, 0}, false},   // 11 %
        {{5, 5, 5, 5, 5, 5}, false},       // a dot
        {{7, 7}, false},                   // one point
        {{0, 0, 200, 0, 100, -15}, true},  // the farthest point need not be the last
    };
    for (const Case& c : cases) {
        dm.StrokePoints = c.points;
        EXPECT_EQ(dm.RecogniseStraightStroke(), c.straight) << ::testing::PrintToString(c.points);
    }
    dm.StrokePoints = {0, 0, 30, 2, 100, 1, 60, 3};
    ASSERT_TRUE(dm.RecogniseStraightStroke());
    EXPECT_EQ(dm.StrokePoints, (std::vector<std::int32_t>{0, 0, 100, 1, 0}));
    EXPECT_EQ(dm.StrokeBounds, (IntRect{0, 0, 100, 1}));
}

TEST_F(StrokeGestureTest, TakenBackStrokeIsReportedAndComesBackWithTheNextExchange) {
    env.UsePen(ToolPenFirst, PenKindPen, 2, 0x0000FF00);
    dm.PointerDown(30, 30, 1, nullptr);
    dm.PointerMove(90, 60, 1, nullptr);
    dm.PointerUp(90, 60, 1, nullptr);
    const std::int64_t ink = env.InkCount();
    ASSERT_GT(ink, 0);
    // What a stroke ending does: remember the stroke against the snapshot taken at its press.
    dm.SaveStrokeDiff(false);
    EXPECT_FALSE(dm.SavedStrokeRect.IsEmpty());
    env.hub.layers.clear();
    dm.TakeBackStroke();
    EXPECT_EQ(env.InkCount(), 0);
    EXPECT_EQ(env.hub.layers.size(), 1u);
    dm.CommitLayerChange();
    EXPECT_EQ(env.InkCount(), ink);
}

TEST_F(StrokeGestureTest, TakeBackAfterTheLayerSizeChangedDoesNothing) {
    env.UsePen(ToolPenFirst, PenKindPen, 2, 0);
    dm.PointerDown(30, 30, 1, nullptr);
    dm.PointerMove(60, 30, 1, nullptr);
    dm.PointerUp(60, 30, 1, nullptr);
    dm.SaveStrokeDiff(false);
    dm.FineDrawing = true;
    dm.SelectPageLayer();
    env.hub.layers.clear();
    dm.TakeBackStroke();
    EXPECT_TRUE(env.hub.layers.empty());
}

TEST_F(StrokeGestureTest, TextPenStrokeBecomesACommandAndLeavesNoInk) {
    env.UsePen(ToolPenFirst, PenKindText, 5, 0x00123456);
    dm.PointerDown(50, 40, 1, nullptr);
    dm.PointerMove(60, 120, 1, nullptr);
    dm.PointerUp(60, 120, 1, nullptr);
    EXPECT_EQ(env.InkCount(), 0);
    ASSERT_EQ(env.window.commands.size(), 1u);
    const TBoardCommand& command = env.window.commands[0];
    EXPECT_EQ(command.Code, 66);
    EXPECT_EQ(command.Value, 0x123456 | (5LL << 24) | (1LL << 31) | (1LL << 30)) << "taller than wide";
}

TEST_F(StrokeGestureTest, LinePenOfTheRegionSizeBecomesAHighlightBox) {
    env.UsePen(ToolPenFirst, PenKindLineMarker, 7, 0x000000FF);
    dm.PointerDown(40, 40, 1, nullptr);
    dm.PointerMove(100, 80, 1, nullptr);
    dm.PointerMove(160, 100, 1, nullptr);
    dm.PointerUp(160, 100, 1, nullptr);
    // The box covers the stroke's range, blended once at weight 1 over the empty layer.
    EXPECT_EQ(env.Pixel(100, 70), 0x70);
    EXPECT_EQ(env.Pixel(45, 95), 0x70);
    EXPECT_EQ(env.Pixel(20, 70), 0);
}

TEST_F(StrokeGestureTest, PenStrokesStayDrawn) {
    env.UsePen(ToolPenFirst, PenKindPseudoPressure, 3, 0);
    env.files.ui.clock.SetMsOfDay(1000);
    dm.PointerDown(20, 20, 1, nullptr);
    for (std::int32_t i = 1; i <= 10; ++i) {
        env.files.ui.clock.SetMsOfDay(1000 + 30 * i);
        dm.PointerMove(20 + 15 * i, 20, 1, nullptr);
    }
    dm.PointerUp(170, 20, 1, nullptr);
    EXPECT_GT(env.InkCount(), 50);
    EXPECT_TRUE(env.window.commands.empty());
}

}  // namespace
}  // namespace tallisk
