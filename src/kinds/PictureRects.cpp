/*
 * Works out which pixels of a picture drawn through a part's transform matter and where they land.
 * The target's corners go back through the inverse into picture pixels, and the result is grown
 * and clipped to the picture. That clipped rectangle then goes forward again and is clipped to the
 * target. The smaller functions test the matrix for a plain shift and move rectangles in whole
 * pixels.
 */
#include "kinds/PictureRects.h"

#include <algorithm>
#include <cmath>

#include "common/NumberText.h"
#include "parts/ObjMatrix.h"

namespace tallisk {

namespace {

// The bounding box of four points grown by `low` and `high` pixels; false for points that are
// not finite.
bool Span(const double* xs, const double* ys, std::int32_t low, std::int32_t high, IntRect& out) {
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return false;
    const auto [x0, x1] = std::minmax_element(xs, xs + 4);
    const auto [y0, y1] = std::minmax_element(ys, ys + 4);
    // Rounding goes outwards before the growth: x from 2.3 to 7.1 with low 1 and high 2 gives 1 to
    // 10.
    out = {TruncToInt32(std::floor(*x0) - low), TruncToInt32(std::floor(*y0) - low),
           TruncToInt32(std::ceil(*x1) + high), TruncToInt32(std::ceil(*y1) + high)};
    return true;
}

}  // namespace

IntRect Shifted(const IntRect& r, std::int64_t dx, std::int64_t dy) {
    // Half the int32 range, so that right minus left still fits an int32 even with the edges at
    // opposite limits.
    const auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
    };
    return {clamp(r.left + dx), clamp(r.top + dy), clamp(r.right + dx), clamp(r.bottom + dy)};
}

std::int64_t RoundShift(double v) {
    // Clamped first because llround has no defined result for values beyond int64. Halves round
    // away from zero: -2.5 gives -3.
    return static_cast<std::int64_t>(std::llround(std::clamp(v, -1e9, 1e9)));
}

bool HasIdentityLinearPart(const TObjMatrix& transform) {
    const auto& m = transform.m;
    return m[0] == 1 && m[1] == 0 && m[3] == 0 && m[4] == 1;
}

bool IsWholePixelShift(const TObjMatrix& transform) {
    // The limit of 1e9 matches the clamp in RoundShift, so an accepted offset passes through it
    // unchanged.
    const auto& m = transform.m;
    return HasIdentityLinearPart(transform) && std::abs(m[2]) < 1e9 && std::abs(m[5]) < 1e9 &&
           m[2] == std::floor(m[2]) && m[5] == std::floor(m[5]);
}

bool TransformedDrawRects(const IntRect& target, const TObjMatrix& transform, std::int32_t w, std::int32_t h,
                          IntRect& source, IntRect& dest) {
    if (target.IsEmpty() || w <= 0 || h <= 0) return false;
    const double cx[4] = {double(target.left), double(target.right), double(target.left),
                          double(target.right)};
    const double cy[4] = {double(target.top), double(target.top), double(target.bottom),
                          double(target.bottom)};
    double xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        xs[i] = transform.InverseX(cx[i], cy[i]) + w * 0.5;
        ys[i] = transform.InverseY(cx[i], cy[i]) + h * 0.5;
    }
    if (!Span(xs, ys, 1, 2, source)) return false;
    // Only the clipped part is mapped forward, so dest does not grow with picture pixels the
    // target cannot show.
    source = Intersect(source, IntRect{0, 0, w, h});
    if (source.IsEmpty()) return false;
    const double lx[4] = {double(source.left - w / 2), double(source.right - w / 2),
                          double(source.left - w / 2), double(source.right - w / 2)};
    const double ly[4] = {double(source.top - h / 2), double(source.top - h / 2),
                          double(source.bottom - h / 2), double(source.bottom - h / 2)};
    for (int i = 0; i < 4; ++i) {
        xs[i] = transform.ForwardX(lx[i], ly[i]);
        ys[i] = transform.ForwardY(lx[i], ly[i]);
    }
    if (!Span(xs, ys, 1, 1, dest)) return false;
    dest = Intersect(dest, target);
    return !dest.IsEmpty();
}

}  // namespace tallisk
