#pragma once
// Sound devices: a looping PCM output that reports how far it has played, a capture input that
// hands over fixed-size buffers, and a MIDI stream that plays queued buffers of timed events.
// The program installs the ALSA implementations; tests install fakes whose clocks they move.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ServiceSlot.h"

namespace tallisk::platform {

struct PcmFormat {
    std::int32_t Rate = 44100;
    std::int32_t Channels = 2;
    std::int32_t Bits = 16;
    std::int32_t FrameBytes() const { return Channels * (Bits > 8 ? 2 : 1); }
};

// Plays `bytes` of PCM at `data` once or as an endless loop.  The caller keeps the buffer alive
// and may write into it while it plays (only well ahead of the play position).
class PcmOutput {
public:
    virtual ~PcmOutput() = default;
    // Opens the device and starts playing, paused when `paused`.  False when it cannot open.
    virtual bool Open(const PcmFormat& format, const std::uint8_t* data, std::size_t bytes, bool loop,
                      bool paused) = 0;
    virtual void Pause(bool on) = 0;
    // Gain of each side, 0..4096 (4096 as it stands, the default).
    virtual void SetGain(std::int32_t left, std::int32_t right) = 0;
    // Bytes heard since Open, counting every turn of the loop.
    virtual std::int64_t PlayedBytes() const = 0;
    virtual void Close() = 0;
};

// Captures PCM in buffers of one size.  `onBuffer` runs on the device's thread for each filled
// buffer; the data is valid only during the call.
class PcmInput {
public:
    virtual ~PcmInput() = default;
    virtual bool Open(const PcmFormat& format, std::size_t bufferBytes,
                      std::function<void(const std::uint8_t*, std::size_t)> onBuffer) = 0;
    virtual void Close() = 0;
    // Bytes the device has captured since Open.
    virtual std::int64_t CapturedBytes() const = 0;
};

// One event of a MIDI stream buffer: ticks after the previous event, and the short message
// (status, data 1, data 2) or a tempo change (microseconds per quarter note).
struct MidiStreamEvent {
    std::uint32_t DeltaTicks = 0;
    bool Tempo = false;
    std::uint32_t Word = 0;  // status | data1 << 8 | data2 << 16, or the tempo
};

// A MIDI output that plays queued buffers of timed events in order and hands each buffer back
// when it has played (`onDone`, on the output's own thread).
class MidiStream {
public:
    virtual ~MidiStream() = default;
    virtual bool Open(std::function<void(int buffer)> onDone) = 0;
    virtual void SetDivision(std::int32_t ticksPerQuarter) = 0;
    virtual void SetTempo(std::uint32_t microsPerQuarter) = 0;
    // Queues buffer `index` (the events are copied).  False when the output refused it.
    virtual bool Queue(int index, const MidiStreamEvent* events, std::size_t count) = 0;
    virtual void Pause(bool on) = 0;
    // Drops what is queued (each dropped buffer is handed back) and silences every note.
    virtual void Stop() = 0;
    // Output gain of each side, 0..4096; the system's own volume is never touched.
    virtual void SetGain(std::int32_t left, std::int32_t right) = 0;
    virtual void Close() = 0;
};

class SoundDevicesNone;
// The machine's sound devices.
class SoundDevices {
public:
    using None = SoundDevicesNone;
    virtual ~SoundDevices() = default;
    virtual bool HasOutput() = 0;
    virtual bool HasInput() = 0;
    virtual std::unique_ptr<PcmOutput> CreateOutput() = 0;
    virtual std::unique_ptr<PcmInput> CreateInput() = 0;
    virtual std::unique_ptr<MidiStream> CreateMidiStream() = 0;
};

class SoundDevicesNone : public SoundDevices {
public:
    bool HasOutput() override { return false; }
    bool HasInput() override { return false; }
    std::unique_ptr<PcmOutput> CreateOutput() override { return nullptr; }
    std::unique_ptr<PcmInput> CreateInput() override { return nullptr; }
    std::unique_ptr<MidiStream> CreateMidiStream() override { return nullptr; }
};

inline SoundDevices& Sound() { return SlotOf<SoundDevices>().Get(); }

}  // namespace tallisk::platform
