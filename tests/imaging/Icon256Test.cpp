#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/Image.h"
#include "platform/headless/Headless.h"

namespace tallisk {
namespace {

using IconData = std::array<std::uint8_t, kIcon256Bytes>;

std::uint32_t PaletteEntry(const IconData& icon, int i) {
    return std::uint32_t{icon[4 * i + 2]} << 16 | std::uint32_t{icon[4 * i + 1]} << 8 | icon[4 * i];
}
std::uint8_t IndexAt(const IconData& icon, int x, int y) { return icon[1024 + (31 - y) * 32 + x]; }
bool Transparent(const IconData& icon, int x, int y) {
    return (icon[2048 + (31 - y) * 4 + x / 8] >> (7 - x % 8)) & 1;
}

// Colours 3 apart in red and green, far from the cube colours and from grey 100.
std::uint32_t Spread(int k) {
    return static_cast<std::uint32_t>((3 + 3 * (k % 13)) << 16 | (3 + 3 * (k / 13)) << 8 | 7);
}

class Icon256Test : public ::testing::Test {
protected:
    // A white picture whose first pixels (row by row) take the given colours.
    TImg Picture(const std::vector<std::uint32_t>& colours) {
        TImg image(32, 32);
        image.Fill(0xFFFFFFFFu);
        for (std::size_t i = 0; i < colours.size(); ++i)
            image.Row(static_cast<int>(i / 32))[i % 32] = colours[i];
        return image;
    }

    platform::HeadlessUi ui;
    IconData icon{};
};

TEST_F(Icon256Test, LayoutCubeAndTransparency) {
    TImg image = Picture({0xFFFF0000u});
    image.Row(31)[0] = 0x19000000u | 0x123456;  // alpha 25: transparent
    image.Row(31)[1] = 0x1A000000u | 0x0A141E;  // alpha 26: visible, a colour of its own
    ASSERT_TRUE(image.EncodeIcon256(icon.data()));

    // The cube: red outermost, blue innermost, levels 0, 64, 128, 192, 255; stored B, G, R, 0.
    EXPECT_EQ(PaletteEntry(icon, 0), 0x000000u);
    EXPECT_EQ(PaletteEntry(icon, 1), 0x000040u);
    EXPECT_EQ(PaletteEntry(icon, 5), 0x004000u);
    EXPECT_EQ(PaletteEntry(icon, 25), 0x400000u);
    EXPECT_EQ(PaletteEntry(icon, 124), 0xFFFFFFu);
    EXPECT_EQ(icon[4 * 100 + 2], 0xFF);  // red (255, 0, 0) at 4 x 25
    EXPECT_EQ(icon[4 * 100 + 3], 0);
    EXPECT_EQ(PaletteEntry(icon, 125), 0x0A141Eu);
    for (int i = 126; i < 256; ++i) EXPECT_EQ(PaletteEntry(icon, i), 0u);

    EXPECT_EQ(IndexAt(icon, 0, 0), 100);  // the top row is written last
    EXPECT_EQ(icon[1024 + 31 * 32], 100);
    EXPECT_EQ(IndexAt(icon, 5, 5), 124);
    EXPECT_EQ(IndexAt(icon, 0, 31), 0);
    EXPECT_TRUE(Transparent(icon, 0, 31));
    EXPECT_EQ(icon[2048], 0x80);  // bottom row first, leftmost pixel in the high bit
    EXPECT_EQ(IndexAt(icon, 1, 31), 125);
    EXPECT_FALSE(Transparent(icon, 1, 31));
    EXPECT_FALSE(Transparent(icon, 0, 0));
}

TEST_F(Icon256Test, UpTo131ColoursOfThePictureAllStay) {
    std::vector<std::uint32_t> colours{0xFF646464u, 0xFF656464u};
    for (int k = 0; k < 129; ++k) colours.push_back(0xFF000000u | Spread(k));
    ASSERT_TRUE(Picture(colours).EncodeIcon256(icon.data()));
    for (std::size_t i = 0; i < colours.size(); ++i)
        EXPECT_EQ(PaletteEntry(icon, static_cast<int>(125 + i)), colours[i] & 0xFFFFFF);
    for (std::size_t i = 0; i < colours.size(); ++i)
        EXPECT_EQ(IndexAt(icon, static_cast<int>(i % 32), static_cast<int>(i / 32)), 125 + i);
}

TEST_F(Icon256Test, TheClosestColourGivesWayToTheLastOne) {
    // Grey 100 and its neighbour one step away are each other's nearest (distance 1): the first of
    // them goes, the last colour moves into its place, and grey 100 is drawn with the neighbour.
    std::vector<std::uint32_t> colours{0xFF646464u, 0xFF656464u};
    for (int k = 0; k < 130; ++k) colours.push_back(0xFF000000u | Spread(k));
    ASSERT_TRUE(Picture(colours).EncodeIcon256(icon.data()));
    EXPECT_EQ(PaletteEntry(icon, 125), Spread(129));
    EXPECT_EQ(PaletteEntry(icon, 126), 0x656464u);
    for (int k = 0; k < 129; ++k) EXPECT_EQ(PaletteEntry(icon, 127 + k), Spread(k));
    EXPECT_EQ(IndexAt(icon, 0, 0), 126);
    EXPECT_EQ(IndexAt(icon, 1, 0), 126);
    EXPECT_EQ(IndexAt(icon, 131 % 32, 131 / 32), 125);
}

TEST_F(Icon256Test, OnlyA32By32PictureIsEncoded) {
    icon.fill(0xAB);
    TImg image(32, 31);
    EXPECT_FALSE(image.EncodeIcon256(icon.data()));
    EXPECT_EQ(icon[0], 0xAB);
}

}  // namespace
}  // namespace tallisk
