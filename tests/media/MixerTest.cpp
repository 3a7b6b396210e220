// The mixer on a fake output whose play position the test moves: exact playback, saturation,
// resampling, stops with and without fades, self-release, the master volume, the voice limit,
// exports and the recording tap.
#include <gtest/gtest.h>

#include "MediaEnv.h"
#include "run/SimMain.h"

namespace tallisk::test {
namespace {

// Plays short raw samples through the mixer and compares the frames queued on the fake output, in
// blocks of 512 stereo frames, with values worked out by hand. The fixture's Voice writes samples
// to a new stream and wraps it in a voice the fixture owns. Play queues the voice from eight
// blocks past the play position, Hear moves that position on, and Frame reads a queued frame as a
// left and right pair. The position stands still between calls to Hear, so block numbers can be
// fixed in advance.
std::vector<std::int16_t> Constant(std::int16_t v, int n) { return std::vector<std::int16_t>(n, v); }

class MixerTest : public ::testing::Test {
protected:
    // A voice of mono 16-bit samples at `rate`, full volume, normal speed.
    TWaveData& Voice(const std::vector<std::int16_t>& samples, std::uint32_t rate = 44100) {
        streams_.push_back(env.Open("v" + std::to_string(streams_.size()) + "!0"));
        env.PutRaw16(*streams_.back(), samples, 1, rate);
        voices_.push_back(std::make_unique<TWaveData>(streams_.back().get(), nullptr));
        return *voices_.back();
    }

