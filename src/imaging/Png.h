#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/Image.h"

namespace tallisk {

// PNG coding through libpng.

// Decodes a PNG of any colour type and depth into pixels 0xAARRGGBB.  Alpha comes from the alpha
// channel; else from the palette's "tRNS" entries (indices past them opaque); else 0 for the pixels
// of the transparent colour that "tRNS" names; else 255.  False when the data is not a PNG that
// decodes or the pixel buffer cannot be had; `out` is then left empty.
bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedPicture& out);

// Encodes the image as an 8-bit RGB PNG, or RGBA with `withAlpha`; the colour bytes go over as they
// are, whatever their alpha.  False for an image without pixels.
bool EncodePng(const TImg& image, bool withAlpha, std::vector<std::uint8_t>& out);

}  // namespace tallisk
