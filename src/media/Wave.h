#pragma once
// Sound data and the software mixer.  A sound part keeps its samples in its "!0" stream: a 26-byte
// header (the first 18 bytes laid out as a PCM wave format) followed by samples in one of two
// delta codes.  A voice (TWaveData) decodes a stream for the mixer (TWaveM), which mixes every
// voice about two seconds ahead into one looping ring of 16-bit stereo at 44.1 kHz and keeps each
// voice's decoder state per ring block, so that queued sound can be taken back out or re-mixed
// within a tenth of a second.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/BlockPool.h"
#include "platform/Sound.h"

namespace tallisk {

class TVFile;
class TSoundObjData;
class TWaveM;

namespace platform {
class Timer;
}

// The 18-byte wave format at the start of a sound-data stream.
struct TWaveFormat {
    std::uint16_t FormatTag = 1;
    std::uint16_t Channels = 1;
    std::uint32_t SamplesPerSec = 22050;
    std::uint32_t AvgBytesPerSec = 44100;
    std::uint16_t BlockAlign = 2;
    std::uint16_t BitsPerSample = 16;
    std::uint16_t Coded = 0;  // 0: raw PCM follows, 1: coded samples

    static constexpr std::int32_t Size = 18;
    void ReadFrom(const std::uint8_t* bytes);
    void WriteTo(std::uint8_t* bytes) const;
    std::int32_t BytesPerFrame() const { return Channels * (BitsPerSample > 8 ? 2 : 1); }
    platform::PcmFormat Pcm() const;
    bool operator==(const TWaveFormat&) const = default;
};

// The whole stream header: format, extension length X and PCM length L.  Samples start at 26 + X.
struct TWaveHeader {
    TWaveFormat Format;
    std::int32_t Extension = 0;
    std::int32_t PcmLength = 0;

    static constexpr std::int32_t Size = 26;
    std::int32_t DataStart() const { return Size + Extension; }
    // Reads from position 0; a short stream leaves zeros.
    void Read(TVFile& stream);
    void Write(TVFile& stream) const;
    // Frames from L: halved above 8 bits, halved again for exactly two channels.
    std::int32_t FrameCount() const;
};

// Codes raw PCM of a sound-data stream in place (8-bit nibble code or 16-bit byte code); streams
// of other widths stay as they are.  Works through the scratch stream "*TempWaveData".
void CodeStreamInPlace(TVFile& stream);

// One playing or decoding voice.
class TWaveData {
public:
    static constexpr std::int32_t ReadBufferSize = 65536;
    static constexpr std::int32_t RingBlocks = 256;

    // Binds the stream and reads its header; raw 16-bit data is coded in place first.
    TWaveData(TVFile* stream, TSoundObjData* owner);
    // Stops the voice with its queued sound taken back.
    ~TWaveData();
    TWaveData(const TWaveData&) = delete;
    TWaveData& operator=(const TWaveData&) = delete;

    void SetStream(TVFile* stream) { stream_ = stream; }
    TVFile* Stream() const { return stream_; }
    TSoundObjData* Owner() const { return owner_; }
    void ForgetOwner() { owner_ = nullptr; }

    std::int32_t DecodeLeft8() { return Decode8(runL_); }
    std::int32_t DecodeRight8() { return Decode8(runR_); }
    std::int32_t DecodeLeft16() { return Decode16(runL_); }
    std::int32_t DecodeRight16() { return Decode16(runR_); }
    void SkipTo(std::int32_t frame);
    // Positions the decoder at the first sample with empty running values.
    void BeginDecode();
    // The stream position of the next code byte.
    std::int32_t CodePosition() const { return bufferEnd_ - bufFill_ + bufPos_; }

    // Mixer operations (main thread).
    void Play(std::int32_t startFrame);
    void Stop(bool release, bool unmix);
    void Suspend(bool on);
    void SetVolumes(std::int32_t left, std::int32_t right);
    void SetSpeed(std::int32_t factor);
    void UpdateFromPart();
    void MixBlock();
    void UnmixQueued(bool ramp);
    void Rerender();
    void Prefetch(std::int32_t streamPosition);

    const TWaveFormat& Format() const { return header_.Format; }
    std::int32_t Length() const { return length_; }
    std::int32_t FrameIndex() const { return frameIndex_; }
    std::int32_t Step() const { return step_; }
    std::int32_t PendingStep() const { return pendingStep_; }
    std::int32_t SpeedFactor() const { return speedFactor_; }
    std::int32_t VolumeLeft() const { return pendingL_; }
    std::int32_t VolumeRight() const { return pendingR_; }
    std::int32_t SuspendedFrame() const { return suspendedFrame_; }
    bool Playing() const { return playing_; }
    // The voice's data ended and its queued sound has been heard: the mixer releases it.
    bool ReleaseDue() const { return releaseDue_; }
    bool Loop = false;

private:
    friend class TWaveM;
    struct History {
        std::int32_t streamPos, bufPos, frame, phase, nibble, lastByte;
        std::int32_t curL, curR, prevL, prevR, runL, runR, volL, volR, step;
    };

    std::int32_t ReadCodeByte();
    void RefillBuffer();
    void ReloadBufferFor(std::int32_t streamPos);
    std::int32_t Decode8(std::int32_t& running);
    std::int32_t Decode16(std::int32_t& running);
    // The next source frame into the current samples, the current ones becoming the previous.
    void AdvanceFrame();
    void RestartDecoder();
    void ResetDecoder();
    void SaveHistory(History& h) const;
    void RestoreDecoder(const History& h);
    // Decodes one block into the ring, adding (sign 1) or taking back (sign -1, with the fade
    // counter `ramp`).  False when the voice's data ended without the loop flag.
    bool RenderBlock(int sign, std::int32_t* ramp);
    std::int32_t FirstQueuedBlockWithData() const;

