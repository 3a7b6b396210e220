#include "platform/alsa/AlsaSound.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/alsa/AlsaPcm.h"

namespace tallisk::platform {

namespace {

// How far the stream runs ahead of the clock on devices that take data at once.  The mixer puts
// new sound eight of its 512-frame blocks after the block being heard, so the stream, a block
// ahead of this after each write, must not have taken that block yet: with 4096 it always had,
// and the first block of every sound was lost.  2560 leaves the mixer two blocks' time (23 ms)
// between reading the block being heard and mixing the new sound.
constexpr std::int64_t kAheadFrames = 2560;
constexpr std::int32_t kBusBlock = 512;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The one playback stream: a thread sums its sources block by block and writes the sum.
class SoundBus {
public:
    bool Join(BusSource& source) {
        std::lock_guard control(control_);
        if (!pcm_) {
            pcm_ = OpenPcm({kBusRate, 2, 16}, false);
            if (!pcm_) return false;
            stop_ = false;
            thread_ = std::thread([this] { Run(); });
        }
        std::lock_guard lock(sources_);
        list_.push_back(&source);
        return true;
    }
    void Leave(BusSource& source) {
        std::lock_guard control(control_);
        bool last;
        {
            std::lock_guard lock(sources_);
            const auto it = std::find(list_.begin(), list_.end(), &source);
            if (it == list_.end()) return;
            list_.erase(it);
            last = list_.empty();
        }
        if (!last) return;
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        snd_pcm_drop(pcm_.get());
        pcm_.reset();
    }
    bool Open() {
        std::lock_guard control(control_);
        return pcm_ != nullptr;
    }
    std::int64_t Heard() const { return heard_.load(); }

private:
    void Run() {
        std::vector<std::int32_t> mix(kBusBlock * 2);
        std::vector<std::int16_t> block(kBusBlock * 2);
        PcmClock clock;
        clock.Start();
        // The count goes on from the last session, so that heard positions never go back.
        const std::int64_t base = written_;
        heard_ = base;
        while (!stop_) {
            const std::int64_t elapsed = base + clock.Frames(kBusRate);
            snd_pcm_sframes_t delay = 0;
            if (snd_pcm_delay(pcm_.get(), &delay) < 0) delay = 0;
            heard_ = std::clamp<std::int64_t>(std::min(written_ - delay, elapsed), heard_.load(), written_);
            if (written_ - elapsed > kAheadFrames) {
                SleepMs(2);
                continue;
            }
            std::fill(mix.begin(), mix.end(), 0);
            {
                std::lock_guard lock(sources_);
                for (BusSource* source : list_) source->MixInto(mix.data(), kBusBlock, written_);
            }
            for (std::size_t i = 0; i < mix.size(); ++i)
                block[i] = static_cast<std::int16_t>(std::clamp(mix[i], -32768, 32767));
            // A block the device refused still counts as played, so that the sources' time goes on.
            if (WriteFrames(pcm_.get(), block.data(), kBusBlock) <= 0) SleepMs(5);
            written_ += kBusBlock;
        }
        heard_ = written_;
    }

    std::mutex control_, sources_;
    std::vector<BusSource*> list_;
    PcmHandle pcm_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::int64_t written_ = 0;  // the stream's thread only, and Run's start
    std::atomic<std::int64_t> heard_{0};
};

// Never destroyed: a source that leaves during the program's own teardown still finds it, and no
// thread object is torn down while it runs.
SoundBus& Bus() {
    static SoundBus* bus = new SoundBus;
    return *bus;
}

// A PCM buffer played into the stream once or as a loop, converted to the stream's rate and
// width with linear interpolation (exact at 44.1 kHz), at its own left and right gain.
class AlsaPcmOutput final : public PcmOutput, public BusSource {
public:
    ~AlsaPcmOutput() override { Close(); }

