/*
 * Turns the bytes of a Windows bitmap into 0xAARRGGBB pixels. ReadHeader reduces the accepted
 * header layouts to one Header, ReadPalette then loads the colours of images with up to 8 bits a
 * pixel, and either DecodePlain or DecodeRle fills the pixels, both finding their target row with
 * DestRow. The order is fixed, since the palette's place and size come from the header and both
 * decoders rely on the depths and sizes it let through. The accessors of Bytes check nothing
 * themselves, so a block is tested with Has before its fields are read.
 */
#include "imaging/Bmp.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace tallisk {

namespace {

// Or-ing this into a colour sets its alpha to 255 and leaves the other 24 bits alone.
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

enum : std::uint32_t { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiAlphaBitfields = 6 };

// Little-endian fields at absolute offsets; every access is checked by the caller with Has.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // Comparing count with what is left after offset avoids the sum offset + count, which could
    // wrap; the first test keeps the subtraction from going below zero. With 100 bytes, offset 98
    // passes for count 2 and fails for 3. A count of 0 passes even at the very end.
    bool Has(std::uint64_t offset, std::uint64_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }
    std::uint8_t U8(std::uint64_t at) const { return data_[at]; }
    std::uint16_t U16(std::uint64_t at) const {
        return static_cast<std::uint16_t>(data_[at] | data_[at + 1] << 8);
    }
    // The casts come before the shifts because a byte promotes to signed int, where a top byte of
    // 0x80 or more would reach the sign bit.
    std::uint32_t U32(std::uint64_t at) const {
        return static_cast<std::uint32_t>(data_[at]) | static_cast<std::uint32_t>(data_[at + 1]) << 8 |
               static_cast<std::uint32_t>(data_[at + 2]) << 16 |
               static_cast<std::uint32_t>(data_[at + 3]) << 24;
    }
    const std::uint8_t* At(std::uint64_t at) const { return data_ + at; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// One channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // Finds the lowest run of set bits: mask 0x03E0 gives shift 5 and bits 5. A zero mask must
    // leave early, as the search for its first set bit would not end.
    explicit Channel(std::uint32_t m = 0) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    }
    std::uint32_t Get(std::uint32_t pixel) const {
        if (!mask) return 0;
        const std::uint32_t v = (pixel & mask) >> shift;
        // Wider channels keep their top 8 bits, so 1023 of 10 bits becomes 255.
        if (bits >= 8) return (v >> (bits - 8)) & 0xFF;
        // Narrow channels are stretched so that their maximum becomes 255: 16 of 5 bits gives 16 *
        // 255 / 31 = 131. The min matters for masks with gaps: mask 0x5 counts as 1 bit, yet v can
        // be 5, and without the limit the result would spill into the neighbouring channel.
        return std::min<std::uint32_t>(v, (1u << bits) - 1) * 255 / ((1u << bits) - 1);
    }
};

struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0;  // rows, whatever their order
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = BiRgb;
    std::uint64_t paletteOffset = 0;
    int paletteEntryBytes = 4;
    std::uint32_t colorsUsed = 0;
    std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
    bool hasAlphaMask = false;
};

bool ReadHeader(const Bytes& b, Header& h) {
    if (!b.Has(0, 18) || b.U8(0) != 'B' || b.U8(1) != 'M') return false;
    const std::uint32_t headerSize = b.U32(14);
    // This one test covers the fixed fields below: the last read ends at byte 26 for a 12-byte
    // header, exactly its end, and at byte 50 for the longer ones, which reach at least byte 54.
    if (!b.Has(14, headerSize)) return false;
    std::int64_t height = 0;
    if (headerSize == 12) {
        h.width = b.U16(18);
        height = b.U16(20);
        h.bits = b.U16(24);
        h.paletteEntryBytes = 3;
        h.paletteOffset = 14 + 12;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
               headerSize == 124) {
        h.width = static_cast<std::int32_t>(b.U32(18));
        height = static_cast<std::int32_t>(b.U32(22));
        h.bits = b.U16(28);
        h.compression = b.U32(30);
        h.colorsUsed = b.U32(46);
        h.paletteOffset = 14 + std::uint64_t{headerSize};
        if (h.compression == BiBitfields || h.compression == BiAlphaBitfields) {
            // Masks follow a 40-byte header (and precede the palette), else they are part of it.
            const int count = h.compression == BiAlphaBitfields || headerSize >= 56 ? 4 : 3;
            if (!b.Has(54, std::uint64_t{4} * count)) return false;
            // Offset 54 serves every layout: it is where a 40-byte header ends and where the
            // longer ones hold their masks. Only in the first case does the palette move on, for
            // example to 54 + 12 = 66 with three masks.
            for (int i = 0; i < count; ++i) h.masks[i] = b.U32(54 + 4 * i);
            h.hasAlphaMask = count == 4 && h.masks[3] != 0;
            if (headerSize == 40) h.paletteOffset += std::uint64_t{4} * count;
        }
    } else {
        return false;
    }
    // The smallest 32-bit height is refused because its magnitude, 2147483648, would not fit the
    // 32-bit Height of the picture.
    if (h.width < 0 || height == std::numeric_limits<std::int32_t>::min()) return false;
    h.topDown = height < 0;
    h.height = height < 0 ? -height : height;
    // The decoders count on these pairs. The index arithmetic in DecodePlain, for one, works only
    // for depths that divide a byte evenly.
    switch (h.compression) {
        case BiRgb:
            return h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32;
        case BiRle8:
            return h.bits == 8;
        case BiRle4:
            return h.bits == 4;
        case BiBitfields:
        case BiAlphaBitfields:
            return h.bits == 16 || h.bits == 32;
        default:
            return false;
    }
}

