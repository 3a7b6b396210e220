#pragma once
// The synthesizer behind the MIDI stream: FluidSynth in the MIDI module, loaded when a MIDI stream
// first opens (platform/Modules.h).  Only plain types cross.
#include <cstdint>
#include <memory>

namespace tallisk::platform {

class MidiSynth {
public:
    virtual ~MidiSynth() = default;
    // One short channel message: the status byte and its two data bytes.
    virtual void Message(int status, int data1, int data2) = 0;
    virtual void AllSoundsOff() = 0;
    virtual void Reset() = 0;
    // `frames` interleaved stereo 16-bit frames of what plays now.
    virtual void Render(std::int16_t* stereo, int frames) = 0;
};

// A synthesizer at `rate` Hz with the sound font at `fontPath`; null when either fails.
using MidiSynthEntry = MidiSynth* (*)(const char* fontPath, int rate);
inline constexpr const char* kMidiModule = "tallisk_midi";
inline constexpr const char* kMidiEntry = "TalliskNewMidiSynth";

// Through the MIDI module; null when the module, FluidSynth or the font cannot be loaded.
std::unique_ptr<MidiSynth> NewMidiSynth(const char* fontPath, int rate);

}  // namespace tallisk::platform
