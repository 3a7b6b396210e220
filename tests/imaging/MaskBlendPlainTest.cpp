// The glyph-mask blends against plain per-pixel readings of their rules: every output pixel counts
// the bits of its 4 x 4 (2 x 2) block on its own, on masks with blank stretches, dense ink and
// scattered dots, placed partly outside the picture, in both directions and with both level tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "common/Colors.h"
#include "imaging/Image.h"

namespace tallisk {
namespace {

bool Bit(const MonoBitmap& m, std::int64_t x, std::int64_t y) {
    // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1, shifted right by 5.
    // There is no bounds check, so callers must clip to the mask first.
    return (m.bits[static_cast<std::size_t>(y * m.stride + x / 8)] >> (7 - x % 8)) & 1;
}

void PlainBlend4x(TImg& img, const MonoBitmap& mask, std::uint32_t colour, std::int64_t x, std::int64_t y,
                  std::int64_t w, std::int64_t h, bool swap, bool inverted) {
    const std::uint32_t c = ColorToPixel(colour) & 0x00FFFFFFu;
    // One level for each count from 0 to 16 of clear bits, which are the ink here. Count 8 gives
    // alpha 128; 16 * 16 = 256 would not fit the byte, so the last level is set apart to 255.
    std::array<std::uint32_t, 17> levels{};
    for (std::uint32_t k = 1; k <= 15; ++k) levels[k] = c | (16 * k) << 24;
    levels[16] = c | 0xFF000000u;
    // Reversed, a block with all 16 bits clear gives 0, so the set bits become the ink.
    if (inverted) std::reverse(levels.begin(), levels.end());
    // Only whole blocks that the mask really holds are read: 164 columns give 41 blocks even when
    // 50 are asked for.
    w = std::min<std::int64_t>(w, std::min<std::int64_t>(mask.width, mask.stride * 8) / 4);
    h = std::min<std::int64_t>(h, std::min<std::int64_t>(mask.height, mask.bits.size() / mask.stride) / 4);
    // With swapped axes x runs down the picture, so it is limited by the height, and y by the
    // width.
    w = std::min<std::int64_t>(w, (swap ? img.Height : img.Width) - x);
    h = std::min<std::int64_t>(h, (swap ? img.Width : img.Height) - y);
    for (std::int64_t i = 0; i < h; ++i)
        for (std::int64_t j = 0; j < w; ++j) {
            int zeros = 0;
            for (int r = 0; r < 4; ++r)
                for (int q = 0; q < 4; ++q) zeros += Bit(mask, 4 * j + q, 4 * i + r) ? 0 : 1;
            const std::int64_t column = swap ? img.Width - 1 - (y + i) : x + j;
            const std::int64_t row = swap ? x + j : y + i;
            // Skipping pixels, rather than moving the start, keeps i and j in step with the mask's
            // blocks when x or y is negative.
            if (x + j < 0 || column < 0 || column >= img.Width || row < 0 || row >= img.Height) continue;
            // A more opaque level takes the pixel over.
            std::uint32_t& pixel = img.Row(static_cast<std::int32_t>(row))[column];
            const std::uint32_t level = levels[static_cast<std::size_t>(zeros)];
            if ((level >> 24) > (pixel >> 24)) pixel = level;
        }
}

// Five levels of the set bits of each 2 x 2 block, blended over the pixel by its alpha.
void PlainBlend2x(TImg& img, const MonoBitmap& mask, std::uint32_t colour, std::int64_t x, std::int64_t y,
                  std::int64_t w, std::int64_t h, bool inverted) {
    // Here set bits are the ink, the reverse of the 4 x 4 blend, and the colour is used in pixel
    // order as it comes.
    std::array<std::uint32_t, 5> alphas{0, 64, 128, 192, 255};
    if (inverted) std::reverse(alphas.begin(), alphas.end());
    w = std::min<std::int64_t>(w, std::min<std::int64_t>(mask.width, mask.stride * 8) / 2);
    h = std::min<std::int64_t>(h, std::min<std::int64_t>(mask.height, mask.bits.size() / mask.stride) / 2);
    for (std::int64_t i = 0; i < h; ++i)
        for (std::int64_t j = 0; j < w; ++j) {
            if (x + j < 0 || y + i < 0 || x + j >= img.Width || y + i >= img.Height) continue;
            int ink = 0;
            for (int r = 0; r < 2; ++r)
                for (int q = 0; q < 2; ++q) ink += Bit(mask, 2 * j + q, 2 * i + r) ? 1 : 0;
            const std::uint32_t m = alphas[static_cast<std::size_t>(ink)];
            // Over a transparent pixel a zero m would also make t zero, and channel would divide
            // by m + t = 0.
            if (m == 0) continue;
            std::uint32_t& p = img.Row(static_cast<std::int32_t>(y + i))[x + j];
            const std::uint32_t d = p >> 24;
            const std::uint32_t t = d * (255 - m) / 255;
            auto channel = [&](int shift) {
                return (m * ((colour >> shift) & 0xFF) + t * ((p >> shift) & 0xFF)) / (m + t) << shift;
            };
            // The alpha is the larger of the two, not their sum. The channels are all read from
            // the old p before it is overwritten.
            p = std::max(d, m) << 24 | channel(16) | channel(8) | channel(0);
        }
}

// Ink where `dense` says, as rows of 4 x 4 blocks: blank blocks, full blocks and scattered dots.
MonoBitmap Mask(int width, int height, int kind) {
    MonoBitmap m;
    m.width = width;
    m.height = height;
    m.stride = (width + 31) / 32 * 4;
    m.bits.assign(static_cast<std::size_t>(m.stride * height), 0);
    std::uint32_t seed = 99u + static_cast<std::uint32_t>(kind);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Stepped for every pixel whatever the kind, from a fixed start, so the dots are the
            // same on each run. The kinds below take higher bits, since the low bits of such a
            // generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            bool ink = false;
            if (kind == 1) ink = (seed >> 16) % 2 == 0;
            // Blocks 0 to 2 of every nine are solid, block 5 is dotted and the rest are blank.
            if (kind == 2) ink = x / 4 % 9 < 3 || (x / 4 % 9 == 5 && (seed >> 20) % 3 == 0);
            // The bar covers columns 71 to 89 from row 9 on, off the block grid, so its edges give
            // partly inked blocks.
            if (kind == 3) ink = x > 70 && x < 90 && y > 8;
            if (ink)
                m.bits[static_cast<std::size_t>(y * m.stride + x / 8)] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    return m;
}

TEST(BlendMask4xPlain, EveryPlacementAndTableGivesThePlainPixels) {
    // From x = 17 the 41 blocks would reach position 57, past the picture's 37 columns or,
    // swapped, its 29 rows; the negative values cut the start instead.
    for (int kind : {0, 1, 2, 3})
        for (bool swap : {false, true})
            for (bool inverted : {true, false})
                for (std::int32_t x : {-9, -1, 0, 3, 17})
                    for (std::int32_t y : {-2, 0, 5}) {
                        const MonoBitmap mask = Mask(164, 36, kind);
                        TImg fast(IntRect{0, 0, 37, 29});
                        // One pixel in five has an alpha equal to its column. Column 20 then beats
                        // the lowest level, 16, but yields to the next, 32.
                        for (int r = 0; r < fast.Height; ++r)
                            for (int c = 0; c < fast.Width; ++c)
                                fast.Row(r)[c] =
                                    (r * 37 + c) % 5 == 0 ? 0x01020304u * static_cast<std::uint32_t>(c) : 0;
                        TImg plain(fast);
                        fast.BlendMask4x(mask, 0x00336699, x, y, 50, 12, swap, inverted);
                        PlainBlend4x(plain, mask, 0x00336699, x, y, 50, 12, swap, inverted);
                        for (int r = 0; r < fast.Height; ++r)
                            ASSERT_EQ(std::vector<std::uint32_t>(fast.Row(r), fast.Row(r) + fast.Width),
                                      std::vector<std::uint32_t>(plain.Row(r), plain.Row(r) + plain.Width))
                                << "mask " << kind << (swap ? " swapped" : "")
                                << (inverted ? " inverted" : "") << " at " << x << "," << y << ", row " << r;
                    }
}

TEST(BlendMask2xPlain, EveryPlacementAndTableGivesThePlainPixels) {
    // Masks wide enough for the blank stretches that are passed over 32 pixels at a time.
    for (int kind : {0, 1, 2, 3})
        for (bool inverted : {false, true})
            for (std::int32_t x : {-9, -1, 0, 3, 17})
                for (std::int32_t y : {-2, 0, 5}) {
                    // 200 x 30 gives 100 x 15 blocks, more than the picture's 83 columns even from
                    // x = -9, where they end at column 90.
                    const MonoBitmap mask = Mask(200, 30, kind);
                    TImg fast(IntRect{0, 0, 83, 14});
                    for (int r = 0; r < fast.Height; ++r)
                        for (int c = 0; c < fast.Width; ++c)
                            fast.Row(r)[c] =
                                (r * 37 + c) % 5 == 0 ? 0x01020304u * static_cast<std::uint32_t>(c) : 0;
                    TImg plain(fast);
                    fast.BlendMask2x(mask, 0x00336699, x, y, 100, 15, inverted);
                    PlainBlend2x(plain, mask, 0x00336699, x, y, 100, 15, inverted);
                    for (int r = 0; r < fast.Height; ++r)
                        ASSERT_EQ(std::vector<std::uint32_t>(fast.Row(r), fast.Row(r) + fast.Width),
                                  std::vector<std::uint32_t>(plain.Row(r), plain.Row(r) + plain.Width))
                            << "mask " << kind << (inverted ? " inverted" : "") << " at " << x << "," << y
                            << ", row " << r;
                }
}

}  // namespace
}  // namespace tallisk
