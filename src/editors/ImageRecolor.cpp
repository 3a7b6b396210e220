/*
 * Moves a picture's colours and rescales its alpha, pixel by pixel, reading from a reference and
 * writing to a second picture of the same size. RecolorPixels replaces only the colour bits and
 * ApplyOpacity only the alpha bits, so with a separate reference the two can run on one output in
 * either order. ApplyOpacity takes its scale from OpacityFactor, which starts from the rounded
 * average of AverageVisibleAlpha and corrects it for pixels that saturate.
 */
#include "editors/ImageRecolor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/Colors.h"
#include "imaging/Image.h"

namespace tallisk {

namespace {

std::int64_t PixelCount(const TImg& image) {
    // A picture without a buffer counts as 0 pixels, which keeps the loops from reading its
    // pointer. The product is formed in 64 bits.
    return image.HasBuffer() ? std::int64_t{image.Width} * image.Height : 0;
}

// Two pictures without buffers don't count as the same size, so the callers return false for them.
bool SameSize(const TImg& a, const TImg& b) {
    return a.HasBuffer() && b.HasBuffer() && a.Width == b.Width && a.Height == b.Height;
}

}  // namespace

bool RecolorPixels(const TImg& reference, TImg& output, std::uint32_t from, std::uint32_t to,
                   bool oneColour) {
    if (!SameSize(reference, output)) return false;
    const std::uint32_t ha = ColorToHsb(from & 0xFFFFFF, 0);
    const std::uint32_t hb = ColorToHsb(to & 0xFFFFFF, 0);
    // The HSB word holds hue above bit 16, then a byte each of saturation and brightness. The
    // differences are signed because each may go down.
    const std::int32_t dh = static_cast<std::int32_t>(hb >> 16) - static_cast<std::int32_t>(ha >> 16);
    const std::int32_t ds =
        static_cast<std::int32_t>((hb >> 8) & 0xFF) - static_cast<std::int32_t>((ha >> 8) & 0xFF);
    const std::int32_t db = static_cast<std::int32_t>(hb & 0xFF) - static_cast<std::int32_t>(ha & 0xFF);
    const std::uint32_t* in = reference.Pixels.get();
    std::uint32_t* out = output.Pixels.get();
    const std::int64_t n = PixelCount(reference);
    std::uint32_t previous = 0, colour = 0;
    bool first = true;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::uint32_t q = in[i] & 0xFFFFFF;
        // Runs of one colour reuse the last conversion. `first` is needed because `previous`
        // starts as black: a black first pixel would otherwise take the unconverted 0.
        if (first || q != previous) {
            first = false;
            previous = q;
            const std::uint32_t p = ColorToHsb(q, ha);
            std::int32_t hue =
                oneColour ? static_cast<std::int32_t>(hb >> 16) : static_cast<std::int32_t>(p >> 16) + dh;
            // One turn is 3600, and one correction is enough while both hues lie in 0..3599: 3500
            // moved by 300 gives 3800, which becomes 200.
            if (hue < 0) hue += 3600;
            if (hue >= 3600) hue -= 3600;
            const std::int32_t sat = std::clamp(static_cast<std::int32_t>((p >> 8) & 0xFF) + ds, 0, 255);
            const std::int32_t bri = std::clamp(static_cast<std::int32_t>(p & 0xFF) + db, 0, 255);
            colour = HsbToColor((static_cast<std::uint32_t>(hue) << 16) |
                                (static_cast<std::uint32_t>(sat) << 8) | static_cast<std::uint32_t>(bri));
        }
        // `colour` goes in unmasked, so its top byte must be 0 or it would mix into the kept
        // alpha.
        out[i] = (out[i] & 0xFF000000) | colour;
    }
    return true;
}

// Each visible pixel weighs the same, whatever its alpha. `limit` counts transparent pixels too,
// and a limit of 0 gives none.
std::optional<std::uint32_t> AverageVisibleColor(const TImg& image, std::int64_t limit) {
    std::int64_t n = PixelCount(image);
    if (limit >= 0) n = std::min(n, limit);
    std::uint64_t r = 0, g = 0, b = 0, count = 0;
    const std::uint32_t* p = image.Pixels.get();
    for (std::int64_t i = 0; i < n; ++i) {
        if ((p[i] >> 24) == 0) continue;
        r += (p[i] >> 16) & 0xFF;
        g += (p[i] >> 8) & 0xFF;
        b += p[i] & 0xFF;
        ++count;
    }
    if (count == 0) return std::nullopt;
    // Rounded to the nearest: a fixed 128 would turn one black pixel into mid grey.
    const std::uint64_t half = count / 2;
    // A rounded average of bytes cannot exceed 255, so no channel spills into the next.
    return static_cast<std::uint32_t>(((r + half) / count) << 16 | ((g + half) / count) << 8 |
                                      ((b + half) / count));
}

