// Sound-data streams: the two delta codes against bytes worked out by hand, raw streams coded when
// a voice is made, the PCM round trip and the WAV import.
#include <gtest/gtest.h>

#include "MediaEnv.h"
#include "media/WavFile.h"

namespace tallisk::test {
namespace {

// Drops the header and keeps the coded bytes alone. The stream must hold at least a whole header,
// because substr throws when its start lies past the end.
std::string CodedBody(TVFile& stream) { return MediaEnv::Contents(stream).substr(TWaveHeader::Size); }

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// Makes a voice on the stream and steps it from the start. The decoder yields samples centred on
// zero, so 128 is added to compare them with the unsigned bytes of 8-bit PCM. The caller keeps
// count within the coded samples.
std::vector<std::int32_t> Decode8(TVFile& stream, int count) {
    TWaveData voice(&stream, nullptr);
    voice.BeginDecode();
    std::vector<std::int32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(voice.DecodeLeft8() + 128);
    return out;
}

// raw and coded are bytes as stored, while decoded is what playback gives. They are kept apart
// because a clipped step makes decoded differ from raw.
struct Code8Case {
    const char* what;
    std::string raw;
    std::string coded;
    std::vector<std::int32_t> decoded;
};

// Each step from the previous sample, starting at 128, is a signed nibble, high nibble first. 128,
// 129, 131, 124 gives 0, 1, 2, -7, hence 01 29. Nibble 8 is the escape and the next two nibbles
// hold the whole step, so an escape may straddle bytes: 255 alone is 8, 7F and a padding 0. For
// 128, 0, 0 the first fall is cut to -127, reaching 1, and the last step is -1, nibble F.
TEST(SoundCodes, EightBitSamplesCodeAsNibblesWithEscapesAndCarryTheClip) {
    const Code8Case cases[] = {
        {"small steps stay in nibbles",
         Bytes({128, 129, 131, 124}),
         Bytes({0x01, 0x29}),
         {128, 129, 131, 124}},
        {"a jump to 255 escapes at a low nibble", Bytes({128, 255}), Bytes({0x08, 0x7F}), {128, 255}},
        {"an escape at a high nibble", Bytes({255}), Bytes({0x87, 0xF0}), {255}},
        {"a jump to 0 is clipped to -127 and caught up",
         Bytes({128, 0, 0}),
         Bytes({0x08, 0x81, 0xF0}),
         {128, 1, 0}},
    };
    MediaEnv env;
    for (const Code8Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stream = env.Open("a!0");
        ByteWriter w = MediaEnv::Header(1, 11025, 8, 0, 0, static_cast<std::int32_t>(c.raw.size()));
        w.Raw(c.raw);
        MediaEnv::Put(*stream, w.Bytes());
        CodeStreamInPlace(*stream);
        EXPECT_EQ(CodedBody(*stream), c.coded);
        TWaveHeader h;
        h.Read(*stream);
        EXPECT_EQ(h.Format.Coded, 1);
        // PcmLength counts bytes before coding: the first case stores two coded bytes but still
        // reports four.
        EXPECT_EQ(h.PcmLength, static_cast<std::int32_t>(c.raw.size()));
        EXPECT_EQ(Decode8(*stream, static_cast<int>(c.decoded.size())), c.decoded);
    }
}

struct Code16Case {
    const char* what;
    std::vector<std::int16_t> samples;
    std::string coded;
};

// Samples are divided by four and their steps coded. A step of 95 is stored as 95 + 96 = 191.
// Larger ones take two bytes, the top two bits set and the step in the lower 14 in two's
// complement: 8000 is 1F40, giving DF 40, and -8191 is 2001, giving E0 01. In stereo each channel
// starts from zero, so -400 is coded as -100, not as a step of -200 from the left sample.
TEST(SoundCodes, SixteenBitDeltasTakeOneByteUpTo95AndTwoBeyond) {
    const Code16Case cases[] = {
        {"380 is d = 95, one byte", {380}, Bytes({191})},
        {"384 is d = 96, two bytes", {384}, Bytes({0xC0, 0x60})},
        {"a fall of 40000 is clipped to -8191", {32000, -8000}, Bytes({0xDF, 0x40, 0xE0, 0x01})},
        {"stereo channels run apart", {400, -400}, Bytes({0xC0, 0x64, 0xFF, 0x9C})},
    };
    MediaEnv env;
    for (const Code16Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stream = env.Open("b!0");
        // Two samples starting with 400 mean stereo. The clipping case also has two samples, so
        // the count alone would not tell them apart; a new mono pair must not start with 400.
        env.PutRaw16(*stream, c.samples, c.samples.size() == 2 && c.samples[0] == 400 ? 2 : 1);
        CodeStreamInPlace(*stream);
        EXPECT_EQ(CodedBody(*stream), c.coded);
    }
}

// The encoder must take each step from what the decoder will have reached, not from the raw
// sample. After the clipped fall the decoder stands at 32000 - 32764 = -764, and the next step of
// -1809 quarters lands on -8000. Steps between raw samples would be zero there and leave the error
// standing.
TEST(SoundCodes, AClippedSixteenBitStepIsMadeUpOnTheFollowingSamples) {
    MediaEnv env;
    auto stream = env.Open("c!0");
    env.PutRaw16(*stream, {32000, -8000, -8000, -8000});
    TWaveData voice(stream.get(), nullptr);
    voice.BeginDecode();
    EXPECT_EQ(voice.DecodeLeft16(), 32000);
    EXPECT_EQ(voice.DecodeLeft16(), 32000 - 4 * 8191);
    EXPECT_EQ(voice.DecodeLeft16(), -8000);
}

// The steps are 0 and then 25 five times, each one byte, so six bytes follow the header. PcmLength
// stays at 12 bytes while Length counts 6 samples.
TEST(SoundCodes, ARawSixteenBitStreamIsCodedWhenAVoiceIsMadeWithItsLengthKept) {
    MediaEnv env;
    auto stream = env.Open("d!0");
    env.PutRaw16(*stream, {0, 100, 200, 300, 400, 500});
    TWaveData voice(stream.get(), nullptr);
    TWaveHeader h;
    h.Read(*stream);
    EXPECT_EQ(h.Format.Coded, 1);
    EXPECT_EQ(h.PcmLength, 12);
    EXPECT_EQ(voice.Length(), 6);
    EXPECT_EQ(stream->GetSize(), TWaveHeader::Size + 6);
}

TEST(SoundCodes, RawPcmSurvivesEncodingAndDecodingWhenItsStepsFitTheCode) {
    MediaEnv env;
    for (std::uint16_t bits : {8, 16}) {
        for (std::uint16_t channels : {1, 2}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(channels) + " channels");
            auto raw = env.Open("*raw");
            auto target = env.Open("e!0");
            auto back = env.Open("*back");
            std::string pcm;
            // The odd count leaves the two-channel streams with half a frame at the end, and the
            // comparison expects that back as well.
            for (int i = 0; i < 3001; ++i) {
                // Values run from -60 to 57. The wrap back is a step of -117 in mono and -114 in
                // stereo, beyond a nibble or a single byte but below the clipping limits, so the
                // long forms are exercised too.
                const int v = (i * 3) % 120 - 60;  // small steps every code takes exactly
                if (bits == 8)
                    pcm.push_back(static_cast<char>(128 + v));
                else
                    pcm += ByteWriter().I16(static_cast<std::int16_t>(v * 4)).Bytes();
            }
            MediaEnv::Put(*raw, pcm);
            TWaveFormat format;
            format.Channels = channels;
            format.BitsPerSample = bits;
            format.SamplesPerSec = 11025;
            TWaveM::EncodePcm(format, *raw, *target);
            TWaveFormat out;
            TWaveM::DecodeToPcm(out, *target, *back);
            EXPECT_EQ(out.Channels, channels);
            EXPECT_EQ(out.BitsPerSample, bits);
            EXPECT_EQ(MediaEnv::Contents(*back), pcm);
        }
    }
}

// 44100 bytes at two bytes a frame are 22050 frames, one second; the import returns that length in
// milliseconds.
TEST(WavImport, OneSecondAt22050HzMonoLastsOneThousandMilliseconds) {
    MediaEnv env;
    const std::string path = WriteTempFile("one.wav", WavBytes(1, 1, 22050, 16, std::string(44100, '\0')));
    auto target = env.Open("f!0");
    EXPECT_EQ(TWaveM::ImportWavFile(path, *target), 1000);
    TWaveHeader h;
    h.Read(*target);
    EXPECT_EQ(h.Format.SamplesPerSec, 22050u);
    EXPECT_EQ(h.Format.Coded, 1);
    EXPECT_EQ(h.Extension, 0);
    EXPECT_EQ(h.PcmLength, 44100);
}

TEST(WavImport, TakesExactlyTheDataChunkWhateverTheFmtLengthOrChunksAfterIt) {
    MediaEnv env;
    // All multiples of four, so any difference comes from the chunk handling and not from the
    // coding.
    const std::string data = ByteWriter().I16(8).I16(20).I16(28).I16(40).Bytes();
    const std::string list = ByteWriter().Raw("LIST").U32(4).Raw("INFO").Bytes();
    for (std::uint32_t fmtSize : {16u, 18u}) {
        SCOPED_TRACE(fmtSize);
        const std::string path = WriteTempFile("list.wav", WavBytes(1, 1, 8000, 16, data, fmtSize, list));
        auto target = env.Open("g!0");
        auto back = env.Open("*back");
        // Four frames at 8000 Hz last half a millisecond, so a successful import may well return
        // 0; only a negative result is a failure.
        ASSERT_GE(TWaveM::ImportWavFile(path, *target), 0);
        TWaveFormat format;
        TWaveM::DecodeToPcm(format, *target, *back);
        EXPECT_EQ(MediaEnv::Contents(*back), data);
    }
}

// A refusal returns -1 and must come before anything is written, so both the position and the old
// contents are checked.
TEST(WavImport, RefusesWhatIsNotAPcmWaveWithDataAndLeavesTheTargetAlone) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::string sample = std::string(8, '\x01');
    std::string noRiff = WavBytes(1, 1, 8000, 16, sample);
    noRiff.replace(0, 4, "RIFX");
    // Thirty bytes end ten bytes into the 16-byte fmt body, before any data chunk.
    std::string truncatedHeader = WavBytes(1, 1, 8000, 16, sample).substr(0, 30);
    const Case cases[] = {
        {"no RIFF", noRiff},
        {"not PCM", WavBytes(3, 1, 8000, 32, sample)},
        {"empty data", WavBytes(1, 1, 8000, 16, "")},
        {"no channels", WavBytes(1, 0, 8000, 16, sample)},
        {"cut inside the fmt chunk", truncatedHeader},
    };
    MediaEnv env;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto target = env.Open("h!0");
        MediaEnv::Put(*target, "before");
        EXPECT_EQ(TWaveM::ImportWavFile(WriteTempFile("bad.wav", c.bytes), *target), -1);
        EXPECT_EQ(target->GetPosition(), 0);
        EXPECT_EQ(MediaEnv::Contents(*target), "before");
    }
    auto target = env.Open("h!0");
    EXPECT_EQ(TWaveM::ImportWavFile(::testing::TempDir() + "missing.wav", *target), -1);
}