    TSoundObjData* owner_;
    TVFile* stream_;
    TWaveHeader header_;
    std::int32_t prevL_ = 0, prevR_ = 0, curL_ = 0, curR_ = 0;
    std::int32_t runL_ = 0, runR_ = 0;
    std::int32_t step_ = 4096;
    std::int32_t volL_ = 4096, volR_ = 4096;
    std::int32_t phase_ = 4096;
    std::int32_t nibble_ = 0;
    std::uint8_t lastByte_ = 0;
    bool rerenderRequest_ = false;
    std::int32_t rerenderCountdown_ = 0;
    std::int32_t pendingStep_ = 4096, pendingL_ = 4096, pendingR_ = 4096;
    std::int32_t length_ = 0, frameIndex_ = 0, blockIndex_ = 0;
    std::int32_t suspendedFrame_ = -1;
    std::vector<std::uint8_t> buffer_;
    std::int32_t bufPos_ = ReadBufferSize, bufFill_ = ReadBufferSize;
    std::int32_t bufferEnd_ = -1;  // stream position just after the buffer's bytes
    std::int32_t speedFactor_ = 4096;
    bool playing_ = false;
    std::array<History, RingBlocks> history_{};
    std::int32_t lastDataBlock_ = 0;
    // The master volume this voice last mixed with (-1: none yet); each voice re-renders on a
    // change, not only the first one that notices it.
    bool releaseDue_ = false;
};

// What the mixer reads of the program around it.
class TWaveMEnvironmentNone;
class TWaveMEnvironment {
public:
    using None = TWaveMEnvironmentNone;
    virtual ~TWaveMEnvironment() = default;
    // The window's master volume in percent, -1 when none applies.
    virtual std::int32_t MasterVolume() = 0;
};
class TWaveMEnvironmentNone : public TWaveMEnvironment {
public:
    std::int32_t MasterVolume() override { return -1; }
};

// The one mixer of the program, reached through WaveM while it exists.
class TWaveM {
public:
    static constexpr std::int32_t RingBytes = 524288;
    static constexpr std::int32_t BlockBytes = 2048;
    static constexpr std::int32_t BlockFrames = 512;
    static constexpr std::int32_t Blocks = 256;
    static constexpr std::int32_t MaxVoices = 1023;

    TWaveM();
    ~TWaveM();
    TWaveM(const TWaveM&) = delete;
    TWaveM& operator=(const TWaveM&) = delete;

    void Start(bool showError);
    void WaveTimerTimer();
    void WaveModuleTimerTimer();
    void Pause(bool on);
    void StopOutput();
    void CloseDevice();
    const std::int16_t* NextMixBlock();
    void StopAllVoices();
    void ApplyRunSpeed();
    void MixPlaybackIntoRecording(std::uint8_t* buffer, std::int32_t bytes, std::int32_t rate,
                                  std::int32_t bits, std::int32_t channels);
    void PlayPreview(const TWaveFormat& format, TVFile& stream, std::int32_t offset, std::int32_t count,
                     bool loop);
    void StopPreview();
    // The preview plays at the window's master volume, as the voices do.
    void FollowMasterVolumeInPreview();

    // Conversion services.
    static std::int32_t ImportWavFile(const std::string& path, TVFile& target);
    static void EncodePcm(const TWaveFormat& format, TVFile& raw, TVFile& target);
    static void DecodeToPcm(TWaveFormat& format, TVFile& source, TVFile& raw);

    bool Started() const { return started_; }
    bool DeviceOpen() const { return output_ != nullptr; }
    std::int32_t PlayBlock() const { return w_; }
    std::int32_t VoiceCount() const;
    bool Contains(const TWaveData* voice) const;
    const std::int16_t* Ring() const { return ring_.data(); }
    std::int16_t* Block(std::int32_t block) { return ring_.data() + (block & 255) * BlockFrames * 2; }

private:
    friend class TWaveData;
    void ClearRing();
    void ClearBlocks(std::int32_t first, std::int32_t count);
    void AddVoice(TWaveData* voice);
    void RemoveVoice(TWaveData* voice);
    std::int32_t MasterVolume();
    // "ｻｳﾝﾄﾞ再生ﾃﾞﾊﾞｲｽが開けません。" once for the mixer's life, when the caller asked for it.
    void ReportDeviceError(bool showError);

    TZeroedVector<std::int16_t> ring_;
    std::unique_ptr<platform::PcmOutput> output_;
    bool started_ = false, paused_ = false, busy_ = false;
    std::int32_t w_ = 0;
    std::vector<TWaveData*> voices_;
    std::unique_ptr<platform::Timer> watchdog_;
    bool deviceErrorShown_ = false;
    std::int32_t tapReadPos_ = -1, tapLastActive_ = -1;
    std::int32_t lastPumpMs_ = 0;
    // The master volume the voices last mixed with: the first voice to see a change re-renders its
    // queued sound, the others take it from their next mixed block.
    std::int32_t lastMaster_ = -1;
    std::unique_ptr<platform::PcmOutput> preview_;
    std::vector<std::uint8_t> previewBuffer_;
};

extern TWaveM* WaveM;

}  // namespace tallisk
