// The two neighbourhood effects of TEffect: the frame along the edge of the opaque area and the
// disc blur.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/Colors.h"
#include "common/MsgBox.h"
#include "imaging/Effect.h"
#include "imaging/EffectInternal.h"
#include "imaging/Image.h"

namespace tallisk {

using effect_internal::OpaqueCopy;
using effect_internal::Usable;

namespace {

// Distances beyond any picture are cut here, so that squares and products stay in 64 bits.
constexpr std::int64_t kMaxDistance = std::int64_t{1} << 28;

// Both factors come from 32-bit settings, so their product fits before it is cut. The sign
// survives: a negative inner width stays negative and switches the inner band off in ApplyFrame.
std::int64_t Distance(std::int64_t width, std::int64_t scale) {
    return std::clamp(width * scale, -kMaxDistance, kMaxDistance);
}

// Search radii in pixels for the bands outside and inside the edge, with the distances at which
// their fading starts. A fade distance equal to its radius means no fading.
struct FrameSetup {
    std::int64_t rout, rin, fadeOut, fadeIn;
};

// The default outer width of 2 gives rout = 3 at Scale 1, while width 0 gives 1, which ApplyFrame
// treats as no outer band.
FrameSetup FrameRadii(const TEffect& e) {
    FrameSetup f{};
    f.rout = Distance(std::int64_t{e.FrameOutWidth} + 1, e.Scale);
    f.rin = Distance(e.FrameInWidth, e.Scale);
    // With an outer band but no inner width, the edge pixels still need a pass so that the frame
    // colour can show through where they are half transparent. An inner radius of 1 gives them
    // that.
    if (f.rout != 1 && f.rin == 0) f.rin = 1;
    const std::int64_t shade = Distance(e.FrameShade, e.Scale);
    f.fadeOut = f.rout - shade;
    f.fadeIn = f.rin - shade;
    return f;
}

// The box of radius r around (x, y) clipped to the picture: [x0, x1] x [y0, y1], inclusive.
struct Box {
    std::int64_t x0, y0, x1, y1;
};

// Clipping here spares the callers their own range checks. A negative radius yields a box whose
// start lies beyond its end, so their loops do not run.
Box BoxAround(std::int64_t x, std::int64_t y, std::int64_t r, std::int64_t w, std::int64_t h) {
    return {std::max<std::int64_t>(0, x - r), std::max<std::int64_t>(0, y - r), std::min(w - 1, x + r),
            std::min(h - 1, y + r)};
}

// Marks the pixels near an opaque/transparent transition; only they are searched for a band.
void MarkCandidates(const TImg& img, const FrameSetup& f, std::vector<std::uint8_t>& inMask,
                    std::vector<std::uint8_t>& outMask) {
    const std::int64_t w = img.Width, h = img.Height;
    // One box with the larger radius serves both masks; the distance tests inside then decide for
    // each mask separately.
    const std::int64_t m = std::max(f.rin, f.rout);
    const std::int64_t rin2 = f.rin * f.rin, rout2 = f.rout * f.rout;
    std::vector<std::uint8_t> above(static_cast<std::size_t>(w), 0);  // the row above row 0 counts as opaque
    for (std::int64_t y = 0; y < h; ++y) {
        const std::uint32_t* row = img.Row(static_cast<std::int32_t>(y));
        std::uint8_t previous = 1;  // the left edge counts as transparent
        for (std::int64_t x = 0; x < w; ++x) {
            const std::uint8_t t = (row[x] >> 24) == 0 ? 1 : 0;
            // This skips a pixel when it matches both its left and its upper neighbour, so uniform
            // areas cost one comparison per pixel. `previous` and `above` can stay as they are
            // then, because they already hold the value of t.
            if (t == previous && t == above[x]) continue;
            previous = t;
            above[x] = t;
            const Box b = BoxAround(x, y, m, w, h);
            for (std::int64_t i = b.y0; i <= b.y1; ++i) {
                for (std::int64_t j = b.x0; j <= b.x1; ++j) {
                    const std::int64_t d2 = (i - y) * (i - y) + (j - x) * (j - x);
                    // Squared distances avoid a root per pixel. The masks do not tell opaque from
                    // transparent pixels; ApplyFrame checks that itself.
                    if (d2 <= rin2) inMask[i * w + j] = 1;
                    if (d2 <= rout2) outMask[i * w + j] = 1;
                }
            }
        }
    }
}

// Raises or lowers the brightness of a colour by `light`, raised when the edge lies on the
// positive side (row offset + column offset > 0).
std::uint32_t Relief(std::uint32_t colour, std::int64_t light, std::int64_t di, std::int64_t dj) {
    // Returning early also keeps the colour exact, without a trip through the other colour model.
    if (light == 0) return colour;
    const std::uint32_t hsb = ColorToHsb(colour, 0);
    // Brightness 200 with light 100 becomes 100 when the edge lies one row up, and 255 after
    // limiting when it lies one row down. An offset sum of zero counts as the darker side, and a
    // negative light swaps the two.
    const std::int64_t v = std::clamp<std::int64_t>((hsb & 0xFF) + (di + dj > 0 ? light : -light), 0, 255);
    return HsbToColor((hsb & 0xFFFFFF00u) | static_cast<std::uint32_t>(v));
}

}  // namespace

// Builds the frame in a separate image and lays it over the picture at the end, since the searches
// need the original alpha of neighbouring pixels throughout. The masks merely narrow down which
// pixels are searched.
void TEffect::ApplyFrame(TImg& img) const {
    if (!Usable(img)) return;
    const FrameSetup f = FrameRadii(*this);
    const std::int64_t w = img.Width, h = img.Height;
    std::vector<std::uint8_t> inMask(static_cast<std::size_t>(w * h), 0);
    std::vector<std::uint8_t> outMask(static_cast<std::size_t>(w * h), 0);
    MarkCandidates(img, f, inMask, outMask);

    TImg band(img.PlaceRect);
    // Nothing has been changed up to here, so a failed allocation leaves the picture as it was.
    if (!band.HasBuffer()) return;
    const std::uint32_t frameColour = static_cast<std::uint32_t>(FrameColor) & 0x00FFFFFFu;
    const std::int64_t rin2 = f.rin * f.rin, rout2 = f.rout * f.rout;
    auto alphaAt = [&](std::int64_t x, std::int64_t y) {
        return img.Row(static_cast<std::int32_t>(y))[x] >> 24;
    };

    for (std::int64_t y = 0; y < h; ++y) {
        const std::uint32_t* row = img.Row(static_cast<std::int32_t>(y));
        std::uint32_t* out = band.Row(static_cast<std::int32_t>(y));
        for (std::int64_t x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            const std::size_t at = static_cast<std::size_t>(y * w + x);
            // An opaque or half-transparent pixel belongs to the inner band if a transparent one
            // lies within rin of it.
            if (inMask[at] && f.rin >= 1 && a != 0) {
                // The nearest transparent pixel, the first of the row-major scan on ties.
                std::int64_t best = -1, di = 0, dj = 0;
                const Box b = BoxAround(x, y, f.rin, w, h);
                for (std::int64_t i = b.y0; i <= b.y1; ++i) {
                    for (std::int64_t j = b.x0; j <= b.x1; ++j) {
                        if (alphaAt(j, i) != 0) continue;
                        const std::int64_t d2 = (i - y) * (i - y) + (j - x) * (j - x);
                        // The strict comparison keeps the first hit on ties. Its offset is
                        // remembered because Relief needs the direction of the edge.
                        if (d2 <= rin2 && (best < 0 || d2 < best)) best = d2, di = i - y, dj = j - x;
                    }
                }
                // The masks may include pixels with no transparent neighbour in reach; those get
                // no frame.
                if (best < 0) continue;
                std::uint32_t k = FrameColorOn ? frameColour : p & 0x00FFFFFFu;
                std::int64_t alpha = a;
                // Where an outer band meets the edge, the inner pixel becomes solid, so that no
                // half-transparent seam remains between the two.
                if (FrameOutWidth != 0) {
                    alpha = 255;
                    if (FrameInWidth == 0) {
                        // The frame colour mixed with the pixel's own colour by the pixel's alpha.
                        std::uint32_t mixed = 0;
                        for (const int shift : {16, 8, 0}) {
                            // A pixel value of 200 at alpha 128 over a black frame gives 200 * 128
                            // / 255 = 100. A fully opaque pixel keeps its own colour.
                            const std::uint32_t kc = (k >> shift) & 0xFF, pc = (p >> shift) & 0xFF;
                            mixed |= ((kc * (255 - a) + pc * a) / 255) << shift;
                        }
                        k = mixed;
                    }
                }
                if (f.fadeIn < f.rin) {
                    // Distances are scaled by 255 so that the integer division gives an alpha
                    // directly. With rin 4 and fadeIn 2, a pixel 3 from the edge has r = 765 and
                    // alpha (1020 - 765) / 2 = 127, falling to 0 at distance 4. The fade replaces
                    // whatever alpha was chosen above.
                    const auto r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(best)) * 255);
                    if (r > f.fadeIn * 255) alpha = (f.rin * 255 - r) / (f.rin - f.fadeIn);
                }
                k = Relief(k, FrameLight, di, dj);
                out[x] = k | static_cast<std::uint32_t>(std::clamp<std::int64_t>(alpha, 0, 255)) << 24;
            } else if (outMask[at] && f.rout > 1 && a == 0) {
                // A transparent pixel takes its alpha and colour from the neighbour with the
                // strongest faded alpha, but its relief direction from the nearest one, so two
                // separate minima and maxima are tracked in one scan.
                std::int64_t bestQ = 0, nearest = -1, di = 0, dj = 0;
                std::uint32_t source = 0;
                const Box b = BoxAround(x, y, f.rout, w, h);
                for (std::int64_t i = b.y0; i <= b.y1; ++i) {
                    const std::uint32_t* line = img.Row(static_cast<std::int32_t>(i));
                    for (std::int64_t j = b.x0; j <= b.x1; ++j) {
                        const std::uint32_t s = line[j];
                        if ((s >> 24) == 0) continue;
                        const std::int64_t d2 = (i - y) * (i - y) + (j - x) * (j - x);
                        if (d2 > rout2) continue;
                        std::int64_t q = s >> 24;
                        if (f.fadeOut < f.rout) {
                            // With rout 3 and fadeOut 1, a solid neighbour at distance 2 counts as
                            // 255 * (3 - 2) / 2 = 127, and one at distance 3 as 0.
                            const double d = std::sqrt(static_cast<double>(d2));
                            if (d > static_cast<double>(f.fadeOut))
                                q = static_cast<std::int64_t>(static_cast<double>(q) *
                                                              (static_cast<double>(f.rout) - d) /
                                                              static_cast<double>(f.rout - f.fadeOut));
                        }
                        // Without fading, distance plays no part here: the first neighbour in scan
                        // order with the highest alpha supplies the colour.
                        if (q > bestQ) bestQ = q, source = s;
                        if (nearest < 0 || d2 < nearest) nearest = d2, di = i - y, dj = j - x;
                    }
                }
                // Either no visible pixel was in reach or the fade brought them down to nothing.
                if (bestQ == 0) continue;
                std::uint32_t k = FrameColorOn ? frameColour : source & 0x00FFFFFFu;
                k = Relief(k, FrameLight, di, dj);
                out[x] = k | static_cast<std::uint32_t>(std::min<std::int64_t>(bestQ, 255)) << 24;
            }
        }
    }
    // The picture may be cleared only now, since the band was computed from its pixels.
    if (JustFrame) img.Fill(0);
    band.DrawOnto(img, img.PlaceRect, 255);
}

