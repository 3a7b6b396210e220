// Glyph masks drawn at every bit offset and partly outside the mask give the same ink, moved, as
// one drawn at a byte boundary, added to what the mask held.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/RichText.h"
#include "platform/qt/QtRichText.h"

namespace tallisk::platform {
namespace {

// The leftmost pixel is the highest bit of its byte: x = 10 lies in byte 1 and is shifted down by
// 7 - 2 = 5. No bounds are checked, so x and y must lie inside the mask.
bool Bit(const CoverageMask& m, int x, int y) {
    return (m.Bits[static_cast<std::size_t>(y * m.Stride() + x / 8)] >> (7 - x % 8)) & 1;
}

TEST(GlyphMask, EveryOffsetGivesTheSameInkMoved) {
    QtRichText engine;
    ScopedRichText installed{&engine};
    RichCharFormat format;
    // kLeft is 13 * 8, so the reference starts at a byte boundary.
    constexpr int kWidth = 300, kHeight = 160, kLeft = 104, kBaseline = 120;
    for (char16_t c : {u'漢', u'g', u'W', u'ｶ'}) {
        const std::u16string_view text(&c, 1);
        CoverageMask reference;
        ASSERT_TRUE(reference.Create(kWidth, kHeight, 1));
        ASSERT_TRUE(engine.DrawMask(reference, format, 104, text, kLeft, kBaseline));
        // The baseline moves to 20, 120 and 150 of 160 rows, the first pushing tall glyphs over
        // the top edge. Sideways, dx goes in steps of 7 far out and of 1 from -18 to 21, which
        // meets all eight bit positions; the start runs from -26, left of the mask, to 314, beyond
        // its width of 300.
        for (int dy : {-100, 0, 30})
            for (int dx = -130; dx <= 210; dx += dx < -20 || dx > 20 ? 7 : 1) {
                CoverageMask mask;
                ASSERT_TRUE(mask.Create(kWidth, kHeight, 1));
                // Earlier ink stays.
                for (std::size_t i = 0; i < mask.Bits.size(); i += 13) mask.Bits[i] = 0x41;
                const CoverageMask before = mask;
                ASSERT_TRUE(engine.DrawMask(mask, format, 104, text, kLeft + dx, kBaseline + dy));
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x) {
                        // Traces the pixel back to where it lay in the reference. Pixels from
                        // outside the reference count as blank, so the reference has to hold the
                        // whole glyph.
                        const int sx = x - dx, sy = y - dy;
                        const bool moved =
                            sx >= 0 && sx < kWidth && sy >= 0 && sy < kHeight && Bit(reference, sx, sy);
                        ASSERT_EQ(Bit(mask, x, y), Bit(before, x, y) || moved)
                            << static_cast<int>(c) << " at " << dx << "," << dy << ": pixel " << x << ","
                            << y;
                    }
            }
    }
}

// The installed Japanese font has no bold face: bold is drawn heavier all the same, on the mask and
// on a picture, small and large.
TEST(GlyphMask, BoldInksMoreThanRegularWithoutABoldFace) {
    QtRichText engine;
    ScopedRichText installed{&engine};
    const std::u16string text = u"漢字ab";
    for (int pixels : {24, 104}) {
        // Index 0 holds the regular result, index 1 the bold one.
        int ink[2] = {};
        std::int64_t picture[2] = {};
        for (int bold = 0; bold < 2; ++bold) {
            RichCharFormat format;
            format.Bold = bold == 1;
            CoverageMask mask;
            ASSERT_TRUE(mask.Create(600, 200, 1));
            ASSERT_TRUE(engine.DrawMask(mask, format, pixels, text, 10, 150));
            for (int y = 0; y < mask.Height; ++y)
                for (int x = 0; x < mask.Width; ++x) ink[bold] += Bit(mask, x, y);
            Bitmap bitmap;
            ASSERT_TRUE(bitmap.Create(600, 200));
            // Filled with white, so that untouched pixels add nothing to the sum below, while a
            // black one adds 255.
            for (std::int32_t y = 0; y < bitmap.Height; ++y)
                std::fill(bitmap.Row32(y), bitmap.Row32(y) + bitmap.Width, 0xFFFFFFFFu);
            ASSERT_TRUE(engine.Draw(bitmap, format, pixels, text, 10, 150));
            for (std::int32_t y = 0; y < bitmap.Height; ++y)
                for (std::int32_t x = 0; x < bitmap.Width; ++x)
                    picture[bold] += 255 - (bitmap.Row32(y)[x] & 0xFF);
        }
        // Without some regular ink, a few stray bold pixels would pass the next check. Bold must
        // exceed regular by over a tenth: 1000 pixels call for at least 1101.
        EXPECT_GT(ink[0], 50) << pixels;
        EXPECT_GT(ink[1], ink[0] * 11 / 10) << pixels;
        EXPECT_GT(picture[1], picture[0] * 11 / 10) << pixels;
    }
}

}  // namespace
}  // namespace tallisk::platform
