#pragma once
// Icon files (".ico", and cursors of the same layout): a directory of images, each a bitmap with
// its transparency mask or a PNG.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/Image.h"

namespace tallisk {

// The widest and highest image an icon file may hold for us.
inline constexpr std::int32_t kMostIconSide = 1024;
// The largest icon file read.
inline constexpr std::size_t kMostIconFileBytes = std::size_t{16} << 20;

// Decodes the largest image of an icon file (the deeper one of two of a size) into straight-alpha
// pixels 0xAARRGGBB: a 32-bit image with an alpha channel keeps it, any other takes alpha 0 where
// its mask is set and 255 elsewhere.  False when the data is no icon file, or its chosen image is
// damaged or larger than kMostIconSide; `out` is then left empty.
bool DecodeIco(const std::uint8_t* data, std::size_t size, DecodedPicture& out);

// An icon file as a picture part takes it: drawn over a key colour that the drawing does not use,
// the pixels that keep the key become transparent (alpha 0) and all others opaque, so a soft edge
// is drawn over the (nearly black) key.  A file that is really a bitmap ("BM") takes the colour of
// its top-left pixel as the transparent one, unless it cannot be read as a bitmap: then it goes the
// icon way.  Null when the file cannot be read.
std::unique_ptr<TImg> LoadIconPicture(const std::string& path);

// The icon way on decoded pixels, and the bitmap way (key = the top-left colour); in place.
void KeyIconTransparency(DecodedPicture& picture);
void KeyCornerTransparency(DecodedPicture& picture);

}  // namespace tallisk
