#pragma once
// One-bit ink of text drawn by Qt, kept by the text engines and added into one-bit masks.
#include <QImage>
#include <cstdint>
#include <vector>

#include "platform/TextRaster.h"

namespace tallisk::platform {

// Ink relative to an origin of the engine's choosing, rows of (Width + 7) / 8 bytes, eight pixels
// a byte.
struct GlyphInk {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Bits;
};

// A cleared 8-bit coverage image (Qt's Alpha8) over memory the calling thread keeps for its next
// one, valid until then: text drawn glyph by glyph asks for many such images, and memory mapped in
// afresh costs far more on first touch than clearing memory already in place.  Images too large
// to keep get memory of their own.
QImage CoverageCanvas(int width, int height);

// The pixels of an 8-bit coverage image (Qt's Alpha8) covered at least half, cut to them, for an
// image whose corner lies at (left, top) from the origin.
GlyphInk InkOfCoverage(const QImage& coverage, std::int32_t left, std::int32_t top);

// Adds the ink with its origin at (x, y) of a one-bit mask, clipped to the mask.
void AddInk(const GlyphInk& ink, CoverageMask& mask, std::int64_t x, std::int64_t y);

}  // namespace tallisk::platform
