// Glyph masks drawn at every bit offset and partly outside the mask give the same ink, moved, as
// one drawn at a byte boundary, added to what the mask held.
#include <gtest/gtest.h>

#include <string>

#include "platform/RichText.h"
#include "platform/qt/QtRichText.h"

namespace tallisk::platform {
namespace {

bool Bit(const CoverageMask& m, int x, int y) {
    return (m.Bits[static_cast<std::size_t>(y * m.Stride() + x / 8)] >> (7 - x % 8)) & 1;
}

TEST(GlyphMask, EveryOffsetGivesTheSameInkMoved) {
    QtRichText engine;
    ScopedRichText installed{&engine};
    RichCharFormat format;
    constexpr int kWidth = 300, kHeight = 160, kLeft = 104, kBaseline = 120;
    for (char16_t c : {u'漢', u'g', u'W', u'ｶ'}) {
        const std::u16string_view text(&c, 1);
        CoverageMask reference;
        ASSERT_TRUE(reference.Create(kWidth, kHeight, 1));
        ASSERT_TRUE(engine.DrawMask(reference, format, 104, text, kLeft, kBaseline));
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
                        const int sx = x - dx, sy = y - dy;
                        const bool moved =
                            sx >= 0 && sx < kWidth && sy >= 0 && sy < kHeight && Bit(reference, sx, sy);
                        ASSERT_EQ(Bit(mask, x, y), Bit(before, x, y) || moved)
                            << static_cast<int>(c) << " at " << dx << "," << dy << ": pixel " << x
                            << "," << y;
                    }
            }
    }
}

}  // namespace
}  // namespace tallisk::platform
