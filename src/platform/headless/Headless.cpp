/*
 * Supplies a clock, message boxes and timers that act only when called, and installs them as the
 * current services. HeadlessTimers::Advance drives the rest: it moves the shared clock one
 * millisecond, then gives each enabled timer its tick.
 */
#include "platform/headless/Headless.h"

#include <algorithm>

namespace tallisk::platform {

namespace {
constexpr std::int64_t kDayMs = 86'400'000;
}

void FakeClock::Advance(std::int64_t ms) {
    ++sleeps_;
    unixMs_ += ms;
    monotonicMs_ += ms;
    // The second remainder keeps negative steps in range: from 1000, a step of -2000 gives -1000,
    // then 86,399,000.
    msOfDay_ = static_cast<std::int32_t>(((msOfDay_ + ms) % kDayMs + kDayMs) % kDayMs);
}

int HeadlessMessageBoxes::Show(const MessageBoxRequest& request) {
    shown_.push_back(request);
    if (answers_.empty()) return request.defaultResult;
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::vector<std::string> HeadlessMessageBoxes::Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : shown_) texts.push_back(box.text);
    return texts;
}

// The factory lists its timers without owning them, so each one removes itself on destruction.
class HeadlessTimers::HeadlessTimer final : public Timer {
public:
    explicit HeadlessTimer(HeadlessTimers* owner) : owner_(owner) {}
    ~HeadlessTimer() override {
        if (owner_) {
            auto& list = owner_->timers_;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
    }
    void SetInterval(int ms) override { interval_ = ms, elapsed_ = 0; }
    int Interval() const override { return interval_; }
    void SetEnabled(bool enabled) override {
        // Only a real change restarts the count; enabling a running timer again does not delay it.
        if (enabled != enabled_) elapsed_ = 0;
        enabled_ = enabled;
    }
    bool Enabled() const override { return enabled_; }

    HeadlessTimers* owner_;
    int interval_ = 1000;
    int elapsed_ = 0;
    bool enabled_ = false;
};

HeadlessTimers::~HeadlessTimers() {
    // Timers may outlive the factory; without this their destructors would reach into a destroyed
    // list.
    for (auto* timer : timers_) timer->owner_ = nullptr;
}

std::unique_ptr<Timer> HeadlessTimers::CreateTimer() {
    auto timer = std::make_unique<HeadlessTimer>(this);
    timers_.push_back(timer.get());
    return timer;
}

void HeadlessTimers::Advance(int ms) {
    for (int step = 0; step < ms; ++step) {
        if (clock_) {
            clock_->Advance(1);
            // FakeClock::Advance counts a sleep, which is taken back here so that timer steps do
            // not show in SleepCalls.
            --clock_->sleeps_;
        }
        // A handler may create or destroy timers: walk a copy and skip the ones that left.
        const std::vector<HeadlessTimer*> snapshot = timers_;
        for (auto* timer : snapshot) {
            if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end()) continue;
            if (!timer->enabled_ || timer->interval_ <= 0) continue;
            if (++timer->elapsed_ >= timer->interval_) {
                // Reset before the call, since the handler may destroy this timer.
                timer->elapsed_ = 0;
                if (timer->OnTimer) timer->OnTimer();
            }
        }
    }
}

HeadlessUi::HeadlessUi() : previous_(Ui()) {
    InstallClock(&clock);
    InstallUi(UiServices{&boxes, &pump, &timers});
}

HeadlessUi::~HeadlessUi() {
    // The clock returns to null, whereas the UI services return to those saved at construction.
    InstallClock(nullptr);
    InstallUi(previous_);
}

}  // namespace tallisk::platform
