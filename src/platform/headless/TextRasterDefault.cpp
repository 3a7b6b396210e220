/*
 * Holds the current text raster and allocates coverage masks. A null passed to SetTextRaster
 * selects the headless fallback, and the returned previous raster lets a caller restore it.
 */
#include "platform/TextRaster.h"
#include "platform/headless/HeadlessTextRaster.h"

namespace tallisk::platform {
namespace {

HeadlessTextRaster& Fallback() {
    static HeadlessTextRaster raster;
    return raster;
}

TextRaster*& Current() {
    static TextRaster* current = &Fallback();
    return current;
}

}  // namespace

bool CoverageMask::Create(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel) {
    Width = 0;
    Height = 0;
    Bits.clear();
    if (width < 0 || height < 0 || (bitsPerPixel != 1 && bitsPerPixel != 8)) return false;
    // Rows are padded to whole 32-bit words: 33 pixels at 1 bit give 64 / 32 * 4 = 8 bytes.
    const std::int64_t stride = (std::int64_t{width} * bitsPerPixel + 31) / 32 * 4;
    if (stride * height > 0x7FFFFFFF) return false;
    Width = width;
    Height = height;
    BitsPerPixel = bitsPerPixel;
    Bits.assign(static_cast<std::size_t>(stride * height), 0);
    return true;
}

TextRaster& CurrentTextRaster() { return *Current(); }

TextRaster* SetTextRaster(TextRaster* raster) {
    TextRaster* previous = Current();
    Current() = raster ? raster : &Fallback();
    return previous;
}

}  // namespace tallisk::platform
