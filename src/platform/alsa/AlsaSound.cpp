#include "platform/alsa/AlsaSound.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/alsa/AlsaPcm.h"

namespace tallisk::platform {

namespace {

// How far the writer runs ahead of the clock on devices that take data at once.
constexpr std::int64_t kAheadFrames = 8192;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class AlsaPcmOutput final : public PcmOutput {
public:
    ~AlsaPcmOutput() override { Close(); }

    bool Open(const PcmFormat& format, const std::uint8_t* data, std::size_t bytes, bool loop,
              bool paused) override {
        Close();
        pcm_ = OpenPcm(format, false);
        if (!pcm_ || bytes == 0) return false;
        format_ = format;
        data_ = data;
        bytes_ = bytes;
        loop_ = loop;
        paused_ = paused;
        played_ = 0;
        stop_ = false;
        thread_ = std::thread([this] { Run(); });
        return true;
    }
    void Pause(bool on) override { paused_ = on; }
    std::int64_t PlayedBytes() const override { return played_.load(); }
    void Close() override {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (pcm_) snd_pcm_drop(pcm_.get());
        pcm_.reset();
    }

private:
    void Run() {
        const std::int64_t frameBytes = format_.FrameBytes();
        const std::int64_t total = static_cast<std::int64_t>(bytes_) / frameBytes;
        std::int64_t pos = 0, written = 0;
        PcmClock clock;
        clock.Start();
        bool wasPaused = false;
        while (!stop_) {
            if (paused_ != wasPaused) {
                wasPaused = paused_;
                clock.Pause(wasPaused);
                if (wasPaused)
                    snd_pcm_drop(pcm_.get());
                else
                    snd_pcm_prepare(pcm_.get());
            }
            const std::int64_t elapsed = clock.Frames(format_.Rate);
            snd_pcm_sframes_t delay = 0;
            if (snd_pcm_delay(pcm_.get(), &delay) < 0) delay = 0;
            const std::int64_t heard =
                std::clamp<std::int64_t>(std::min(written - delay, elapsed), 0, written);
            played_ = std::max(played_.load(), heard * frameBytes);
            if (wasPaused || written - elapsed > kAheadFrames || (!loop_ && pos >= total)) {
                SleepMs(2);
                continue;
            }
            const std::int64_t chunk = std::min<std::int64_t>(1024, total - pos);
            const std::int64_t n = WriteFrames(pcm_.get(), data_ + pos * frameBytes, chunk);
            if (n <= 0) {
                SleepMs(5);
                continue;
            }
            written += n;
            pos += n;
            if (pos >= total && loop_) pos = 0;
        }
    }

    PcmHandle pcm_;
    PcmFormat format_;
    const std::uint8_t* data_ = nullptr;
    std::size_t bytes_ = 0;
    bool loop_ = false;
    std::atomic<bool> paused_{false}, stop_{false};
    std::atomic<std::int64_t> played_{0};
    std::thread thread_;
};

class AlsaPcmInput final : public PcmInput {
public:
    ~AlsaPcmInput() override { Close(); }

    bool Open(const PcmFormat& format, std::size_t bufferBytes,
              std::function<void(const std::uint8_t*, std::size_t)> onBuffer) override {
        Close();
        pcm_ = OpenPcm(format, true);
        if (!pcm_ || bufferBytes == 0) return false;
        format_ = format;
        bufferBytes_ = bufferBytes;
        onBuffer_ = std::move(onBuffer);
        captured_ = 0;
        stop_ = false;
        snd_pcm_start(pcm_.get());
        thread_ = std::thread([this] { Run(); });
        return true;
    }
    void Close() override {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (pcm_) snd_pcm_drop(pcm_.get());
        pcm_.reset();
    }
    std::int64_t CapturedBytes() const override { return captured_.load(); }

private:
    void Run() {
        const std::int64_t frameBytes = format_.FrameBytes();
        const std::int64_t frames = static_cast<std::int64_t>(bufferBytes_) / frameBytes;
        std::vector<std::uint8_t> buffer(bufferBytes_);
        std::int64_t have = 0, total = 0;
        PcmClock clock;
        clock.Start();
        while (!stop_) {
            // Devices that deliver at once (the "null" device) are held to the clock.
            if (total > clock.Frames(format_.Rate)) {
                SleepMs(2);
                continue;
            }
            if (snd_pcm_wait(pcm_.get(), 50) < 0) snd_pcm_prepare(pcm_.get());
            snd_pcm_sframes_t n = snd_pcm_readi(pcm_.get(), buffer.data() + have * frameBytes, frames - have);
            if (n == -EAGAIN) continue;
            if (n < 0) {
                if (snd_pcm_recover(pcm_.get(), static_cast<int>(n), 1) < 0) SleepMs(10);
                snd_pcm_start(pcm_.get());
                continue;
            }
            have += n;
            total += n;
            if (have == frames) {
                captured_ += static_cast<std::int64_t>(bufferBytes_);
                onBuffer_(buffer.data(), bufferBytes_);
                have = 0;
            }
        }
    }

    PcmHandle pcm_;
    PcmFormat format_;
    std::size_t bufferBytes_ = 0;
    std::function<void(const std::uint8_t*, std::size_t)> onBuffer_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> captured_{0};
    std::thread thread_;
};

}  // namespace

PcmHandle OpenPcm(const PcmFormat& format, bool capture) {
    snd_pcm_t* raw = nullptr;
    const int mode = capture ? SND_PCM_NONBLOCK : 0;
    if (snd_pcm_open(&raw, "default", capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK, mode) < 0)
        return nullptr;
    PcmHandle pcm(raw);
    const snd_pcm_format_t f = format.Bits > 8 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_U8;
    if (snd_pcm_set_params(pcm.get(), f, SND_PCM_ACCESS_RW_INTERLEAVED,
                           static_cast<unsigned>(format.Channels), static_cast<unsigned>(format.Rate), 1,
                           100000) < 0)
        return nullptr;
    return pcm;
}

std::int64_t PcmClock::Now() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void PcmClock::Pause(bool on) {
    if (on && pausedSince_ < 0) pausedSince_ = Now();
    if (!on && pausedSince_ >= 0) {
        paused_ += Now() - pausedSince_;
        pausedSince_ = -1;
    }
}

std::int64_t PcmClock::Frames(std::int32_t rate) const {
    const std::int64_t end = pausedSince_ >= 0 ? pausedSince_ : Now();
    return (end - start_ - paused_) * rate / 1000000;
}

std::int64_t WriteFrames(snd_pcm_t* pcm, const void* data, std::int64_t frames) {
    snd_pcm_sframes_t n = snd_pcm_writei(pcm, data, static_cast<snd_pcm_uframes_t>(frames));
    if (n < 0) {
        if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) return 0;
        n = snd_pcm_writei(pcm, data, static_cast<snd_pcm_uframes_t>(frames));
    }
    return n < 0 ? 0 : n;
}

bool AlsaSoundDevices::HasOutput() {
    if (hasOutput_ < 0) hasOutput_ = OpenPcm({44100, 2, 16}, false) ? 1 : 0;
    return hasOutput_ == 1;
}

bool AlsaSoundDevices::HasInput() {
    if (hasInput_ < 0) hasInput_ = OpenPcm({22050, 1, 16}, true) ? 1 : 0;
    return hasInput_ == 1;
}

std::unique_ptr<PcmOutput> AlsaSoundDevices::CreateOutput() { return std::make_unique<AlsaPcmOutput>(); }
std::unique_ptr<PcmInput> AlsaSoundDevices::CreateInput() { return std::make_unique<AlsaPcmInput>(); }

}  // namespace tallisk::platform
