// The waveform editor's edits on raw PCM: fades, volume steps, smoothing, range edits and the
// format change up and down.
#include <gtest/gtest.h>

#include <cmath>

#include "MediaEnv.h"
#include "media/SoundEditCore.h"

namespace tallisk::test {
namespace {

// Checks the sample arithmetic of TPcmEdit and ConvertPcmFormat on sounds of a few frames, small
// enough to work out each result by hand. Mono16 packs 16-bit samples into the byte data of an
// edit, the edit under test changes that data in place, and Samples unpacks it again for
// comparison. The format conversions take and return plain bytes, and the last test fills in its
// own 8-bit format, since Mono16 can only make 16-bit ones. No test needs a board, a device or a
// fixture.
TPcmEdit Mono16(const std::vector<std::int16_t>& samples, std::uint32_t rate = 22050) {
    TPcmEdit e;
    // Indices 3, 4 and 5 are 16-bit mono at 11,025, 22,050 and 44,100 Hz. A rate other than the
    // first two ends up as 44,100.
    e.Format = SoundFormatOfIndex(rate == 11025 ? 3 : rate == 22050 ? 4 : 5);
    for (std::int16_t s : samples) {
        e.Data.push_back(static_cast<std::uint8_t>(s));
        e.Data.push_back(static_cast<std::uint8_t>(s >> 8));
    }
    return e;
}

std::vector<std::int32_t> Samples(const TPcmEdit& e) {
    std::vector<std::int32_t> out;
    // Bytes are joined low byte first, as Mono16 wrote them, and the cast brings the sign back:
    // 0x00, 0x80 gives 32768 and then -32768. An odd byte at the end is ignored.
    for (std::size_t i = 0; i + 1 < e.Data.size(); i += 2)
        out.push_back(static_cast<std::int16_t>(e.Data[i] | (e.Data[i + 1] << 8)));
    return out;
}

TEST(SoundEdit, FormatIndexClassesRatesChannelsAndWidths) {
    EXPECT_EQ(SoundFormatIndex(SoundFormatOfIndex(0)), 0);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(SoundFormatIndex(SoundFormatOfIndex(i)), i);
    TWaveFormat f = SoundFormatOfIndex(5);
    EXPECT_EQ(f.SamplesPerSec, 44100u);
    EXPECT_EQ(f.BitsPerSample, 16);
    EXPECT_EQ(f.Channels, 1);
    // 33,075 is exactly halfway between 22,050 and 44,100 and counts as the higher rate; one less
    // falls to the lower. Between 11,025 and 22,050 the middle is 16,537.5, so 16,536 is still the
    // lowest class.
    f.SamplesPerSec = 33075;
    EXPECT_EQ(SoundFormatIndex(f), 5);
    f.SamplesPerSec = 33074;
    EXPECT_EQ(SoundFormatIndex(f), 4);
    f.SamplesPerSec = 16536;
    EXPECT_EQ(SoundFormatIndex(f), 3);
}

TEST(SoundEdit, FadesScaleByTheShareOfTheRangeGone) {
    TPcmEdit in = Mono16({4000, 4000, 4000, 4000});
    in.FadeIn(0, 4);
    // Fading in, frame i keeps i/4 of its level, so the first frame is silent and the last stays
    // below full. Fading out, frame i keeps (3 - i)/4, so the last frame is the silent one.
    EXPECT_EQ(Samples(in), (std::vector<std::int32_t>{0, 1000, 2000, 3000}));
    TPcmEdit out = Mono16({4000, 4000, 4000, 4000});
    out.FadeOut(0, 4);
    EXPECT_EQ(Samples(out), (std::vector<std::int32_t>{3000, 2000, 1000, 0}));
}

TEST(SoundEdit, VolumeStepsTruncateEachTimeAndLouderRemovesTheMeanOfLongRanges) {
    TPcmEdit down = Mono16({32767, -32768, 1000});
    for (int i = 0; i < 7; ++i) down.VolumeDown(0, 3);
    std::int32_t expected = 32767;
    // The eighth is cut to a whole number at each step, so the steps cannot be folded into one
    // factor: 32767, 28672, 25088, 21952, 19208, 16807, 14707, 12869, while a single
    // multiplication by (7/8)^7 would give 12867.
    for (int i = 0; i < 7; ++i) expected -= expected / 8;
    EXPECT_EQ(Samples(down)[0], expected);

    TPcmEdit shortRange = Mono16(std::vector<std::int16_t>(1024, 800));
    shortRange.VolumeUp(0, 1024);
    EXPECT_EQ(Samples(shortRange)[0], 900);

    // One frame more than 1024 and the mean is taken out before the gain: 800 - 800 = 0 stays 0,
    // whereas the shorter range above gives 800 + 100 = 900.
    TPcmEdit longRange = Mono16(std::vector<std::int16_t>(1025, 800));
    longRange.VolumeUp(0, 1025);
    EXPECT_EQ(Samples(longRange)[0], 0);

    TPcmEdit loud = Mono16({32000, -32000, 32000, -32000});
    // 32000 + 4000 = 36000 does not fit into 16 bits and must stop at the limit instead of
    // wrapping round to the other sign.
    loud.VolumeUp(0, 4);
    EXPECT_EQ(Samples(loud), (std::vector<std::int32_t>{32767, -32768, 32767, -32768}));
}

TEST(SoundEdit, SmoothingFollowsThreeQuartersOfThePreviousOutput) {
    TPcmEdit e = Mono16({400, 0, 0, 0});
    // Traced: (1200 + 0 + 2) / 4 = 300, (900 + 2) / 4 = 225, (675 + 2) / 4 = 169, each rounded
    // down. Frame 0 lies outside the range and only feeds the first step.
    e.Smooth(1, 4);
    // y = floor((3 y' + s + 2) / 4), starting from the sample before the range.
    EXPECT_EQ(Samples(e), (std::vector<std::int32_t>{400, 300, 225, 169}));
}

TEST(SoundEdit, RangeEditsCutCopyAndInsert) {
    TPcmEdit e = Mono16({1, 2, 3, 4});
    e.Duplicate(0, 4);
    EXPECT_EQ(Samples(e), (std::vector<std::int32_t>{1, 2, 3, 4, 1, 2, 3, 4}));
    // Ranges include their start and exclude their end: 1 to 3 keeps frames 1 and 2, and silence
    // from 1 to 2 below is a single frame. Each edit works on the result of the one before.
    e.CutOutside(1, 3);
    EXPECT_EQ(Samples(e), (std::vector<std::int32_t>{2, 3}));
    e.InsertSilence(1, 2);
    EXPECT_EQ(Samples(e), (std::vector<std::int32_t>{2, 0, 3}));
    e.CutInside(0, 3);
    EXPECT_EQ(e.Frames(), 0);
}

TEST(SoundEdit, RaisingTheRateInterpolatesFourFramesPerPairOfNeighbours) {
    TWaveFormat from = SoundFormatOfIndex(3);  // 11,025 Hz, 16 bits, mono
    TWaveFormat to = SoundFormatOfIndex(5);    // 44,100 Hz
    const TPcmEdit source = Mono16({0, 4000, 8000}, 11025);
    const auto out = ConvertPcmFormat(from, to, source.Data);
    TPcmEdit result;
    result.Format = to;
    result.Data = out;
    // Three frames form two pairs, hence 8 frames in steps of 4000 / 4. The last source frame,
    // 8000, only serves as the far end of its pair and does not appear itself.
    EXPECT_EQ(Samples(result), (std::vector<std::int32_t>{0, 1000, 2000, 3000, 4000, 5000, 6000, 7000}));
}

TEST(SoundEdit, LoweringToMonoEightBitAveragesFramesThenChannels) {
    TWaveFormat from = SoundFormatOfIndex(11);  // 44,100 Hz, 16 bits, stereo
    TWaveFormat to = SoundFormatOfIndex(0);     // 11,025 Hz, 8 bits, mono
    std::vector<std::uint8_t> pcm;
    const std::int16_t left[4] = {1024, 2048, 3072, 4096}, right[4] = {-1024, -1024, -1024, -1024};
    for (int i = 0; i < 4; ++i)
        for (std::int16_t s : {left[i], right[i]}) {
            pcm.push_back(static_cast<std::uint8_t>(s));
            pcm.push_back(static_cast<std::uint8_t>(s >> 8));
        }
    const auto out = ConvertPcmFormat(from, to, pcm);
    ASSERT_EQ(out.size(), 1u);
    // Left averages 2560, right -1024; their mean 768 is 3 on the 8-bit scale.
    EXPECT_EQ(out[0], 128 + 3);
}

// An imported 8-bit sound of a rate outside the editor's list is made 16-bit at its own rate
// before a sample edit: every frame of the selection is still there and none is resampled.
TEST(SoundEdit, SampleEditsOnEightBitSoundsOfOtherRatesKeepTheirFrames) {
    for (const std::uint32_t rate : {48000u, 8000u}) {
        TPcmEdit e;
        e.Format.Channels = 1;
        e.Format.BitsPerSample = 8;
        e.Format.SamplesPerSec = rate;
        e.Format.BlockAlign = 1;
        e.Format.AvgBytesPerSec = rate;
        e.Data = {128, 136, 144, 152, 160, 168, 176, 184};
        e.VolumeDown(0, 8);
        EXPECT_EQ(e.Format.SamplesPerSec, rate);
        EXPECT_EQ(e.Format.BitsPerSample, 16);
        EXPECT_EQ(e.Format.AvgBytesPerSec, rate * 2);
        // (byte - 128) x 256, less an eighth.
        EXPECT_EQ(Samples(e), (std::vector<std::int32_t>{0, 1792, 3584, 5376, 7168, 8960, 10752, 12544}))
            << rate;
    }
}

}  // namespace
}  // namespace tallisk::test
