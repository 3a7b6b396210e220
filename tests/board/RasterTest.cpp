// The stroke rasteriser: tips, soft edges, erasing, markers that blend once per stroke, widths that
// change along a segment, and the pseudo-pressure model of pen speed.
#include <gtest/gtest.h>

#include "EngineTestEnv.h"
#include "board/LayerPixel.h"

namespace tallisk {
namespace {

using test::EngineEnv;

// Runs the stroke rasteriser on a 60 by 60 board and reads the layer bytes back. Tests either set
// the tip bytes and radius and then stamp or draw directly, or send pointer events through a whole
// stroke. The direct drawing calls take half-pixel coordinates, so 40 means pixel 20, while
// pointer events use whole pixels. Ink speed is tested apart from pixels, through the budget the
// samples leave.
class RasterTest : public ::testing::Test {
protected:
    EngineEnv env{60, 60};
    TQzExeDM& dm = env.engine;

    void Eraser(double radius) {
        dm.SetTool(ToolEraser);
        dm.TipByte = 0;
        dm.TipBlendByte = 0;
        dm.PenRadiusSetup(radius);
    }
    // The flags share the layer's buffer, starting at FlagPlaneOffset with one byte per pixel. The
    // row is widened to 64 bits before the multiplication so the index cannot overflow.
    std::uint8_t Flag(std::int32_t x, std::int32_t y) const {
        return dm.LayerPixels[dm.FlagPlaneOffset + std::int64_t{y} * dm.LayerWidth + x];
    }
};

TEST_F(RasterTest, EraserOfHalfAPixelClearsOnlyTheCentreAndMarksIt) {
    std::fill_n(dm.LayerPixels, 60 * 60, 0xFF);
    Eraser(0.5);
    dm.StampPenTip(40, 40, true);  // pixel (20, 20)
    EXPECT_EQ(env.Pixel(20, 20), 0);
    EXPECT_EQ(Flag(20, 20) & 1, 1);
    EXPECT_EQ(env.InkCount(), 60 * 60 - 1);
    EXPECT_TRUE(dm.LayerTouched);

    // A zero radius must stamp nothing, so pixel (10, 10) keeps its initial 0xFF.
    Eraser(0);
    dm.StampPenTip(20, 20, true);
    EXPECT_EQ(env.Pixel(10, 10), 0xFF);
}

TEST_F(RasterTest, PenTipIsSolidInsideWithSoftEdges) {
    env.UsePen(ToolPenFirst, PenKindPen, 0, 0x000000FF);
    dm.TipByte = ColorToLayerPixel(0x000000FF);
    // Keeps the six colour bits and sets the alpha level to 1: 0xF0 becomes 0x70, the byte used on
    // the soft edge.
    dm.TipBlendByte = (dm.TipByte & 0x3F) + 64;
    dm.PenRadiusSetup(4);
    dm.StampPenTip(60, 60, true);
    EXPECT_EQ(env.Pixel(30, 30), 0xF0);
    EXPECT_EQ(env.Pixel(33, 30), 0xF0);  // distance 3 = radius - 1: solid
    const std::uint8_t edge = env.Pixel(34, 30);
    EXPECT_EQ(AlphaLevel(edge), 1u);  // distance 4 = the radius: outside (r - 0.5)², level 1
    EXPECT_EQ(BlueLevel(edge), 3u);
    EXPECT_EQ(env.Pixel(35, 30), 0);
}

TEST_F(RasterTest, BlendingALevelOneTipOverEmptyAndOpaquePixels) {
    EXPECT_EQ(BlendLayerPixel(0x00, 0x70, 1), 0x70);            // alpha 1 with the tip's colour
    const std::uint8_t mixed = BlendLayerPixel(0xC3, 0x70, 1);  // opaque red, blue tip: 3 : 1
    EXPECT_EQ(AlphaLevel(mixed), 3u);
    // The + 2 rounds to nearest: red is 11 / 4 = 2 and blue 5 / 4 = 1.
    EXPECT_EQ(RedLevel(mixed), (3u * 3 + 0 + 2) / 4);
    EXPECT_EQ(BlueLevel(mixed), (0u + 3 + 2) / 4);
}

TEST_F(RasterTest, MarkerCrossingItselfDoesNotDarken) {
    env.UsePen(ToolPenFirst, PenKindMarker, 3, 0x00FF0000);
    ASSERT_TRUE(dm.PointerDown(10, 30, 1, nullptr));
    dm.PointerMove(50, 30, 1, nullptr);
    const std::uint8_t once = env.Pixel(30, 30);
    dm.PointerMove(30, 10, 1, nullptr);
    // Runs down column 30 and crosses row 30 again at (30, 30), where the first move already left
    // ink.
    dm.PointerMove(30, 50, 1, nullptr);
    dm.PointerUp(30, 50, 1, nullptr);
    EXPECT_EQ(AlphaLevel(once), 1u);
    EXPECT_EQ(env.Pixel(30, 30), once);
    EXPECT_EQ(env.Pixel(30, 20), once);
}

TEST_F(RasterTest, SegmentWidthGrowsLinearlyFromStartToEnd) {
    env.UsePen(ToolPenFirst, PenKindPen, 0, 0);
    dm.TipByte = 0xC0;
    dm.TipBlendByte = 0x40;
    dm.SegmentWidths = {2, 6};
    dm.PenRadiusSetup(2);
    dm.StrokeSegment(20, 60, 100, 60);  // pixels 10..50 of row 30
    const auto height = [&](std::int32_t x) {
        std::int32_t n = 0;
        // Only solid bytes count; soft edges carry 0x40 and are left out.
        for (std::int32_t y = 0; y < 60; ++y) n += env.Pixel(x, y) == 0xC0;
        return n;
    };
    EXPECT_LT(height(12), height(30));
    EXPECT_LT(height(30), height(48));
    EXPECT_EQ(dm.TipRadiusSq, 4.0) << "the tip is restored after the segment";
}

TEST_F(RasterTest, PenSamplesTooCloseInTimeOrSpaceAreIgnored) {
    struct Case {
        std::int32_t dt, dx;
        bool counted;
    };
    // A short sample needs enough distance as well as time, but after 30 ms even one pixel counts.
    for (const Case& c : {Case{5, 40, false}, Case{20, 10, false}, Case{20, 20, true}, Case{30, 1, true}}) {
        dm.ResetPenSpeed(100, 100, 1000);
        dm.TrackPenSpeed(100 + c.dx, 100, 1000 + c.dt, 8);
        EXPECT_EQ(dm.InkBudget() > 0, c.counted) << c.dt << " ms, " << c.dx << " px";
    }
}

TEST_F(RasterTest, PenSpeedAcrossMidnightCountsLikeAnyOtherSample) {
    const std::int32_t day = 24 * 3600 * 1000;
    dm.ResetPenSpeed(100, 100, day - 5);
    // The clock restarts at midnight, so the raw difference is negative; adding a day gives 5 + 15
    // = 20 ms.
    dm.TrackPenSpeed(120, 100, 15, 8);  // 20 ms later, past midnight
    // Integer steps: 1000 / 1000 = 1, then 2048 / 8 = 256.
    EXPECT_EQ(dm.InkBudget(), (20 * 50 / 1000) * 2048 / 8);
}

TEST_F(RasterTest, FastMovesDrainTheInk) {
    dm.ResetPenSpeed(0, 0, 0);
    std::int32_t x = 0;
    for (std::int32_t t = 25; t <= 1000; t += 25) {
        x += 40;  // 400 px per 250 ms
        dm.TrackPenSpeed(x, 0, t, 2);
    }
    EXPECT_EQ(dm.InkBudget(), 0);
}

TEST_F(RasterTest, ScriptLineOfWidthOneIsSolidAndNegativeColourErases) {
    dm.DrawScriptLine(20, 20, 80, 20, 0xC3, 1);
    // Both ends are included: half-pixels 20 to 80 cover pixels 10 to 40.
    for (std::int32_t x = 10; x <= 40; ++x) EXPECT_EQ(env.Pixel(x, 10), 0xC3) << x;
    EXPECT_EQ(env.Pixel(20, 11), 0);
    EXPECT_TRUE(env.hub.layers.empty()) << "script lines are not recorded";
    dm.DrawScriptLine(-1000000, 20, 1000000, 20, -1, 3);  // far outside: clipped, not walked
    EXPECT_EQ(env.Pixel(25, 10), 0);
    EXPECT_EQ(Flag(25, 10) & 1, 1);
}

}  // namespace
}  // namespace tallisk
