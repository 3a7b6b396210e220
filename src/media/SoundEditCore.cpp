/*
 * Edits sound held as raw PCM bytes and converts it between rates, depths and channel counts.
 * Conversion passes frames through signed 16-bit left and right values, so one reader and one
 * writer serve both depths. The range edits move whole frames of bytes and work at either depth.
 * The level edits, apart from silencing, first bring an 8-bit sound to 16 bits and then turn frame
 * positions into sample positions.
 */
#include "media/SoundEditCore.h"

#include <algorithm>
#include <cmath>

namespace tallisk {

namespace {

std::int32_t RateOfClass(std::int32_t c) { return c == 0 ? 11025 : c == 1 ? 22050 : 44100; }

// 8-bit PCM is unsigned around 128, 16-bit is signed little-endian: 8-bit values 0, 128 and 255
// give -32768, 0 and 32512.
std::int32_t ReadAs16(const std::uint8_t* p, std::int32_t bits) {
    if (bits <= 8) return (static_cast<std::int32_t>(*p) - 128) * 256;
    return static_cast<std::int16_t>(p[0] | (p[1] << 8));
}

// The division cuts toward zero, so -255 to 255 all land on 128, silence. `v` must already lie
// within 16 bits, as the casts would wrap it.
void WriteFrom16(std::vector<std::uint8_t>& out, std::int32_t v, std::int32_t bits) {
    if (bits <= 8) {
        out.push_back(static_cast<std::uint8_t>(v / 256 + 128));
    } else {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
}

}  // namespace

std::int32_t SoundFormatIndex(const TWaveFormat& f) {
    // The limits lie about halfway between the listed rates, so 48,000 Hz falls into class 2 and
    // 8,000 Hz into class 0. Stereo, 16-bit, 44,100 Hz gives 6 + 3 + 2 = 11.
    const std::int32_t rateClass = f.SamplesPerSec > 33074 ? 2 : f.SamplesPerSec > 16536 ? 1 : 0;
    return 6 * (f.Channels == 2 ? 1 : 0) + 3 * (f.BitsPerSample > 8 ? 1 : 0) + rateClass;
}

TWaveFormat SoundFormatOfIndex(std::int32_t index) {
    TWaveFormat f;
    f.Channels = index >= 6 ? 2 : 1;
    f.BitsPerSample = (index % 6) >= 3 ? 16 : 8;
    f.SamplesPerSec = static_cast<std::uint32_t>(RateOfClass(index % 3));
    f.BlockAlign = static_cast<std::uint16_t>(f.Channels * f.BitsPerSample / 8);
    f.AvgBytesPerSec = f.SamplesPerSec * f.BlockAlign;
    return f;
}

std::vector<std::uint8_t> ConvertPcmFormat(const TWaveFormat& from, const TWaveFormat& to,
                                           const std::vector<std::uint8_t>& pcm,
                                           const std::function<void(std::int64_t)>& progress) {
    const std::int32_t inBytes = from.BytesPerFrame();
    const std::int64_t n = static_cast<std::int64_t>(pcm.size()) / std::max(inBytes, 1);
    // This count chooses the branch below and the space to reserve; the loops settle how many
    // frames really come out.
    const std::int64_t m =
        from.SamplesPerSec ? static_cast<std::int64_t>(to.SamplesPerSec) * n / from.SamplesPerSec : 0;
    const std::int32_t width = from.BitsPerSample > 8 ? 2 : 1;
    auto frame = [&](std::int64_t i, std::int32_t& l, std::int32_t& r) {
        const std::uint8_t* p = pcm.data() + i * inBytes;
        l = ReadAs16(p, from.BitsPerSample);
        r = from.Channels == 2 ? ReadAs16(p + width, from.BitsPerSample) : l;
    };
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(std::max<std::int64_t>(m, 0)) * to.BytesPerFrame());
    auto put = [&](std::int32_t l, std::int32_t r) {
        if (to.Channels == 2) {
            WriteFrom16(out, l, to.BitsPerSample);
            WriteFrom16(out, r, to.BitsPerSample);
        } else {
            WriteFrom16(out, (l + r) / 2, to.BitsPerSample);
        }
    };
    auto report = [&](std::int64_t i) {
        if (progress && i % 4096 == 0) progress(i);
    };
    if (m == n) {
        for (std::int64_t i = 0; i < n; ++i) {
            std::int32_t l, r;
            frame(i, l, r);
            put(l, r);
            report(i);
        }
    } else if (m > n) {
        // A gap between two source frames is `step` long and output frames lie 1024 apart. From
        // 11,025 to 22,050 Hz step is 2048, so a pair yields its first frame and the midpoint (w =
        // 0 and 512). What `a` runs beyond the gap carries into the next one, which keeps uneven
        // ratios in time.
        const std::int64_t step = static_cast<std::int64_t>(to.SamplesPerSec) * 1024 / from.SamplesPerSec;
        std::int64_t a = 0;
        for (std::int64_t i = 0; i + 1 < n; ++i) {
            std::int32_t pl, pr, ql, qr;
            frame(i, pl, pr);
            frame(i + 1, ql, qr);
            while (a < step) {
                const std::int64_t w = a * 1024 / step;
                put(static_cast<std::int32_t>(((1024 - w) * pl + w * ql) / 1024),
                    static_cast<std::int32_t>(((1024 - w) * pr + w * qr) / 1024));
                a += 1024;
            }
            a -= step;
            report(i);
        }
    } else {
        // A source frame adds 1024, and a mean is written once `step` is reached: from 44,100 to
        // 11,025 Hz step is 4096, so four frames make one. The remainder stays in `a`, so uneven
        // ratios give groups of varying size; an unfinished group at the end is dropped.
        const std::int64_t step = static_cast<std::int64_t>(from.SamplesPerSec) * 1024 /
                                  std::max<std::uint32_t>(to.SamplesPerSec, 1);
        std::int64_t a = 0, sumL = 0, sumR = 0, count = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            std::int32_t l, r;
            frame(i, l, r);
            sumL += l;
            sumR += r;
            ++count;
            a += 1024;
            if (a >= step) {
                put(static_cast<std::int32_t>(sumL / count), static_cast<std::int32_t>(sumR / count));
                a -= step;
                sumL = sumR = count = 0;
            }
            report(i);
        }
    }
    return out;
}

