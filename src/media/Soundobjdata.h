#pragma once
// Sound parts (kind 10): the part's "!0" stream of sound data and at most one voice, steered by
// the part's own properties: page 0 stops, pages 1 and up play; alpha is the volume; a negative
// scale X loops; a negative scale Y pans by position; the angle sets the speed.
#include <cstdint>
#include <memory>
#include <string>

#include "parts/ObjData.h"

namespace tallisk {

class TVFile;
class TWaveData;
struct TWaveFormat;

// A sound format as one word: channels in bits 28..31, bytes per sample in bits 24..27, rate in
// bits 0..23; 0 stands for 22,050 Hz, 16 bits, mono.
TWaveFormat FormatFromCode(std::uint32_t code);

class TSoundObjData final : public TKindData {
public:
    explicit TSoundObjData(TObj& owner);
    ~TSoundObjData() override;

    void ReopenStream();
    // 0: stop and free the voice (1 when there was one, else 2).  1: reopen, then make a new voice
    // and play it from the start.  Other modes only reopen.  Answers 0 for modes other than 0.
    std::int32_t ReloadStream(std::int32_t mode);
    std::uint32_t GetFormatCode();
    // Clears the stream; "" and "0" make an empty sound of the code's format and answer false,
    // any other name imports that WAV file.
    bool ImportWav(const std::string& fileName, std::uint32_t formatCode);
    void VoiceReleased();
    void StartPlayback();
    void StopPlayback(bool unmix);
    void ReleaseVoice(bool unmix);
    void RecountWaveHeader(bool quick);
    // After a mixer pump: speed, volumes and loop from the part.
    void UpdateVoice(TWaveData& voice);

    TVFile* Stream() const { return stream_.get(); }
    TWaveData* Voice() const { return voice_.get(); }
    bool StartFlag = true;

    // Kind hooks.
    void ReopenFiles() override { ReopenStream(); }
    void CompleteAfterRead() override { RecountWaveHeader(true); }
    void CompleteAfterOlderRead(std::int32_t version) override { RecountWaveHeader(version >= 555); }
    void CompleteAfterTransfer() override { RecountWaveHeader(true); }
    void ReleaseVoice() override { ReleaseVoice(true); }
    void OnPageChanged(TObj* sender) override;
    void DrawIcon(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha) override;

private:
    struct Steering {
        std::int32_t factor, left, right;
        bool loop;
    };
    Steering SteeringOfPart() const;
    void StopAndFree(bool unmix);

    std::unique_ptr<TWaveData> voice_;
    std::unique_ptr<TVFile> stream_;
};

void RegisterSoundKind();
void UnregisterSoundKind();
TSoundObjData* SoundDataOf(TObj& part);

}  // namespace tallisk