bool ReadPalette(const Bytes& b, const Header& h, std::vector<std::uint32_t>& palette) {
    if (h.bits > 8) return true;
    const std::uint32_t most = 1u << h.bits;
    // A count of 0 stands for the full palette, and one too large is cut down: a 4-bit file that
    // claims 300 colours has 16 read.
    const std::uint32_t count = h.colorsUsed == 0 || h.colorsUsed > most ? most : h.colorsUsed;
    if (!b.Has(h.paletteOffset, std::uint64_t{count} * h.paletteEntryBytes)) return false;
    palette.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = h.paletteOffset + std::uint64_t{i} * h.paletteEntryBytes;
        // Entries are stored blue, green, red; the fourth byte of a 4-byte entry is ignored.
        palette[i] =
            kOpaqueBlack | std::uint32_t{b.U8(at + 2)} << 16 | std::uint32_t{b.U8(at + 1)} << 8 | b.U8(at);
    }
    return true;
}

// A palette may be shorter than the depth allows, so an index can lie past its end: index 12 with
// 10 colours gives black.
std::uint32_t PaletteColor(const std::vector<std::uint32_t>& palette, std::uint32_t index) {
    return index < palette.size() ? palette[index] : kOpaqueBlack;
}

// The pixel row that a file row fills.
std::uint32_t* DestRow(DecodedPicture& out, const Header& h, std::int64_t fileRow) {
    // In a bottom-up file of 3 rows, file row 0 fills row 2 of the picture.
    const std::int64_t y = h.topDown ? fileRow : h.height - 1 - fileRow;
    return out.Pixels.get() + y * h.width;
}

bool DecodePlain(const Bytes& b, std::uint64_t offset, const Header& h,
                 const std::vector<std::uint32_t>& palette, DecodedPicture& out) {
    const std::uint64_t rowBits = static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.bits);
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which take 16
    // bytes.
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    // The last row may lack its padding.
    if (!b.Has(offset, stride * static_cast<std::uint64_t>(h.height - 1) + (rowBits + 7) / 8)) return false;
    std::array<Channel, 4> channels;
    if (h.compression == BiBitfields || h.compression == BiAlphaBitfields) {
        for (int i = 0; i < 4; ++i) channels[i] = Channel(h.masks[i]);
    } else if (h.bits == 16) {
        // Without masks, 16-bit pixels are 5 bits each of red, green and blue, and the top bit is
        // ignored.
        channels = {Channel(0x7C00), Channel(0x03E0), Channel(0x001F), Channel(0)};
    }
    const bool fields = h.bits == 16 || (h.bits == 32 && h.compression != BiRgb);
    bool anyAlpha = false;
    for (std::int64_t r = 0; r < h.height; ++r) {
        const std::uint8_t* src = b.At(offset + static_cast<std::uint64_t>(r) * stride);
        std::uint32_t* dst = DestRow(out, h, r);
        for (std::int64_t x = 0; x < h.width; ++x) {
            std::uint32_t p;
            if (fields) {
                const std::uint32_t v = h.bits == 16
                                            ? static_cast<std::uint32_t>(src[2 * x] | src[2 * x + 1] << 8)
                                            : static_cast<std::uint32_t>(src[4 * x]) |
                                                  static_cast<std::uint32_t>(src[4 * x + 1]) << 8 |
                                                  static_cast<std::uint32_t>(src[4 * x + 2]) << 16 |
                                                  static_cast<std::uint32_t>(src[4 * x + 3]) << 24;
                const std::uint32_t a = h.hasAlphaMask ? channels[3].Get(v) : 255;
                p = a << 24 | channels[0].Get(v) << 16 | channels[1].Get(v) << 8 | channels[2].Get(v);
            } else if (h.bits == 32) {
                p = static_cast<std::uint32_t>(src[4 * x]) | static_cast<std::uint32_t>(src[4 * x + 1]) << 8 |
                    static_cast<std::uint32_t>(src[4 * x + 2]) << 16 |
                    static_cast<std::uint32_t>(src[4 * x + 3]) << 24;
                anyAlpha = anyAlpha || (p >> 24) != 0;
            } else if (h.bits == 24) {
                p = kOpaqueBlack | static_cast<std::uint32_t>(src[3 * x + 2]) << 16 |
                    static_cast<std::uint32_t>(src[3 * x + 1]) << 8 | src[3 * x];
            } else {
                // 1, 4 or 8 bits per index, the leftmost pixel in the high bits.
                const std::uint64_t bit = static_cast<std::uint64_t>(x) * h.bits;
                const std::uint32_t byte = src[bit / 8];
                // For 4 bits and byte 0xA7, pixel 0 shifts by 4 and gets 0xA; pixel 1 shifts by 0
                // and gets 7.
                const std::uint32_t index = (byte >> (8 - h.bits - bit % 8)) & ((1u << h.bits) - 1);
                p = PaletteColor(palette, index);
            }
            dst[x] = p;
        }
    }
    // A 32-bit file whose fourth bytes are all 0 has no alpha channel, only unused bytes.
    if (h.bits == 32 && !fields && !anyAlpha) {
        std::uint32_t* p = out.Pixels.get();
        // This has to wait until the loop is done, since a single nonzero fourth byte, even in the
        // last pixel, makes all of them count as alpha.
        for (std::int64_t i = 0; i < h.width * h.height; ++i) p[i] |= kOpaqueBlack;
    }
    return true;
}

