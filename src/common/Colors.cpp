/*
 * Converts colours between pixel order, platform order and HSB, supplies the fixed palette and the
 * colour combo's entry, and keeps the scratch bitmap for text. HSB conversion works in integers
 * and remembers its last result in a file-wide cache, which ColorToHsb also goes through when it
 * checks the previous value. The bitmap is a single shared object, created on first use and reused
 * at a new size by each request.
 */
#include "common/Colors.h"

#include <algorithm>
#include <memory>

#include "common/FormServices.h"

namespace tallisk {
namespace {

// The last HSB value converted and its colour. The initial pair is already a true one, so the
// first lookup needs no special case.
struct HsbCache {
    std::uint32_t hsb = 0;
    std::uint32_t color = 0;  // HSB 0 is black
};
HsbCache g_hsbCache;

std::unique_ptr<MonoBitmap> g_scratch;

// The clamp matters for hues above 3600, which HsbToColor accepts: the last branch then subtracts
// and may fall below 0.
std::uint32_t Rgb(int r, int g, int b) {
    r = std::clamp(r, 0, 255), g = std::clamp(g, 0, 255), b = std::clamp(b, 0, 255);
    return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

// Channel level `level` of a cube whose steps are `step` apart, 256 and above becoming 255.
int Level(int level, int step) { return std::min(level * step, 255); }

}  // namespace

// Checking `previous` first keeps a hue and saturation the user chose from drifting through
// rounding. A `previous` of 0 skips the check. Example: 0xFF8000 gives saturation 255, brightness
// 255 and hue 128 * 600 / 255 = 301.
std::uint32_t ColorToHsb(std::uint32_t color, std::uint32_t previous) {
    if (previous != 0 && HsbToColor(previous) == color) return previous;
    const int r = (color >> 16) & 0xFF;
    const int g = (color >> 8) & 0xFF;
    const int b = color & 0xFF;
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    const int diff = max - min;
    // Black takes its saturation from `previous`; a lighter grey gets 0, because diff is 0.
    const int saturation = max > 0 ? diff * 255 / max : static_cast<int>((previous >> 8) & 0xFF);
    int hue;
    if (diff == 0) {
        hue = static_cast<int>(previous >> 16);
    } else if (g == max) {
        // Each sixth of the circle is 600 units, with green centred on 1200, blue on 2400 and red
        // on 0.
        hue = (b - r) * 600 / diff + 1200;
    } else if (b == max) {
        hue = (r - g) * 600 / diff + 2400;
    } else {
        hue = (g - b) * 600 / diff;
        // Reds leaning to blue come out negative and are wrapped to just below 3600.
        if (g < b) hue += 3600;
    }
    return (static_cast<std::uint32_t>(hue) << 16) + static_cast<std::uint32_t>(saturation) * 256 +
           static_cast<std::uint32_t>(max);
}

std::uint32_t HsbToColor(std::uint32_t hsb) {
    if (hsb == g_hsbCache.hsb) return g_hsbCache.color;
    const int v = hsb & 0xFF;
    const int s = (hsb >> 8) & 0xFF;
    const int h = static_cast<int>(hsb >> 16);
    std::uint32_t color;
    if (s == 0) {
        color = Rgb(v, v, v);
    } else {
        // e is the span between the highest and lowest channel and m the lowest. One channel is v,
        // one m, and the third moves between them; adding 300 before dividing by 600 rounds to
        // nearest. Hue 301 at full saturation and brightness gives 77055 / 600 = 128, the green of
        // 0xFF8000.
        const int e = v * s / 255;
        const int m = v - e;
        if (h < 600)
            color = Rgb(v, m + (h * e + 300) / 600, m);
        else if (h < 1200)
            color = Rgb(m + (e * (1200 - h) + 300) / 600, v, m);
        else if (h < 1800)
            color = Rgb(m, v, m + (e * (h - 1200) + 300) / 600);
        else if (h < 2400)
            color = Rgb(m, m + (e * (2400 - h) + 300) / 600, v);
        else if (h < 3000)
            color = Rgb(m + (e * (h - 2400) + 300) / 600, m, v);
        else
            color = Rgb(v, m, m + (e * (3600 - h) + 300) / 600);
    }
    g_hsbCache = {hsb, color};
    return color;
}

std::uint32_t SwapRedBlue(std::uint32_t color) {
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

std::uint32_t ColorToPixel(std::uint32_t platformColor) {
    // The system colour is looked up before the swap, since its result is in platform order too.
    if ((platformColor >> 24) == 0xFF)
        platformColor = Forms().SystemColor(static_cast<int>(platformColor & 0xFFFFFF));
    return SwapRedBlue(platformColor);
}

std::uint32_t FixedPaletteColor(int index) {
    // Keeps an index outside 0..255 within the table by wrapping it.
    index &= 0xFF;
    if (index < 8) return Rgb(index & 1 ? 255 : 0, index & 2 ? 255 : 0, index & 4 ? 255 : 0);
    // In the cubes red is the fastest digit, then green, then blue. Index 62 in the 4-level cube
    // is e = 27, digits 3, 2, 1, so red 255, green 172, blue 86.
    if (index < 35) {
        const int e = index - 8;
        return Rgb(Level(e % 3, 128), Level(e / 3 % 3, 128), Level(e / 9 % 3, 128));
    }
    if (index < 99) {
        const int e = index - 35;
        return Rgb(Level(e % 4, 86), Level(e / 4 % 4, 86), Level(e / 16 % 4, 86));
    }
    if (index < 224) {
        const int e = index - 99;
        return Rgb(Level(e % 5, 64), Level(e / 5 % 5, 64), Level(e / 25 % 5, 64));
    }
    // The greys run from 0 at index 224 to 248 at 255; white is in the earlier ranges.
    const int grey = (index - 224) * 8;
    return Rgb(grey, grey, grey);
}

int ColorComboIndex(std::uint32_t color) {
    int index = 0;
    for (int byte = 0; byte < 3; ++byte) {
        const std::uint32_t value = (color >> (8 * byte)) & 0xFF;
        if (value != 0 && value != 0xFF) return 8;
        // Yellow 0xFFFF00 has bytes 1 and 2 full and gives 2 + 1 = 3.
        if (value == 0xFF) index += 4 >> byte;
    }
    return index;
}

void CreateMonoScratchBitmap() {
    if (!g_scratch) g_scratch = std::make_unique<MonoBitmap>();
}

void FreeMonoScratchBitmap() { g_scratch.reset(); }

// The bitmap stays owned here: the next call resizes and clears it, and FreeMonoScratchBitmap
// makes the pointer invalid. Negative sizes count as 0.
MonoBitmap* MonoScratchBitmap(int width, int height) {
    CreateMonoScratchBitmap();
    g_scratch->width = std::max(width, 0);
    g_scratch->height = std::max(height, 0);
    // Rounds up to whole bytes: a width of 9 needs 2.
    g_scratch->stride = (g_scratch->width + 7) / 8;
    g_scratch->bits.assign(static_cast<std::size_t>(g_scratch->stride) * g_scratch->height, 0);
    return g_scratch.get();
}

}  // namespace tallisk
