// Transformed drawing on small pictures, with every expected pixel worked out by hand from the
// fixed-point walk, the two sampling modes and their compositing.
#include <gtest/gtest.h>

#include <vector>

#include "common/Globals.h"
#include "imaging/Image.h"
#include "imaging/Resample.h"

namespace tallisk {
namespace {

TImg Picture(const IntRect& place, const std::vector<std::vector<std::uint32_t>>& rows) {
    TImg img(place);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) img.Row(static_cast<int>(y))[x] = rows[y][x];
    return img;
}

std::vector<std::vector<std::uint32_t>> Rows(const TImg& img) {
    std::vector<std::vector<std::uint32_t>> rows(static_cast<std::size_t>(img.Height));
    for (int y = 0; y < img.Height; ++y) rows[y].assign(img.Row(y), img.Row(y) + img.Width);
    return rows;
}

class FastDrawScope {
public:
    explicit FastDrawScope(bool on) : saved_(FastDraw) { FastDraw = on; }
    ~FastDrawScope() { FastDraw = saved_; }

private:
    bool saved_;
};

constexpr std::uint32_t A = 0xFF112233, B = 0x80445566, C = 0x01778899, D = 0xFFAABBCC, E = 0x00000000,
                        F = 0xC0102030;

TEST(DrawTransformed, IdentityReproducesTheSource) {
    FastDrawScope bilinearAllowed(false);
    const TImg src = Picture(IntRect{-1, -1, 2, 1}, {{A, B, C}, {D, E, F}});
    TImg dest(src.PlaceRect);
    src.DrawTransformed(dest, src.PlaceRect, TDrawMatrix{}, 255, 0, 0);
    EXPECT_EQ(Rows(dest), Rows(src));
}

TEST(DrawTransformed, OpacityUsesTruncatingArithmeticInNearestMode) {
    const TImg src = Picture(IntRect{0, 0, 1, 1}, {{0xC8002030}});
    TImg dest(IntRect{0, 0, 1, 1});
    dest.Fill(0xFF01FFA0);
    src.DrawTransformed(dest, dest.PlaceRect, TDrawMatrix{}, 128, 0, 0);
    // q = 128 * 200 / 255 = 100; red 155 * 1 / 255 = 0, green (100 * 32 + 155 * 255) / 255 = 167,
    // blue (100 * 48 + 155 * 160) / 255 = 116 (rounding would give 1 and 168).
    EXPECT_EQ(dest.Row(0)[0], 0xFF00A774u);
}

TEST(DrawTransformed, TranslationMovesWholePixels) {
    const TImg src = Picture(IntRect{0, 0, 2, 2}, {{A, B}, {D, F}});
    TImg dest(IntRect{0, 0, 4, 4});
    src.DrawTransformed(dest, dest.PlaceRect, TDrawMatrix{}, 255, -1, -2);
    const std::vector<std::vector<std::uint32_t>> expected = {
        {0, 0, 0, 0}, {0, 0, 0, 0}, {0, A, B, 0}, {0, D, F, 0}};
    EXPECT_EQ(Rows(dest), expected);
}

TEST(DrawTransformed, SourcePlacementEntersTheWalk) {
    // The same picture placed elsewhere lands where its place coordinates say.
    const TImg src = Picture(IntRect{2, 1, 4, 3}, {{A, B}, {D, F}});
    TImg dest(IntRect{0, 0, 4, 4});
    src.DrawTransformed(dest, dest.PlaceRect, TDrawMatrix{}, 255, 0, 0);
    const std::vector<std::vector<std::uint32_t>> expected = {
        {0, 0, 0, 0}, {0, 0, A, B}, {0, 0, D, F}, {0, 0, 0, 0}};
    EXPECT_EQ(Rows(dest), expected);
}

TEST(DrawTransformed, QuarterTurn) {
    FastDrawScope bilinearAllowed(false);
    const TImg src = Picture(IntRect{0, 0, 3, 2}, {{A, B, C}, {D, E, F}});
    TImg dest(IntRect{0, 0, 2, 3});
    // Source x = Y, source y = 1 - X: the picture turned a quarter counter-clockwise.
    src.DrawTransformed(dest, dest.PlaceRect, TDrawMatrix{0, 1, 0, -1, 0, 1}, 255, 0, 0);
    const std::vector<std::vector<std::uint32_t>> expected = {{D, A}, {E, B}, {F, C}};
    EXPECT_EQ(Rows(dest), expected);
}

TEST(DrawTransformed, DoubleSizeSamplesBilinearly) {
    FastDrawScope bilinearAllowed(false);
    const TImg src = Picture(IntRect{0, 0, 2, 1}, {{0xFF000000, 0xFFFFFFFF}});
    TImg dest(IntRect{0, 0, 4, 2});
    src.DrawTransformed(dest, dest.PlaceRect, TDrawMatrix{0.5, 0, 0, 0, 0.5, 0}, 255, 0, 0);
    // Destination column X samples at x = 512 X (1/1024), row Y at y = 512 Y: row 0 lies on the
    // picture's top edge (half weight outside), row 1 on the centres of its pixels.
    const std::vector<std::vector<std::uint32_t>> expected = {
        {0x40000000, 0x80000000, 0x80808080, 0x80FFFFFF},
        {0x80000000, 0xFF000000, 0xFF808080, 0xFFFFFFFF}};
    EXPECT_EQ(Rows(dest), expected);
}

TEST(DrawTransformed, FastDrawTakesTheNearestPixel) {
    FastDrawScope fast(true);
    const TImg src = Picture(IntRect{0, 0, 2, 1}, {{0xFF000000, 0xFFFFFFFF}});
    TImg dest(IntRect{0, 0, 4, 2});
    src.DrawTransformed(dest, dest.PlaceRect, TDrawMatrix{0.5, 0, 0, 0, 0.5, 0}, 255, 0, 0);
    const std::vector<std::vector<std::uint32_t>> expected = {
        {0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}, {0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}};
    EXPECT_EQ(Rows(dest), expected);
}

TEST(DrawTransformed, BilinearOpacityRoundsTheBlend) {
    FastDrawScope bilinearAllowed(false);
    const TImg src = Picture(IntRect{0, 0, 1, 1}, {{0xFF000000}});
    TImg dest(IntRect{0, 0, 1, 1});
    dest.Fill(0xFF01FFA0);
    // A scale that is not a unit permutation samples the pixel centre (X = 0 maps to 0.5).
    src.DrawTransformed(dest, dest.PlaceRect, TDrawMatrix{0.5, 0, 0.5, 0, 0.5, 0.5}, 100, 0, 0);
    // q = 255 * 100 / 255 = 100; channels (155 d + 127) / 255: 1 -> 1, 255 -> 155, 160 -> 97.
    EXPECT_EQ(dest.Row(0)[0], 0xFF019B61u);
}

TEST(DrawTransformed, OnlyTheRectangleIsVisited) {
    const TImg src = Picture(IntRect{0, 0, 3, 3}, {{A, A, A}, {A, A, A}, {A, A, A}});
    TImg dest(IntRect{0, 0, 3, 3});
    src.DrawTransformed(dest, IntRect{1, 1, 2, 5}, TDrawMatrix{}, 255, 0, 0);
    const std::vector<std::vector<std::uint32_t>> expected = {{0, 0, 0}, {0, A, 0}, {0, A, 0}};
    EXPECT_EQ(Rows(dest), expected);
    TImg untouched(IntRect{0, 0, 3, 3});
    src.DrawTransformed(untouched, untouched.PlaceRect, TDrawMatrix{}, 0, 0, 0);
    src.DrawTransformed(untouched, IntRect{2, 2, 2, 3}, TDrawMatrix{}, 255, 0, 0);
    EXPECT_EQ(Rows(untouched), std::vector<std::vector<std::uint32_t>>(3, std::vector<std::uint32_t>(3, 0)));
}

TEST(DrawTransformed, ExtremeMatricesStayInside) {
    FastDrawScope bilinearAllowed(false);
    const TImg src = Picture(IntRect{0, 0, 2, 2}, {{A, B}, {D, F}});
    TImg dest(IntRect{-3, -3, 3, 3});
    src.DrawTransformed(dest, dest.PlaceRect, TDrawMatrix{1e12, -1e12, 1e15, 3e11, 1e-12, -1e15}, 255, 0, 0);
    src.DrawTransformed(dest, dest.PlaceRect, TDrawMatrix{0, 0, 0.25, 0, 0, 0.25}, 255, 0, 0);
    // A zero matrix maps every pixel onto one point: the sample at (256, 256) / 1024 of pixel A,
    // weight 576 of 1024: alpha (255 * 576 + 512) / 1024 = 143.
    EXPECT_EQ(dest.Row(0)[0], 0x8F112233u);
}

}  // namespace
}  // namespace tallisk
