#pragma once
#include <cstdint>

namespace tallisk {

// Milliseconds since local midnight, 0 .. 86 399 999, from the installed clock.  Every wall-clock
// interval of the program is measured with these values.
std::int32_t MsOfDay();
// a - b; a difference below minus half a day gets a day added, so intervals across midnight work.
std::int32_t MsBetween(std::int32_t a, std::int32_t b);
// Milliseconds from `start` (a MsOfDay value) to now.
std::int32_t MsSince(std::int32_t start);

// The run engine's pause switch.
void ToggleRunPause();
bool IsRunPaused();

}  // namespace tallisk
