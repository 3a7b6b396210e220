#pragma once
// ALSA for the program's sound: one playback stream on "default" that every output of the program
// (the mixer's ring, the waveform editor's preview, the MIDI synthesizer) plays into, so that a
// device that cannot be opened twice still hears all of them; and capture handles for the
// microphone.  Devices that take data at once and report no delay (the "null" device, files) are
// paced by the monotonic clock, so that the play position means time heard.
#include <alsa/asoundlib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Sound.h"

namespace tallisk::platform {

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const {
        if (pcm) snd_pcm_close(pcm);
    }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

// Opens "default" for playback or capture in the format (16-bit signed or 8-bit unsigned,
// interleaved, about 100 ms of latency); null when the device cannot be opened.
PcmHandle OpenPcm(const PcmFormat& format, bool capture);

// Frames since the clock started.
class PcmClock {
public:
    void Start() { start_ = Now(); }
    std::int64_t Frames(std::int32_t rate) const;

private:
    static std::int64_t Now();
    std::int64_t start_ = 0;
};

// Writes `frames` frames to a playback handle, recovering from underruns.  Answers the frames the
// device took (0 on an error it could not recover from).
std::int64_t WriteFrames(snd_pcm_t* pcm, const void* data, std::int64_t frames);

// The playback stream's format: 44.1 kHz, 16-bit stereo.
inline constexpr std::int32_t kBusRate = 44100;

// Something that plays into the program's playback stream.
class BusSource {
public:
    virtual ~BusSource() = default;
    // Adds the next `frames` frames (left, right interleaved) into `mix`; `busFrame` is the
    // stream's frame count where they begin.  Runs on the stream's thread.
    virtual void MixInto(std::int32_t* mix, std::int32_t frames, std::int64_t busFrame) = 0;
};

// Joins `source` to the playback stream, opening the device for the first source; false when the
// device cannot be opened.
bool JoinBus(BusSource& source);
// Takes `source` off the stream: once this returns, the stream's thread no longer touches it.  The
// device closes with the last source.
void LeaveBus(BusSource& source);
// Whether the stream is open (and so the device can play).
bool BusOpen();
// The stream's frames heard so far; the count goes on across closes and reopens.
std::int64_t BusFramesHeard();

}  // namespace tallisk::platform
