#include "imaging/IcoFile.h"

#include <bitset>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/Bmp.h"
#include "imaging/Png.h"
#include "platform/Files.h"

namespace tallisk {

namespace {

constexpr std::size_t kDirectoryBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kBmpFileHeaderBytes = 14;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool Fits(std::size_t size, std::uint64_t offset, std::uint64_t count) {
    return offset <= size && count <= size - offset;
}

struct Entry {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Bits = 0;
    std::uint32_t Offset = 0;
    std::uint32_t Bytes = 0;
};

bool IsPng(const std::uint8_t* p, std::size_t n) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return n >= 8 && std::memcmp(p, kSignature, 8) == 0;
}

bool DecodePngImage(const std::uint8_t* p, std::size_t n, DecodedPicture& out) {
    // The PNG's own header says how large it is: nothing larger than an icon gets decoded.
    if (n < 24) return false;
    const std::uint32_t w = p[16] << 24 | p[17] << 16 | p[18] << 8 | p[19];
    const std::uint32_t h = p[20] << 24 | p[21] << 16 | p[22] << 8 | p[23];
    if (w == 0 || h == 0 || w > kMostIconSide || h > kMostIconSide) return false;
    return DecodePng(p, n, out);
}

// A bitmap image of an icon: the info header (whose height counts the colour rows and the mask
// rows), the palette, the colour rows and the 1-bit mask rows.  The colour part is decoded as the
// bitmap file it would be on its own.
bool DecodeDibImage(const std::uint8_t* p, std::size_t n, DecodedPicture& out) {
    if (n < 40) return false;
    const std::uint32_t headerSize = U32(p);
    if (headerSize < 40 || headerSize > n) return false;
    const auto width = static_cast<std::int32_t>(U32(p + 4));
    const auto doubled = static_cast<std::int32_t>(U32(p + 8));
    const std::uint16_t bits = U16(p + 14);
    const std::uint32_t compression = U32(p + 16);
    std::uint32_t colours = U32(p + 32);
    if (width <= 0 || doubled <= 0 || width > kMostIconSide || doubled / 2 > kMostIconSide) return false;
    const std::int32_t height = doubled / 2;
    if (height == 0) return false;
    if (compression != kBiRgb && compression != kBiBitfields) return false;
    std::uint64_t palette = 0;
    if (bits <= 8) {
        const std::uint32_t most = 1u << bits;
        if (colours == 0 || colours > most) colours = most;
        palette = std::uint64_t{colours} * 4;
    } else if (compression == kBiBitfields && headerSize == 40) {
        palette = 12;
    }
    const std::uint64_t rowBits = std::uint64_t(width) * bits;
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    const std::uint64_t colourBytes = stride * std::uint64_t(height);
    const std::uint64_t colourEnd = headerSize + palette + colourBytes;
    if (colourEnd > n) return false;

    // The colour part as a bitmap file of its own: a file header, the info header with the real
    // height, and the rest as it stands.
    std::vector<std::uint8_t> file(kBmpFileHeaderBytes + colourEnd);
    file[0] = 'B';
    file[1] = 'M';
    PutU32(&file[2], static_cast<std::uint32_t>(file.size()));
    PutU32(&file[10], static_cast<std::uint32_t>(kBmpFileHeaderBytes + headerSize + palette));
    std::memcpy(&file[kBmpFileHeaderBytes], p, colourEnd);
    PutU32(&file[kBmpFileHeaderBytes + 8], static_cast<std::uint32_t>(height));
    // Colour counts beyond what the depth allows are the header's noise, not a palette.
    if (bits > 8) PutU32(&file[kBmpFileHeaderBytes + 32], 0);
    DecodedPicture picture;
    if (DecodeBmp(file.data(), file.size(), picture) != BmpResult::Ok) return false;

    // A 32-bit image with an alpha channel carries its own transparency; the others take the mask.
    std::uint32_t* pixels = picture.Pixels.get();
    const std::int64_t count = std::int64_t{width} * height;
    bool ownAlpha = false;
    if (bits == 32) {
        for (std::int64_t i = 0; i < count && !ownAlpha; ++i) {
            const std::uint8_t* source = p + headerSize + palette + (i / width) * stride + (i % width) * 4;
            ownAlpha = source[3] != 0;
        }
    }
    const std::uint64_t maskStride = (std::uint64_t(width) + 31) / 32 * 4;
    const bool hasMask = Fits(n, colourEnd, maskStride * std::uint64_t(height));
    if (!ownAlpha && hasMask) {
        for (std::int32_t row = 0; row < height; ++row) {
            const std::uint8_t* mask = p + colourEnd + std::uint64_t(row) * maskStride;
            std::uint32_t* line = pixels + std::int64_t(height - 1 - row) * width;
            for (std::int32_t x = 0; x < width; ++x) {
                const bool clear = (mask[x / 8] >> (7 - x % 8)) & 1;
                line[x] = clear ? (line[x] & 0x00FFFFFFu) : (line[x] | 0xFF000000u);
            }
        }
    } else if (!ownAlpha) {
        for (std::int64_t i = 0; i < count; ++i) pixels[i] |= 0xFF000000u;
    }
    out = std::move(picture);
    return true;
}

// One channel of a colour drawn with alpha `a` over one of `under`.
std::uint32_t Over(std::uint32_t colour, std::uint32_t under, std::uint32_t a) {
    return (colour * a + under * (255 - a) + 127) / 255;
}

std::uint32_t DrawnOver(std::uint32_t pixel, std::uint32_t key) {
    const std::uint32_t a = pixel >> 24;
    return Over((pixel >> 16) & 0xFF, (key >> 16) & 0xFF, a) << 16 |
           Over((pixel >> 8) & 0xFF, (key >> 8) & 0xFF, a) << 8 | Over(pixel & 0xFF, key & 0xFF, a);
}

}  // namespace