// Two frames of three bytes become two of two, so PcmLength is 4 and not the 6 bytes of the
// source. 0x1234 is 4660, a multiple of four, and returns unchanged; -1 becomes 0, where rounding
// down would give -4.
TEST(WavImport, WideSamplesBecomeSixteenBitsAndTheLengthCountsWhatWasStored) {
    MediaEnv env;
    // Two 24-bit frames, 0x123456 and -2 (0xFFFFFE): their top two bytes stay.
    const std::string wide = Bytes({0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF});
    auto target = env.Open("i!0");
    ASSERT_GE(TWaveM::ImportWavFile(WriteTempFile("wide.wav", WavBytes(1, 1, 8000, 24, wide)), *target), 0);
    auto back = env.Open("*back");
    TWaveFormat format;
    TWaveM::DecodeToPcm(format, *target, *back);
    EXPECT_EQ(format.BitsPerSample, 16);
    EXPECT_EQ(format.BlockAlign, 2);
    // 0x1234 and -1 through the 16-bit code, which keeps multiples of four.
    EXPECT_EQ(MediaEnv::Contents(*back), ByteWriter().I16(0x1234).I16(0).Bytes());
    TWaveHeader h;
    h.Read(*target);
    EXPECT_EQ(h.PcmLength, 4);

    // A data chunk that claims more than the file holds stores what is there.
    auto cut = env.Open("j!0");
    // The data chunk claims 1000 bytes but eight follow, and PcmLength must report the eight.
    ASSERT_GE(
        TWaveM::ImportWavFile(
            WriteTempFile("cut.wav", WavBytes(1, 1, 8000, 16, std::string(8, '\0'), 16, "", 1000)), *cut),
        0);
    h.Read(*cut);
    EXPECT_EQ(h.PcmLength, 8);
}

}  // namespace
}  // namespace tallisk::test
