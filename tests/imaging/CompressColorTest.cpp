/*
 * Checks how a picture's colours are collected, cut down to a palette of at most 256 entries and
 * mapped to palette indexes. Each test feeds ARGB pixels to the quantiser, in most cases builds
 * the palette from what was gathered, and then looks at the palette bytes, at the quantiser's own
 * colour and weight lists, or at the indexes it writes. The order matters: Init, pictures added
 * one or more times, the palette, then mapping, which yields nothing while there is no palette.
 * Expected values are exact, so ties, sort order and integer rounding are part of what is held
 * fixed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "imaging/CompressColor.h"

namespace tallisk {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// Channels must lie in 0..255, since a larger value would spill into the channel above; the alpha
// byte stays zero until kOpaque is put in.
std::uint32_t Rgb(int r, int g, int b) { return static_cast<std::uint32_t>(r << 16 | g << 8 | b); }

class CompressColorTest : public ::testing::Test {
protected:
    void SetUp() override { quantiser.Init(); }
    void TearDown() override { quantiser.Release(); }

    // Without a width the pixels form a single row. An empty list therefore needs a width, or the
    // division is by zero.
    void Add(const std::vector<std::uint32_t>& pixels, std::int32_t width = 0) {
        const std::int32_t w = width ? width : static_cast<std::int32_t>(pixels.size());
        quantiser.AddImage(w, static_cast<std::int32_t>(pixels.size()) / w, pixels.data());
    }
    // Colors and Weights run in parallel. -1 means the colour is absent, which differs from weight
    // 0, the weight of the added black; of equal colours the first one answers.
    std::int64_t WeightOf(std::uint32_t colour) const {
        const auto at = std::find(quantiser.Colors.begin(), quantiser.Colors.end(), colour);
        return at == quantiser.Colors.end() ? -1 : quantiser.Weights[at - quantiser.Colors.begin()];
    }
    std::array<std::uint8_t, 3> Entry(int i) const {
        return {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    }

    TCompressColorF quantiser;
    // Zeroed for every test, because gtest builds a new fixture each time; the check that unused
    // entries are zero starts from this.
    std::array<std::uint8_t, 768> palette{};
};

TEST_F(CompressColorTest, RunsAndTwoColourAlternationsCountOnce) {
    const std::uint32_t a = kOpaque | Rgb(10, 20, 30);
    const std::uint32_t b = kOpaque | Rgb(200, 0, 0);
    const std::uint32_t c = 0x12000000u | Rgb(0, 0, 99);  // alpha is dropped
    Add({a, a, a, b, a, b, b, a, c, a});
    // c makes the quantiser forget a, although a was the pixel just before it, so the last a
    // counts again. The repeats in between add nothing.
    EXPECT_EQ(WeightOf(a & 0xFFFFFF), 2);  // counted at the start and after c
    EXPECT_EQ(WeightOf(b & 0xFFFFFF), 1);
    EXPECT_EQ(WeightOf(c & 0xFFFFFF), 1);
    // The remembered colours start afresh with every picture.
    Add({b});
    // Weights add up over pictures: 1 from the first and 1 from this one. Had b still been
    // remembered, it would have stayed at 1.
    EXPECT_EQ(WeightOf(b & 0xFFFFFF), 2);
    EXPECT_TRUE(std::is_sorted(quantiser.Colors.begin(), quantiser.Colors.end()));
}

TEST_F(CompressColorTest, CheckerboardOfTwoColoursCountsEachOnce) {
    std::vector<std::uint32_t> board(8 * 8);
    for (int i = 0; i < 64; ++i)
        board[i] = kOpaque | (((i / 8 + i % 8) % 2) ? Rgb(255, 255, 255) : Rgb(9, 9, 9));
    // Each row starts with the colour that ended the row above, so the row breaks bring in no
    // third colour and 32 pixels of each colour still weigh 1.
    Add(board, 8);
    ASSERT_EQ(quantiser.Colors.size(), 2u);
    EXPECT_EQ(quantiser.Weights[0], 1);
    EXPECT_EQ(quantiser.Weights[1], 1);
}

TEST_F(CompressColorTest, TwoHundredColoursKeepTheirValuesAfterABlackEntry) {
    std::vector<std::uint32_t> pixels;
    for (int i = 0; i < 200; ++i) pixels.push_back(kOpaque | Rgb(i + 1, 255 - i, (i * 7) % 256));
    Add(pixels);
    EXPECT_EQ(quantiser.MakePalette(palette.data(), false), 201);
    EXPECT_EQ(quantiser.Shift, 0);
    EXPECT_EQ(Entry(0), (std::array<std::uint8_t, 3>{0, 0, 0}));
    // Palette entries follow ascending 0xRRGGBB value, not the order in which the pixels came.
    std::vector<std::uint32_t> sorted(pixels);
    for (auto& p : sorted) p &= 0xFFFFFF;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 200; ++i) {
        const std::uint32_t c = sorted[i];
        EXPECT_EQ(Entry(i + 1), (std::array<std::uint8_t, 3>{std::uint8_t(c >> 16), std::uint8_t(c >> 8),
                                                             std::uint8_t(c)}));
    }
    EXPECT_TRUE(std::all_of(palette.begin() + 3 * 201, palette.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST_F(CompressColorTest, BlackOfThePictureStandsBesideTheAddedBlack) {
    Add({kOpaque, kOpaque | Rgb(1, 2, 3)});
    EXPECT_EQ(quantiser.MakePalette(palette.data(), false), 3);
    EXPECT_EQ(Entry(0), Entry(1));
    EXPECT_EQ(Entry(2), (std::array<std::uint8_t, 3>{1, 2, 3}));
}

TEST_F(CompressColorTest, MergingRemovesTheCheapestColourIntoItsFirstNearest) {
    // 257 grid colours 4 apart (nearest distance 16 each, weight 1) and the added black of weight 0:
    // black goes first (cost 0), then of the equal costs the last colour in order, (252, 12, 0),
    // whose first nearest in order is (248, 12, 0).
    std::vector<std::uint32_t> pixels;
    for (int i = 1; i <= 257; ++i) pixels.push_back(kOpaque | Rgb(4 * (i % 64), 4 * (i / 64), 0));
    Add(pixels);
    // 257 colours and the added black make 258 entries, so exactly two merges are needed.
    EXPECT_EQ(quantiser.MakePalette(palette.data(), false), 256);
    EXPECT_EQ(WeightOf(0), -1);
    EXPECT_EQ(WeightOf(Rgb(252, 12, 0)), -1);
    // Both neighbours are 16 away, but red is the highest byte, so (248, 12, 0) sorts before (252,
    // 8, 0) and takes the weight: 1 + 1 = 2.
    EXPECT_EQ(WeightOf(Rgb(248, 12, 0)), 2);
    EXPECT_EQ(WeightOf(Rgb(252, 8, 0)), 1);
    EXPECT_EQ(WeightOf(Rgb(4, 0, 0)), 1);
    EXPECT_EQ(Entry(0), (std::array<std::uint8_t, 3>{0, 4, 0}));  // the lowest remaining value
}

TEST_F(CompressColorTest, ManyColoursDropBitsAndExpandBackTowardWhite) {
    std::vector<std::uint32_t> pixels;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 16; ++g) pixels.push_back(kOpaque | Rgb(r, g, 0));
    Add(pixels);
    // A heavy light grey survives the merging; kept as 254, it is written as 255.
    std::vector<std::uint32_t> grey;
    // Three colours in turn defeat the memory for two-colour alternation, so each is counted over
    // and over and grows heavy; two alone would count once.
    for (int i = 0; i < 1000; ++i) {
        grey.push_back(kOpaque | Rgb(254, 254, 254));
        grey.push_back(kOpaque | Rgb(0, 0, 0));
        grey.push_back(kOpaque | Rgb(2, 2, 2));
    }
    Add(grey);
    EXPECT_EQ(quantiser.Shift, 1);
    EXPECT_LE(quantiser.Colors.size(), 2048u);
    // With a shift of 1 the lowest bit of each channel is gone: 256 reds by 16 greens shrink from
    // 4096 colours to 128 by 8, or 1024.
    for (std::uint32_t c : quantiser.Colors) EXPECT_EQ(c & 0x010101u, 0u);

    const std::int32_t count = quantiser.MakePalette(palette.data(), false);
    EXPECT_EQ(count, 256);
    EXPECT_NE(WeightOf(Rgb(254, 254, 254)), -1);
    bool white = false;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t c = quantiser.Colors[i];
        for (int ch = 0; ch < 3; ++ch) {
            const int kept = (c >> (16 - 8 * ch)) & 0xFF;
            // The palette bytes differ from Colors here: 126 stays 126, while 128 becomes 129 and
            // 254 becomes 255.
            EXPECT_EQ(palette[3 * i + ch], kept + (kept >= 128 ? 1 : 0)) << "entry " << i;
        }
        white = white || Entry(i) == std::array<std::uint8_t, 3>{255, 255, 255};
    }
    EXPECT_TRUE(white);
}

TEST_F(CompressColorTest, ErrorDiffusionSpreadsThreeEighthsRightAndDown) {
    Add({kOpaque | Rgb(255, 255, 255)});
    ASSERT_EQ(quantiser.MakePalette(palette.data(), false), 2);  // black, white
    const std::vector<std::uint32_t> grey(6, kOpaque | Rgb(128, 128, 128));
    std::array<std::uint8_t, 6> indexes{};
    // The diagonal takes what the two truncated shares leave, -127 + 47 + 47 = -33, so no error is
    // lost to rounding. The share to the right of a row's last pixel is dropped: the second row
    // starts from -47 alone.
    EXPECT_EQ(quantiser.MapImage(3, 2, grey.data(), indexes.data(), false), 2);
    // 128 -> white (e -127: right -47, below -47, below right -33); 81 -> black (e 81: 30, 30, 21);
    // 158 -> white (e -97: below -36).  Next row errors -47, -3, -15: 81 black; 128 + 27 white;
    // 128 - 52 black.
    EXPECT_EQ(indexes, (std::array<std::uint8_t, 6>{1, 0, 1, 0, 1, 0}));
}

TEST_F(CompressColorTest, TransparentEntryIsAKeyNoColourUses) {
    // The third pixel is transparent, yet its white is counted and gets an entry.
    const std::vector<std::uint32_t> pixels{kOpaque, kOpaque | Rgb(0, 0, 1), 0x00FFFFFFu,
                                            kOpaque | Rgb(0, 0, 255)};
    Add(pixels);
    // Colours: black (added, weight 0), black, 0x000001, 0x0000FF, white; 0 and 1 are taken.
    EXPECT_EQ(quantiser.MakePalette(palette.data(), true), 6);
    EXPECT_EQ(Entry(0), (std::array<std::uint8_t, 3>{0, 0, 2}));
    EXPECT_EQ(Entry(3), (std::array<std::uint8_t, 3>{0, 0, 1}));
    EXPECT_EQ(Entry(5), (std::array<std::uint8_t, 3>{255, 255, 255}));
    std::array<std::uint8_t, 4> indexes{};
    EXPECT_EQ(quantiser.MapImage(4, 1, pixels.data(), indexes.data(), true), 6);
    // Opaque black takes the first of the two equal black entries, 1, and the transparent pixel
    // takes the key at 0. The colours match exactly, so no error spreads to disturb the
    // neighbours.
    EXPECT_EQ(indexes, (std::array<std::uint8_t, 4>{1, 3, 0, 4}));
}

TEST_F(CompressColorTest, TransparentPaletteHoldsAtMost256EntriesWithTheKey) {
    std::vector<std::uint32_t> pixels;
    for (int i = 0; i < 600; ++i)
        pixels.push_back((i % 5 ? kOpaque : 0u) | Rgb(i % 256, (i * 3) % 256, i / 3));
    Add(pixels, 60);
    const std::int32_t count = quantiser.MakePalette(palette.data(), true);
    EXPECT_EQ(count, 256);
    // The key uses one of the 256 places, so the colours are merged down to 255.
    EXPECT_EQ(quantiser.Colors.size(), 255u);
    std::vector<std::uint8_t> indexes(pixels.size());
    quantiser.MapImage(60, 10, pixels.data(), indexes.data(), true);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] >> 24) {
            // Index 0 would show as transparent, so an opaque pixel must never get it, however
            // near its colour is to the key.
            EXPECT_GE(indexes[i], 1);
        } else {
            EXPECT_EQ(indexes[i], 0);
        }
    }
}

TEST_F(CompressColorTest, MappingTheSameImageTwiceGivesTheSameIndexes) {
    std::vector<std::uint32_t> pixels(96 * 64);
    std::uint32_t seed = 1;
    for (auto& p : pixels) {
        // Unsigned arithmetic wraps, and the fixed seed gives the same 6144 pixels on every run.
        seed = seed * 1664525u + 1013904223u;
        p = kOpaque | (seed >> 8);
    }
    Add(pixels, 96);
    EXPECT_GE(quantiser.Shift, 2);  // the caches now decide per bucket by the first colour seen
    const std::int32_t count = quantiser.MakePalette(palette.data(), false);
    EXPECT_LE(count, 256);
    std::vector<std::uint8_t> first(pixels.size());
    std::vector<std::uint8_t> second(pixels.size());
    quantiser.MapImage(96, 64, pixels.data(), first.data(), false);
    quantiser.MapImage(96, 64, pixels.data(), second.data(), false);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [&](std::uint8_t i) { return i < count; }));
}

TEST_F(CompressColorTest, MappingBeforeAPaletteWritesNothing) {
    Add({kOpaque | Rgb(1, 1, 1)});
    std::array<std::uint8_t, 1> index{77};
    const std::uint32_t pixel = kOpaque;
    EXPECT_EQ(quantiser.MapImage(1, 1, &pixel, index.data(), false), 0);
    // Adding a picture is not enough to map one: the count is 0 and the caller's buffer keeps its
    // old value.
    EXPECT_EQ(index[0], 77);
}

}  // namespace
}  // namespace tallisk
