// The MIDI module: the synthesizer through FluidSynth.
#include <fluidsynth.h>

#include "platform/alsa/MidiSynth.h"

namespace tallisk::platform {
namespace {

struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};

// Usable only once Load has returned true, since the other methods pass synth_ on unchecked.
class FluidSynth final : public MidiSynth {
public:
    bool Load(const char* fontPath, int rate) {
        settings_.reset(new_fluid_settings());
        if (!settings_) return false;
        fluid_settings_setnum(settings_.get(), "synth.sample-rate", rate);
        // The stream's thread renders while Pause and Stop call in from their caller's thread, so
        // the library has to serialise its calls.
        fluid_settings_setint(settings_.get(), "synth.threadsafe-api", 1);
        // FluidSynth's own default (0.2) leaves a note some 30 dB below a sound part at full volume;
        // at 2.0 one note at velocity 100 peaks near a sixth of full scale, a chord of five fits.
        fluid_settings_setnum(settings_.get(), "synth.gain", 2.0);
        synth_.reset(new_fluid_synth(settings_.get()));
        // The last argument, 1, makes the channels take their presets from the newly loaded font.
        return synth_ && fluid_synth_sfload(synth_.get(), fontPath, 1) != FLUID_FAILED;
    }

    void Message(int status, int d1, int d2) override {
        // The low four bits are the channel, the high four the kind of message: 0x93 is a note-on
        // for channel 3.
        const int ch = status & 0x0F;
        fluid_synth_t* s = synth_.get();
        switch (status & 0xF0) {
            case 0x80:
                fluid_synth_noteoff(s, ch, d1);
                break;
            case 0x90:
                // A velocity of 0 ends the note, as MIDI's running note-ons expect.
                fluid_synth_noteon(s, ch, d1, d2);
                break;
            case 0xA0:
                fluid_synth_key_pressure(s, ch, d1, d2);
                break;
            case 0xB0:
                fluid_synth_cc(s, ch, d1, d2);
                break;
            case 0xC0:
                fluid_synth_program_change(s, ch, d1);
                break;
            case 0xD0:
                fluid_synth_channel_pressure(s, ch, d1);
                break;
            case 0xE0:
                // Two 7-bit halves, low one first, make a 14-bit value: 0 and 64 give 8192, the
                // wheel at rest.
                fluid_synth_pitch_bend(s, ch, d1 | (d2 << 7));
                break;
            default:
                break;
        }
    }
    void AllSoundsOff() override { fluid_synth_all_sounds_off(synth_.get(), -1); }
    void Reset() override { fluid_synth_system_reset(synth_.get()); }
    void Render(std::int16_t* stereo, int frames) override {
        // Both channels go into one array, left from offset 0 and right from 1, each in steps of
        // 2, so `stereo` must hold twice `frames` samples.
        fluid_synth_write_s16(synth_.get(), frames, stereo, 0, 2, stereo, 1, 2);
    }

private:
    // The synthesizer goes before its settings.
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings_;
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth_;
};

}  // namespace
}  // namespace tallisk::platform

// The unmangled name has to match kMidiEntry, by which the module's entry is looked up. The caller
// owns the result.
extern "C" __attribute__((visibility("default"))) tallisk::platform::MidiSynth* TalliskNewMidiSynth(
    const char* fontPath, int rate) {
    auto synth = std::make_unique<tallisk::platform::FluidSynth>();
    return synth->Load(fontPath, rate) ? synth.release() : nullptr;
}
