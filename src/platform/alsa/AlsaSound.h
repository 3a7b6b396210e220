#pragma once
// ALSA's "default" device for the program's sound output and input, and FluidSynth with Debian's
// General MIDI sound font for MIDI, each on a thread of its own.
#include "platform/Sound.h"

namespace tallisk::platform {

class AlsaSoundDevices : public SoundDevices {
public:
    bool HasOutput() override;
    bool HasInput() override;
    std::unique_ptr<PcmOutput> CreateOutput() override;
    std::unique_ptr<PcmInput> CreateInput() override;
    std::unique_ptr<MidiStream> CreateMidiStream() override;

private:
    int hasOutput_ = -1, hasInput_ = -1;
};

}  // namespace tallisk::platform