// Replaces each pixel by a weighted mean over a disc, alpha included. The outer weights are equal
// and the centre weight decides how much of the original remains.
void TEffect::ApplyBlur(TImg& img) const {
    if (!Usable(img)) return;
    const std::int64_t wanted = std::int64_t{ShadeR} * Scale;
    if (wanted < 1) return;
    // The cap bounds the work: at radius 160 the kernel already has 320 * 320 entries, and it is
    // applied at each pixel.
    const std::int32_t r = static_cast<std::int32_t>(std::min<std::int64_t>(wanted, 160));
    const std::int32_t side = 2 * r;

    // Offsets -r .. r - 1 in both directions; the centre weight sets the strength.
    std::vector<std::int64_t> kernel(static_cast<std::size_t>(side) * side, 0);
    std::int64_t full = 0;
    for (std::int32_t ky = -r; ky < r; ++ky) {
        for (std::int32_t kx = -r; kx < r; ++kx) {
            if (std::int64_t{kx} * kx + std::int64_t{ky} * ky <= std::int64_t{r} * r) {
                kernel[static_cast<std::size_t>((ky + r) * side + kx + r)] = 255;
                // The centre is counted here as well, which is why the sum below uses full - 1.
                // Radius 1 gives a count of 3: the centre, one pixel above and one to the left.
                ++full;
            }
        }
    }
    const std::int64_t r2 = std::int64_t{r} * r;
    // At rate 10 the centre weighs 255 like its neighbours, a plain mean. At radius 1 a rate of 0
    // gives 2805 out of 3315, so about 85 percent of the pixel stays. A negative rate sharpens:
    // the centre is -1020 and the sum -510, so the centre counts double and each of the two
    // neighbours minus a half.
    const std::int64_t centre = ShadeRate >= 0 ? 255 * ((10 - std::int64_t{ShadeRate}) * r2 + 1) : -1020 * r2;
    kernel[static_cast<std::size_t>(r * side + r)] = centre;
    const std::int64_t sum = 255 * (full - 1) + centre;
    // Some settings cancel out, such as radius 1 with rate 13, where 510 - 510 is 0. The picture
    // is then left alone, as the mean would divide by zero.
    if (sum == 0) return;

    // The margin of r pixels lets the kernel hang over the picture's edge and still read inside
    // the copy, so the inner loops need no range checks.
    const TImg copy = OpaqueCopy(img, r);
    if (!copy.HasBuffer()) return;
    for (std::int32_t y = 0; y < img.Height; ++y) {
        std::uint32_t* row = img.Row(y);
        for (std::int32_t x = 0; x < img.Width; ++x) {
            std::int64_t acc[4] = {0, 0, 0, 0};
            // Copy pixel (x + r + kx, y + r + ky) lies under kernel offset (kx, ky).
            for (std::int32_t ky = 0; ky < side; ++ky) {
                // ky and kx count from 0 here, with 0 standing for offset -r. The margin shifts
                // the copy by the same r, so the two cancel and no offset is added.
                const std::uint32_t* src = copy.Row(y + ky) + x;
                const std::int64_t* weights = kernel.data() + static_cast<std::size_t>(ky) * side;
                for (std::int32_t kx = 0; kx < side; ++kx) {
                    const std::uint32_t s = src[kx];
                    const std::int64_t wgt = weights[kx];
                    // A skipped pixel adds nothing to the totals but still counts in `sum`, so
                    // empty surroundings make the result fainter.
                    if (s == 0 || wgt == 0) continue;
                    acc[0] += wgt * (s >> 24);
                    acc[1] += wgt * ((s >> 16) & 0xFF);
                    acc[2] += wgt * ((s >> 8) & 0xFF);
                    acc[3] += wgt * (s & 0xFF);
                }
            }
            std::uint32_t value = 0;
            // The totals are ordered alpha, red, green, blue, so shifting them in one by one
            // builds the ARGB value. Negative weights can push a mean outside 0..255, hence the
            // limit before it is packed.
            for (int c = 0; c < 4; ++c)
                value =
                    value << 8 | static_cast<std::uint32_t>(std::clamp<std::int64_t>(acc[c] / sum, 0, 255));
            row[x] = value;
        }
        PumpMessages();
    }
}

}  // namespace tallisk
