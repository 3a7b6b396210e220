#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/Clock.h"
#include "platform/Ui.h"

namespace tallisk::platform {

// A clock that moves only when told to.  Sleeping advances it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int32_t msOfDay = 12 * 3600 * 1000, std::int64_t unixMs = 1'800'000'000'000)
        : msOfDay_(msOfDay), unixMs_(unixMs) {}
    std::int32_t MsOfDay() const override { return msOfDay_; }
    std::int64_t UnixMs() const override { return unixMs_; }
    std::int64_t MonotonicMs() const override { return monotonicMs_; }
    void SleepMs(int ms) override { Advance(ms); }
    void IdleMs(int ms) override { Advance(ms); }

    void Advance(std::int64_t ms);
    void SetMsOfDay(std::int32_t ms) { msOfDay_ = ms; }
    int SleepCalls() const { return sleeps_; }

private:
    std::int32_t msOfDay_;
    std::int64_t unixMs_;
    std::int64_t monotonicMs_ = 1'000'000;
    int sleeps_ = 0;
    friend class HeadlessTimers;
};

// Records every box and answers from a script; with the script empty, the default button answers.
class HeadlessMessageBoxes final : public MessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override;
    void Answer(int result) { answers_.push_back(result); }
    const std::vector<MessageBoxRequest>& Shown() const { return shown_; }
    std::vector<std::string> Texts() const;
    void Clear() { shown_.clear(), answers_.clear(); }

private:
    std::vector<MessageBoxRequest> shown_;
    std::deque<int> answers_;
};

class HeadlessPump final : public EventPump {
public:
    void ProcessPendingEvents() override { ++calls_; }
    int Calls() const { return calls_; }

private:
    int calls_ = 0;
};

// Timers that fire only when the test advances time.
class HeadlessTimers final : public TimerFactory {
public:
    explicit HeadlessTimers(FakeClock* clock = nullptr) : clock_(clock) {}
    ~HeadlessTimers() override;
    std::unique_ptr<Timer> CreateTimer() override;
    // Moves time forward by `ms` in 1 ms steps, firing every enabled timer whose interval elapsed.
    void Advance(int ms);

private:
    class HeadlessTimer;
    FakeClock* clock_;
    std::vector<HeadlessTimer*> timers_;
};

// Installs headless services (and optionally a fake clock) for the lifetime of the object.
class HeadlessUi {
public:
    HeadlessUi();
    ~HeadlessUi();
    HeadlessUi(const HeadlessUi&) = delete;
    HeadlessUi& operator=(const HeadlessUi&) = delete;

    FakeClock clock;
    HeadlessMessageBoxes boxes;
    HeadlessPump pump;
    HeadlessTimers timers{&clock};

private:
    UiServices previous_;
};

}  // namespace tallisk::platform
