// The zoom of the board view: steps of 1.5 around a point, applied at once from and back to 1:1
// and in the update cycle otherwise, the wheel's modes and the zoom of scripts.
#include <gtest/gtest.h>

#include <cmath>

#include "EngineTestEnv.h"

namespace tallisk {
namespace {

using test::EngineEnv;

class ZoomTest : public ::testing::Test {
protected:
    ZoomTest() { dm.WheelMode = 0; }
    void StepIn() {
        dm.ZoomAtPoint(true, 512, 384, true);
        dm.ApplyPendingZoom();
    }
    EngineEnv env{1024, 768, 3};
    TQzExeDM& dm = env.engine;
};

TEST_F(ZoomTest, TheFirstStepInKeepsThePointAndAppliesAtOnce) {
    dm.ZoomAtPoint(true, 0, 0, true);
    EXPECT_FALSE(dm.ZoomPending);
    EXPECT_EQ(dm.ViewRect, (IntRect{0, 0, 682, 512})) << "683 made even";
    ASSERT_FALSE(env.hub.views.empty());
    EXPECT_EQ(env.hub.views.back(), dm.ViewRect);
}

// A new window size carries the zoom over and tells the hub both rectangles in the new size, so
// that the view's own change (none) is what the history sees, zoomed or not.
TEST_F(ZoomTest, ANewViewSizeReportsTheZoomItCarriedOverAsTheOldOne) {
    for (const bool zoomed : {false, true}) {
        SCOPED_TRACE(zoomed);
        if (zoomed) StepIn();
        dm.UpdateViewImage(nullptr, 0, 0, 0, 0, zoomed ? 1024 : 1280, zoomed ? 768 : 800);
        ASSERT_FALSE(env.hub.views.empty());
        EXPECT_EQ(env.hub.oldViews.back(), env.hub.views.back());
        EXPECT_EQ(dm.IsZoomed(), zoomed);
    }
}

TEST_F(ZoomTest, StepsArePowersOfOneAndAHalfUpToTwentySix) {
    double expected = 1;
    for (int step = 1; step <= 8; ++step) {
        StepIn();
        expected *= 1.5;
        EXPECT_NEAR(dm.Magnification(), expected, expected * 0.02) << "step " << step;
    }
    const IntRect at8 = dm.ViewRect;
    dm.ZoomAtPoint(true, 512, 384, true);
    EXPECT_FALSE(dm.ZoomPending) << "1.5^9 is beyond 26";
    EXPECT_EQ(dm.ViewRect, at8);
}

TEST_F(ZoomTest, OutFromOneAndAHalfIsExactlyOneToOneAtOnce) {
    StepIn();
    dm.ZoomAtPoint(false, 100, 100, true);
    EXPECT_FALSE(dm.ZoomPending);
    EXPECT_EQ(dm.ViewRect, dm.ViewImage->PlaceRect);
    EXPECT_FALSE(dm.IsZoomed());
    const std::size_t reports = env.hub.views.size();
    dm.ZoomAtPoint(false, 100, 100, true);
    EXPECT_EQ(env.hub.views.size(), reports) << "at 1:1 out does nothing";
}

TEST_F(ZoomTest, AWaitingZoomBlocksFurtherStepsUntilTheUpdateCycle) {
    StepIn();
    dm.ZoomAtPoint(true, 512, 384, true);
    ASSERT_TRUE(dm.ZoomPending);
    const IntRect target = dm.ZoomTargetRect;
    dm.ZoomAtPoint(true, 512, 384, true);
    EXPECT_EQ(dm.ZoomTargetRect, target);
    EXPECT_TRUE(dm.ApplyPendingZoom());
    EXPECT_EQ(dm.ViewRect, target);
    EXPECT_FALSE(dm.ApplyPendingZoom());
}

TEST_F(ZoomTest, TheWheelZoomsTurnsPagesOrDoesNothing) {
    dm.WheelMode = 2;
    dm.ZoomAtPoint(false, 10, 10, false);
    EXPECT_EQ(env.board->CurPage, 1);
    EXPECT_FALSE(dm.IsZoomed());
    dm.ZoomAtPoint(true, 10, 10, false);
    EXPECT_EQ(env.board->CurPage, 0);
    dm.ZoomAtPoint(true, 10, 10, true);
    EXPECT_TRUE(dm.IsZoomed()) << "the menu still zooms";
    dm.ResetZoom();
    dm.WheelMode = 1;
    dm.ZoomAtPoint(true, 10, 10, false);
    EXPECT_FALSE(dm.IsZoomed());
}

TEST_F(ZoomTest, ScriptsAskAndSetTheZoom) {
    dm.ScriptZoom(2, 512, 384, 0, 0);
    EXPECT_EQ(dm.ViewRect, (IntRect{256, 192, 768, 576})) << "twice, centred on the board's centre";
    EXPECT_DOUBLE_EQ(dm.ScriptZoom(-1, 0, 0, 0, 0), 2.0);
    EXPECT_EQ(dm.ViewRect, (IntRect{256, 192, 768, 576}));
    dm.ScriptZoom(4, 0, 0, 0, 0);
    EXPECT_TRUE(dm.ZoomPending) << "from a zoom to another: in the update cycle";
    dm.ScriptZoom(1, 0, 0, 0, 0);
    EXPECT_FALSE(dm.IsZoomed()) << "the waiting zoom applied first, then back to 1:1";
}

// Dragging the zoom tool over a zoomed view pans it: each place it reaches is a zoom change the
// history and the peers hear of, kept inside the board, and the last one is made by the release.
TEST_F(ZoomTest, PanningTheZoomedViewIsReportedAndStaysInside) {
    dm.ZoomAtPoint(true, 512, 384, true);
    const IntRect start = dm.ViewRect;
    ASSERT_TRUE(dm.IsZoomed());
    dm.SetTool(ToolZoom);
    const std::size_t reports = env.hub.views.size();
    ASSERT_TRUE(dm.PointerDown(600, 400, 1, nullptr));
    dm.PointerMove(500, 350, 1, nullptr);
    dm.ApplyPendingZoom();
    const std::int32_t dx = 100 * start.Width() / 1024, dy = 50 * start.Height() / 768;
    const IntRect panned{start.left + dx, start.top + dy, start.right + dx, start.bottom + dy};
    EXPECT_EQ(dm.ViewRect, panned);
    ASSERT_EQ(env.hub.views.size(), reports + 1);
    EXPECT_EQ(env.hub.views.back(), panned);
    EXPECT_EQ(env.hub.oldViews.back(), start);
    // The release puts the view where the pan reached at once: the gesture's undo step ends with it.
    dm.PointerMove(-5000, -5000, 1, nullptr);
    dm.PointerUp(-5000, -5000, 1, nullptr);
    EXPECT_FALSE(dm.ZoomPending);
    const auto w = static_cast<std::int32_t>(start.Width()), h = static_cast<std::int32_t>(start.Height());
    EXPECT_EQ(dm.ViewRect, (IntRect{1024 - w, 768 - h, 1024, 768}));
    EXPECT_EQ(env.hub.views.back(), dm.ViewRect);
}

}  // namespace
}  // namespace tallisk
