/*
 * Checks the Qt text rasteriser by measuring short texts, drawing them into one-bit masks,
 * eight-bit masks and 32-bit bitmaps, and inspecting the pixels. The fixture installs the raster
 * as the current one and offers a default font. One test compares masks bit by bit with a
 * reference drawn directly by QPainter, and another holds the ink to the rows LineInkRows
 * promises. The remaining tests cover drawing with no raster installed and the sizes a mask
 * accepts.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/TextRaster.h"
#include "platform/qt/QtTextRaster.h"

namespace tallisk::platform {
namespace {

const std::string kJapanese = "画像ﾌｧｲﾙ保存中 - ひらがなカタカナ漢字ＡＢＣ";

class QtTextRasterTest : public ::testing::Test {
protected:
    QtTextRaster raster;
    ScopedTextRaster installed{&raster};
    // A positive height is the height of the whole cell; a negative one, used further down, is the
    // font's pixel size with its sign turned.
    FontSpec font{"ＭＳゴシック", 40, false, false};
};

TEST_F(QtTextRasterTest, JapaneseTextHasARealGlyphForEveryCharacter) {
    ASSERT_TRUE(CurrentTextRaster().Available());
    // The requested face is answered with the default Japanese font, which is what the glyph
    // checks below then run against.
    EXPECT_EQ(raster.FamilyUsed(font), kDefaultJapaneseFont);
    const std::vector<std::uint32_t> glyphs = raster.GlyphIndexes(font, kJapanese);
    // One glyph per character (all of them are in the basic plane and none combine).
    const QString text = QString::fromUtf8(kJapanese.c_str());
    EXPECT_EQ(glyphs.size(), static_cast<std::size_t>(text.size()));
    for (std::size_t i = 0; i < glyphs.size(); ++i) EXPECT_NE(glyphs[i], 0u) << "character " << i;
}

TEST_F(QtTextRasterTest, PositiveHeightIsTheCellHeightAndWidthGrowsWithText) {
    const TextExtent one = raster.Measure(font, "漢");
    const TextExtent two = raster.Measure(font, "漢字");
    EXPECT_NEAR(one.Height, 40, 1);
    EXPECT_GT(one.Ascent, 0);
    EXPECT_LT(one.Ascent, one.Height);
    EXPECT_GT(one.Width, 20);
    EXPECT_NEAR(two.Width, 2 * one.Width, 1);
}

TEST_F(QtTextRasterTest, DrawsInkInsideTheCellAndKeepsAlpha) {
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(300, 120));
    // An alpha that is neither 0 nor 0xFF, so that drawing which touches it in either direction
    // shows up.
    for (std::int32_t y = 0; y < bitmap.Height; ++y)
        std::fill(bitmap.Row32(y), bitmap.Row32(y) + bitmap.Width, 0x40FFFFFFu);
    const TextExtent extent = raster.Measure(font, "漢字");
    ASSERT_TRUE(raster.Draw(bitmap, font, "漢字", 50, 30, 0x000000FFu));
    int ink = 0;
    for (std::int32_t y = 0; y < bitmap.Height; ++y) {
        for (std::int32_t x = 0; x < bitmap.Width; ++x) {
            const std::uint32_t p = bitmap.Row32(y)[x];
            ASSERT_EQ(p >> 24, 0x40u);
            // Pixels still white were not inked; the alpha check above covers them as well.
            if ((p & 0xFFFFFF) == 0xFFFFFF) continue;
            ++ink;
            // Two columns of slack on either side let strokes overhang the advance width slightly;
            // the rows get none.
            EXPECT_GE(x, 50 - 2);
            EXPECT_LT(x, 50 + extent.Width + 2);
            EXPECT_GE(y, 30);
            EXPECT_LT(y, 30 + extent.Height);
            // Blending blue into white lowers only red and green, so even a half-covered edge
            // pixel keeps 0xFF here.
            EXPECT_EQ(p & 0xFF, 0xFFu) << "blue text keeps the blue channel";
        }
    }
    EXPECT_GT(ink, 100);
}

TEST_F(QtTextRasterTest, MasksOfOneAndEightBitsCoverTheSameGlyphs) {
    CoverageMask grey;
    CoverageMask mono;
    ASSERT_TRUE(grey.Create(200, 60, 8));
    ASSERT_TRUE(mono.Create(200, 60, 1));
    ASSERT_TRUE(raster.DrawMask(grey, font, "漢字", 10, 5));
    ASSERT_TRUE(raster.DrawMask(mono, font, "漢字", 10, 5));
    int monoInk = 0;
    int greyInk = 0;
    int outside = 0;
    for (std::int32_t y = 0; y < 60; ++y) {
        for (std::int32_t x = 0; x < 200; ++x) {
            // One-bit rows hold the leftmost pixel in the high bit, so x = 10 is byte 1 shifted
            // right by 5. Eight-bit rows have one byte per pixel.
            const bool m = (mono.Bits[y * mono.Stride() + x / 8] >> (7 - x % 8)) & 1;
            const std::uint8_t g = grey.Bits[y * grey.Stride() + x];
            monoInk += m;
            greyInk += g >= 128;
            if (m && g == 0) ++outside;
        }
    }
    EXPECT_GT(monoInk, 100);
    EXPECT_GT(greyInk, 100);
    // The two depths are rasterised differently, so a few one-bit pixels may fall where the grey
    // mask is empty, but fewer than a tenth.
    EXPECT_LT(outside, monoInk / 10);
}

// One-bit ink of a text drawn plainly by Qt's painter over the whole target: coverage of at least
// half, the cell's corner at (x, y).
std::vector<bool> PlainInk(const FontSpec& spec, const std::string& text, int width, int height, int x,
                           int y) {
    QFont font;
    font.setFamilies({QString::fromUtf8(kDefaultJapaneseFont)});
    font.setBold(spec.Bold);
    font.setItalic(spec.Italic);
    font.setStyleStrategy(QFont::NoAntialias);
    // Works for negative heights only: -30 becomes a pixel size of 30, while a positive height
    // would give a size Qt does not accept.
    font.setPixelSize(-spec.Height);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is read.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // drawText takes the baseline, so the ascent is added to bring the cell's top to y.
        painter.drawText(QPointF(x, y + QFontMetricsF(font).ascent()), QString::fromStdString(text));
    }
    std::vector<bool> ink(static_cast<std::size_t>(width * height));
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) ink[row * width + col] = qAlpha(image.pixel(col, row)) >= 128;
    return ink;
}

TEST_F(QtTextRasterTest, KeptOneBitLinesGiveThePaintersInkWhereverTheyGo) {
    // Each line is drawn first (and kept), then again from what was kept: at every place, also
    // partly outside the mask, it adds the painter's ink to what the mask held.
    constexpr int kWidth = 150, kHeight = 70;
    const FontSpec fonts[] = {{kDefaultJapaneseFont, -30, false, false},
                              {kDefaultJapaneseFont, -17, true, true}};
    for (const FontSpec& spec : fonts)
        for (const std::string text : {"漢字かなｶﾅ", "12.5", "Wg,"})
            for (int dy : {-20, 0, 3, 50})
                for (int dx : {-60, -7, 0, 5, 9, 13, 120}) {
                    // The offsets push the line over each of the four edges, and the columns that
                    // are not multiples of eight make its bits straddle byte borders. Each text is
                    // drawn many times under one font, so the later draws can come from the kept
                    // line.
                    CoverageMask mask;
                    ASSERT_TRUE(mask.Create(kWidth, kHeight, 1));
                    // Scattered bits set beforehand show whether drawing adds to the mask or
                    // overwrites it; the copy below remembers them.
                    for (std::size_t i = 0; i < mask.Bits.size(); i += 11) mask.Bits[i] = 0x24;
                    const CoverageMask before = mask;
                    ASSERT_TRUE(raster.DrawMask(mask, spec, text, dx, dy));
                    const std::vector<bool> plain = PlainInk(spec, text, kWidth, kHeight, dx, dy);
                    for (int y = 0; y < kHeight; ++y)
                        for (int x = 0; x < kWidth; ++x) {
                            auto bit = [&](const CoverageMask& m) {
                                return ((m.Bits[y * m.Stride() + x / 8] >> (7 - x % 8)) & 1) != 0;
                            };
                            // A pixel must be set exactly when it was set before or the painter
                            // inks it. ASSERT stops at the first wrong one instead of reporting up
                            // to 150 * 70 = 10500.
                            ASSERT_EQ(bit(mask), bit(before) || plain[y * kWidth + x])
                                << text << " at " << dx << "," << dy << ": pixel " << x << "," << y;
                        }
                }
}

// The first and last row of a target holding ink, or {-1, -1}.
template <class Inked>
std::pair<int, int> InkedRows(int height, int width, Inked inked) {
    int first = -1;
    int last = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (inked(x, y)) {
                // The first inked row is recorded once while the last moves along. One inked pixel
                // settles a row, so the break goes on to the next.
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

// Takes a string and not a char because the combining marks passed in need two bytes each in
// UTF-8.
std::string Repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST_F(QtTextRasterTest, LinesInkOnlyThePromisedRowsAndOrdinaryTextsComeWhole) {
    constexpr int kWidth = 1200, kHeight = 1600, kTop = 600;
    // Mixes empty and named families with cell heights, pixel sizes and a height of 0, since the
    // promise has to hold for each kind of request.
    const FontSpec fonts[] = {{"", -30, false, false},          {kDefaultJapaneseFont, 40, false, false},
                              {"DejaVu Sans", 0, false, false}, {"DejaVu Serif", -17, true, true},
                              {"", -4, false, false},           {"", -200, true, false}};
    struct Line {
        std::string text;
        bool ordinary;
    };
    // Marks stacked on one letter reach as far as there are marks; the longer line is not kept.
    const Line lines[] = {{"Wg,|ÅÉ", true},
                          {kJapanese, true},
                          {"ｶﾞｷﾞ｢ﾟ｣", true},
                          {"e" + Repeated("\u0301", 40) + Repeated("\u0316", 40), false},
                          {"x" + Repeated("\u0301", 130), false}};
    for (const FontSpec& spec : fonts) {
        // The rows are relative to the y given when drawing: Top is negative, above the cell's
        // corner, and Bottom is the first row past the ink.
        const InkRows rows = raster.LineInkRows(spec);
        ASSERT_LT(rows.Top, 0);
        ASSERT_GT(rows.Bottom, 0);
        // The promised rows must fit inside the target. Otherwise its border would clip stray ink
        // and the check would pass for the wrong reason.
        ASSERT_GE(kTop + rows.Top, 0);
        ASSERT_LE(kTop + rows.Bottom, kHeight);
        for (const Line& line : lines) {
            SCOPED_TRACE(spec.Name + " " + std::to_string(spec.Height) + ": " + line.text);
            CoverageMask mono;
            CoverageMask grey;
            Bitmap bitmap;
            ASSERT_TRUE(mono.Create(kWidth, kHeight, 1));
            ASSERT_TRUE(grey.Create(kWidth, kHeight, 8));
            ASSERT_TRUE(bitmap.Create(kWidth, kHeight));
            for (std::int32_t y = 0; y < kHeight; ++y)
                std::fill(bitmap.Row32(y), bitmap.Row32(y) + kWidth, ~0u);
            ASSERT_TRUE(raster.DrawMask(mono, spec, line.text, 40, kTop));
            ASSERT_TRUE(raster.DrawMask(grey, spec, line.text, 40, kTop));
            ASSERT_TRUE(raster.Draw(bitmap, spec, line.text, 40, kTop, 0));
            // Each target has its own notion of ink: a set bit, a grey value above zero, or a
            // pixel that is no longer the opaque white filled in above.
            const std::pair<int, int> inked[] = {
                InkedRows(
                    kHeight, kWidth,
                    [&](int x, int y) { return (mono.Bits[y * mono.Stride() + x / 8] >> (7 - x % 8)) & 1; }),
                InkedRows(kHeight, kWidth,
                          [&](int x, int y) { return grey.Bits[y * grey.Stride() + x] != 0; }),
                InkedRows(kHeight, kWidth, [&](int x, int y) { return bitmap.Row32(y)[x] != ~0u; })};
            for (const auto& [first, last] : inked) {
                // Without this, a line that drew nothing would give -1 for both rows and slip
                // under the upper bound.
                ASSERT_GE(first, 0) << "the line leaves ink";
                EXPECT_GE(first, kTop + rows.Top);
                EXPECT_LT(last, kTop + rows.Bottom);
                if (line.ordinary) {
                    // Far from the promised rows' ends: nothing of an ordinary line is left out.
                    EXPECT_GE(first, kTop + rows.Top / 2);
                    // With promised rows from -40 to 80, for example, ordinary ink has to stay
                    // within rows 580 to 639, well short of where it would be cut off.
                    EXPECT_LT(last, kTop + rows.Bottom / 2);
                }
            }
        }
    }
}

TEST_F(QtTextRasterTest, TextOutsideTheTargetIsClipped) {
    CoverageMask grey;
    ASSERT_TRUE(grey.Create(20, 20, 8));
    // Drawing wholly outside the target is a success that changes nothing, not a failure.
    EXPECT_TRUE(raster.DrawMask(grey, font, "漢字", 500, -300));
    EXPECT_TRUE(std::all_of(grey.Bits.begin(), grey.Bits.end(), [](std::uint8_t b) { return b == 0; }));
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(10, 10));
    // A far-off position must be handled without an overflow or a write outside the 10 by 10
    // bitmap.
    EXPECT_TRUE(raster.Draw(bitmap, font, "漢字", -1000000, 5, 0));
}

TEST(HeadlessTextRaster, ReportsNotAvailableAndDrawsNothing) {
    TextRaster& raster = CurrentTextRaster();
    EXPECT_FALSE(raster.Available());
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(8, 8));
    EXPECT_FALSE(raster.Draw(bitmap, {"IPAexGothic", 20}, "漢", 0, 0, 0xFFFFFF));
    // A new bitmap starts as zeros, so any other byte would mean the refused draw had still
    // written something.
    EXPECT_TRUE(std::all_of(bitmap.Bits.begin(), bitmap.Bits.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(raster.GlyphIndexes({"IPAexGothic", 20}, "漢").empty());
    EXPECT_EQ(raster.Measure({"IPAexGothic", 20}, "漢").Width, 0);
}

TEST(CoverageMask, RefusesImpossibleDepthsAndSizes) {
    CoverageMask mask;
    EXPECT_FALSE(mask.Create(4, 4, 4));
    EXPECT_FALSE(mask.Create(-1, 4, 8));
    // At one byte per pixel this would take 10^10 bytes, more than 32 bits can count, so Create
    // has to refuse it.
    EXPECT_FALSE(mask.Create(100000, 100000, 8));
    ASSERT_TRUE(mask.Create(33, 2, 1));
    // 33 one-bit pixels need five bytes, and the row is padded to eight; two rows make the 16
    // bytes below. Code that walks a mask must therefore step by Stride() and not by the width.
    EXPECT_EQ(mask.Stride(), 8);
    EXPECT_EQ(mask.Bits.size(), 16u);
}

}  // namespace
}  // namespace tallisk::platform
