/*
 * Checks the Qt rich text engine by the figures it reports and by the pixels it leaves behind. The
 * fixture installs a QtRichText as the current engine for the length of each of its tests, which
 * change the shared format and then ask for glyphs and extents, or draw and examine the ink. The
 * closing test goes without the fixture, so it meets whatever CurrentRichText() returns when no
 * engine is installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/Codec.h"
#include "platform/RichText.h"
#include "platform/qt/QtRichText.h"

namespace tallisk::platform {
namespace {

const std::u16string kMixed = u"画像の保存 - Save ｶﾀｶﾅ ひらがな ABC xyz 123";

// Starts inside out, so the first inked pixel sets all four edges. Without ink, right stays -1 and
// Width() is meaningless, so check right first. The edges are inclusive, hence the + 1.
struct InkBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

InkBox InkOf(const CoverageMask& mask) {
    InkBox box;
    for (int y = 0; y < mask.Height; ++y) {
        for (int x = 0; x < mask.Width; ++x) {
            // The leftmost pixel is the high bit of its byte: x = 10 is byte 1, bit 0x80 >> 2 =
            // 0x20.
            if (mask.Bits[static_cast<std::size_t>(y * mask.Stride() + x / 8)] & (0x80 >> (x % 8))) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

class QtRichTextTest : public ::testing::Test {
protected:
    QtRichText engine;
    // Declared after the engine and so destroyed before it: the installation must not outlast the
    // object it points to.
    ScopedRichText installed{&engine};
    RichCharFormat format;  // the board's default face, which falls back to the Japanese font
};

TEST_F(QtRichTextTest, JapaneseAndLatinHaveRealGlyphsInBothDirections) {
    ASSERT_TRUE(CurrentRichText().Available());
    for (const char* face : {"ＭＳ ゴシック", "@ＭＳ ゴシック", "Arial", "@IPAexGothic"}) {
        format.Face = face;
        const std::vector<std::uint32_t> glyphs = engine.GlyphIndexes(format, 40, kMixed);
        // The sizes can match because each character of kMixed is a single UTF-16 unit; one
        // outside the basic plane would break the comparison.
        ASSERT_EQ(glyphs.size(), kMixed.size()) << face;
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            EXPECT_NE(glyphs[i], 0u) << face << " character " << i;
    }
}

TEST_F(QtRichTextTest, MeasuresAdvanceCellAndAscent) {
    const TextExtent one = engine.Measure(format, 40, u"漢");
    const TextExtent two = engine.Measure(format, 40, u"漢字");
    EXPECT_NEAR(one.Width, 40, 2);  // full width: one em
    EXPECT_GE(one.Height, 40);
    EXPECT_GT(one.Ascent, 20);
    EXPECT_LT(one.Ascent, one.Height);
    EXPECT_NEAR(two.Width, 2 * one.Width, 1);
    format.Face = "@ＭＳ ゴシック";
    EXPECT_EQ(engine.Measure(format, 40, u"漢字").Width, two.Width);
}

// "一" is one horizontal stroke: in a vertical face it is turned a quarter turn in its cell (so
// that the column, turned back, shows it upright), while a Latin dash keeps lying.
TEST_F(QtRichTextTest, VerticalFaceTurnsUprightCharactersOnly) {
    struct Case {
        const char* face;
        char16_t c;
        bool tall;
    };
    const Case cases[] = {{"ＭＳ ゴシック", u'一', false},
                          {"@ＭＳ ゴシック", u'一', true},
                          {"@ＭＳ ゴシック", u'\u2014', false}};
    for (const Case& c : cases) {
        format.Face = c.face;
        CoverageMask mask;
        ASSERT_TRUE(mask.Create(160, 160, 1));
        const TextExtent e = engine.Measure(format, 80, std::u16string_view(&c.c, 1));
        // The y handed over is the baseline: adding the ascent to 20 puts the cell's top at row
        // 20, clear of the mask's edge.
        ASSERT_TRUE(engine.DrawMask(mask, format, 80, std::u16string_view(&c.c, 1), 20, 20 + e.Ascent));
        const InkBox ink = InkOf(mask);
        ASSERT_GE(ink.right, 0) << c.face;
        if (c.tall) {
            EXPECT_GT(ink.Height(), 3 * ink.Width()) << c.face;
        } else {
            EXPECT_GT(ink.Width(), 3 * ink.Height()) << c.face;
        }
    }
}

TEST_F(QtRichTextTest, DrawsColouredTextIntoA32BitBitmap) {
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(200, 60));
    format.Colour = 0xFF0000;
    ASSERT_TRUE(engine.Draw(bitmap, format, 40, u"漢字", 4, 44));
    int red = 0;
    for (int y = 0; y < bitmap.Height; ++y) {
        const std::uint32_t* row = bitmap.Row32(y);
        // Counts fully opaque, pure red pixels; blended edge pixels are left out, so the threshold
        // of 50 is about the strokes' cores.
        for (int x = 0; x < bitmap.Width; ++x)
            if ((row[x] >> 24) == 0xFF && (row[x] & 0xFFFFFF) == 0xFF0000) ++red;
    }
    EXPECT_GT(red, 50);
}

TEST(HeadlessRichText, ReportsNotAvailable) {
    RichTextEngine& engine = CurrentRichText();
    EXPECT_FALSE(engine.Available());
    RichCharFormat format;
    EXPECT_EQ(engine.Measure(format, 40, u"漢").Width, 0);
    CoverageMask mask;
    ASSERT_TRUE(mask.Create(8, 8, 1));
    EXPECT_FALSE(engine.DrawMask(mask, format, 40, u"漢", 0, 4));
    EXPECT_TRUE(engine.GlyphIndexes(format, 40, u"漢").empty());
}

}  // namespace
}  // namespace tallisk::platform
