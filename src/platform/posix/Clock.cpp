/*
 * Supplies the time of day, Unix time, a monotonic count and real sleeping through one shared
 * clock, which InstallClock can replace for whoever asks CurrentClock.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace tallisk::platform {
namespace {

class PosixClock final : public Clock {
public:
    std::int32_t MsOfDay() const override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        std::tm local{};
        time_t secs = ts.tv_sec;
        localtime_r(&secs, &local);
        // Local time 01:02:03.456 gives 3723 * 1000 + 456 = 3723456.
        return (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000 +
               static_cast<std::int32_t>(ts.tv_nsec / 1000000);
    }
    std::int64_t UnixMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
    std::int64_t MonotonicMs() const override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
    }
    void SleepMs(int ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    void IdleMs(int /*ms*/) override {}
};

Clock* g_installed = nullptr;

}  // namespace

Clock& SystemClock() {
    static PosixClock clock;
    return clock;
}

Clock& CurrentClock() { return g_installed ? *g_installed : SystemClock(); }

// Only the pointer is kept, so the clock must outlive its use; null brings the system clock back.
void InstallClock(Clock* clock) { g_installed = clock; }

}  // namespace tallisk::platform
