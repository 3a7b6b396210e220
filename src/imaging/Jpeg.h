#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/Image.h"

namespace tallisk {

// JPEG coding through libjpeg.  The settings are the same wherever the program writes a JPEG:
// baseline JFIF, 24-bit colour, accurate DCT, no smoothing; quality 0..100 (a negative quality
// means 100).  Alpha is never stored.

// The picture size from the JPEG's header, without decoding; false when the header is unreadable.
bool ReadJpegSize(const std::uint8_t* data, std::size_t size, std::int32_t& width, std::int32_t& height);

// Decodes a whole JPEG into opaque pixels 0xFFRRGGBB.  False when the data is not a JPEG that
// libjpeg can decode, or the pixel buffer cannot be had; `out` is then left empty.
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodedPicture& out);
// How many times this process has asked for a whole JPEG to be decoded: decoding is the dear step
// of reading a page picture, and the readers take care to do it once.
std::uint64_t WholeJpegDecodeCount();
// The same at a size reduced by 2, 4 or 8 while the picture stays at least minWidth x minHeight
// (or whole when it is smaller): previews of large pictures without decoding every pixel.
bool DecodeJpegReduced(const std::uint8_t* data, std::size_t size, std::int32_t minWidth, std::int32_t minHeight,
                       DecodedPicture& out);

// Encodes the colour of the image's pixels into a JPEG file of max(width, 2) x max(height, 2)
// pixels: a picture one pixel wide or high gets a black second column or row.  False for an image
// without pixels or one too large for JPEG.
bool EncodeJpeg(const TImg& image, std::int32_t quality, std::vector<std::uint8_t>& out);

}  // namespace tallisk
