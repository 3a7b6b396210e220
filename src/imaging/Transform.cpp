// Drawing a picture through an affine map: every destination pixel is walked back into the source
// in 1/32768 pixel, stepped by additions along each row.
#include <algorithm>
#include <cmath>

#include "common/Globals.h"
#include "imaging/Bilinear.h"
#include "imaging/Composite.h"
#include "imaging/Resample.h"

namespace tallisk {

namespace {

constexpr std::int64_t kOne = 32768;
// Limits that keep every position of a row inside 64 bits: a coefficient of 2^30 already walks
// 32768 source pixels per destination pixel, and place coordinates are int32.
constexpr double kMaxCoefficient = 1073741824.0;
constexpr double kMaxOffset = 1152921504606846976.0;  // 2^60

std::int64_t FixRounded(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<std::int64_t>(
        std::floor(std::clamp(v * kOne, -kMaxCoefficient, kMaxCoefficient) + 0.5));
}

std::int64_t FixTruncated(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<std::int64_t>(std::clamp(v * kOne, -kMaxOffset, kMaxOffset));
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// Narrows [lo, hi) to the steps i for which low <= s + c i < high.
void LimitSpan(std::int64_t s, std::int64_t c, std::int64_t low, std::int64_t high, std::int64_t& lo,
               std::int64_t& hi) {
    if (c == 0) {
        if (s < low || s >= high) hi = lo;
        return;
    }
    if (c > 0) {
        lo = std::max(lo, CeilDiv(low - s, c));
        hi = std::min(hi, CeilDiv(high - s, c));
    } else {
        lo = std::max(lo, FloorDiv(s - high, -c) + 1);
        hi = std::min(hi, FloorDiv(s - low, -c) + 1);
    }
}

// True for identity, mirrors and quarter turns at unit scale: those land on whole pixels.
bool IsUnitPermutation(std::int64_t c0, std::int64_t c1, std::int64_t c3, std::int64_t c4) {
    auto unit = [](std::int64_t a, std::int64_t b) {
        return a * b == 0 && (a < 0 ? -a : a) + (b < 0 ? -b : b) == kOne;
    };
    return unit(c0, c1) && unit(c3, c4);
}

// Source pixels gathered for a piece of a row before they are composited together.
constexpr std::int64_t kChunk = 256;

// Composites gathered source pixels (or samples) at the opacity: q = A at 255, else
// (opacity A) div 255; q = 255 stores the pixel.
template <bool Round>
void Blend(std::uint32_t* out, const std::uint32_t* pixels, std::int64_t n, std::uint32_t opacity) {
    if (opacity == 255) {
        OverSpan<Round, SpanAlpha::Source>(out, pixels, n, 255);
    } else {
        OverSpan<Round, SpanAlpha::Truncated>(out, pixels, n, opacity);
    }
}

}  // namespace

void TImg::DrawTransformed(TImg& dest, const IntRect& rect, const TDrawMatrix& matrix, std::int32_t opacity,
                           double x, double y) const {
    if (!HasBuffer() || Width <= 0 || Height <= 0) return;
    DrawWindowTransformed(TPixelWindow{Pixels.get(), Width, PlaceRect}, dest, rect, matrix, opacity, x, y);
}

void DrawWindowTransformed(const TPixelWindow& window, TImg& dest, const IntRect& rect,
                           const TDrawMatrix& matrix, std::int32_t opacity, double x, double y) {
    const std::int64_t w = window.Place.Width();
    const std::int64_t h = window.Place.Height();
    if (opacity <= 0 || !window.Pixels || !dest.HasBuffer() || rect.IsEmpty() || w <= 0 || h <= 0) return;
    const std::uint32_t op = static_cast<std::uint32_t>(std::min(opacity, 255));
    const std::int64_t c0 = FixRounded(matrix.m0);
    const std::int64_t c1 = FixRounded(matrix.m1);
    const std::int64_t c3 = FixRounded(matrix.m3);
    const std::int64_t c4 = FixRounded(matrix.m4);
    const std::int64_t t0 = FixTruncated(x + matrix.m2 - window.Place.left);
    const std::int64_t t1 = FixTruncated(y + matrix.m5 - window.Place.top);
    const bool nearest = FastDraw || IsUnitPermutation(c0, c1, c3, c4);

    const std::int64_t left = std::max<std::int64_t>(rect.left, dest.PlaceRect.left);
    const std::int64_t top = std::max<std::int64_t>(rect.top, dest.PlaceRect.top);
    const std::int64_t right =
        std::min<std::int64_t>(rect.right, std::int64_t{dest.PlaceRect.left} + dest.Width);
    const std::int64_t bottom =
        std::min<std::int64_t>(rect.bottom, std::int64_t{dest.PlaceRect.top} + dest.Height);
    if (right <= left || bottom <= top) return;

    const std::int64_t stride = window.Stride;
    const std::int64_t highX = w * kOne;
    const std::int64_t highY = h * kOne;
    const std::int64_t low = nearest ? 0 : -kOne;
    const std::uint32_t* src = window.Pixels;
    std::uint32_t gathered[kChunk];

    for (std::int64_t row = top; row < bottom; ++row) {
        // Positions of the row's pixel i: (baseX + c0 i, baseY + c3 i).
        const std::int64_t baseX = t0 + c1 * row + c0 * left;
        const std::int64_t baseY = t1 + c4 * row + c3 * left;
        std::int64_t lo = 0;
        std::int64_t hi = right - left;
        LimitSpan(baseX, c0, low, highX, lo, hi);
        LimitSpan(baseY, c3, low, highY, lo, hi);
        if (lo >= hi) continue;
        std::uint32_t* out =
            dest.Pixels.get() + (row - dest.PlaceRect.top) * dest.Width + (left - dest.PlaceRect.left);
        if (nearest) {
            for (std::int64_t i = lo; i < hi; i += kChunk) {
                const std::int64_t n = std::min(kChunk, hi - i);
                std::int64_t sx = baseX + c0 * i;
                std::int64_t sy = baseY + c3 * i;
                if (c3 == 0) {
                    // Rows that do not turn read one source row throughout.
                    const std::uint32_t* line = src + (sy >> 15) * stride;
                    for (std::int64_t k = 0; k < n; ++k, sx += c0) gathered[k] = line[sx >> 15];
                } else {
                    for (std::int64_t k = 0; k < n; ++k, sx += c0, sy += c3)
                        gathered[k] = src[(sy >> 15) * stride + (sx >> 15)];
                }
                Blend<false>(out + i, gathered, n, op);
            }
            continue;
        }
        // Pixels whose four neighbours all lie inside the picture are sampled without bounds
        // tests; the few around the picture's edge take the full sample.
        std::int64_t inLo = lo;
        std::int64_t inHi = hi;
        LimitSpan(baseX, c0, kOne / 2, highX - kOne / 2, inLo, inHi);
        LimitSpan(baseY, c3, kOne / 2, highY - kOne / 2, inLo, inHi);
        if (inLo >= inHi) inLo = inHi = lo;
        auto edge = [&](std::int64_t i) {
            return imaging_internal::BilinearAt(src, stride, w, h, (baseX + c0 * i) / 32,
                                                (baseY + c3 * i) / 32);
        };
        for (std::int64_t i = lo; i < hi; i += kChunk) {
            const std::int64_t end = std::min(hi, i + kChunk);
            const std::int64_t insideFrom = std::clamp(inLo, i, end);
            const std::int64_t insideTo = std::clamp(inHi, insideFrom, end);
            std::int64_t k = i;
            for (; k < insideFrom; ++k) gathered[k - i] = edge(k);
            std::int64_t sx = baseX + c0 * k;
            std::int64_t sy = baseY + c3 * k;
            for (; k < insideTo; ++k, sx += c0, sy += c3)
                gathered[k - i] = imaging_internal::BilinearInside(src, stride, sx >> 5, sy >> 5);
            for (; k < end; ++k) gathered[k - i] = edge(k);
            Blend<true>(out + i, gathered, end - i, op);
        }
    }
}

void DrawImageTransformed(const TImg& image, TImg& dest, const IntRect& rect, const TDrawMatrix& matrix,
                          std::int32_t opacity, double x, double y) {
    image.DrawTransformed(dest, rect, matrix, opacity, x, y);
}

}  // namespace tallisk