std::int32_t AverageVisibleAlpha(const TImg& image) {
    const std::int64_t n = PixelCount(image);
    std::uint64_t sum = 0, count = 0;
    const std::uint32_t* p = image.Pixels.get();
    for (std::int64_t i = 0; i < n; ++i) {
        if (const std::uint32_t a = p[i] >> 24) {
            sum += a;
            ++count;
        }
    }
    // Visible alphas are at least 1, so the average is 0 only when nothing is visible.
    // ApplyOpacity tests for that, and OpacityFactor divides by the result.
    return count ? static_cast<std::int32_t>((sum + count / 2) / count) : 0;
}

double OpacityFactor(const TImg& reference, std::int32_t wanted) {
    std::array<std::int64_t, 256> histogram{};
    const std::int64_t total = PixelCount(reference);
    const std::uint32_t* p = reference.Pixels.get();
    for (std::int64_t i = 0; i < total; ++i) ++histogram[p[i] >> 24];
    const std::int64_t n = total - histogram[0];
    if (n == 0 || wanted <= 0) return 0;
    // A factor of 255 lifts even alpha 1 to full opacity.
    if (wanted >= 255) return 255;
    const double avg = AverageVisibleAlpha(reference);
    double target = wanted;
    double k = target / avg;
    // Each round tries the factor on the histogram and raises the target if the average falls
    // short. With one pixel of alpha 50 and one of 250, wanted 200, the average is 150: the first
    // round gives 66 and 255, average 161, so the target becomes 278 and the next round reaches
    // 174. Eight rounds at most, so the result may stay a little below `wanted`.
    for (int round = 0; round < 8; ++round) {
        double sum = 0;
        std::int64_t unsaturated = 0;
        for (int j = 1; j < 256; ++j) {
            // Truncated and capped as ApplyOpacity does it, so that the predicted average matches
            // the pixels written.
            const double scaled = std::trunc(j * k);
            sum += std::min(255.0, scaled) * static_cast<double>(histogram[j]);
            if (scaled < 255) unsaturated += histogram[j];
        }
        const auto m = static_cast<std::int64_t>((sum + static_cast<double>(n) / 2) / static_cast<double>(n));
        // Without unsaturated pixels nothing can rise further, and the division below would be by
        // zero.
        if (m >= wanted || unsaturated == 0) break;
        target = std::trunc(target +
                            static_cast<double>(wanted - m) * static_cast<double>(n) /
                                static_cast<double>(unsaturated) +
                            0.5);
        k = target / avg;
    }
    return k;
}

bool ApplyOpacity(const TImg& reference, TImg& target, std::int32_t wanted, std::int32_t minVisible) {
    if (!SameSize(reference, target)) return false;
    wanted = std::clamp(wanted, 0, 255);
    const double k = OpacityFactor(reference, wanted);
    const bool anyVisible = AverageVisibleAlpha(reference) > 0;
    const std::uint32_t* in = reference.Pixels.get();
    std::uint32_t* out = target.Pixels.get();
    const std::int64_t n = PixelCount(reference);
    for (std::int64_t i = 0; i < n; ++i) {
        const std::uint32_t refAlpha = in[i] >> 24;
        std::int32_t alpha;
        // A wanted 0 clears every pixel, regardless of `minVisible`.
        if (wanted == 0) {
            alpha = 0;
        } else if (!anyVisible) {
            // A reference with nothing visible has no alphas to scale, so all pixels get the same
            // value.
            alpha = wanted >= minVisible ? wanted : 0;
        } else {
            alpha = static_cast<std::int32_t>(std::min(255.0, std::trunc(refAlpha * k)));
            // A faint pixel that scales below the minimum is lifted to it, while one that was
            // transparent stays so. `minVisible` must not exceed 255, since it is shifted into the
            // alpha byte unmasked.
            if (alpha < minVisible) alpha = refAlpha ? minVisible : 0;
        }
        out[i] = (out[i] & 0xFFFFFF) | (static_cast<std::uint32_t>(alpha) << 24);
    }
    return true;
}

}  // namespace tallisk
