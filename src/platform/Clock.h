#pragma once
#include <cstdint>

namespace tallisk::platform {

// Wall clock of the program.  Everything that measures intervals goes through the installed
// clock so that tests can move time by hand instead of sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since local midnight, 0 .. 86 399 999.
    virtual std::int32_t MsOfDay() const = 0;
    // Milliseconds since the Unix epoch.
    virtual std::int64_t UnixMs() const = 0;
    // Milliseconds of a clock that never jumps nor wraps (not at midnight, not when the wall
    // clock is set): the measure for waits and time-outs.
    virtual std::int64_t MonotonicMs() const = 0;
    // Waits; a fake clock only moves its time forward.
    virtual void SleepMs(int ms) = 0;
    // The main loop's timer tick has nothing left to do for `ms`.  The program's clock returns at
    // once: the thread then waits in the event loop, where the loop's timer brings the next tick
    // when the time is up and pointer input is handled the moment it arrives, instead of lying
    // unread behind a sleep.  A fake clock moves forward as for a sleep.
    virtual void IdleMs(int ms) = 0;
};

Clock& SystemClock();
Clock& CurrentClock();
// Installs a clock for the whole program; null restores the system clock.
void InstallClock(Clock* clock);

inline std::int32_t MsOfDay() { return CurrentClock().MsOfDay(); }
inline std::int64_t MonotonicMs() { return CurrentClock().MonotonicMs(); }

}  // namespace tallisk::platform