void TPcmEdit::CutOutside(std::int32_t s, std::int32_t e) {
    const std::size_t fb = static_cast<std::size_t>(FrameBytes());
    Data = std::vector<std::uint8_t>(Data.begin() + s * fb, Data.begin() + e * fb);
}

void TPcmEdit::CutInside(std::int32_t s, std::int32_t e) {
    const std::size_t fb = static_cast<std::size_t>(FrameBytes());
    Data.erase(Data.begin() + s * fb, Data.begin() + e * fb);
}

void TPcmEdit::Duplicate(std::int32_t s, std::int32_t e) {
    const std::size_t fb = static_cast<std::size_t>(FrameBytes());
    // Copied out first, because a vector must not insert from iterators into itself.
    const std::vector<std::uint8_t> copy(Data.begin() + s * fb, Data.begin() + e * fb);
    Data.insert(Data.begin() + e * fb, copy.begin(), copy.end());
}

// Adds e - s frames ahead of s and overwrites nothing; the selected sound moves back.
void TPcmEdit::InsertSilence(std::int32_t s, std::int32_t e) {
    const std::size_t fb = static_cast<std::size_t>(FrameBytes());
    Data.insert(Data.begin() + s * fb, (e - s) * fb, Format.BitsPerSample <= 8 ? 128 : 0);
}

void TPcmEdit::InsertPcm(std::int32_t at, const TWaveFormat* format, const std::vector<std::uint8_t>& pcm) {
    const std::vector<std::uint8_t> piece =
        format && !(*format == Format) ? ConvertPcmFormat(*format, Format, pcm) : pcm;
    if (piece.empty()) return;
    const std::size_t fb = static_cast<std::size_t>(FrameBytes());
    // A part frame at the end is cut off, or all sound behind it would lose its alignment: with
    // 4-byte frames, 10 bytes insert 8.
    const std::size_t whole = piece.size() - piece.size() % fb;
    Data.insert(Data.begin() + at * fb, piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(whole));
}

void TPcmEdit::ChangeFormat(const TWaveFormat& to) {
    // The data must be converted while Format still describes it. A new rate changes the frame
    // count, so earlier positions no longer fit.
    Data = ConvertPcmFormat(Format, to, Data);
    Format = to;
    Format.Coded = 0;
}

// Must run before SampleRange, which counts two bytes a sample. At an unchanged rate the converter
// goes frame by frame, so s and e stay valid.
void TPcmEdit::MakeSixteenBit() {
    if (Format.BitsPerSample > 8) return;
    // The rate is kept as it is: an imported sound of a rate outside the list (48 kHz, 8 kHz)
    // would otherwise be resampled and no longer hold the frames of the selection.
    TWaveFormat to = Format;
    to.BitsPerSample = 16;
    to.BlockAlign = static_cast<std::uint16_t>(to.Channels * 2);
    to.AvgBytesPerSec = to.SamplesPerSec * to.BlockAlign;
    ChangeFormat(to);
}

