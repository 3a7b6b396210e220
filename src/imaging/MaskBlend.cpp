// Oversampled one-bit text masks turned into alpha levels of one colour.
#include <algorithm>
#include <array>
#include <cstring>

#include "common/Colors.h"
#include "imaging/Image.h"

namespace tallisk {

namespace {

// Rows of the mask that lie wholly inside its bits (a short buffer never gets read past).
std::int64_t UsableRows(const MonoBitmap& mask) {
    if (mask.stride <= 0) return 0;
    const std::int64_t stored = static_cast<std::int64_t>(mask.bits.size()) / mask.stride;
    return std::min<std::int64_t>(mask.height, stored);
}

std::int64_t UsableColumns(const MonoBitmap& mask) {
    return std::min<std::int64_t>(mask.width, std::int64_t{mask.stride} * 8);
}

// Set bits of every four-bit value: a table beats a population count that the target's baseline
// instruction set turns into a library call.
constexpr std::array<std::uint8_t, 16> kNibbleBits = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// Set bits among the four mask pixels of columns 4j..4j+3 in one mask row.
inline std::uint32_t InkNibble(const std::uint8_t* row, std::int64_t j) {
    const std::uint8_t byte = row[j / 2];
    return kNibbleBits[(j & 1) ? byte & 0x0F : byte >> 4];
}

// For every byte of a mask row: the set bits of its high nibble times 256 plus those of its low
// nibble, so that four rows' values add up to both output pixels' ink counts at once.
constexpr std::array<std::uint16_t, 256> kBytePairBits = [] {
    std::array<std::uint16_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = static_cast<std::uint16_t>(kNibbleBits[b >> 4] << 8 | kNibbleBits[b & 15]);
    return t;
}();

// The ink counts of output pixels 2k (high byte) and 2k + 1 (low byte) from four mask rows.
inline std::uint32_t InkPairOfRows(const std::uint8_t* const rows[4], std::int64_t k) {
    return kBytePairBits[rows[0][k]] + kBytePairBits[rows[1][k]] + kBytePairBits[rows[2][k]] +
           kBytePairBits[rows[3][k]];
}

// True when the eight bytes from k on are 0 in all `n` rows.
inline bool BlankOctet(const std::uint8_t* const* rows, int n, std::int64_t k) {
    std::uint64_t any = 0;
    for (int r = 0; r < n; ++r) {
        std::uint64_t v;
        std::memcpy(&v, rows[r] + k, sizeof v);
        any |= v;
    }
    return any == 0;
}

// Set bits among the two mask pixels of columns 2j, 2j+1 in one mask row.
inline std::uint32_t InkPair(const std::uint8_t* row, std::int64_t j) {
    const std::uint8_t byte = row[j / 4];
    const int shift = 6 - 2 * static_cast<int>(j & 3);
    return kNibbleBits[(byte >> shift) & 3];
}

// A more opaque level replaces the pixel; or-ing it in would mix the bits of two colours.
inline void Raise(std::uint32_t& pixel, std::uint32_t level) {
    if ((level >> 24) > (pixel >> 24)) pixel = level;
}

}  // namespace

void TImg::BlendMask4x(const MonoBitmap& mask, std::uint32_t colour, std::int32_t x, std::int32_t y,
                       std::int32_t width, std::int32_t height, bool swapAxes, bool inverted) {
    if (!HasBuffer()) return;
    const std::uint32_t c = ColorToPixel(colour) & 0x00FFFFFFu;
    std::array<std::uint32_t, 17> levels{};
    for (std::uint32_t k = 1; k <= 15; ++k) levels[k] = c | (16 * k) << 24;
    levels[16] = c | 0xFF000000u;
    if (inverted) std::reverse(levels.begin(), levels.end());

    std::int64_t w = std::min<std::int64_t>(width, UsableColumns(mask) / 4);
    std::int64_t h = std::min<std::int64_t>(height, UsableRows(mask) / 4);
    if (swapAxes) {
        h = std::min<std::int64_t>(h, std::int64_t{Width} - y);
        w = std::min<std::int64_t>(w, std::int64_t{Height} - x);
    } else {
        w = std::min<std::int64_t>(w, std::int64_t{Width} - x);
        h = std::min<std::int64_t>(h, std::int64_t{Height} - y);
    }
    // Where no ink means no change (the usual inverted table), blank stretches are skipped.
    const bool blankAddsNothing = levels[16] == 0;
    for (std::int64_t i = 0; i < h; ++i) {
        const std::uint8_t* rows[4];
        for (int k = 0; k < 4; ++k) rows[k] = mask.bits.data() + (4 * i + k) * mask.stride;
        if (!swapAxes) {
            const std::int64_t dy = y + i;
            if (dy < 0 || dy >= Height) continue;
            std::uint32_t* out = Row(static_cast<std::int32_t>(dy));
            std::int64_t j = std::max<std::int64_t>(0, -std::int64_t{x});
            auto single = [&](std::int64_t at) {
                const std::uint32_t ink = InkNibble(rows[0], at) + InkNibble(rows[1], at) +
                                          InkNibble(rows[2], at) + InkNibble(rows[3], at);
                Raise(out[x + at], levels[16 - ink]);
            };
            if (j < w && (j & 1)) single(j++);
            // Two output pixels per mask byte; sixteen at once where all four rows are blank, and
            // pixels that would take nothing are not touched.
            for (; j + 2 <= w; j += 2) {
                if (blankAddsNothing && (j & 15) == 0 && j + 16 <= w && BlankOctet(rows, 4, j / 2)) {
                    j += 14;
                    continue;
                }
                const std::uint32_t ink = InkPairOfRows(rows, j / 2);
                if (blankAddsNothing && ink == 0) continue;
                Raise(out[x + j], levels[16 - (ink >> 8)]);
                Raise(out[x + j + 1], levels[16 - (ink & 0xFF)]);
            }
            if (j < w) single(j);
        } else {
            const std::int64_t dx = std::int64_t{Width} - 1 - (y + i);
            if (dx < 0 || dx >= Width) continue;
            for (std::int64_t j = std::max<std::int64_t>(0, -std::int64_t{x}); j < w; ++j) {
                const std::uint32_t ink = InkNibble(rows[0], j) + InkNibble(rows[1], j) +
                                          InkNibble(rows[2], j) + InkNibble(rows[3], j);
                Raise(Row(static_cast<std::int32_t>(x + j))[dx], levels[16 - ink]);
            }
        }
    }
}

void TImg::BlendMask2x(const MonoBitmap& mask, std::uint32_t colour, std::int32_t x, std::int32_t y,
                       std::int32_t width, std::int32_t height, bool inverted) {
    if (!HasBuffer() || x >= Width || y >= Height) return;
    std::array<std::uint32_t, 5> alphas{0, 64, 128, 192, 255};
    if (inverted) std::reverse(alphas.begin(), alphas.end());
    const std::uint32_t cr = (colour >> 16) & 0xFF;
    const std::uint32_t cg = (colour >> 8) & 0xFF;
    const std::uint32_t cb = colour & 0xFF;
    const std::int64_t w = std::min<std::int64_t>({width, std::int64_t{Width} - x, UsableColumns(mask) / 2});
    const std::int64_t h = std::min<std::int64_t>({height, std::int64_t{Height} - y, UsableRows(mask) / 2});
    const bool blankAddsNothing = alphas[0] == 0;
    for (std::int64_t i = std::max<std::int64_t>(0, -std::int64_t{y}); i < h; ++i) {
        const std::uint8_t* r0 = mask.bits.data() + (2 * i) * mask.stride;
        const std::uint8_t* r1 = r0 + mask.stride;
        const std::uint8_t* const pair[2] = {r0, r1};
        std::uint32_t* out = Row(static_cast<std::int32_t>(y + i));
        for (std::int64_t j = std::max<std::int64_t>(0, -std::int64_t{x}); j < w; ++j) {
            // Text covers little of a picture: blank mask bytes (four pixels each) are passed over
            // thirty-two or four pixels at a time where no ink leaves the pixels as they are.
            if (blankAddsNothing && (j & 3) == 0) {
                if (j + 32 <= w && BlankOctet(pair, 2, j / 4)) {
                    j += 31;
                    continue;
                }
                if (j + 4 <= w && (r0[j / 4] | r1[j / 4]) == 0) {
                    j += 3;
                    continue;
                }
            }
            const std::uint32_t m = alphas[InkPair(r0, j) + InkPair(r1, j)];
            if (m == 0) continue;
            std::uint32_t& p = out[x + j];
            const std::uint32_t d = p >> 24;
            const std::uint32_t t = (d * (255 - m)) / 255;
            const std::uint32_t n = m + t;
            const std::uint32_t r = (m * cr + t * ((p >> 16) & 0xFF)) / n;
            const std::uint32_t g = (m * cg + t * ((p >> 8) & 0xFF)) / n;
            const std::uint32_t b = (m * cb + t * (p & 0xFF)) / n;
            p = std::max(d, m) << 24 | r << 16 | g << 8 | b;
        }
    }
}

}  // namespace tallisk
