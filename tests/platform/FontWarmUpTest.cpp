/*
 * Compares text measurements taken while a FontWarmUp is alive with the same ones taken after it
 * is gone. MeasureWith gathers extent, glyph indexes and family for each pair of font and text,
 * first into a list and then again from a new raster, and the two must be equal.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/TextRaster.h"
#include "platform/qt/QtFontWarmUp.h"
#include "platform/qt/QtTextRaster.h"

namespace tallisk::platform {
namespace {

struct Measured {
    TextExtent Extent;
    std::vector<std::uint32_t> Glyphs;
    std::string Family;
};

Measured MeasureWith(QtTextRaster& raster, const FontSpec& font, const std::string& text) {
    return {raster.Measure(font, text), raster.GlyphIndexes(font, text), raster.FamilyUsed(font)};
}

// Texts measured on the main thread while the fonts are being set up on the other one come out as
// they do once that is over, measured afresh.
TEST(FontWarmUp, TextMeasuredWhileTheFontsAreSetUpMeasuresAsAfterwards) {
    const std::vector<FontSpec> fonts = {
        {"ＭＳゴシック", 40, false, false}, {kDefaultJapaneseFont, -24, true, false}, {"", 0, false, true}};
    const std::vector<std::string> texts = {"TEXT", "画像ﾌｧｲﾙ保存中 ひらがな漢字"};
    std::vector<Measured> during;
    {
        // Declared before the warm-up, so the raster outlives it: locals are destroyed in reverse
        // order.
        QtTextRaster raster;
        const FontWarmUp warmUp;
        for (const FontSpec& font : fonts)
            for (const std::string& text : texts) during.push_back(MeasureWith(raster, font, text));
    }
    // A new raster can't hand back anything the first one may have kept.
    QtTextRaster fresh;
    // Walks the list in the order it was filled, texts within fonts: the second text of the third
    // font is entry 2 * 2 + 1 = 5.
    std::size_t i = 0;
    for (const FontSpec& font : fonts) {
        for (const std::string& text : texts) {
            const Measured after = MeasureWith(fresh, font, text);
            const Measured& before = during[i++];
            SCOPED_TRACE(font.Name + " " + std::to_string(font.Height) + " " + text);
            EXPECT_GT(after.Extent.Width, 0);
            EXPECT_EQ(before.Extent.Width, after.Extent.Width);
            EXPECT_EQ(before.Extent.Height, after.Extent.Height);
            EXPECT_EQ(before.Extent.Ascent, after.Extent.Ascent);
            EXPECT_EQ(before.Glyphs, after.Glyphs);
            EXPECT_EQ(before.Family, after.Family);
        }
    }
}

}  // namespace
}  // namespace tallisk::platform