    // Members are destroyed in reverse order: first the voices, then the streams they point to,
    // then the environment. Another order would leave voices with dangling stream pointers.
    MediaEnv env;
    std::vector<std::unique_ptr<TVFile>> streams_;
    std::vector<std::unique_ptr<TWaveData>> voices_;
};

TEST_F(MixerTest, AVoiceAt44100HzComesOutExactlyOneFrameLateFromEightBlocksAhead) {
    std::vector<std::int16_t> samples;
    // The ramp runs from -400 to 392 and repeats after 100 samples. One frame of shift changes the
    // value by 8, and 512 is no multiple of 100, so a misplaced block shows too.
    for (int i = 0; i < 2000; ++i) samples.push_back(static_cast<std::int16_t>((i % 100) * 8 - 400));
    TWaveData& voice = Voice(samples);
    voice.Play(0);
    ASSERT_TRUE(voice.Playing());
    EXPECT_EQ(voice.Step(), 4096);
    EXPECT_EQ(env.Frame(7, 511), std::make_pair(0, 0));
    EXPECT_EQ(env.Frame(8, 0), std::make_pair(0, 0));
    for (int i = 1; i < 1500; ++i) {
        const std::int32_t s = samples[i - 1];
        ASSERT_EQ(env.Frame(8 + i / 512, i % 512), std::make_pair(s, s)) << i;
    }
}

// A sound played where nothing can be heard says so once, whether there is no device at all or it
// does not open, and the board goes on.
TEST(MixerWithoutOutput, PlayingSaysSoOnce) {
    for (const bool noDevice : {true, false}) {
        SCOPED_TRACE(noDevice ? "no device" : "the device does not open");
        MediaEnv quiet;
        quiet.devices.hasOutput = !noDevice;
        quiet.devices.failOpen = !noDevice;
        auto stream = quiet.Open("v!0");
        quiet.PutRaw16(*stream, Constant(1000, 2000), 1, 44100);
        TWaveData voice(stream.get(), nullptr);
        voice.Play(0);
        quiet.mixer->StopOutput();
        voice.Play(0);
        EXPECT_EQ(quiet.Ui().boxes.Texts(), std::vector<std::string>{"ｻｳﾝﾄﾞ再生ﾃﾞﾊﾞｲｽが開けません。"});
    }
}

TEST_F(MixerTest, TwoFullScaleVoicesSaturateInsteadOfWrapping) {
    Voice(Constant(32000, 3000)).Play(0);
    Voice(Constant(32000, 3000)).Play(0);
    EXPECT_EQ(env.Frame(8, 10), std::make_pair(32767, 32767));
    // Clamping happens after each voice, not on the final sum, which would be 64000 - 96000 =
    // -32000. From 32767 the three voices lead to 767, -31233 and -63233, and the last is held at
    // -32768.
    Voice(Constant(-32000, 3000)).Play(0);
    Voice(Constant(-32000, 3000)).Play(0);
    Voice(Constant(-32000, 3000)).Play(0);
    EXPECT_EQ(env.Frame(8, 10), std::make_pair(-32768, -32768));
}

TEST_F(MixerTest, A22050HzVoiceStepsHalfAFrameAndInterpolates) {
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 2000; ++i) samples.push_back(static_cast<std::int16_t>(i * 40));
    TWaveData& voice = Voice(samples, 22050);
    EXPECT_EQ(voice.Step(), 2048);
    voice.Play(0);
    // Two output frames share one source frame: frame 4 is sample 1, or 40, and frame 5 lies
    // midway to sample 2, at 60. k stays below 200, far from sample 820, where i x 40 leaves the
    // 16-bit range.
    for (int k = 2; k < 200; ++k) {
        const std::int32_t between = env.Frame(8, 2 * k + 1).first;
        EXPECT_EQ(env.Frame(8, 2 * k).first, samples[k - 1]);
        EXPECT_EQ(between, (samples[k - 1] + samples[k]) / 2);
    }
}

TEST_F(MixerTest, RunSpeedScalesTheStepWithoutLosingTheRoundingTerm) {
    TSimMainF engine;
    engine.RunSpeed = 200;
    TWaveData& voice = Voice(Constant(0, 100));
    // The product below is 36,131,130,000 and divides to exactly 8193; without the 22050 it would
    // be 8192.
    voice.SetSpeed(4096);
    // (4096 x 44100 + 22050) x 200 / 4,410,000, needing 64 bits.
    EXPECT_EQ(voice.PendingStep(), 8193);
    engine.RunSpeed = 100;
    env.mixer->ApplyRunSpeed();
    voice.Play(0);
    env.mixer->ApplyRunSpeed();
    EXPECT_EQ(voice.PendingStep(), 4096);
}

TEST_F(MixerTest, StopActsEightBlocksAheadFadingLongVoicesAndCuttingShortOnes) {
    TWaveData& longVoice = Voice(Constant(16000, 44100));
    longVoice.Play(0);
    env.Hear(10);
    // The play position is block 10, so the stop takes hold in block 18. There the fade runs
    // linearly over 512 frames: frame 256 is at 16000 - 8000 = 8000, and block 19 is silent.
    longVoice.Stop(false, true);
    EXPECT_FALSE(longVoice.Playing());
    EXPECT_EQ(env.Frame(17, 500).first, 16000);
    EXPECT_EQ(env.Frame(18, 0).first, 16000);
    EXPECT_EQ(env.Frame(18, 256).first, 16000 - 256 * 16000 / 512);
    EXPECT_EQ(env.Frame(19, 100).first, 0);
    EXPECT_EQ(env.Frame(150, 100).first, 0);
    EXPECT_EQ(env.mixer->VoiceCount(), 0);

    TWaveData& shortVoice = Voice(Constant(16000, 4410));
    shortVoice.Play(0);
    env.Hear(2);
    // Played at position 10, this voice starts in block 18, and its 4410 samples would last into
    // block 26. The stop at position 12 cuts it at block 20 with no fade.
    shortVoice.Stop(false, true);
    EXPECT_EQ(env.Frame(19, 500).first, 16000);
    EXPECT_EQ(env.Frame(20, 1).first, 0);
}

TEST_F(MixerTest, AnUnloopedVoiceLeavesInThe177thBlockAfterItsDataAndALoopedOneStays) {
    TWaveData& once = Voice(Constant(4000, 1024));
    TWaveData& looped = Voice(Constant(4000, 1024));
    looped.Loop = true;
    once.Play(0);
    looped.Play(0);
    // Its data ends in block 9; blocks up to 183 were mixed at the start.
    env.Hear(2);
    EXPECT_TRUE(env.mixer->Contains(&once));
    // The start mixed 176 blocks, 8 to 183, and each block heard adds one. Two more reached 185;
    // this one mixes 186, the 177th after block 9, and the voice leaves.
    env.Hear(1);
    EXPECT_FALSE(env.mixer->Contains(&once));
    env.Hear(200);
    EXPECT_TRUE(env.mixer->Contains(&looped));
    EXPECT_EQ(env.Frame(5, 7).first, 4000);
}

// The first voice to mix after a change takes its queued sound back and re-mixes it; the others
// keep what they queued and change from the blocks they mix next.
TEST_F(MixerTest, AMasterVolumeChangeIsRemixedByTheFirstVoiceOnly) {
    env.master.volume = 100;
    Voice(Constant(8000, 176400)).Play(0);
    Voice(Constant(4000, 176400)).Play(0);
    EXPECT_EQ(env.Frame(100, 5).first, 12000);
    env.master.volume = 50;
    env.Hear(1);
    env.Hear(1);
    // Block 8 is less than eight blocks from the play position when the change is picked up, so it
    // keeps the old sum.
    EXPECT_EQ(env.Frame(8, 5).first, 12000);
    for (int block : {10, 60, 170}) EXPECT_EQ(env.Frame(block, 5).first, 4000 + 4000) << block;
    // Block 185 was mixed after the change, so both voices are halved; up to block 183 the second
    // still has its queued 4000.
    EXPECT_EQ(env.Frame(185, 5).first, 4000 + 2000);
}

TEST_F(MixerTest, ThePreviewPlaysAtTheMasterVolumeAndFollowsItsChanges) {
    env.master.volume = 50;
    Voice(Constant(8000, 44100)).Play(0);
    std::unique_ptr<TVFile> raw = env.Open("raw");
    env.Put(*raw, std::string(4410, '\x40'));
    TWaveFormat format;
    env.mixer->PlayPreview(format, *raw, 0, 4410, false);
    platform::FakePcmOutput& preview = *env.devices.outputs.back();
    ASSERT_TRUE(preview.IsOpen());
    // Gain 4096 is full volume, so 50 percent is 2048; 25 percent becomes 1024 once another block
    // is heard.
    EXPECT_EQ(preview.gainLeft, 2048);
    EXPECT_EQ(preview.gainRight, 2048);
    env.master.volume = 25;
    env.Hear(1);
    EXPECT_EQ(preview.gainLeft, 1024);
    EXPECT_EQ(preview.gainRight, 1024);
}

TEST_F(MixerTest, The1024thVoiceDoesNotStart) {
    for (int i = 0; i < TWaveM::MaxVoices; ++i) Voice(Constant(4, 1)).Play(0);
    EXPECT_EQ(env.mixer->VoiceCount(), TWaveM::MaxVoices);
    TWaveData& last = Voice(Constant(4, 1));
    last.Play(0);
    EXPECT_FALSE(last.Playing());
    EXPECT_FALSE(env.mixer->Contains(&last));
}

TEST_F(MixerTest, AfterStopAllVoicesAnExportPullsSilentBlocks) {
    TWaveData& voice = Voice(Constant(9000, 44100));
    voice.Loop = true;
    voice.Play(0);
    env.mixer->StopAllVoices();
    EXPECT_FALSE(env.mixer->Contains(&voice));
    for (int i = 0; i < 256; ++i) {
        const std::int16_t* block = env.mixer->NextMixBlock();
        ASSERT_TRUE(std::all_of(block, block + TWaveM::BlockFrames * 2, [](std::int16_t s) {
            return s == 0;
        })) << i;
    }
}

TEST_F(MixerTest, TheRecordingTapMixesThePlaybackIntoEveryBufferFormat) {
    Voice(Constant(8000, 44100)).Play(0);
    env.Hear(7);
    struct Case {
        std::int32_t bits, channels;
        std::vector<std::uint8_t> expected;  // the first frame after the tap, from silence
    };
    // 8000 is 0x1F40, stored low byte first in 16 bits; in 8 bits it is 8000 / 256 = 31 above the
    // midpoint 128.
    const Case cases[] = {
        {16, 1, {0x40, 0x1F}},
        {16, 2, {0x40, 0x1F, 0x40, 0x1F}},
        {8, 1, {128 + 31}},
        {8, 2, {128 + 31, 128 + 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits " + std::to_string(c.channels));
        env.mixer->MixPlaybackIntoRecording(nullptr, 0, 0, 0, 0);
        std::vector<std::uint8_t> buffer(2048, c.bits == 8 ? 128 : 0);
        env.mixer->MixPlaybackIntoRecording(buffer.data(), 2048, 44100, c.bits, c.channels);
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + c.expected.size()), c.expected);
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.end() - c.expected.size(), buffer.end()), c.expected);
    }
}

}  // namespace
}  // namespace tallisk::test
