/*
 * Allocates zeroed bitmap rows and widens 24-bit pixels to 32. Conversion fills a second bitmap
 * and moves it in at the end, so a refused allocation leaves the source as it was.
 */
#include "platform/Bitmap.h"

namespace tallisk::platform {

bool Bitmap::Create(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel) {
    Width = 0;
    Height = 0;
    Bits.clear();
    if (width < 0 || height < 0 || (bitsPerPixel != 24 && bitsPerPixel != 32)) return false;
    // Rows are padded to 4 bytes: 3 pixels at 24 bits take 9 bytes, stored as 12.
    const std::int64_t stride = (std::int64_t{width} * bitsPerPixel / 8 + 3) / 4 * 4;
    if (stride * height > 0x7FFFFFFF) return false;
    Width = width;
    Height = height;
    BitsPerPixel = bitsPerPixel;
    Bits.assign(static_cast<std::size_t>(stride * height), 0);
    return true;
}

void Bitmap::ConvertTo32() {
    if (BitsPerPixel == 32) return;
    Bitmap wide;
    if (!wide.Create(Width, Height, 32)) return;
    for (std::int32_t y = 0; y < Height; ++y) {
        const std::uint8_t* src = Bits.data() + y * Stride();
        std::uint32_t* dst = wide.Row32(y);
        for (std::int32_t x = 0; x < Width; ++x, src += 3)
            dst[x] = 0xFF000000u | std::uint32_t{src[2]} << 16 | std::uint32_t{src[1]} << 8 | src[0];
    }
    *this = std::move(wide);
}

}  // namespace tallisk::platform
