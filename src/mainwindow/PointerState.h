#pragma once
// The pointer decisions that do not depend on the window: the drag threshold, taps, and the
// Shift-drag axis.  Times are milliseconds of the day; intervals across midnight count as usual.
#include <cstdint>

namespace tallisk {

// A release at most this long after the press, without having moved, is a tap.
inline constexpr std::int32_t kTapMilliseconds = 750;

// The drag threshold at the display scale: 24 x percent / 100 pixels.
std::int32_t DragThreshold();
// The pointer has moved at least the threshold away.
bool ReachesDragThreshold(std::int32_t dx, std::int32_t dy);
// A release at `releaseTime` after a press at `pressTime` is quick enough to be a tap.
bool IsTapTime(std::int32_t pressTime, std::int32_t releaseTime);
// The Shift-drag axis once the threshold is reached: 2 horizontal, 3 vertical.
std::int32_t AxisOf(std::int32_t dx, std::int32_t dy);

}  // namespace tallisk
