/*
 * Checks TImg's compositing, clipped blits, shapes, queries and canvas changes against results
 * worked out by hand. Coded pixels carry their own source position, so a blit that is off by one
 * shows as a wrong value, while 0 marks a pixel left untouched in a new picture. Where and PixelAt
 * use place coordinates, Row and Pixels use buffer positions; the two agree only when PlaceRect
 * starts at 0, 0. Pictures made from a width and height are centred on the origin, so their place
 * coordinates also run negative.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "imaging/Composite.h"
#include "imaging/Image.h"

namespace tallisk {
namespace image_draw_test {

// Keeps y in green and x in blue, so positions are distinct up to 255 each. Alpha 255 makes a blit
// copy the value unchanged and keeps even position 0, 0 different from an untouched 0.
std::uint32_t Coded(int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
}

TImg CodedImage(int w, int h) {
    // The explicit rectangle puts the corner at 0, 0, so place coordinates match the source
    // positions in the codes.
    TImg img(IntRect{0, 0, w, h});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.Row(y)[x] = Coded(x, y);
    return img;
}

TImg Single(std::uint32_t value) {
    TImg img(IntRect{0, 0, 1, 1});
    img.Fill(value);
    return img;
}

// The place coordinates of every pixel equal to `value`.
std::set<std::pair<int, int>> Where(const TImg& img, std::uint32_t value) {
    std::set<std::pair<int, int>> at;
    // Right and bottom are exclusive, as in the other loops over a place rectangle.
    for (int y = img.PlaceRect.top; y < img.PlaceRect.bottom; ++y)
        for (int x = img.PlaceRect.left; x < img.PlaceRect.right; ++x)
            if (img.PixelAt(x, y) == value) at.insert({x, y});
    return at;
}

// ---- compositing ----------------------------------------------------------------------------

struct CompositeCase {
    const char* what;
    std::uint32_t src, dst;
    // Scales the source alpha out of 255 before the blend; values above 255 count as 255.
    int opacity;
    std::uint32_t expected;
};

TEST(ImageCompositing, DrawOntoFollowsTheOverRules) {
    // Colours worked out by hand, step by step.
    const CompositeCase cases[] = {
        {"transparent source leaves the destination", 0x00FFFFFF, 0x80123456, 255, 0x80123456},
        {"opaque source replaces", 0xFF102030, 0x80123456, 255, 0xFF102030},
        {"over opaque, rounded", 0x80FF0000, 0xFF0000FF, 255, 0xFF80007F},
        {"over transparent copies colour and alpha", 0x80123456, 0x00ABCDEF, 255, 0x80123456},
        // o = 255 - (127 * 127) div 255 = 192, t = 255 * 128 div 192 = 170.
        {"128 over 128 gives 192", 0x80C86400, 0x800032FA, 255, 0xC0855353},
        // (254 * 128 + 128) div 255 = 128: the same result.
        {"opacity 254 keeps alpha 128", 0x80C86400, 0x800032FA, 254, 0xC0855353},
        {"opacity 128 halves an opaque source", 0xFFFF0000, 0xFF0000FF, 128, 0xFF80007F},
        {"opacity over transparent puts the effective alpha", 0xFF123456, 0x00000000, 128, 0x80123456},
        {"effective alpha rounding to 0 leaves it", 0x64FFFFFF, 0xFF000000, 1, 0xFF000000},
        {"opacity 0 draws nothing", 0xFFFFFFFF, 0x11223344, 0, 0x11223344},
        {"opacity above 255 acts as 255", 0x80FF0000, 0xFF0000FF, 1000, 0xFF80007F},
    };
    for (const auto& c : cases) {
        TImg dst = Single(c.dst);
        // The scaled alpha is (alpha * opacity + 128) div 255. For alpha 0x64 at opacity 1 that is
        // 228 div 255 = 0, so the destination must stay as it was, as with a transparent source.
        Single(c.src).DrawOnto(dst, dst.PlaceRect, c.opacity);
        EXPECT_EQ(dst.Pixels[0], c.expected) << c.what;
    }
}

TEST(ImageCompositing, TruncatingVariantDropsTheRoundingTerm) {
    // Red (1 * 128 + 254 * 0 [+ 127]) div 255: 1 rounded, 0 truncated.
    EXPECT_EQ(OverRounded(0x00800000, 0xFF000000, 1), 0xFF010000u);
    // The alpha is the third argument; the colour's own alpha byte is 0 here and in the line
    // above. Dropping the rounding term matters only near a boundary, so the next pair gives the
    // same result as the rounded blend: 34000 and 34127 div 255 are both 133 for red.
    EXPECT_EQ(OverTruncated(0x00800000, 0xFF000000, 1), 0xFF000000u);
    EXPECT_EQ(OverTruncated(0x80C86400, 0x800032FA, 128), 0xC0855353u);
}

TEST(ImageCompositing, TileAndRegionBlitsCompositeTheSameWay) {
    TImg dst = Single(0x800032FA);
    Single(0x80C86400).TileOnto(dst, dst.PlaceRect);
    EXPECT_EQ(dst.Pixels[0], 0xC0855353u);

    TImg dst2 = Single(0x800032FA);
    // Opacity 254 turns alpha 128 into 128 again, so the region blit must match the tile blit at
    // full strength.
    Single(0x80C86400).DrawRegionOnto(dst2, dst2.PlaceRect, 254, 0);
    EXPECT_EQ(dst2.Pixels[0], 0xC0855353u);
}

// ---- clipped blits --------------------------------------------------------------------------

TEST(ImageBlits, DrawOntoPartlyOutsideTakesTheSourceAtTheMatchingOffset) {
    const TImg src = CodedImage(4, 4);
    TImg dst(IntRect{0, 0, 6, 6});
    // The rectangle starts two columns left of and one row above the destination, so destination
    // 0, 0 must show source 2, 1. Clipping has to move the source start along with the rectangle;
    // otherwise the picture would shift.
    src.DrawOnto(dst, {-2, -1, 2, 3}, 255);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const std::uint32_t expected = (x < 2 && y < 3) ? Coded(x + 2, y + 1) : 0;
            EXPECT_EQ(dst.PixelAt(x, y), expected) << x << "," << y;
        }
}

TEST(ImageBlits, DrawOntoLimitsTheExtentToSourceAndRectangle) {
    const TImg src = CodedImage(4, 4);
    TImg dst(IntRect{0, 0, 6, 6});
    // A rectangle larger than the source: the source's size rules, the destination clips.
    src.DrawOnto(dst, {4, 4, 100, 100}, 255);
    EXPECT_EQ(dst.PixelAt(4, 4), Coded(0, 0));
    EXPECT_EQ(dst.PixelAt(5, 5), Coded(1, 1));
    // Of the 4 x 4 source only a 2 x 2 corner lies inside the 6 x 6 destination.
    EXPECT_EQ(Where(dst, 0).size(), 36u - 4u);

    // A rectangle smaller than the source draws only its own area.
    TImg dst2(IntRect{0, 0, 6, 6});
    src.DrawOnto(dst2, {1, 1, 3, 2}, 255);
    EXPECT_EQ(Where(dst2, 0).size(), 36u - 2u);
    EXPECT_EQ(dst2.PixelAt(1, 1), Coded(0, 0));
    EXPECT_EQ(dst2.PixelAt(2, 1), Coded(1, 0));
}

TEST(ImageBlits, DrawOntoOutsideOrDegenerateChangesNothing) {
    const TImg src = CodedImage(4, 4);
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    // Besides rectangles wholly outside there is one of no height and one with left and right
    // swapped. The last two sit at the ends of the 32-bit range, where adding the source size to
    // hi - 1 or negating lo would overflow.
    const IntRect rects[] = {{10, 10, 14, 14}, {-10, -10, -6, -6},       {0, 3, 4, 3},
                             {3, 0, 1, 4},     {hi - 1, hi - 1, hi, hi}, {lo, lo, lo + 2, lo + 2}};
    for (const IntRect& r : rects) {
        TImg dst(IntRect{0, 0, 6, 6});
        src.DrawOnto(dst, r, 255);
        EXPECT_TRUE(dst.IsFullyTransparent()) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST(ImageBlits, DrawOntoItsOwnPlaceRectLaysTheSourceExactlyOver) {
    TImg src(5, 4);
    for (int i = 0; i < 20; ++i) src.Pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
    TImg dst(5, 4);
    // The place rectangle of a centred picture starts at negative coordinates, yet pixel i has to
    // land on pixel i; taking those coordinates as buffer positions would shift or clip it.
    src.DrawOnto(dst, dst.PlaceRect, 255);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(dst.Pixels[i], src.Pixels[i]);
}

TEST(ImageBlits, TileRepeatsFromTheRectangleCornerAndClips) {
    const TImg tile = CodedImage(2, 2);
    TImg dst(IntRect{0, 0, 8, 8});
    // The 5 x 3 area is no multiple of the 2 x 2 tile, so the last column and row show cut tiles.
    tile.TileOnto(dst, {1, 1, 6, 4});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 1 && x < 6 && y >= 1 && y < 4;
            EXPECT_EQ(dst.PixelAt(x, y), inside ? Coded((x - 1) % 2, (y - 1) % 2) : 0u) << x << "," << y;
        }
    // A rectangle reaching outside keeps its phase and touches only the destination.
    TImg dst2(IntRect{0, 0, 3, 1});
    // The corner at -1 fixes the phase: destination column 0 is one step into the tile and shows
    // its column 1. Starting the tile at the clipped edge would show column 0 there.
    tile.TileOnto(dst2, {-1, 0, 10, 5});
    EXPECT_EQ(dst2.PixelAt(0, 0), Coded(1, 0));
    EXPECT_EQ(dst2.PixelAt(1, 0), Coded(0, 0));
}

// The start index counts along the source buffer, row by row, and each drawn row moves it on by
// the source width 4: indexes 5 and 6, then 9 and 10.
TEST(ImageBlits, DrawRegionReadsFromTheGivenIndexOneSourceRowPerRow) {
    const TImg src = CodedImage(4, 4);
    TImg dst(IntRect{0, 0, 3, 3});
    src.DrawRegionOnto(dst, {0, 0, 2, 2}, 255, 5);  // index 5 is (1, 1)
    EXPECT_EQ(dst.PixelAt(0, 0), Coded(1, 1));
    EXPECT_EQ(dst.PixelAt(1, 0), Coded(2, 1));
    EXPECT_EQ(dst.PixelAt(0, 1), Coded(1, 2));
    EXPECT_EQ(dst.PixelAt(1, 1), Coded(2, 2));
    EXPECT_EQ(Where(dst, 0).size(), 5u);
}

TEST(ImageBlits, DrawRegionOutsideTheSourceDrawsNothing) {
    const TImg src = CodedImage(4, 4);
    // A region that runs outside the source is dropped whole, not clipped, although index 11
    // itself is valid. 1 << 40 checks that the index stays 64-bit: cut to 32 bits it would be 0
    // and would draw.
    for (const std::int64_t first : {std::int64_t{-1}, std::int64_t{11}, std::int64_t{1} << 40}) {
        TImg dst(IntRect{0, 0, 3, 3});
        src.DrawRegionOnto(dst, {0, 0, 2, 3}, 255, first);  // 11 + 2 * 4 + 2 runs past 16
        EXPECT_TRUE(dst.IsFullyTransparent()) << first;
    }
    TImg dst(IntRect{0, 0, 3, 3});
    src.DrawRegionOnto(dst, {0, 0, 2, 2}, 0, 0);
    EXPECT_TRUE(dst.IsFullyTransparent());
}

// Unlike DrawOnto, which gives alpha 192 for two alphas of 128, this blend keeps the larger alpha.
// The 3 x 3 source reaches one column and one row past the destination, which leaves 2 x 2 pixels,
// less the transparent centre.
TEST(ImageBlits, BlendCentredUsesItsOwnRuleAndSkipsWhatFallsOutside) {
    TImg dst(4, 4);  // (-2, -2, 2, 2)
    dst.Fill(0x80000000);
    TImg src(3, 3);
    src.Fill(0x80C80000);
    src.Pixels[4] = 0;            // centre transparent: skipped
    dst.BlendCentred(1, 1, src);  // source's first pixel at (0, 0)
    // w = 127 * 128 div 255 = 63, n = 191, red = (128 * 200 + 95) div 191 = 134, alpha = max = 128.
    EXPECT_EQ(Where(dst, 0x80860000), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(dst.PixelAt(1, 1), 0x80000000u);
    EXPECT_EQ(Where(dst, 0x80000000).size(), 16u - 3u);

    TImg clear(2, 2);
    clear.BlendCentred(0, 0, Single(0x40123456));
    EXPECT_EQ(clear.PixelAt(0, 0), 0x40123456u);  // over nothing the source stays as it is
}

// ---- fills and shapes -----------------------------------------------------------------------

TEST(ImageShapes, FillRectAndFrameRectClipToThePicture) {
    TImg img(IntRect{0, 0, 6, 6});
    // A fill stores the value as it is instead of compositing; 7 has alpha 0 and still replaces
    // the pixels.
    img.FillRect({4, -3, 9, 2}, 7);
    EXPECT_EQ(Where(img, 7), (std::set<std::pair<int, int>>{{4, 0}, {5, 0}, {4, 1}, {5, 1}}));

    TImg frame(IntRect{0, 0, 6, 6});
    // The hidden left edge is not moved to the picture's border, so column 0 of the middle row
    // stays empty.
    frame.FrameRect({-2, 1, 4, 4}, 9);  // left edge outside; top, bottom and right edges inside
    std::set<std::pair<int, int>> expected;
    for (int x = 0; x < 4; ++x) expected.insert({x, 1}), expected.insert({x, 3});
    expected.insert({3, 2});
    EXPECT_EQ(Where(frame, 9), expected);

    TImg none(IntRect{0, 0, 6, 6});
    none.FillRect({6, 0, 9, 6}, 1);
    none.FrameRect({-5, -5, -1, -1}, 1);
    none.FillRect({3, 3, 3, 5}, 1);
    EXPECT_TRUE(none.IsFullyTransparent());
}

TEST(ImageShapes, FillDiamondNarrowsByTheDistanceFromTheMiddleRow) {
    TImg img(IntRect{0, 0, 5, 5});
    // The middle row is full width, and each row away from it loses one pixel at both ends: 5, 3,
    // 1.
    img.FillDiamond({0, 0, 5, 5}, 1);
    const char* rows[] = {"..#..", ".###.", "#####", ".###.", "..#.."};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(img.PixelAt(x, y) == 1, rows[y][x] == '#') << x << "," << y;
}

TEST(ImageShapes, FillEllipseEndsWhereTheUnitDiscEnds) {
    TImg img(IntRect{0, 0, 12, 12});
    img.FillEllipse({0, 0, 10, 10}, 1);
    // With centre 5 and radius 5, pixel 0 lies at distance exactly 1 and stays out, while pixel 1
    // at distance 0.8 is in.
    for (int x = 0; x <= 10; ++x) EXPECT_EQ(img.PixelAt(x, 5) == 1, x >= 1 && x <= 9) << x;
    EXPECT_EQ(img.PixelAt(5, 0), 0u);
    EXPECT_EQ(img.PixelAt(5, 1), 1u);
    EXPECT_EQ(img.PixelAt(11, 5), 0u);

    TImg flat(IntRect{0, 0, 12, 12});
    flat.FillEllipse({0, 5, 10, 5}, 1);
    flat.FillEllipse({5, 0, 5, 10}, 1);
    flat.FillEllipse({10, 10, 0, 0}, 1);
    EXPECT_TRUE(flat.IsFullyTransparent());
}

TEST(ImageShapes, TintBlendsOverVisiblePixelsOnly) {
    TImg img(IntRect{0, 0, 3, 1});
    img.Row(0)[0] = 0x00123456;
    img.Row(0)[1] = 0xFF0000FF;
    img.Row(0)[2] = 0x640000FF;
    // Alpha 0 pixels are skipped even though they hold a colour. The result takes the larger
    // alpha, so 100 becomes 128. For the last pixel blue is 49 * 255 div 177 = 70, where rounding
    // would give 71.
    img.TintRect({-5, -5, 5, 5}, 0xFFFF0000, 128);  // a = 255 * 128 div 255 = 128
    EXPECT_EQ(img.Row(0)[0], 0x00123456u);
    EXPECT_EQ(img.Row(0)[1], 0xFF80007Fu);  // w = 127, n = 255
    EXPECT_EQ(img.Row(0)[2], 0x80B80046u);  // w = 49, n = 177, truncating
    // A tint colour of alpha 0 and an opacity of 0 both have to leave the pixels unchanged.
    img.TintRect(img.PlaceRect, 0x00FF0000, 255);
    img.TintRect(img.PlaceRect, 0xFFFF0000, 0);
    EXPECT_EQ(img.Row(0)[1], 0xFF80007Fu);
}

TEST(ImageShapes, FillReturnsTheImageAndSparesTheSpareRows) {
    TImg img(2, 2);
    EXPECT_EQ(&img.Fill(5), &img);
    EXPECT_EQ(img.Pixels[3], 5u);
    // Index 4 lies past the four visible pixels of a 2 x 2 picture, in a spare row of the buffer
    // that Fill must not touch.
    EXPECT_EQ(img.Pixels[4], 0u);
}

// ---- queries --------------------------------------------------------------------------------

TEST(ImageQueries, OpaqueBounds) {
    TImg img(4, 4);  // (-2, -2, 2, 2)
    // An empty result is a rectangle of no size at 0, 2, not all zeros, so callers should test its
    // extent.
    EXPECT_EQ(img.OpaqueBounds(), (IntRect{0, 2, 0, 2}));
    EXPECT_TRUE(img.IsFullyTransparent());
    // Alpha 1 is enough to count as visible. Row 3, column 1 is place -1, 1, and the bounds end
    // one past it.
    img.Row(3)[1] = 0x01000000;
    EXPECT_EQ(img.OpaqueBounds(), (IntRect{-1, 1, 0, 2}));
    img.Row(1)[3] = 0xFF000000;
    // If this pixel counted, the left bound would move from -1 to -2.
    img.Row(2)[0] = 0x00FFFFFF;  // colour without alpha is not visible
    EXPECT_EQ(img.OpaqueBounds(), (IntRect{-1, -1, 2, 2}));
    EXPECT_FALSE(img.IsFullyTransparent());
}

TEST(ImageQueries, PixelAtIsZeroOutsideThePicture) {
    TImg img(IntRect{10, 10, 12, 12});
    img.Fill(0xFF0000FF);
    EXPECT_EQ(img.PixelAt(10, 11), 0xFF0000FFu);
    // Each probe lies one step past a different edge: left, right, bottom, top.
    for (const auto& [x, y] : {std::pair{9, 10}, {12, 10}, {10, 12}, {10, 9}})
        EXPECT_EQ(img.PixelAt(x, y), 0u);
}

// ---- canvas changes -------------------------------------------------------------------------

TEST(ImageCanvas, ResizeCanvasSmallerKeepsTheMiddle) {
    TImg img = CodedImage(4, 4);
    img.Quality = 90;
    // Cutting -3 div 2 toward zero keeps column 1; rounding down would give -2 and keep column 2.
    // A successful resize also resets FullRect and Quality, which the checks below rely on.
    img.ResizeCanvas(1, 2);  // offsets (1 - 4) div 2 = -1 (toward zero), (2 - 4) div 2 = -1
    EXPECT_EQ(img.PlaceRect, (IntRect{0, 0, 1, 2}));  // left was 0
    EXPECT_EQ(img.FullRect, img.PlaceRect);
    EXPECT_EQ(img.Quality, 0);
    EXPECT_EQ(img.Row(0)[0], Coded(1, 1));
    EXPECT_EQ(img.Row(1)[0], Coded(1, 2));
}

TEST(ImageCanvas, ResizeCanvasLargerPadsWithTransparentBlackAndStaysCentred) {
    TImg img(2, 2);  // centred, left -1
    img.Fill(0xFFFFFFFF);
    // The odd difference 5 - 2 gives offset 1, so the extra empty row goes to the bottom. The old
    // pixels keep their place coordinates here, because the rectangle grows around them.
    img.ResizeCanvas(4, 5);
    EXPECT_EQ(img.PlaceRect, (IntRect{-2, -2, 2, 3}));
    std::set<std::pair<int, int>> expected{{-1, -1}, {0, -1}, {-1, 0}, {0, 0}};  // offsets 1, 1
    EXPECT_EQ(Where(img, 0xFFFFFFFF), expected);
    EXPECT_EQ(Where(img, 0).size(), 20u - 4u);
}

TEST(ImageCanvas, ResizeCanvasToNothingEmptiesButKeepsFullRectAndQuality) {
    // One side of 0 or below is enough to empty the picture. This way out leaves FullRect and
    // Quality alone, unlike a resize that yields pixels.
    for (const auto& [w, h] : {std::pair{0, 5}, {5, 0}, {-3, -3}}) {
        TImg img(IntRect{0, 0, 3, 3});
        img.FullRect = {0, 0, 9, 9};
        img.Quality = 70;
        img.ResizeCanvas(w, h);
        EXPECT_FALSE(img.HasBuffer());
        EXPECT_EQ(img.Width, 0);
        EXPECT_EQ(img.PlaceRect, (IntRect{}));
        EXPECT_EQ(img.FullRect, (IntRect{0, 0, 9, 9}));
        EXPECT_EQ(img.Quality, 70);
    }
}

}  // namespace image_draw_test
}  // namespace tallisk
