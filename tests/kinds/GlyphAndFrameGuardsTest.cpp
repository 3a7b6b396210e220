// Two places where pixels are combined: glyph masks written over each other, and the frame lines
// of text parts at their smallest widths and with fully transparent colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Colors.h"
#include "imaging/Image.h"
#include "kinds/TextObjData.h"

namespace tallisk {
namespace {

// A one-bit mask from rows of '.' (ink: a clear bit) and '#'.
MonoBitmap Mask(const std::vector<std::string>& rows) {
    MonoBitmap m;
    m.width = static_cast<int>(rows[0].size());
    m.height = static_cast<int>(rows.size());
    m.stride = (m.width + 31) / 32 * 4;
    m.bits.assign(static_cast<std::size_t>(m.stride * m.height), 0);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#')
                m.bits[static_cast<std::size_t>(y * m.stride + x / 8)] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
    return m;
}

TEST(GlyphMasks, AMoreOpaqueLevelReplacesThePixelAndALessOpaqueOneLeavesIt) {
    const MonoBitmap full = Mask({"....", "....", "....", "...."});
    const MonoBitmap quarter = Mask({"....", "####", "####", "####"});
    TImg image(IntRect{0, 0, 1, 1});
    image.Row(0)[0] = 0x40FF0000u;                                   // faint red
    image.BlendMask4x(full, 0x00FF0000u, 0, 0, 1, 1, false, false);  // platform blue
    EXPECT_EQ(image.Row(0)[0], 0xFF0000FFu) << "blue, not red and blue mixed";
    image.BlendMask4x(quarter, 0x000000FFu, 0, 0, 1, 1, false, false);
    EXPECT_EQ(image.Row(0)[0], 0xFF0000FFu);
    TImg turned(IntRect{0, 0, 1, 1});
    turned.Row(0)[0] = 0x30FFFF00u;
    turned.BlendMask4x(quarter, 0x00FF0000u, 0, 0, 1, 1, true, false);
    EXPECT_EQ(turned.Row(0)[0], 0x400000FFu);
}

TEST(TextFrameLines, GradedStyleTenBelowWidthThreeIsDrawnTwoWide) {
    for (std::int32_t width : {1, 2}) {
        TImg image(IntRect{0, 0, 12, 12});
        TTextObjData::DrawFrameLine(image, IntRect{0, 0, 12, 12}, 10, width, 0, 0xFF000000u, 0xFFFFFFFFu);
        EXPECT_NE(image.Row(6)[0] >> 24, 0u) << width;
        EXPECT_NE(image.Row(6)[1] >> 24, 0u) << width;
        EXPECT_EQ(image.Row(6)[2], 0u) << width;
    }
}

TEST(TextFrameLines, ARoundedCornerOfTransparentColoursOverNothingStaysTransparent) {
    TImg image(IntRect{0, 0, 30, 30});
    TTextObjData::DrawFrameLine(image, IntRect{0, 0, 30, 30}, 1, 3, 8, 0x00FF0000u, 0x00000000u);
    EXPECT_TRUE(image.IsFullyTransparent());
    // Over a visible pixel the transparent frame leaves the pixel's own colour.
    TImg over(IntRect{0, 0, 30, 30});
    over.Fill(0x80123456u);
    TTextObjData::DrawFrameLine(over, IntRect{0, 0, 30, 30}, 1, 3, 8, 0x00FF0000u, 0x00000000u);
    EXPECT_EQ(over.Row(15)[15], 0x80123456u);
}

}  // namespace
}  // namespace tallisk
