#pragma once
#include <cstdint>
#include <vector>

namespace tallisk::platform {

// A device-independent picture as the window system hands it over (clipboard, screen captures,
// rasterised text): rows top first, 24 or 32 bits per pixel as blue, green, red (, alpha) bytes,
// each row padded to a multiple of four bytes.
struct Bitmap {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t BitsPerPixel = 32;
    std::vector<std::uint8_t> Bits;

    std::int64_t Stride() const { return (std::int64_t{Width} * BitsPerPixel / 8 + 3) / 4 * 4; }
    // Makes a zeroed bitmap of that size; false when the size is refused.
    bool Create(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel = 32);
    // Turns a 24-bit bitmap into 32 bits per pixel in place, alpha 255.
    void ConvertTo32();
    std::uint32_t* Row32(std::int32_t y) { return reinterpret_cast<std::uint32_t*>(Bits.data() + y * Stride()); }
    const std::uint32_t* Row32(std::int32_t y) const {
        return reinterpret_cast<const std::uint32_t*>(Bits.data() + y * Stride());
    }
};

}  // namespace tallisk::platform
