/*
 * Passes clock and pause requests to the platform clock and the run engine, adding the midnight
 * correction for intervals.
 */
#include "common/TimeOfDay.h"

#include "common/FormServices.h"
#include "platform/Clock.h"

namespace tallisk {

std::int32_t MsOfDay() { return platform::MsOfDay(); }

std::int32_t MsBetween(std::int32_t a, std::int32_t b) {
    const std::int32_t difference = a - b;
    // 1,000 - 86,399,000 is -86,398,000, which becomes 2,000.
    return difference < -43'200'000 ? difference + 86'400'000 : difference;
}

std::int32_t MsSince(std::int32_t start) { return MsBetween(MsOfDay(), start); }

void ToggleRunPause() { RunPause().TogglePause(); }

bool IsRunPaused() { return RunPause().RunPaused(); }

}  // namespace tallisk
