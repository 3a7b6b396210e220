#pragma once
#include <cstddef>
#include <cstdint>

#include "imaging/Image.h"

namespace tallisk {

// What became of a BMP file.
enum class BmpResult {
    Ok,
    Empty,   // a valid header with zero width or height
    Failed,  // not a BMP this reader understands, damaged, or no memory for the pixels
};

// Decodes a Windows bitmap into pixels 0xAARRGGBB: the core (OS/2 1.x) header and the info
// headers of 40, 52, 56, 108 and 124 bytes; 1, 4 and 8 bits with a palette (plain or RLE), 16 and
// 32 bits plain or with bit fields, 24 bits; rows stored bottom-up or top-down.  Alpha is 255
// unless the file carries an alpha channel: a 32-bit plain file whose fourth bytes are not all 0,
// or bit fields with an alpha mask.  Pixels that an RLE file skips are opaque black.
BmpResult DecodeBmp(const std::uint8_t* data, std::size_t size, DecodedPicture& out);

}  // namespace tallisk
