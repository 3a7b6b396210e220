/*
 * Checks TImg::DrawText with a fake rasteriser that paints solid blocks in place of glyphs, so
 * that every pixel can be worked out by hand. DrawText has the text drawn into a bitmap twice as
 * wide and high as the picture, then gathers four subpixels into the alpha of each picture pixel
 * and blends the text colour in. The fake records what Draw was given, and the tests compare both
 * that record and the picture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Image.h"
#include "platform/TextRaster.h"
#include "platform/headless/Headless.h"

namespace tallisk {
namespace {

// Draws every text as a solid block of ink `width` x `height` with its top-left corner at the
// position asked for, in the blue value `blue`.
class BlockRaster final : public platform::TextRaster {
public:
    bool Available() const override { return true; }
    // The extent ignores the text, so a test fixes it through width and height before it draws.
    platform::TextExtent Measure(const platform::FontSpec& font, std::string_view) override {
        measuredFont = font;
        return {width, height, height};
    }
    platform::InkRows LineInkRows(const platform::FontSpec&) override { return {0, height}; }
    bool Draw(platform::Bitmap& target, const platform::FontSpec& font, std::string_view text, std::int32_t x,
              std::int32_t y, std::uint32_t colour) override {
        drawnFont = font;
        drawnText = std::string(text);
        drawnAt = {x, y};
        drawnColour = colour;
        targetSize = {target.Width, target.Height};
        // Clipped to the target, because centred text wider than the bitmap starts at a negative
        // x.
        for (std::int32_t by = std::max(y, 0); by < std::min(y + height, target.Height); ++by)
            for (std::int32_t bx = std::max(x, 0); bx < std::min(x + width, target.Width); ++bx)
                target.Row32(by)[bx] = (target.Row32(by)[bx] & 0xFFFFFF00u) | blue;
        return true;
    }
    bool DrawMask(platform::CoverageMask&, const platform::FontSpec&, std::string_view, std::int32_t,
                  std::int32_t) override {
        return false;
    }
    std::vector<std::uint32_t> GlyphIndexes(const platform::FontSpec&, std::string_view) override {
        return {};
    }
    std::string FamilyUsed(const platform::FontSpec&) override { return "block"; }

    std::int32_t width = 20;
    std::int32_t height = 10;
    // 0 is full ink and 255 none; a subpixel adds (255 - blue) / 4 to the alpha.
    std::uint32_t blue = 0;
    platform::FontSpec measuredFont;
    platform::FontSpec drawnFont;
    std::string drawnText;
    // The -1 stands until Draw is called, which is how the empty-text test sees that it was not.
    std::pair<std::int32_t, std::int32_t> drawnAt{-1, -1};
    std::pair<std::int32_t, std::int32_t> targetSize{0, 0};
    std::uint32_t drawnColour = 0xFFFFFFFF;
};

class ImageTextTest : public ::testing::Test {
protected:
    platform::HeadlessUi ui;
    BlockRaster raster;
    // Declared after raster so that it is destroyed first, while the raster it points to still
    // exists.
    platform::ScopedTextRaster installed{&raster};
};

TEST_F(ImageTextTest, CentredTextLandsAtHalfTheFreeWidthOfTheDoubleSizeBitmap) {
    TImg image(40, 20);
    image.DrawText("ページ 1", 36, 0x123456, true);
    EXPECT_EQ(raster.targetSize, (std::pair<std::int32_t, std::int32_t>{80, 40}));
    EXPECT_EQ(raster.drawnAt, (std::pair<std::int32_t, std::int32_t>{30, 7}));  // (80 - 20) / 2, 36 * 7 / 36
    EXPECT_EQ(raster.drawnText, "ページ 1");
    EXPECT_EQ(raster.drawnFont.Name, "ＭＳゴシック");
    EXPECT_EQ(raster.drawnFont.Height, 36);
    // The text is drawn in black whatever its colour; 0x123456 only comes in when the subpixels
    // are gathered.
    EXPECT_EQ(raster.drawnColour, 0u);

    // Bitmap rows 7..16 and columns 30..49: picture rows 4..7 gather four inked subpixels (252,
    // made opaque), rows 3 and 8 only two (126); columns 15..24.
    for (std::int32_t y = 0; y < 20; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) {
            const std::uint32_t p = image.Row(y)[x];
            std::uint32_t alpha = 0;
            // Row 3 covers bitmap rows 6 and 7, of which only 7 has ink: two subpixels of 255 / 4
            // = 63 make 126.
            if (x >= 15 && x < 25) alpha = (y >= 4 && y <= 7) ? 255 : (y == 3 || y == 8) ? 126 : 0;
            EXPECT_EQ(p, alpha ? (alpha << 24 | 0x123456u) : 0u) << x << "," << y;
        }
    }
}

TEST_F(ImageTextTest, LeftAlignedTextStartsAtTheEdgeAndBlendsOverThePicture) {
    TImg image(10, 10);
    image.Fill(0xFFFFFFFFu);
    raster.width = 4;
    raster.height = 3;
    image.DrawText("A", 0, 0xFF0000, false);
    EXPECT_EQ(raster.drawnAt, (std::pair<std::int32_t, std::int32_t>{0, 0}));
    // Bitmap rows 0..2: row 0 of the picture has four subpixels, row 1 two.
    EXPECT_EQ(image.Row(0)[0], 0xFFFF0000u);
    EXPECT_EQ(image.Row(0)[1], 0xFFFF0000u);
    // Green and blue keep 255 - 126 = 129 = 0x81 of the white.
    EXPECT_EQ(image.Row(1)[0], 0xFFFF8181u);  // red at 126 over white, rounded
    EXPECT_EQ(image.Row(0)[2], 0xFFFFFFFFu);
    EXPECT_EQ(image.Row(2)[0], 0xFFFFFFFFu);
}

TEST_F(ImageTextTest, GreySubpixelsAddAQuarterOfTheirInk) {
    TImg image(4, 4);
    raster.width = 2;
    raster.height = 2;
    raster.blue = 128;
    image.DrawText("x", 0, 0x00FF00, false);
    // Each subpixel is divided before the sum: 127 / 4 = 31, and four of them make 124, not 127.
    EXPECT_EQ(image.Row(0)[0], (4u * ((255 - 128) / 4)) << 24 | 0x00FF00u);
    EXPECT_EQ(image.Row(0)[1], 0u);
}

TEST_F(ImageTextTest, WideTextCentresToTheLeftOfTheBitmap) {
    TImg image(5, 5);
    raster.width = 15;
    image.DrawText("long", 0, 0, true);
    // -5 / 2 is -2, as integer division drops the fraction towards zero.
    EXPECT_EQ(raster.drawnAt.first, (10 - 15) / 2);
}

TEST_F(ImageTextTest, EmptyTextChangesNothing) {
    TImg image(8, 8);
    image.Fill(0x80102030u);
    image.DrawText("", 20, 0xFFFFFF, true);
    EXPECT_EQ(raster.drawnAt.first, -1);
    EXPECT_EQ(image.Row(3)[3], 0x80102030u);
}

// Stays outside the fixture, so that no BlockRaster is installed.
TEST(ImageTextHeadless, WithoutATextRasteriserNothingIsDrawn) {
    platform::HeadlessUi ui;
    TImg image(8, 8);
    image.Fill(0xFF000000u);
    image.DrawText("テキスト", 20, 0xFFFFFF, true);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x) EXPECT_EQ(image.Row(y)[x], 0xFF000000u);
}

}  // namespace
}  // namespace tallisk
