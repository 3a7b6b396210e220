// The view transform, the zoom steps and the display-scaled handle size.
#include <gtest/gtest.h>

#include "common/Globals.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/ViewTransform.h"

namespace tallisk {
namespace {

// Checks the arithmetic that places a board in the window. ZoomStepRect proposes the next source
// rectangle or nothing, MeasureZoom decides whether that rectangle counts as a zoom, and
// ComputeViewTransform turns both into scales and an origin. These work on their arguments, while
// HandleSize reads the global DisplayPercent, which its test therefore puts back.
TEST(ViewTransform, UnzoomedFillsTheClientWithTheBoardCentredOnTheOrigin) {
    const TViewTransform t = ComputeViewTransform(800, 600, 400, 200, {}, {});
    // Each axis has its own scale, 800/400 and 600/200, so the proportions are not kept.
    EXPECT_DOUBLE_EQ(t.ScaleX, 2.0);
    EXPECT_DOUBLE_EQ(t.ScaleY, 3.0);
    EXPECT_EQ(t.OriginX, -400);
    EXPECT_EQ(t.OriginY, -300);
}

TEST(ViewTransform, AnOddClientWidthTruncatesTheHalf) {
    const TViewTransform t = ComputeViewTransform(801, 601, 801, 601, {}, {});
    EXPECT_EQ(t.OriginX, -400);
    EXPECT_EQ(t.OriginY, -300);
    // The shown part's centre (board 0) sits at client x 400.
    EXPECT_EQ(0 - t.OriginX, 400);
}

TEST(ViewTransform, ZoomInAtTheCornerOfA1024x768View) {
    const auto zoom = ZoomStepRect(1024, 768, {0, 0, 1024, 768}, true, 0, 0);
    ASSERT_TRUE(zoom.has_value());
    // 1024 / 1.5 is 682.67 and comes out as 682, so the horizontal scale below is slightly more
    // than 1.5 while the vertical one is exact.
    EXPECT_EQ(*zoom, (IntRect{0, 0, 682, 512}));

    // The zoomed view magnifies by 1024 / 682 and keeps the source's corner at the window's corner.
    const TZoomState state = MeasureZoom(true, *zoom, 1024, 768);
    ASSERT_TRUE(state.Zoomed);
    const TViewTransform t = ComputeViewTransform(1024, 768, 1024, 768, state, *zoom);
    EXPECT_DOUBLE_EQ(t.ScaleX, 1024.0 / 682);
    EXPECT_DOUBLE_EQ(t.ScaleY, 1.5);
    // Client 0 shows the source's left edge: half the view left of the centre, magnified
    // (-512 x 1.5015 = -768.8, rounded as the transform rounds).
    EXPECT_EQ(t.OriginX, -769);
    EXPECT_EQ(t.OriginY, -576);
}

TEST(ViewTransform, ZoomedToTheWholeViewIsTheUnzoomedTransform) {
    const IntRect whole{0, 0, 640, 480};
    const TZoomState state = MeasureZoom(true, whole, 640, 480);
    EXPECT_FALSE(state.Zoomed);
    TZoomState forced;
    // Set by hand because MeasureZoom has just refused to call the whole view a zoom; the zoomed
    // path must still give the plain result.
    forced.Zoomed = true;
    const TViewTransform zoomed = ComputeViewTransform(640, 480, 320, 240, forced, whole);
    const TViewTransform plain = ComputeViewTransform(640, 480, 320, 240, {}, {});
    EXPECT_DOUBLE_EQ(zoomed.ScaleX, plain.ScaleX);
    EXPECT_EQ(zoomed.OriginX, plain.OriginX);
    EXPECT_EQ(zoomed.OriginY, plain.OriginY);
}

TEST(ViewTransform, ZoomStepsArePowersOfOneAndAHalfUpTo25Point6) {
    IntRect zoom{0, 0, 1024, 768};
    int steps = 0;
    while (auto next = ZoomStepRect(1024, 768, zoom, true, 512, 384)) {
        zoom = *next;
        ++steps;
        // Ends the loop if a step ever failed to reach the limit.
        ASSERT_LE(steps, 20);
    }
    EXPECT_EQ(steps, 8);  // 1.5^8 = 25.6 is allowed, 1.5^9 is not
    EXPECT_EQ(zoom.Width() % 2, 0);
    EXPECT_EQ(zoom.Height() % 2, 0);
}

TEST(ViewTransform, ZoomingOutAtOneToOneDoesNothingAndFromOnePointFiveReturnsToIt) {
    EXPECT_FALSE(ZoomStepRect(1024, 768, {0, 0, 1024, 768}, false, 100, 100).has_value());
    const auto in = ZoomStepRect(1024, 768, {0, 0, 1024, 768}, true, 300, 200);
    ASSERT_TRUE(in.has_value());
    const auto out = ZoomStepRect(1024, 768, *in, false, 300, 200);
    ASSERT_TRUE(out.has_value());
    // 682 * 1.5 is only 1023, yet the step back must land on the full 1024.
    EXPECT_EQ(*out, (IntRect{0, 0, 1024, 768}));
}

TEST(ViewTransform, HandleSizeFollowsTheDisplayScale) {
    const std::int32_t kept = DisplayPercent;
    // The size is 24 * percent / 100 with the fraction cut: 133 gives 31.92 and so 31, and 96
    // gives 23.04 and so 23.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {100, 24}, {125, 30}, {150, 36}, {133, 31}, {96, 23}};
    for (const auto& [percent, size] : cases) {
        DisplayPercent = percent;
        EXPECT_EQ(HandleSize(), size) << percent;
    }
    DisplayPercent = kept;
}

}  // namespace
}  // namespace tallisk
