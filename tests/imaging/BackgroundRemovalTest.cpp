#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "imaging/Image.h"
#include "platform/headless/Headless.h"

namespace tallisk {
namespace {

std::uint32_t OnePixelColorToAlpha(std::uint32_t pixel, std::uint32_t key) {
    TImg image(1, 1);
    image.Row(0)[0] = pixel;
    image.ColorToAlpha(key);
    return image.Row(0)[0];
}

TEST(ColorToAlpha, WorkedCases) {
    platform::HeadlessUi ui;
    const struct {
        std::uint32_t pixel, key, expected;
    } cases[] = {
        {0xFFFFFFFFu, 0xFFFFFF, 0x00FFFFFFu},  // the key itself: transparent key colour
        {0xFF000000u, 0xFFFFFF, 0xFF000000u},  // d 255, 2 x 255 capped
        {0xFF676464u, 0x646464, 0x00646464u},  // largest difference 3
        {0xFF686464u, 0x646464, 0x08E36464u},  // 4: alpha 8, red 100 + 4 x 255 / 8
        {0xFFE46464u, 0x646464, 0xFFE46464u},  // 128: alpha 255
        {0xFF64FA64u, 0x646464, 0xFF64FA64u},  // green apart by 150
        // Half-transparent black seen over white is grey 127 (d 128, a 64 -> 128); un-mixed from
        // white it is black again.
        {0x80000000u, 0xFFFFFF, 0x80000000u},
        {0x00123456u, 0x000000, 0x00000000u},  // fully transparent: no visible difference
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnePixelColorToAlpha(c.pixel, c.key), c.expected)
            << std::hex << c.pixel << " key " << c.key;
}

// A picture of `ground` with a `w` x `h` rectangle of `shape` at (x0, y0).
TImg Picture(std::int32_t width, std::int32_t height, std::uint32_t ground, std::uint32_t shape,
             std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h) {
    TImg image(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            image.Row(y)[x] = (x >= x0 && x < x0 + w && y >= y0 && y < y0 + h) ? shape : ground;
    return image;
}

// The faded pixel when `n` of its nine index neighbours (itself included, the picture's rows
// continuing into each other at the side edges) belong to `background`.
std::uint32_t Faded(const TImg& original, const std::set<std::int64_t>& background, std::int32_t x,
                    std::int32_t y) {
    const std::int64_t w = original.Width;
    const std::int64_t i = y * w + x;
    const std::int64_t cells = w * original.Height;
    int n = 0;
    for (std::int64_t d :
         {-w - 1, -w, -w + 1, std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, w - 1, w, w + 1}) {
        const std::int64_t j = i + d;
        if (j >= 0 && j < cells && background.count(j)) ++n;
    }
    const std::uint32_t p = original.Row(y)[x];
    if (n > 5) return 0;
    return (p & 0xFFFFFFu) | ((p >> 24) * static_cast<std::uint32_t>(5 - n) / 5) << 24;
}

TEST(CutOutBackground, OpaqueShapeOnAnEvenGroundLosesTheGroundAndFadesItsEdge) {
    platform::HeadlessUi ui;
    const std::uint32_t white = 0xFFFFFFFFu;
    const std::uint32_t dark = 0xFF1E1E3Cu;
    const TImg original = Picture(12, 10, white, dark, 4, 3, 4, 4);
    TImg image(original);
    image.CutOutBackground();

    // Every white pixel is reached from the border.
    std::set<std::int64_t> background;
    for (std::int32_t y = 0; y < 10; ++y)
        for (std::int32_t x = 0; x < 12; ++x)
            if (original.Row(y)[x] == white) background.insert(y * 12 + x);
    for (std::int32_t y = 0; y < 10; ++y)
        for (std::int32_t x = 0; x < 12; ++x)
            EXPECT_EQ(image.Row(y)[x], Faded(original, background, x, y)) << x << "," << y;

    // Spelled out: the shape's inside stays, an edge pixel has 3 background cells, a corner 5
    // (alpha 0, colour kept); the top-left ground pixel has 5 too (the spare cells above do not count).
    EXPECT_EQ(image.Row(5)[5], dark);
    EXPECT_EQ(image.Row(3)[4], dark & 0x00FFFFFFu);
    EXPECT_EQ(image.Row(5)[4], (dark & 0x00FFFFFFu) | (255u * 2 / 5) << 24);
    EXPECT_EQ(image.Row(0)[0], 0x00FFFFFFu);
    EXPECT_EQ(image.Row(0)[5], 0u);
}

TEST(CutOutBackground, GroundInsideATransparentMarginIsFoundFromTheOutlineBand) {
    platform::HeadlessUi ui;
    // Transparent margin of 2, then a light grey ground, and a dark shape in the middle.
    const std::uint32_t grey = 0xFFC8C8C8u;
    const std::uint32_t dark = 0xFF202020u;
    TImg image = Picture(20, 20, 0, grey, 2, 2, 16, 16);
    for (std::int32_t y = 7; y < 13; ++y)
        for (std::int32_t x = 7; x < 13; ++x) image.Row(y)[x] = dark;
    // A pixel of a slightly different grey is still background (within 25 on every channel).
    image.Row(4)[4] = 0xFFDDD5B0u;
    image.CutOutBackground();
    for (std::int32_t y = 0; y < 20; ++y) {
        for (std::int32_t x = 0; x < 20; ++x) {
            const bool inner = x >= 8 && x < 12 && y >= 8 && y < 12;
            const bool ground = !(x >= 6 && x < 14 && y >= 6 && y < 14);
            if (inner) {
                EXPECT_EQ(image.Row(y)[x], dark) << x << "," << y;
            } else if (ground) {
                EXPECT_EQ(image.Row(y)[x], 0u) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(image.Row(10)[7] >> 24, 255u * 2 / 5);  // the shape's left edge: 3 background cells
}

TEST(RemoveBackground, FlagsChooseTheStepsAndCutOutComesFirst) {
    platform::HeadlessUi ui;
    const std::uint32_t white = 0xFFFFFFFFu;
    const std::uint32_t dark = 0xFF1E1E3Cu;
    const TImg original = Picture(12, 10, white, dark, 4, 3, 4, 4);

    TImg none(original);
    none.RemoveBackground(0, 0xFFFFFF);
    TImg key(original);
    key.RemoveBackground(1, 0xFFFFFF);
    TImg keyOnly(original);
    keyOnly.ColorToAlpha(0xFFFFFF);
    TImg cut(original);
    cut.RemoveBackground(2, 0x000000);
    TImg cutOnly(original);
    cutOnly.CutOutBackground();
    TImg both(original);
    both.RemoveBackground(3, 0xFFFFFF);
    TImg bothByHand(original);
    bothByHand.CutOutBackground();
    bothByHand.ColorToAlpha(0xFFFFFF);

    for (std::int32_t y = 0; y < 10; ++y) {
        for (std::int32_t x = 0; x < 12; ++x) {
            EXPECT_EQ(none.Row(y)[x], original.Row(y)[x]);
            EXPECT_EQ(key.Row(y)[x], keyOnly.Row(y)[x]);
            EXPECT_EQ(cut.Row(y)[x], cutOnly.Row(y)[x]);
            EXPECT_EQ(both.Row(y)[x], bothByHand.Row(y)[x]);
        }
    }
    EXPECT_EQ(key.Row(5)[4], dark);                             // the key colour only touches white
    EXPECT_EQ(cut.Row(5)[4], (dark & 0xFFFFFFu) | 102u << 24);  // the cut fades the shape's edge
}

TEST(CutOutBackground, OneColumnAndOneRowPicturesStayInsideTheMask) {
    platform::HeadlessUi ui;
    TImg column(1, 7);
    column.Fill(0xFF808080u);
    column.CutOutBackground();
    EXPECT_EQ(column.Row(3)[0], 0u);
    // In a single row the cells above and below are spare cells: 3 of the nine are background.
    TImg row(9, 1);
    row.Fill(0xFF808080u);
    row.CutOutBackground();
    EXPECT_EQ(row.Row(0)[4], 0x66808080u);
}

}  // namespace
}  // namespace tallisk
