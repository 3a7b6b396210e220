#pragma once
// Sound devices for tests: an output whose play position the test moves, an input the test feeds,
// and a MIDI stream that records what it is given and hands buffers back when the test says so.
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/Sound.h"

namespace tallisk::platform {

class FakePcmOutput : public PcmOutput {
public:
    bool Open(const PcmFormat& format, const std::uint8_t* data, std::size_t bytes, bool loop,
              bool paused) override;
    void Pause(bool on) override { paused_ = on; }
    void SetGain(std::int32_t left, std::int32_t right) override {
        gainLeft = left;
        gainRight = right;
    }
    std::int64_t PlayedBytes() const override { return played_; }
    void Close() override { open_ = false; }

    // The test moves the play position.
    void Advance(std::int64_t bytes) { played_ += bytes; }
    bool IsOpen() const { return open_; }
    bool IsPaused() const { return paused_; }
    bool Loops() const { return loop_; }
    const PcmFormat& Format() const { return format_; }
    const std::uint8_t* Data() const { return data_; }
    std::size_t Bytes() const { return bytes_; }
    std::int32_t gainLeft = 4096, gainRight = 4096;

private:
    PcmFormat format_;
    const std::uint8_t* data_ = nullptr;
    std::size_t bytes_ = 0;
    bool loop_ = false, paused_ = false, open_ = false;
    std::int64_t played_ = 0;
};

class FakePcmInput : public PcmInput {
public:
    bool Open(const PcmFormat& format, std::size_t bufferBytes,
              std::function<void(const std::uint8_t*, std::size_t)> onBuffer) override;
    void Close() override { open_ = false; }
    std::int64_t CapturedBytes() const override { return captured_; }

    // The test delivers one filled buffer, as the device's thread would.
    void Deliver(const std::vector<std::uint8_t>& buffer);
    bool IsOpen() const { return open_; }
    const PcmFormat& Format() const { return format_; }
    std::size_t BufferBytes() const { return bufferBytes_; }

private:
    PcmFormat format_;
    std::size_t bufferBytes_ = 0;
    std::function<void(const std::uint8_t*, std::size_t)> onBuffer_;
    bool open_ = false;
    std::int64_t captured_ = 0;
};

class FakeMidiStream : public MidiStream {
public:
    bool Open(std::function<void(int)> onDone) override;
    void SetDivision(std::int32_t ticks) override { division = ticks; }
    void SetTempo(std::uint32_t micros) override { tempos.push_back(micros); }
    bool Queue(int index, const MidiStreamEvent* events, std::size_t count) override;
    void Pause(bool on) override { paused = on; }
    void Stop() override;
    void SetGain(std::int32_t left, std::int32_t right) override {
        gainLeft = left;
        gainRight = right;
    }
    void Close() override { open = false; }

    // The test plays the oldest queued buffer: its events join `played` and it is handed back.
    bool PlayOne();

    std::int32_t division = 0;
    std::vector<std::uint32_t> tempos;
    std::vector<MidiStreamEvent> played;
    std::vector<int> queued;
    std::vector<std::vector<MidiStreamEvent>> buffers = std::vector<std::vector<MidiStreamEvent>>(8);
    std::int32_t gainLeft = -1, gainRight = -1;
    bool paused = false, open = false;
    int stops = 0;

private:
    std::function<void(int)> onDone_;
};

// Hands out fakes and keeps the last of each kind for the test.
class FakeSoundDevices : public SoundDevices {
public:
    bool HasOutput() override { return hasOutput; }
    bool HasInput() override { return hasInput; }
    std::unique_ptr<PcmOutput> CreateOutput() override;
    std::unique_ptr<PcmInput> CreateInput() override;
    std::unique_ptr<MidiStream> CreateMidiStream() override;

    bool hasOutput = true, hasInput = true;
    bool failOpen = false;
    std::vector<FakePcmOutput*> outputs;  // in creation order; valid while their owner holds them
    FakePcmInput* lastInput = nullptr;
    FakeMidiStream* lastMidi = nullptr;
};

}  // namespace tallisk::platform
