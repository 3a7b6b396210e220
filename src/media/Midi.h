#pragma once
// The MIDI player: one Standard MIDI File at a time, converted into eight buffers of timed events
// that cycle through the MIDI output; each buffer handed back is refilled on the output's thread.
// Tempo follows the playing part's angle and the run speed, volume its alpha, position and the
// window's master volume, applied as the output's own gain (never the system's volume).
#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "media/MidiSequence.h"
#include "platform/Sound.h"

namespace tallisk {

class TObj;

namespace platform {
class Timer;
}

class TMidiM {
public:
    static constexpr int Buffers = 8;
    enum State : std::int32_t { Playing = 0, Stopping = 100, Ended = 200, Draining = 300 };

    TMidiM();
    ~TMidiM();
    TMidiM(const TMidiM&) = delete;
    TMidiM& operator=(const TMidiM&) = delete;

    void Play(TObj* part, const std::vector<std::uint8_t>* sequence);
    void Stop();
    void Pause(bool on);
    void SetTempo(std::int32_t percent);
    void SetVolume(std::int32_t left, std::int32_t right);
    void ApplyRunSpeed();
    void CloseDevice();
    void MidiModuleTimerTimer();

    bool IsPlaying() const { return playing_; }
    TObj* PlayingPart() const { return part_; }
    const std::vector<std::uint8_t>* Sequence() const { return sequence_; }
    std::int32_t AppliedTempo() const { return tempoPercent_; }
    std::int32_t RequestedLeft() const { return requestedLeft_; }
    std::int32_t RequestedRight() const { return requestedRight_; }
    State CurrentState();
    bool Loop = true;

private:
    bool OpenDevice();
    bool StartStream();
    void BufferReturned(int index);
    void FreeTracks();

    std::unique_ptr<platform::MidiStream> stream_;
    std::unique_ptr<platform::Timer> timer_;
    TMidiSequence conversion_;
    const std::vector<std::uint8_t>* sequence_ = nullptr;
    TObj* part_ = nullptr;
    bool playing_ = false, started_ = false, paused_ = false;
    std::int32_t requestedLeft_ = -1, requestedRight_ = -1;
    std::int32_t appliedLeft_ = -1, appliedRight_ = -1;
    std::int32_t tempoPercent_ = 0;

    // Shared with the output's thread.
    std::mutex mutex_;
    std::condition_variable allBack_;
    State state_ = Playing;
    int returned_ = 0, refillIndex_ = 0;
    std::array<std::vector<platform::MidiStreamEvent>, Buffers> buffers_;
};

// The one player, made by the first MIDI part that plays.
extern TMidiM* MidiM;
TMidiM& EnsureMidiM();
void DestroyMidiM();

}  // namespace tallisk