    bool Open(const PcmFormat& format, const std::uint8_t* data, std::size_t bytes, bool loop,
              bool paused) override {
        Close();
        if (bytes == 0 || format.Rate <= 0 || format.Channels <= 0) return false;
        format_ = format;
        data_ = data;
        total_ = static_cast<std::int64_t>(bytes) / format.FrameBytes();
        if (total_ == 0) return false;
        loop_ = loop;
        paused_ = paused;
        {
            std::lock_guard lock(markLock_);
            consumed_ = 0;
            phase_ = 0;
            count_ = 0;
        }
        joined_ = JoinBus(*this);
        return joined_;
    }
    void Pause(bool on) override { paused_ = on; }
    void SetGain(std::int32_t left, std::int32_t right) override {
        gainLeft_ = std::clamp(left, 0, 4096);
        gainRight_ = std::clamp(right, 0, 4096);
    }
    std::int64_t PlayedBytes() const override {
        const std::int64_t heard = BusFramesHeard();
        std::lock_guard lock(markLock_);
        if (count_ == 0) return 0;
        // The block of the stream being heard now, and how far into it.
        for (int k = 0; k < count_; ++k) {
            const Mark& m = marks_[(next_ - 1 - k + kMarks) % kMarks];
            if (heard >= m.busEnd) return m.after * format_.FrameBytes();
            if (heard >= m.busStart) {
                const std::int64_t in = m.before + (m.after - m.before) * (heard - m.busStart) / (m.busEnd - m.busStart);
                return in * format_.FrameBytes();
            }
        }
        return marks_[(next_ - count_ + kMarks) % kMarks].before * format_.FrameBytes();
    }
    void Close() override {
        if (joined_) LeaveBus(*this);
        joined_ = false;
    }

    void MixInto(std::int32_t* mix, std::int32_t frames, std::int64_t busFrame) override {
        std::lock_guard lock(markLock_);
        const std::int64_t before = consumed_;
        if (!paused_) {
            const std::int32_t gl = gainLeft_, gr = gainRight_;
            // Source frames per stream frame, in 1/65536.
            const std::int64_t step = static_cast<std::int64_t>(format_.Rate) * 65536 / kBusRate;
            for (std::int32_t i = 0; i < frames; ++i) {
                if (!loop_ && consumed_ >= total_) break;
                const std::int64_t at = consumed_ % total_;
                std::int32_t l0, r0, l1, r1;
                Sample(at, l0, r0);
                const std::int64_t following = at + 1 < total_ ? at + 1 : (loop_ ? 0 : at);
                Sample(following, l1, r1);
                const std::int32_t l = l0 + static_cast<std::int32_t>((l1 - l0) * phase_ / 65536);
                const std::int32_t r = r0 + static_cast<std::int32_t>((r1 - r0) * phase_ / 65536);
                mix[2 * i] += l * gl / 4096;
                mix[2 * i + 1] += r * gr / 4096;
                phase_ += step;
                consumed_ += phase_ >> 16;
                phase_ &= 0xFFFF;
            }
        }
        marks_[next_] = {busFrame, busFrame + frames, before, consumed_};
        next_ = (next_ + 1) % kMarks;
        count_ = std::min(count_ + 1, kMarks);
    }

private:
    struct Mark {
        std::int64_t busStart, busEnd, before, after;
    };
    static constexpr int kMarks = 128;

    void Sample(std::int64_t frame, std::int32_t& left, std::int32_t& right) const {
        const std::uint8_t* p = data_ + frame * format_.FrameBytes();
        auto one = [&](int channel) -> std::int32_t {
            if (format_.Bits > 8) return static_cast<std::int16_t>(p[2 * channel] | (p[2 * channel + 1] << 8));
            return (static_cast<std::int32_t>(p[channel]) - 128) * 256;
        };
        left = one(0);
        right = format_.Channels > 1 ? one(1) : left;
    }

    PcmFormat format_;
    const std::uint8_t* data_ = nullptr;
    std::int64_t total_ = 0;
    bool loop_ = false, joined_ = false;
    std::atomic<bool> paused_{false};
    std::atomic<std::int32_t> gainLeft_{4096}, gainRight_{4096};
    // The stream's thread moves these; PlayedBytes reads them.
    mutable std::mutex markLock_;
    std::int64_t consumed_ = 0, phase_ = 0;
    std::array<Mark, kMarks> marks_{};
    int next_ = 0, count_ = 0;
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

std::int64_t PcmClock::Frames(std::int32_t rate) const { return (Now() - start_) * rate / 1000000; }

std::int64_t WriteFrames(snd_pcm_t* pcm, const void* data, std::int64_t frames) {
    snd_pcm_sframes_t n = snd_pcm_writei(pcm, data, static_cast<snd_pcm_uframes_t>(frames));
    if (n < 0) {
        if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) return 0;
        n = snd_pcm_writei(pcm, data, static_cast<snd_pcm_uframes_t>(frames));
    }
    return n < 0 ? 0 : n;
}

bool JoinBus(BusSource& source) { return Bus().Join(source); }
void LeaveBus(BusSource& source) { Bus().Leave(source); }
bool BusOpen() { return Bus().Open(); }
std::int64_t BusFramesHeard() { return Bus().Heard(); }

bool AlsaSoundDevices::HasOutput() {
    // While the stream is open the device may not take a second handle, yet it plays.
    if (hasOutput_ < 0 && BusOpen()) hasOutput_ = 1;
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
