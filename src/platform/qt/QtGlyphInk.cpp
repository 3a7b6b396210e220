#include "platform/qt/QtGlyphInk.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tallisk::platform {

namespace {

// The largest canvas whose memory is kept for the next one.
constexpr std::size_t kKeptCanvasBytes = std::size_t{4} << 20;

}  // namespace

QImage CoverageCanvas(int width, int height) {
    // Scanlines stay 32-bit aligned, as Qt asks of pixels it does not own.
    const qsizetype stride = (static_cast<qsizetype>(width) + 3) & ~qsizetype{3};
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    if (width <= 0 || height <= 0 || bytes > kKeptCanvasBytes) {
        QImage own(width, height, QImage::Format_Alpha8);
        own.fill(Qt::transparent);
        return own;
    }
    thread_local std::vector<std::uint32_t> kept;
    if (kept.size() * 4 < bytes) kept.resize((bytes + 3) / 4);
    std::memset(kept.data(), 0, bytes);
    return QImage(reinterpret_cast<uchar*>(kept.data()), width, height, stride, QImage::Format_Alpha8);
}

GlyphInk InkOfCoverage(const QImage& coverage, std::int32_t left, std::int32_t top) {
    // Kept cut to the inked pixels, so that drawing touches only those.
    const int width = coverage.width(), height = coverage.height();
    int first = width, upper = height, last = -1, lower = -1;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* src = coverage.constScanLine(row);
        int inkFirst = 0, inkLast = width - 1;
        while (inkFirst < width && src[inkFirst] < 128) ++inkFirst;
        if (inkFirst == width) continue;
        while (src[inkLast] < 128) --inkLast;
        first = std::min(first, inkFirst);
        last = std::max(last, inkLast);
        upper = std::min(upper, row);
        lower = row;
    }
    GlyphInk ink;
    if (last < 0) return ink;
    ink.Left = left + first;
    ink.Top = top + upper;
    ink.Width = last - first + 1;
    ink.Height = lower - upper + 1;
    const std::size_t stride = (static_cast<std::size_t>(ink.Width) + 7) / 8;
    ink.Bits.assign(stride * static_cast<std::size_t>(ink.Height), 0);
    for (int row = 0; row < ink.Height; ++row) {
        const std::uint8_t* src = coverage.constScanLine(upper + row) + first;
        std::uint8_t* dst = ink.Bits.data() + static_cast<std::size_t>(row) * stride;
        for (int col = 0; col < ink.Width; ++col)
            if (src[col] >= 128) dst[col / 8] |= static_cast<std::uint8_t>(0x80 >> (col % 8));
    }
    return ink;
}

namespace {

// Eight row bytes as one word whose highest bit is the row's first pixel.
std::uint64_t LoadRowWord(const std::uint8_t* at) {
    std::uint64_t v;
    std::memcpy(&v, at, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

void OrRowWord(std::uint8_t* at, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    std::uint64_t v;
    std::memcpy(&v, at, sizeof v);
    v |= word;
    std::memcpy(at, &v, sizeof v);
}

// Ors `bytes` bytes of ink into a mask row moved `shift` bits on from out[0]: mask byte j takes
// the low bits of ink byte j - 1 and the high bits of ink byte j.  Eight bytes go at once, the
// row being one bit string; the last few too, cut to the row, where the ink and the mask have
// eight bytes left to read and or into (or-ing in 0 past the row changes nothing).
void OrShiftedRow(const std::uint8_t* src, std::int64_t bytes, int shift, std::uint8_t* out,
                  const std::uint8_t* srcEnd, const std::uint8_t* outEnd) {
    std::uint64_t wordCarry = 0;
    std::int64_t j = 0;
    for (; j + 8 <= bytes; j += 8) {
        const std::uint64_t v = LoadRowWord(src + j);
        OrRowWord(out + j, wordCarry | v >> shift);
        wordCarry = shift == 0 ? 0 : v << (64 - shift);
    }
    const std::int64_t rest = bytes - j;
    if (rest > 0 && srcEnd - (src + j) >= 8 && outEnd - (out + j) >= 8) {
        const std::uint64_t v = LoadRowWord(src + j) & ~std::uint64_t{0} << (64 - 8 * rest);
        OrRowWord(out + j, wordCarry | v >> shift);
        return;
    }
    auto carry = static_cast<unsigned>(wordCarry >> 56);
    for (; j < bytes; ++j) {
        const unsigned spread = static_cast<unsigned>(src[j]) << (8 - shift);
        out[j] |= static_cast<std::uint8_t>(carry | spread >> 8);
        carry = spread & 0xFF;
    }
    // Bits past the last ink byte exist only where the ink's width keeps them in the row.
    if (carry) out[bytes] |= static_cast<std::uint8_t>(carry);
}

}  // namespace

void AddInk(const GlyphInk& ink, CoverageMask& mask, std::int64_t x, std::int64_t y) {
    const std::int64_t stride = mask.Stride();
    const std::int64_t inkStride = (ink.Width + 7) / 8;
    const std::int64_t first = x + ink.Left;
    // Rows whose ink lies wholly inside the mask go in whole bytes, shifted to the mask's bit
    // position; the bits past the ink's width are 0, so they add nothing.
    const bool inside = first >= 0 && first + ink.Width <= mask.Width;
    const int shift = static_cast<int>(first & 7);
    for (std::int32_t row = 0; row < ink.Height; ++row) {
        const std::int64_t at = y + ink.Top + row;
        if (at < 0 || at >= mask.Height) continue;
        const std::uint8_t* src = ink.Bits.data() + row * inkStride;
        std::uint8_t* dst = mask.Bits.data() + at * stride;
        if (inside) {
            OrShiftedRow(src, inkStride, shift, dst + first / 8, ink.Bits.data() + ink.Bits.size(),
                         mask.Bits.data() + mask.Bits.size());
            continue;
        }
        for (std::int32_t col = 0; col < ink.Width; ++col) {
            if (src[col / 8] == 0) {
                col |= 7;
                continue;
            }
            if (!(src[col / 8] & (0x80 >> (col % 8)))) continue;
            const std::int64_t px = first + col;
            if (px >= 0 && px < mask.Width) dst[px / 8] |= static_cast<std::uint8_t>(0x80 >> (px % 8));
        }
    }
}

}  // namespace tallisk::platform
