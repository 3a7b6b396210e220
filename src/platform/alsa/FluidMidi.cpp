// MIDI through FluidSynth: a render thread plays the queued event buffers into the synthesizer at
// their tempo, hands each buffer back when its last event has played, and writes the synthesizer's
// sound to its own ALSA stream, scaled by the left and right gain.  FluidSynth itself sits in the
// MIDI module (MidiSynth.h), loaded when the first stream opens.

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/alsa/AlsaPcm.h"
#include "platform/alsa/AlsaSound.h"
#include "platform/alsa/MidiSynth.h"
#include "platform/Modules.h"

// Defined where a program links the synthesizer itself instead of loading its module.
extern "C" tallisk::platform::MidiSynth* TalliskNewMidiSynth(const char* fontPath, int rate) __attribute__((weak));

namespace tallisk::platform {

namespace {

constexpr std::int32_t kRate = 44100;
constexpr std::int32_t kBlock = 512;

std::string SoundFontPath() {
    for (const char* path : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                             "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
        if (std::filesystem::exists(path)) return path;
    return {};
}

class FluidMidiStream final : public MidiStream {
public:
    ~FluidMidiStream() override { Close(); }

    bool Open(std::function<void(int)> onDone) override {
        Close();
        const std::string font = SoundFontPath();
        if (font.empty()) return false;
        synth_ = NewMidiSynth(font.c_str(), kRate);
        if (!synth_) return false;
        pcm_ = OpenPcm({kRate, 2, 16}, false);
        if (!pcm_) return false;
        onDone_ = std::move(onDone);
        stop_ = false;
        thread_ = std::thread([this] { Run(); });
        return true;
    }
    void SetDivision(std::int32_t ticks) override {
        std::lock_guard lock(mutex_);
        division_ = std::max(ticks, 1);
    }
    void SetTempo(std::uint32_t micros) override {
        std::lock_guard lock(mutex_);
        if (micros > 0) tempo_ = micros;
    }
    bool Queue(int index, const MidiStreamEvent* events, std::size_t count) override {
        std::lock_guard lock(mutex_);
        if (!synth_) return false;
        queue_.push_back({index, std::vector<MidiStreamEvent>(events, events + count), 0});
        return true;
    }
    void Pause(bool on) override {
        paused_ = on;
        if (on && synth_) synth_->AllSoundsOff();
    }
    void Stop() override {
        std::deque<Buffer> dropped;
        {
            std::lock_guard lock(mutex_);
            dropped.swap(queue_);
            tickDebt_ = 0;
        }
        if (synth_) synth_->Reset();
        for (const Buffer& b : dropped)
            if (onDone_) onDone_(b.index);
    }
    void SetGain(std::int32_t left, std::int32_t right) override {
        gainLeft_ = std::clamp(left, 0, 4096);
        gainRight_ = std::clamp(right, 0, 4096);
    }
    void Close() override {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (pcm_) snd_pcm_drop(pcm_.get());
        pcm_.reset();
        synth_.reset();
        queue_.clear();
    }

private:
    struct Buffer {
        int index;
        std::vector<MidiStreamEvent> events;
        std::size_t next;
    };

    void Send(const MidiStreamEvent& e) {
        if (e.Tempo) {
            if (e.Word > 0) tempo_ = e.Word;
            return;
        }
        synth_->Message(e.Word & 0xFF, (e.Word >> 8) & 0x7F, (e.Word >> 16) & 0x7F);
    }

    // Plays the events due within one block; answers the buffers that finished.
    std::vector<int> Advance() {
        std::vector<int> done;
        std::lock_guard lock(mutex_);
        // Ticks in this block, in 1/1e6 of a tick so that slow tempos keep their fractions.
        tickDebt_ += static_cast<std::int64_t>(kBlock) * 1000000LL * division_ / kRate * 1000000LL / tempo_;
        while (!queue_.empty()) {
            Buffer& b = queue_.front();
            if (b.next >= b.events.size()) {
                done.push_back(b.index);
                queue_.pop_front();
                continue;
            }
            const std::int64_t need = static_cast<std::int64_t>(b.events[b.next].DeltaTicks) * 1000000LL;
            if (need > tickDebt_) break;
            tickDebt_ -= need;
            Send(b.events[b.next]);
            ++b.next;
        }
        if (queue_.empty()) tickDebt_ = 0;
        return done;
    }

    void Run() {
        std::vector<std::int16_t> block(kBlock * 2);
        PcmClock clock;
        clock.Start();
        std::int64_t written = 0;
        while (!stop_) {
            if (written - clock.Frames(kRate) > 4096) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            if (!paused_) {
                for (int index : Advance())
                    if (onDone_) onDone_(index);
            }
            synth_->Render(block.data(), kBlock);
            const std::int32_t gl = gainLeft_, gr = gainRight_;
            for (std::int32_t i = 0; i < kBlock; ++i) {
                block[2 * i] = static_cast<std::int16_t>(block[2 * i] * gl / 4096);
                block[2 * i + 1] = static_cast<std::int16_t>(block[2 * i + 1] * gr / 4096);
            }
            const std::int64_t n = WriteFrames(pcm_.get(), block.data(), kBlock);
            written += n > 0 ? n : kBlock;
        }
    }

    std::unique_ptr<MidiSynth> synth_;
    PcmHandle pcm_;
    std::function<void(int)> onDone_;
    std::mutex mutex_;
    std::deque<Buffer> queue_;
    std::int32_t division_ = 480;
    std::uint32_t tempo_ = 500000;
    std::int64_t tickDebt_ = 0;
    std::atomic<bool> paused_{false}, stop_{false};
    std::atomic<std::int32_t> gainLeft_{4096}, gainRight_{4096};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<MidiSynth> NewMidiSynth(const char* fontPath, int rate) {
    static const MidiSynthEntry create = [] {
        if (TalliskNewMidiSynth) return &TalliskNewMidiSynth;
        return reinterpret_cast<MidiSynthEntry>(ModuleEntry(kMidiModule, kMidiEntry));
    }();
    return std::unique_ptr<MidiSynth>(create ? create(fontPath, rate) : nullptr);
}

std::unique_ptr<MidiStream> AlsaSoundDevices::CreateMidiStream() {
    return std::make_unique<FluidMidiStream>();
}

}  // namespace tallisk::platform
