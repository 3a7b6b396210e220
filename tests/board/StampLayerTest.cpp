// "@Draw" stamps into the 2-bit page layer: the blend of one pixel and the three stamp modes over a
// small layer, against bytes worked out by hand from the layer byte's layout (alpha in bits 6-7,
// then three 2-bit colour channels).
#include <gtest/gtest.h>

#include <array>

#include "board/QzExeRunLink.h"
#include "imaging/Image.h"

namespace tallisk {
namespace {

struct BlendCase {
    std::uint8_t layer;
    std::uint32_t pixel;  // 0xAARRGGBB
    std::int32_t h;
    std::uint8_t expected;
};

TEST(StampLayer, BlendOfOnePixelByHand) {
    const BlendCase cases[] = {
        // Over empty ink at full strength: the colours at 2-bit precision, full alpha.
        // p0 0x00 → 0, p1 0x80 → (384 + 127) / 255 = 2, p2 0xFF → 3; alpha 3.  3·64 + 0 + 2·4 + 3.
        {0x00, 0xFFFF8000, 255, 203},
        // Weak ink (alpha 1, channels 3, 0, 2) under h = 100: m = 100, h' = 255, alpha (300 + 127) / 255 = 1;
        // p0 0x40 → (192 + 127) / 255 = 1, p1 0xFF → 3, p2 0x00 → 0.  64 + 16 + 12 + 0.
        {0x72, 0x0000FF40, 100, 92},
        // Full white ink under black at h = 85: m = 255, h' = 85, each channel
        // ((255·170)·3 / 255 + 127) / 255 = 637 / 255 = 2; alpha 3.  192 + 32 + 8 + 2.
        {0xFF, 0xFF000000, 85, 234},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(BlendStampPixel(c.layer, c.pixel, c.h), c.expected);
    }
}

class StampInto : public ::testing::Test {
protected:
    // A 4×3 layer with ink in every byte of row 1 and a 2×2 image: opaque red top-left, transparent
    // top-right, half-transparent blue bottom-left, opaque black bottom-right.
    StampInto() : image(2, 2) {
        layer.fill(0);
        for (int x = 0; x < 4; ++x) layer[4 + x] = 0xC0;  // black ink, full alpha
        image.Row(0)[0] = 0xFFFF0000;
        image.Row(0)[1] = 0x00FFFFFF;
        image.Row(1)[0] = 0x800000FF;
        image.Row(1)[1] = 0xFF000000;
    }
    // The image stamped with its top-left at layer pixel (1, 0).
    IntRect Stamp(std::int32_t alpha) {
        return StampIntoLayer(layer.data(), 4, &image, IntRect{1, 0, 3, 2}, 0, 0, alpha);
    }
    std::array<std::uint8_t, 12> layer{};
    TImg image;
};

TEST_F(StampInto, PaintsWithThePixelsOwnAlphaAndLeavesTransparentPixels) {
    const IntRect changed = Stamp(255);
    // Red (p2 = 0xFF) over empty: 0xC0 | 3.  Blue at h = 128 over black ink: m = 255, h' = 128,
    // p0 channel ((255·128)·3 / 255 + 127) / 255 = (384 + 127) / 255 = 2, the others 0.
    const std::array<std::uint8_t, 12> expected = {0x00, 0xC3, 0x00, 0x00,  //
                                                   0xC0, 0xE0, 0xC0, 0xC0,  //
                                                   0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(layer, expected);
    EXPECT_EQ(changed, (IntRect{1, 0, 2, 2}));  // black over black ink changes nothing
}

TEST_F(StampInto, NegativeAlphaErasesInkUnderEveryVisiblePixel) {
    const IntRect changed = Stamp(-1);
    const std::array<std::uint8_t, 12> expected = {0x00, 0x00, 0x00, 0x00,  //
                                                   0xC0, 0x00, 0x00, 0xC0,  //
                                                   0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(layer, expected);
    EXPECT_EQ(changed, (IntRect{1, 1, 3, 2}));
}

TEST_F(StampInto, ZeroAlphaWipesTheWholeRectangleTransparentPixelsIncluded) {
    layer[2] = 0x41;
    const IntRect changed = StampIntoLayer(layer.data(), 4, nullptr, IntRect{1, 0, 3, 2}, 0, 0, 0);
    const std::array<std::uint8_t, 12> expected = {0x00, 0x00, 0x00, 0x00,  //
                                                   0xC0, 0x00, 0x00, 0xC0,  //
                                                   0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(layer, expected);
    EXPECT_EQ(changed, (IntRect{1, 0, 3, 2}));
}

TEST_F(StampInto, NothingChangedGivesAnEmptyBox) {
    layer.fill(0);
    EXPECT_TRUE(Stamp(-1).IsEmpty());
    EXPECT_TRUE(StampIntoLayer(layer.data(), 4, nullptr, IntRect{0, 0, 4, 3}, 0, 0, 0).IsEmpty());
}

}  // namespace
}  // namespace tallisk
