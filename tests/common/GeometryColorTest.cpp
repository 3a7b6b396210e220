/*
 * Pins down the small numeric helpers for geometry and colour with worked values: guarded maths, a
 * square root table, the corner point of a curve, HSB conversion, palette lookup and a reused
 * one-bit bitmap. The tests are independent of each other, but the square root table and the
 * bitmap each have to be set up before use. Exact comparisons are used where rounding or
 * truncation is part of the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/Colors.h"
#include "common/Geometry.h"

namespace tallisk {
namespace {

TEST(SafeMath, ZeroInsteadOfUndefined) {
    EXPECT_EQ(SafeArcTan2(0, 0), 0);
    EXPECT_DOUBLE_EQ(SafeArcTan2(1, 0), M_PI / 2);
    // A negative argument gives 0 where the standard function would give NaN, which would spread
    // through later sums.
    EXPECT_EQ(SafeSqrt(-4), 0);
    EXPECT_EQ(SafeSqrt(9), 3);
    EXPECT_EQ(SafeHypot(0, 0), 0);
    EXPECT_EQ(SafeHypot(3, 4), 5);
}

TEST(FastSqrt, TableBelow32768AndExactAbove) {
    InitSqrtTable();
    // Below 32768 the argument is cut to a whole number and the root is stored in steps of
    // 1/32768. So 2.9 uses the entry for 2: 46340 / 32768, a little under 1.41421.
    EXPECT_EQ(FastSqrt(2.9), std::trunc(std::sqrt(2.0) * 32768) / 32768);
    EXPECT_EQ(FastSqrt(40000), 200);
    // The last table entry: 32767.5 is still below the limit and is cut to 32767.
    EXPECT_EQ(FastSqrt(32767.5), std::trunc(std::sqrt(32767.0) * 32768) / 32768);
    EXPECT_EQ(FastSqrt(0), 0);
}

TEST(Values, MaxMinAndSwaps) {
    const std::vector<double> values{3, -1, 7, 2};
    EXPECT_EQ(MaxOfValues(values), 7);
    EXPECT_EQ(MinOfValues(values), -1);
    // The view covers just 3 and -1, so the 7 behind it must not be seen.
    EXPECT_EQ(MaxOfValues(std::span<const double>(values).first(2)), 3);
    IntPoint a{1, 2}, b{3, 4};
    SwapPoints(a, b);
    EXPECT_EQ(a.x, 3);
    EXPECT_EQ(b.y, 2);
    std::int32_t i = 5, j = 6;
    SwapInts(i, j);
    EXPECT_EQ(i, 6);
}

TEST(ArcCornerPoint, RightAngleLineAndEmptyEdges) {
    double x, y;
    // A right-angle corner: the perpendiculars through (5, 0) and (10, 5) meet at (5, 5).
    EXPECT_TRUE(ArcCornerPoint({0, 0}, {10, 0}, {10, 10}, x, y));
    EXPECT_NEAR(x, 5, 1e-12);
    EXPECT_NEAR(y, 5, 1e-12);
    // Mirrored corner: the bisectors meet at (5, -5) and the turn goes the other way.
    EXPECT_FALSE(ArcCornerPoint({0, 0}, {10, 0}, {10, -10}, x, y));
    EXPECT_NEAR(x, 5, 1e-12);
    EXPECT_NEAR(y, -5, 1e-12);
    // In line: the first midpoint.
    ArcCornerPoint({0, 0}, {4, 4}, {8, 8}, x, y);
    EXPECT_NEAR(x, 2, 1e-12);
    EXPECT_NEAR(y, 2, 1e-12);
    // Empty first edge: the second midpoint; empty second edge: the first.
    EXPECT_FALSE(ArcCornerPoint({3, 3}, {3, 3}, {7, 3}, x, y));
    EXPECT_EQ(x, 5);
    EXPECT_FALSE(ArcCornerPoint({0, 0}, {4, 0}, {4, 0}, x, y));
    EXPECT_EQ(x, 2);

    // Index 1 has a neighbour on each side and gives the same point as the first case above.
    const std::vector<DoublePoint> outline{{0, 0}, {10, 0}, {10, 10}};
    EXPECT_TRUE(CornerCurvePoint(outline, 1, x, y));
    EXPECT_NEAR(x, 5, 1e-12);
    EXPECT_FALSE(CornerCurvePoint(outline, 2, x, y));  // no next point
}

TEST(Hsb, ConversionsKeepHueAndSaturationThroughGrey) {
    EXPECT_EQ(HsbToColor(ColorToHsb(0xFF0000, 0)), 0xFF0000u);
    // Hue is in tenths of a degree in the upper 16 bits, then a byte of saturation and a byte of
    // brightness. Pure green is thus 1200, full and full.
    EXPECT_EQ(ColorToHsb(0x00FF00, 0), (1200u << 16) | 0xFFFF);
    EXPECT_EQ(ColorToHsb(0x0000FF, 0), (2400u << 16) | 0xFFFF);
    EXPECT_EQ(ColorToHsb(0xFF00FF, 0) >> 16, 3000u);  // R max, G < B
    EXPECT_EQ(ColorToHsb(0xFF8000, 0) >> 16, 301u);   // 128 × 600 / 255
    // Hue 2000, saturation 200 and brightness 90, passed on as the previous value.
    const std::uint32_t h = (2000u << 16) | (200 << 8) | 90;
    // Grey has no hue of its own, so the previous 2000 is kept while saturation becomes 0. Black
    // below keeps the previous saturation too.
    EXPECT_EQ(ColorToHsb(0x808080, h), (2000u << 16) | 128);
    EXPECT_EQ(ColorToHsb(0x000000, h), (2000u << 16) | (200 << 8));
    // Passing the previous value makes the round trip through 8-bit channels come back to exactly
    // the same hue and saturation.
    EXPECT_EQ(ColorToHsb(HsbToColor(h), h), h);
    EXPECT_EQ(HsbToColor((1800u << 16) | 0xFFFF), 0x00FFFFu);
    EXPECT_EQ(HsbToColor((3300u << 16) | 0xFFFF), 0xFF0080u);  // (255 × 300 + 300) / 600 = 128
    EXPECT_EQ(HsbToColor(0x80), 0x808080u);
    EXPECT_EQ(HsbToColor(0), 0u);
}

TEST(ColorOrder, SwapAndSystemColours) {
    // Red 0x12 and blue 0x56 change places and the top byte is dropped.
    EXPECT_EQ(SwapRedBlue(0xAA123456), 0x00563412u);
    EXPECT_EQ(ColorToPixel(0x00563412), 0x00123456u);
    // A top byte of 0xFF marks the low part as a system colour number instead of an RGB value.
    EXPECT_EQ(ColorToPixel(0xFF000005), 0xFFFFFFu);  // window background
    EXPECT_EQ(ColorToPixel(0xFF000008), 0x000000u);  // window text
}

TEST(FixedPalette, FixedEntries) {
    // The samples fit colour cubes in which red varies fastest: 2 steps per channel from 0, 3 from
    // 8, 4 from 35 and 5 from 99, then greys from 224 in steps of 8. For example 51 = 35 + 16 is
    // the first blue step of 4, 0x56, and 255 gives 31 × 8 = 0xF8.
    const struct {
        int index;
        std::uint32_t color;
    } cases[] = {{0, 0x000000},   {1, 0xFF0000},   {2, 0x00FF00},   {4, 0x0000FF},   {7, 0xFFFFFF},
                 {8, 0x000000},   {9, 0x800000},   {34, 0xFFFFFF},  {36, 0x560000},  {98, 0xFFFFFF},
                 {100, 0x400000}, {223, 0xFFFFFF}, {224, 0x000000}, {255, 0xF8F8F8}, {11, 0x008000},
                 {17, 0x000080},  {39, 0x005600},  {51, 0x000056}};
    for (const auto& c : cases) EXPECT_EQ(FixedPaletteColor(c.index), c.color) << c.index;
}

TEST(ColorCombo, PureColoursOrTheOtherEntry) {
    // Full channels add up as red 1, green 2 and blue 4, so white is 7. The half blue below is not
    // pure and falls to the extra entry 8.
    EXPECT_EQ(ColorComboIndex(0x0000FF), 4);
    EXPECT_EQ(ColorComboIndex(0x000080), 8);
    EXPECT_EQ(ColorComboIndex(0xFF0000), 1);
    EXPECT_EQ(ColorComboIndex(0x00FF00), 2);
    EXPECT_EQ(ColorComboIndex(0xFFFFFF), 7);
    EXPECT_EQ(ColorComboIndex(0x000000), 0);
}

TEST(MonoScratchBitmap, ResizedOnEveryRequest) {
    CreateMonoScratchBitmap();
    MonoBitmap* bitmap = MonoScratchBitmap(10, 3);
    // Ten one-bit pixels need two bytes per row, and three rows make six bytes.
    EXPECT_EQ(bitmap->stride, 2);
    EXPECT_EQ(bitmap->bits.size(), 6u);
    bitmap->bits[0] = 0xFF;
    // A repeated request returns the same object with its bits cleared, so earlier contents and
    // marks do not survive it.
    EXPECT_EQ(MonoScratchBitmap(10, 3), bitmap);
    EXPECT_EQ(bitmap->bits[0], 0);
    FreeMonoScratchBitmap();
}

}  // namespace
}  // namespace tallisk