// Runs a cursor (x, row) over the picture, with row counted in file order. It reports no failure:
// a stream that breaks off leaves the remaining pixels as DecodeBmp filled them.
void DecodeRle(const Bytes& b, std::uint64_t offset, const Header& h,
               const std::vector<std::uint32_t>& palette, DecodedPicture& out) {
    const bool four = h.bits == 4;
    std::int64_t x = 0;
    std::int64_t row = 0;
    std::uint64_t at = offset;
    auto put = [&](std::uint32_t index) {
        // A move or a long run can carry x past the right edge; such pixels are dropped, but x
        // still advances.
        if (x < h.width && row < h.height) DestRow(out, h, row)[x] = PaletteColor(palette, index);
        ++x;
    };
    // A damaged stream stops the decoding; what was decoded stays.
    while (row < h.height && b.Has(at, 2)) {
        const std::uint32_t count = b.U8(at);
        const std::uint32_t value = b.U8(at + 1);
        at += 2;
        if (count > 0) {
            for (std::uint32_t i = 0; i < count && x < h.width; ++i) {
                // A 4-bit run alternates two indices, high half first: count 5 with value 0x3A
                // gives 3, A, 3, A, 3.
                put(four ? (i % 2 ? value & 0x0F : value >> 4) : value);
            }
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++row;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // move right and up
            if (!b.Has(at, 2)) break;
            x += b.U8(at);
            // Moves only add, so the cursor cannot become negative; a row past the last one ends
            // the loop.
            row += b.U8(at + 1);
            at += 2;
        } else {  // `value` indices as they stand, padded to a whole word
            const std::uint64_t bytes = four ? (value + 1) / 2 : value;
            if (!b.Has(at, bytes)) break;
            for (std::uint32_t i = 0; i < value; ++i) {
                const std::uint32_t byte = b.U8(at + (four ? i / 2 : i));
                put(four ? (i % 2 ? byte & 0x0F : byte >> 4) : byte);
            }
            // Five 4-bit indices take 3 bytes, and the padding makes that 4.
            at += bytes + (bytes & 1);
        }
    }
}

}  // namespace

BmpResult DecodeBmp(const std::uint8_t* data, std::size_t size, DecodedPicture& out) {
    out = DecodedPicture{};
    if (!data) return BmpResult::Failed;
    const Bytes b(data, size);
    Header h;
    if (!ReadHeader(b, h)) return BmpResult::Failed;
    // Tested before the palette is read, so an empty image gives Empty even if its palette is cut
    // short.
    if (h.width == 0 || h.height == 0) return BmpResult::Empty;
    std::vector<std::uint32_t> palette;
    if (!ReadPalette(b, h, palette)) return BmpResult::Failed;
    const std::uint64_t offset = b.U32(10);
    // An offset exactly at the end passes here: an RLE file then comes out all black, while
    // DecodePlain fails for want of data.
    if (!b.Has(offset, 0)) return BmpResult::Failed;
    DecodedPicture picture;
    picture.Pixels = NewPixelBuffer(h.width, h.height);
    if (!picture.Pixels) return BmpResult::Failed;
    picture.Width = static_cast<std::int32_t>(h.width);
    picture.Height = static_cast<std::int32_t>(h.height);
    if (h.compression == BiRle8 || h.compression == BiRle4) {
        // RLE data need not touch every pixel, so the background has to be there before decoding.
        std::fill_n(picture.Pixels.get(), h.width * h.height, kOpaqueBlack);
        DecodeRle(b, offset, h, palette, picture);
    } else if (!DecodePlain(b, offset, h, palette, picture)) {
        return BmpResult::Failed;
    }
    // The caller's picture is filled only now; after any earlier return it is the empty one set at
    // the start.
    out = std::move(picture);
    return BmpResult::Ok;
}

}  // namespace tallisk