bool DecodeIco(const std::uint8_t* data, std::size_t size, DecodedPicture& out) {
    out = DecodedPicture{};
    if (!data || size < kDirectoryBytes || U16(data) != 0) return false;
    const std::uint16_t type = U16(data + 2);
    const std::uint16_t count = U16(data + 4);
    if ((type != 1 && type != 2) || count == 0 ||
        !Fits(size, kDirectoryBytes, std::uint64_t{count} * kEntryBytes))
        return false;
    // The largest image, the deeper one of two of a size; the directory's sizes (0 meaning 256)
    // choose, the image's own header then decides what is decoded.
    Entry best;
    bool found = false;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint8_t* e = data + kDirectoryBytes + std::size_t{i} * kEntryBytes;
        Entry entry;
        entry.Width = e[0] == 0 ? 256 : e[0];
        entry.Height = e[1] == 0 ? 256 : e[1];
        entry.Bits = type == 1 ? U16(e + 6) : 0;
        entry.Bytes = U32(e + 8);
        entry.Offset = U32(e + 12);
        if (entry.Bytes == 0 || !Fits(size, entry.Offset, entry.Bytes)) continue;
        const std::int64_t area = std::int64_t{entry.Width} * entry.Height;
        const std::int64_t bestArea = std::int64_t{best.Width} * best.Height;
        if (!found || area > bestArea || (area == bestArea && entry.Bits > best.Bits)) {
            best = entry;
            found = true;
        }
    }
    if (!found) return false;
    const std::uint8_t* image = data + best.Offset;
    DecodedPicture picture;
    const bool decoded = IsPng(image, best.Bytes) ? DecodePngImage(image, best.Bytes, picture)
                                                  : DecodeDibImage(image, best.Bytes, picture);
    if (!decoded) return false;
    out = std::move(picture);
    return true;
}

void KeyIconTransparency(DecodedPicture& picture) {
    std::uint32_t* pixels = picture.Pixels.get();
    if (!pixels) return;
    const std::int64_t count = std::int64_t{picture.Width} * picture.Height;
    // The smallest key from 0 to 511 that no pixel drawn over black has as its low 16 bits.
    constexpr std::uint32_t kKeys = 512;
    std::bitset<kKeys> used;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint32_t low = DrawnOver(pixels[i], 0) & 0xFFFF;
        if (low < kKeys) used.set(low);
    }
    std::uint32_t key = 0;
    while (key < kKeys && used.test(key)) ++key;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint32_t drawn = DrawnOver(pixels[i], key);
        pixels[i] = (drawn & 0xFFFF) == key ? drawn : drawn | 0xFF000000u;
    }
}

void KeyCornerTransparency(DecodedPicture& picture) {
    std::uint32_t* pixels = picture.Pixels.get();
    if (!pixels) return;
    const std::int64_t count = std::int64_t{picture.Width} * picture.Height;
    // The top-left pixel: the first of the decoded rows, which run top to bottom.
    const std::uint32_t key = pixels[0] & 0x00FFFFFFu;
    for (std::int64_t i = 0; i < count; ++i)
        pixels[i] = (pixels[i] & 0x00FFFFFFu) == key ? 0u : pixels[i] | 0xFF000000u;
}

std::unique_ptr<TImg> LoadIconPicture(const std::string& path) {
    platform::File file = platform::File::Open(path, platform::Access::Read, platform::ShareMode::Read,
                                               platform::Disposition::OpenExisting);
    const std::int64_t size = file.IsOpen() ? file.Size() : -1;
    if (size < 0 || static_cast<std::uint64_t>(size) > kMostIconFileBytes) return nullptr;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (file.ReadAt(0, bytes.data(), size) != size) return nullptr;
    DecodedPicture picture;
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M' &&
        DecodeBmp(bytes.data(), bytes.size(), picture) == BmpResult::Ok) {
        KeyCornerTransparency(picture);
    } else if (DecodeIco(bytes.data(), bytes.size(), picture)) {
        KeyIconTransparency(picture);
    } else {
        return nullptr;
    }
    auto image = std::make_unique<TImg>(IntRect{0, 0, picture.Width, picture.Height});
    if (!image->HasBuffer()) return nullptr;
    std::memcpy(image->Pixels.get(), picture.Pixels.get(),
                std::size_t(picture.Width) * std::size_t(picture.Height) * sizeof(std::uint32_t));
    return image;
}

}  // namespace tallisk
