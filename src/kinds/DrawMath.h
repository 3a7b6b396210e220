#pragma once
// Small arithmetic the drawn kinds share: truncation that never overflows, a modulo that never
// goes negative, and angle differences brought into one turn.
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tallisk {

// Truncation toward zero; 0 for values beyond the 64-bit range and NaN.
inline std::int64_t Trunc64(double v) {
    if (!(std::fabs(v) < 9e18)) return 0;
    return static_cast<std::int64_t>(v);
}

// a mod n in 0 .. n - 1 for n > 0, also for negative a.
inline std::int64_t PositiveMod(std::int64_t a, std::int64_t n) {
    const std::int64_t r = a % n;
    return r < 0 ? r + n : r;
}

// An angle difference brought into [-pi, pi] by one turn at most.
inline double WrapAngle(double d) {
    if (d > std::numbers::pi) d -= 2 * std::numbers::pi;
    if (d < -std::numbers::pi) d += 2 * std::numbers::pi;
    return d;
}

}  // namespace tallisk
