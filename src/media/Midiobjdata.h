#pragma once
// MIDI parts (kind 11): a Standard MIDI File in the part's "!0" stream, played through the one
// MIDI player while the part is on a page of 1 or more; only one MIDI part plays at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parts/ObjData.h"

namespace tallisk {

class TVFile;

class TMidiObjData final : public TKindData {
public:
    explicit TMidiObjData(TObj& owner);
    ~TMidiObjData() override;

    void ReopenStream();
    // Copies the file byte for byte into the stream; false when it cannot be read.
    bool LoadFromFile(const std::string& fileName);
    void StartPlayback();
    void StopIfPlaying();

    TVFile* Stream() const { return stream_.get(); }
    const std::vector<std::uint8_t>* Sequence() const { return sequence_.get(); }
    bool StartFlag = true;

    void ReopenFiles() override { ReopenStream(); }
    void OnPageChanged(TObj* sender) override;
    void DrawIcon(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha) override;

private:
    void SetLoopTempoVolume();
    void StopPlayerAndForget();

    std::unique_ptr<TVFile> stream_;
    std::unique_ptr<std::vector<std::uint8_t>> sequence_;
};

void RegisterMidiKind();
void UnregisterMidiKind();
TMidiObjData* MidiDataOf(TObj& part);

}  // namespace tallisk
