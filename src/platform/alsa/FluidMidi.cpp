// MIDI through FluidSynth: the program's playback stream pulls the synthesizer block by block; each
// block first plays the queued events due within it at their tempo and hands back the buffers whose
// last event has played, and the sound is scaled by the left and right gain.  FluidSynth itself sits in the
// MIDI module (MidiSynth.h), loaded when the first stream opens.

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/alsa/AlsaPcm.h"
#include "platform/alsa/AlsaSound.h"
#include "platform/alsa/MidiSynth.h"
#include "platform/Modules.h"

// Defined where a program links the synthesizer itself instead of loading its module.
extern "C" tallisk::platform::MidiSynth* TalliskNewMidiSynth(const char* fontPath, int rate) __attribute__((weak));

namespace tallisk::platform {

namespace {

constexpr std::int32_t kRate = kBusRate;

std::string SoundFontPath() {
    for (const char* path : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                             "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
        if (std::filesystem::exists(path)) return path;
    return {};
}

class FluidMidiStream final : public MidiStream, public BusSource {
public:
    ~FluidMidiStream() override { Close(); }

    bool Open(std::function<void(int)> onDone) override {
        Close();
        const std::string font = SoundFontPath();
        if (font.empty()) return false;
        synth_ = NewMidiSynth(font.c_str(), kRate);
        if (!synth_) return false;
        onDone_ = std::move(onDone);
        joined_ = JoinBus(*this);
        if (!joined_) synth_.reset();
        return joined_;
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
        if (joined_) LeaveBus(*this);
        joined_ = false;
        synth_.reset();
        queue_.clear();
    }

    void MixInto(std::int32_t* mix, std::int32_t frames, std::int64_t /*busFrame*/) override {
        if (!paused_) {
            for (int index : Advance(frames))
                if (onDone_) onDone_(index);
        }
        block_.resize(static_cast<std::size_t>(frames) * 2);
        synth_->Render(block_.data(), frames);
        const std::int32_t gl = gainLeft_, gr = gainRight_;
        for (std::int32_t i = 0; i < frames; ++i) {
            mix[2 * i] += block_[2 * i] * gl / 4096;
            mix[2 * i + 1] += block_[2 * i + 1] * gr / 4096;
        }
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

    // Plays the events due within the next `frames` frames; answers the buffers that finished.
    std::vector<int> Advance(std::int32_t frames) {
        std::vector<int> done;
        std::lock_guard lock(mutex_);
        // Ticks in this block, in 1/1e6 of a tick so that slow tempos keep their fractions.
        tickDebt_ += static_cast<std::int64_t>(frames) * 1000000LL * division_ / kRate * 1000000LL / tempo_;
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

    std::unique_ptr<MidiSynth> synth_;
    bool joined_ = false;
    std::vector<std::int16_t> block_;
    std::function<void(int)> onDone_;
    std::mutex mutex_;
    std::deque<Buffer> queue_;
    std::int32_t division_ = 480;
    std::uint32_t tempo_ = 500000;
    std::int64_t tickDebt_ = 0;
    std::atomic<bool> paused_{false};
    std::atomic<std::int32_t> gainLeft_{4096}, gainRight_{4096};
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
