#pragma once
// The waveform editor's work on raw PCM: cutting, copying and inserting ranges, the 16-bit sample
// edits (volume, fades, smoothing) and the change of format between the editor's twelve formats.
#include <cstdint>
#include <functional>
#include <vector>

#include "media/Wave.h"

namespace tallisk {

// Entry of the editor's format list: 6 x stereo + 3 x 16-bit + rate class (11,025, 22,050 or
// 44,100 Hz; rates are classed 2 above 33,074 Hz, 1 above 16,536 Hz).
std::int32_t SoundFormatIndex(const TWaveFormat& format);
TWaveFormat SoundFormatOfIndex(std::int32_t index);

// Converts raw PCM between formats, resampling linearly up and by averaging down.  `progress`
// hears the source frames done.
std::vector<std::uint8_t> ConvertPcmFormat(const TWaveFormat& from, const TWaveFormat& to,
                                           const std::vector<std::uint8_t>& pcm,
                                           const std::function<void(std::int64_t)>& progress = {});

class TPcmEdit {
public:
    TWaveFormat Format;
    std::vector<std::uint8_t> Data;

    std::int32_t FrameBytes() const { return Format.BytesPerFrame(); }
    std::int32_t Frames() const { return static_cast<std::int32_t>(Data.size() / std::max(FrameBytes(), 1)); }

    // Range edits on frames s..e (0 <= s <= e <= Frames()).
    void CutOutside(std::int32_t s, std::int32_t e);
    void CutInside(std::int32_t s, std::int32_t e);
    void Duplicate(std::int32_t s, std::int32_t e);
    void InsertSilence(std::int32_t s, std::int32_t e);
    // Inserts PCM of `format` (converted first when it differs) at frame `at`; nothing when empty.
    void InsertPcm(std::int32_t at, const TWaveFormat* format, const std::vector<std::uint8_t>& pcm);
    void ChangeFormat(const TWaveFormat& to);

    // Sample edits; an 8-bit sound becomes 16-bit of the same rate and channels first (except
    // for the silence of VolumeZero).
    void VolumeUp(std::int32_t s, std::int32_t e);
    void VolumeDown(std::int32_t s, std::int32_t e);
    void VolumeZero(std::int32_t s, std::int32_t e);
    void FadeIn(std::int32_t s, std::int32_t e);
    void FadeOut(std::int32_t s, std::int32_t e);
    void Smooth(std::int32_t s, std::int32_t e);

    std::int16_t Sample(std::int64_t i) const;
    void SetSample(std::int64_t i, std::int32_t v);

private:
    void MakeSixteenBit();
    // The interleaved 16-bit samples of frames s..e: [first, last).
    std::pair<std::int64_t, std::int64_t> SampleRange(std::int32_t s, std::int32_t e) const;
};

}  // namespace tallisk
