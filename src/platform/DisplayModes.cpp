/*
 * Scans the modes once and keeps the nearest so far; of equally distant modes the earlier one
 * stays.
 */
#include "platform/DisplayModes.h"

namespace tallisk::platform {

DisplayMode ClosestDisplayMode(const std::vector<DisplayMode>& modes, const DisplayMode& current,
                               std::int32_t width, std::int32_t height) {
    DisplayMode best;
    std::int64_t bound = 99980001;
    for (const DisplayMode& m : modes) {
        if (m.BitsPerPixel < 15) continue;
        const std::int64_t dw = m.Width - width, dh = m.Height - height;
        // An exact size at another depth scores 1, as does one pixel off at the current depth.
        const std::int64_t d = dw * dw + dh * dh + (m.BitsPerPixel != current.BitsPerPixel ? 1 : 0);
        if (d < bound) {
            bound = d;
            best = m;
        }
    }
    return best;
}

}  // namespace tallisk::platform
