#pragma once
// Rectangle arithmetic of the drawing engine.  The engine keeps two kinds of rectangles: pixel
// areas (right and bottom one past, IntRect's own meaning) and gesture boxes whose right and bottom
// are the largest coordinates reached; both use these helpers.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imaging/Rect.h"

namespace tallisk {

inline IntRect UnionRect(const IntRect& a, const IntRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// The union, or the other rectangle when one of them is empty.
inline IntRect UnionNonEmpty(const IntRect& a, const IntRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return UnionRect(a, b);
}

inline IntRect InflateRect(const IntRect& r, std::int32_t dx, std::int32_t dy) {
    return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
}

inline bool RectInside(const IntRect& inner, const IntRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

inline bool RectsOverlap(const IntRect& a, const IntRect& b) { return !Intersect(a, b).IsEmpty(); }

inline std::int32_t TruncInt(double v) {
    if (!(v == v)) return 0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// The squared distance of two points, truncated to an integer (the tap-radius comparisons).
inline std::int64_t SquaredDistance(double x0, double y0, double x1, double y1) {
    const double d = (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0);
    return static_cast<std::int64_t>(std::min(d, 9.0e18));
}

}  // namespace tallisk
