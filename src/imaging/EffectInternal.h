#pragma once
#include <cmath>
#include <cstdint>

#include "imaging/Image.h"

// Helpers shared by the effect units.  Not for other folders.

namespace tallisk::effect_internal {

// Records are not range-checked, so every distance, parameter and position computed from them
// goes through here: NaN gives `lo`, the rest is truncated toward zero and kept in [lo, hi].
inline std::int64_t ClampedTrunc(double v, std::int64_t lo = -(std::int64_t{1} << 62),
                                 std::int64_t hi = std::int64_t{1} << 62) {
    if (std::isnan(v) || v <= static_cast<double>(lo)) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<std::int64_t>(v);
}

// Effects pass images without pixels or without area through unchanged.
inline bool Usable(const TImg& img) { return img.HasBuffer() && img.Width > 0 && img.Height > 0; }

// A zeroed image with `margin` more pixels on every side, with the picture composited into its
// middle: pixels of alpha 0 come out as 0.  Without a buffer when memory is short.
inline TImg OpaqueCopy(const TImg& img, std::int32_t margin) {
    const std::int32_t w = img.Width, h = img.Height;
    TImg copy(IntRect{0, 0, w + 2 * margin, h + 2 * margin});
    img.DrawOnto(copy, IntRect{margin, margin, margin + w, margin + h}, 255);
    return copy;
}

}  // namespace tallisk::effect_internal
