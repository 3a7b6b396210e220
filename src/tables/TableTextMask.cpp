/*
 * Collects a table's text as single bits at twice the picture's size and then blends them onto the
 * picture in one colour. Prepare has to succeed before a drawing; without it the drawing methods
 * and BlendOnto do nothing. Plain text goes straight into the mask through the current text
 * raster, while clipped and turned text is first drawn into a small mask of its own and copied
 * over bit by bit.
 */
#include "tables/TableTextMask.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/Colors.h"
#include "imaging/Image.h"

namespace tallisk {

bool TTableTextMask::Prepare(std::int32_t imageWidth, std::int32_t imageHeight) {
    // Cleared first, so that each early return below leaves drawing switched off.
    prepared_ = false;
    // The rasteriser may have changed since the last drawing.
    inkRows_.reset();
    // Twice 0x3FFFFFFF is 0x7FFFFFFE, so the doubled sizes below still fit 32 bits.
    if (imageWidth <= 0 || imageHeight <= 0 || imageWidth > 0x3FFFFFFF || imageHeight > 0x3FFFFFFF)
        return false;
    if (mask_.Width == 2 * imageWidth && mask_.Height == 2 * imageHeight) {
        std::fill(mask_.Bits.begin(), mask_.Bits.end(), std::uint8_t{0});
    } else if (!mask_.Create(2 * imageWidth, 2 * imageHeight, 1)) {
        return false;
    }
    prepared_ = true;
    return true;
}

void TTableTextMask::SetFont(const std::string& face, std::int32_t height, bool bold, bool italic) {
    // Rows of a grid set the same font one after the other.
    if (font_.Name == face && font_.Height == height && font_.Bold == bold && font_.Italic == italic) return;
    font_ = {face, height, bold, italic};
    // The ink rows belong to the font before; LineCanShow asks for the new ones when it needs
    // them.
    inkRows_.reset();
}

void TTableTextMask::SetFontPoints(const std::string& face, double points, bool bold, bool italic) {
    // 10 points give 10 * 96 / 72 = 13.3, cut to 13 and passed on as -13. The clamp keeps the
    // value in range for the integer cast.
    const double pixels = std::clamp(std::trunc(points * kPixelsPerInch / 72.0), -65535.0, 65535.0);
    // A negative height is the character height, as a point size gives it.
    SetFont(face, -static_cast<std::int32_t>(std::abs(pixels)), bold, italic);
}

platform::TextExtent TTableTextMask::Measure(std::string_view text) const {
    return platform::CurrentTextRaster().Measure(font_, text);
}

bool TTableTextMask::LineCanShow(std::int32_t y) {
    if (!prepared_) return false;
    if (!inkRows_) inkRows_ = platform::CurrentTextRaster().LineInkRows(font_);
    // Ink rows count from the top of the cell. With ink rows 4 to 28 and a mask 200 high, y = -27
    // still shows one row and y = -28 none; y = 195 shows and y = 196 does not.
    return inkRows_->Top < inkRows_->Bottom && std::int64_t{y} + inkRows_->Bottom > 0 &&
           std::int64_t{y} + inkRows_->Top < mask_.Height;
}

void TTableTextMask::Draw(std::int32_t x, std::int32_t y, std::string_view text) {
    if (!prepared_ || text.empty()) return;
    platform::CurrentTextRaster().DrawMask(mask_, font_, text, x, y);
}

bool TTableTextMask::DrawLine(platform::CoverageMask& line, std::string_view text) const {
    if (!prepared_ || text.empty()) return false;
    const platform::TextExtent extent = Measure(text);
    // Room for the overhang of italic glyphs.
    const std::int64_t width = std::int64_t{extent.Width} + extent.Height / 2 + 2;
    // A text 100 wide and 26 high needs 100 + 13 + 2 = 115 columns.
    if (extent.Height <= 0 || width <= 0 || width > 0x7FFF || extent.Height > 0x7FFF) return false;
    if (!line.Create(static_cast<std::int32_t>(width), extent.Height, 1)) return false;
    return platform::CurrentTextRaster().DrawMask(line, font_, text, 0, 0);
}

void TTableTextMask::SetBit(std::int64_t x, std::int64_t y) {
    // DrawClipped and DrawTurned rely on this test to drop points beyond the mask.
    if (x < 0 || y < 0 || x >= mask_.Width || y >= mask_.Height) return;
    // The top bit of a byte is its leftmost pixel: x = 10 is byte 1, bit 0x80 >> 2 = 0x20.
    mask_.Bits[static_cast<std::size_t>(y * mask_.Stride() + x / 8)] |=
        static_cast<std::uint8_t>(0x80 >> (x % 8));
}

void TTableTextMask::DrawClipped(const IntRect& clip, std::int32_t x, std::int32_t y, std::string_view text) {
    platform::CoverageMask line;
    if (!DrawLine(line, text)) return;
    for (std::int32_t v = 0; v < line.Height; ++v) {
        const std::uint8_t* row = line.Bits.data() + v * line.Stride();
        for (std::int32_t u = 0; u < line.Width; ++u) {
            if (!(row[u / 8] & (0x80 >> (u % 8)))) continue;
            const std::int64_t px = std::int64_t{x} + u;
            const std::int64_t py = std::int64_t{y} + v;
            if (px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom) SetBit(px, py);
        }
    }
}

void TTableTextMask::DrawTurned(std::int32_t x, std::int32_t y, std::string_view text,
                                bool counterClockwise) {
    platform::CoverageMask line;
    if (!DrawLine(line, text)) return;
    for (std::int32_t v = 0; v < line.Height; ++v) {
        const std::uint8_t* row = line.Bits.data() + v * line.Stride();
        for (std::int32_t u = 0; u < line.Width; ++u) {
            if (!(row[u / 8] & (0x80 >> (u % 8)))) continue;
            if (counterClockwise) {
                // The line's columns become rows: the bit at u = 5, v = 2 lands at (x + 2, y - 5)
                // here and at (x - 2, y + 5) in the clockwise case.
                SetBit(std::int64_t{x} + v, std::int64_t{y} - u);
            } else {
                SetBit(std::int64_t{x} - v, std::int64_t{y} + u);
            }
        }
    }
}

void TTableTextMask::BlendOnto(TImg& image, std::uint32_t colour) {
    if (!prepared_) return;
    MonoBitmap mono;
    mono.width = mask_.Width;
    mono.height = mask_.Height;
    mono.stride = static_cast<int>(mask_.Stride());
    // The bits are lent to the bitmap by moving, which spares a copy. They must come back
    // afterwards, because Prepare reuses them when the size is unchanged.
    mono.bits = std::move(mask_.Bits);
    image.BlendMask2x(mono, colour & 0x00FFFFFFu, 0, 0, image.Width, image.Height, false);
    mask_.Bits = std::move(mono.bits);
}

}  // namespace tallisk
