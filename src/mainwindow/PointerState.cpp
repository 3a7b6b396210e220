/*
 * Integer tests that tell a drag from a tap and pick a drag's axis; offsets are squared in 64
 * bits, so large ones cannot overflow.
 */
#include "mainwindow/PointerState.h"

#include "common/TimeOfDay.h"
#include "mainwindow/MainWindowState.h"

namespace tallisk {

std::int32_t DragThreshold() { return HandleSize(); }

bool ReachesDragThreshold(std::int32_t dx, std::int32_t dy) {
    const std::int64_t t = DragThreshold();
    return std::int64_t{dx} * dx + std::int64_t{dy} * dy >= t * t;
}

bool IsTapTime(std::int32_t pressTime, std::int32_t releaseTime) {
    const std::int32_t elapsed = MsBetween(releaseTime, pressTime);
    return elapsed >= 0 && elapsed <= kTapMilliseconds;
}

std::int32_t AxisOf(std::int32_t dx, std::int32_t dy) {
    // A tie counts as vertical: 30 by 30 gives 3.
    return std::int64_t{dx} * dx > std::int64_t{dy} * dy ? 2 : 3;
}

}  // namespace tallisk
