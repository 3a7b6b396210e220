#pragma once
// An ALSA PCM handle with a clock: devices that take data at once and report no delay (the "null"
// device, files) are paced by the monotonic clock, so that the play position means time heard.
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

// Frames since the clock started, not counting paused stretches.
class PcmClock {
public:
    void Start() {
        start_ = Now();
        paused_ = 0;
    }
    void Pause(bool on);
    std::int64_t Frames(std::int32_t rate) const;

private:
    static std::int64_t Now();
    std::int64_t start_ = 0, paused_ = 0, pausedSince_ = -1;
};

// Writes `frames` frames to a playback handle, recovering from underruns.  Answers the frames the
// device took (0 on an error it could not recover from).
std::int64_t WriteFrames(snd_pcm_t* pcm, const void* data, std::int64_t frames);

}  // namespace tallisk::platform