std::int16_t TPcmEdit::Sample(std::int64_t i) const {
    return static_cast<std::int16_t>(Data[2 * i] | (Data[2 * i + 1] << 8));
}

void TPcmEdit::SetSample(std::int64_t i, std::int32_t v) {
    // Without the clamp a sample that got too loud would wrap to the opposite sign.
    v = std::clamp(v, -32768, 32767);
    Data[2 * i] = static_cast<std::uint8_t>(v);
    Data[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::pair<std::int64_t, std::int64_t> TPcmEdit::SampleRange(std::int32_t s, std::int32_t e) const {
    const std::int64_t fb = FrameBytes();
    // Stereo frames 10 to 20, at 4 bytes each, are samples 20 to 40.
    return {s * fb / 2, e * fb / 2};
}

void TPcmEdit::VolumeUp(std::int32_t s, std::int32_t e) {
    MakeSixteenBit();
    const auto [a, b] = SampleRange(s, e);
    std::int32_t mean = 0;
    // Ranges of 1024 samples or fewer keep a mean of 0, so their offset is amplified too.
    if (b - a > 1024) {
        double sum = 0;
        for (std::int64_t i = a; i < b; ++i) sum += Sample(i);
        mean = static_cast<std::int32_t>(sum / static_cast<double>(b - a));
    }
    // The mean is taken out and not put back: the louder sound loses its offset.
    for (std::int64_t i = a; i < b; ++i) {
        const std::int32_t g = Sample(i) - mean;
        // Gain 9/8: 8000 becomes 9000, while 30000 would give 33750 and stops at 32767.
        SetSample(i, g + g / 8);
    }
}

void TPcmEdit::VolumeDown(std::int32_t s, std::int32_t e) {
    MakeSixteenBit();
    const auto [a, b] = SampleRange(s, e);
    // Gain 7/8: 8000 becomes 7000. Values from -7 to 7 stay, as their eighth is 0.
    for (std::int64_t i = a; i < b; ++i) SetSample(i, Sample(i) - Sample(i) / 8);
}

void TPcmEdit::VolumeZero(std::int32_t s, std::int32_t e) {
    if (Format.BitsPerSample <= 8) {
        const std::size_t fb = static_cast<std::size_t>(FrameBytes());
        std::fill(Data.begin() + s * fb, Data.begin() + e * fb, 128);
        return;
    }
    const auto [a, b] = SampleRange(s, e);
    for (std::int64_t i = a; i < b; ++i) SetSample(i, 0);
}

void TPcmEdit::FadeIn(std::int32_t s, std::int32_t e) {
    MakeSixteenBit();
    const auto [a, b] = SampleRange(s, e);
    const std::int64_t n = b - a;
    for (std::int64_t k = 0; k < n; ++k) {
        // Gain in 1/65536, from 0 to just below 1: four samples of 1000 become 0, 250, 500 and
        // 750. An empty range skips the loop and so the division.
        const std::int64_t g = k * 65536 / n;
        SetSample(a + k, static_cast<std::int32_t>(Sample(a + k) * g / 65536));
    }
}

void TPcmEdit::FadeOut(std::int32_t s, std::int32_t e) {
    MakeSixteenBit();
    const auto [a, b] = SampleRange(s, e);
    const std::int64_t n = b - a;
    for (std::int64_t k = 0; k < n; ++k) {
        // The mirror of FadeIn: it starts just below full gain and ends at exactly 0.
        const std::int64_t g = (n - 1 - k) * 65536 / n;
        SetSample(a + k, static_cast<std::int32_t>(Sample(a + k) * g / 65536));
    }
}

void TPcmEdit::Smooth(std::int32_t s, std::int32_t e) {
    MakeSixteenBit();
    const auto [a, b] = SampleRange(s, e);
    const std::int32_t channels = Format.Channels == 2 ? 2 : 1;
    std::int32_t prev[2] = {0, 0};
    // Starts from the sample ahead of the range in the same channel, so the smoothed part joins
    // without a jump; at the sound's start it begins from 0.
    for (std::int32_t c = 0; c < channels; ++c)
        if (a - channels + c >= 0) prev[c] = Sample(a - channels + c);
    for (std::int64_t i = a; i < b; ++i) {
        std::int32_t& y = prev[(i - a) % channels];
        // Three parts last output, one part new sample, rounded: from 0, two samples of 1000 give
        // 250 and 438. The floor makes negative values round the same way, where integer division
        // would cut toward zero.
        y = static_cast<std::int32_t>(std::floor((3.0 * y + Sample(i) + 2) / 4));
        SetSample(i, y);
    }
}

}  // namespace tallisk
