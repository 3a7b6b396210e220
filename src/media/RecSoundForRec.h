#pragma once
// The microphone track of recording parts.  While a recording part records, every microphone
// buffer (with what the mixer plays mixed in) is appended to that recorder's scratch stream; a
// "Sound" part appears under the recording part with the first buffer, and when the recorder stops
// the stream is coded into that part and the time it started is handed to the recorder.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "media/InputRing.h"
#include "media/Wave.h"

namespace tallisk {

class TObj;
class TVFile;

namespace platform {
class Timer;
}

class TRecSoundForRecF {
public:
    TRecSoundForRecF();
    ~TRecSoundForRecF();
    TRecSoundForRecF(const TRecSoundForRecF&) = delete;
    TRecSoundForRecF& operator=(const TRecSoundForRecF&) = delete;

    void Resume();
    void AddListener(TObj& recordingPart);
    void RemoveListener(TObj& recordingPart);
    void BeginSoundPart(TObj& boardRecordingPart);
    void EndSoundPart();
    void PauseIfIdle();
    void ResetClock() { PeakLevel = 0; }
    void DrainBuffers();
    void RecSoundForRecTimerTimer();

    bool IsOpen() const { return ring_.IsOpen(); }
    const TWaveFormat& Format() const { return format_; }
    // The sound part made for the recorder's track so far, or null.
    TObj* SoundPartOf(const TObj& recordingPart) const;
    std::int32_t PeakLevel = 0;
    bool Paused = false;
    // The board's recording format (a format code; 0: 22,050 Hz, 16 bits, mono).
    std::uint32_t FormatCode = 0;

private:
    struct Slot {
        TObj* recorder = nullptr;
        std::int32_t bytes = 0;
        std::vector<std::pair<TObj*, std::int32_t>> events;
        TObj* sound = nullptr;
        std::unique_ptr<TVFile> stream;
    };
    bool OpenInput();
    void CloseInput();
    bool Listening() const;
    void ProcessBuffer(std::uint8_t* buffer);
    void DeliverBuffer(std::size_t slot, std::int32_t level, const std::uint8_t* buffer);
    TObj* CreateSoundPart(std::size_t slot);
    void FinishSoundPart(std::size_t slot);

    TInputRing ring_;
    TWaveFormat format_;
    std::vector<Slot> slots_;
    TObj* boardRecording_ = nullptr;
    bool busy_ = false;
    std::int32_t lastMs_ = 0;
    std::unique_ptr<platform::Timer> timer_;
};

extern TRecSoundForRecF* RecSoundForRecF;

}  // namespace tallisk
