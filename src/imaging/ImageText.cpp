// One line of text composited onto a picture, 2 x 2 oversampled.
#include <algorithm>

#include "imaging/Image.h"
#include "platform/Bitmap.h"
#include "platform/TextRaster.h"

namespace tallisk {

namespace {

// The font of labels drawn into pictures; the platform substitutes its Japanese font.
constexpr const char* kImageTextFont = "ＭＳゴシック";

}  // namespace

// Draws black text on a white bitmap of twice the size, turns the darkness of each 2 x 2 block
// into alpha on a separate layer, then composites that layer once. `fontHeight` counts bitmap
// pixels, so 36 comes out about 18 picture pixels high.
void TImg::DrawText(const std::string& text, std::int32_t fontHeight, std::uint32_t colour, bool centred) {
    if (!HasBuffer() || text.empty() || Width <= 0 || Height <= 0) return;
    platform::TextRaster& raster = platform::CurrentTextRaster();
    if (!raster.Available()) return;
    // Keeps the doubled sides within 32 bits: 2 * 0x3FFFFFFF is 0x7FFFFFFE.
    if (Width > 0x3FFFFFFF || Height > 0x3FFFFFFF) return;

    platform::Bitmap bitmap;
    if (!bitmap.Create(2 * Width, 2 * Height, 32)) return;
    std::fill(bitmap.Bits.begin(), bitmap.Bits.end(), std::uint8_t{0xFF});
    const platform::FontSpec font{kImageTextFont, fontHeight, false, false};
    const std::int32_t textWidth = raster.Measure(font, text).Width;
    // Width 100 and text 60 give (200 - 60) / 2 = 70 bitmap pixels; text wider than the bitmap
    // starts at a negative x.
    const std::int32_t x = centred ? static_cast<std::int32_t>((2 * std::int64_t{Width} - textWidth) / 2) : 0;
    const std::int32_t y = static_cast<std::int32_t>(std::int64_t{fontHeight} * 7 / 36);
    if (!raster.Draw(bitmap, font, text, x, y, 0x000000)) return;

    TImg ink(Width, Height);
    if (!ink.HasBuffer()) return;
    const std::uint32_t rgb = colour & 0x00FFFFFFu;
    for (std::int32_t by = 0; by < bitmap.Height; ++by) {
        const std::uint32_t* row = bitmap.Row32(by);
        std::uint32_t* dst = ink.Row(by / 2);
        for (std::int32_t bx = 0; bx < bitmap.Width; ++bx) {
            const std::uint32_t blue = row[bx] & 0xFF;
            if (blue == 255) continue;
            std::uint32_t& p = dst[bx / 2];
            // Each subpixel adds at most 255 / 4 = 63, so the sum cannot overflow the alpha byte.
            // Two black and two white ones give 126.
            p = ((p >> 24) + (255 - blue) / 4) << 24 | rgb;
        }
    }
    // Four full subpixels give 252: count nearly full coverage as opaque.
    const std::int64_t count = std::int64_t{Width} * Height;
    std::uint32_t* pixels = ink.Pixels.get();
    for (std::int64_t i = 0; i < count; ++i) {
        if ((pixels[i] >> 24) >= 240) pixels[i] |= 0xFF000000u;
    }
    ink.DrawOnto(*this, PlaceRect, 255);
}

}  // namespace tallisk
