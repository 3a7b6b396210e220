// The program's real sound road: ALSA's default device, here a raw file behind the null device.
// Every output of the program plays into one device stream, so the file holds their sum; a MIDI
// note through the MIDI player is about as loud as a sound part.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "MediaEnv.h"
#include "media/Midi.h"
#include "media/Midiobjdata.h"
#include "parts/Obj.h"
#include "platform/alsa/AlsaSound.h"

namespace tallisk::test {
namespace {

namespace fs = std::filesystem;

class SoundDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Before ALSA first reads its configuration in this process.
        char pattern[] = "/tmp/tallisk-sound-XXXXXX";
        folder_ = ::mkdtemp(pattern) ? pattern : "";
        ASSERT_FALSE(folder_.empty());
        raw_ = folder_ + "/out.raw";
        std::ofstream(folder_ + "/.asoundrc") << "pcm.!default {\n type file\n slave.pcm \"null\"\n file \""
                                              << raw_ << "\"\n format \"raw\"\n}\n";
        setenv("HOME", folder_.c_str(), 1);
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    // The media environment with the real devices in place of its fakes.
    SoundDeviceTest() { platform::SlotOf<platform::SoundDevices>().installed = &devices_; }

    // The samples written to the device so far (left, right interleaved).
    static std::vector<std::int16_t> Written() {
        std::ifstream in(raw_, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }
    static std::int64_t WrittenFrames() {
        std::error_code e;
        const auto size = fs::file_size(raw_, e);
        return e ? 0 : static_cast<std::int64_t>(size / 4);
    }
    // Waits until the device has taken `frames` more frames than now.
    static bool AwaitFrames(std::int64_t frames) {
        const std::int64_t target = WrittenFrames() + frames;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (WrittenFrames() < target)
            if (std::chrono::steady_clock::now() > until) return false;
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return true;
    }

    static std::string folder_, raw_;
    MediaEnv env_;
    platform::AlsaSoundDevices devices_;
};

std::string SoundDeviceTest::folder_, SoundDeviceTest::raw_;

TEST_F(SoundDeviceTest, TheMixerRingAndAPreviewOfAnotherFormatPlayIntoOneStreamAsTheirSum) {
    // The ring: 44.1 kHz stereo at a steady 3000; the preview: 22,050 Hz 8-bit mono at 128 + 16,
    // that is 4096, at half gain.
    std::vector<std::int16_t> ring(44100 * 2, 3000);
    std::vector<std::uint8_t> preview(22050, 128 + 16);
    auto a = devices_.CreateOutput();
    auto b = devices_.CreateOutput();
    ASSERT_TRUE(a->Open({44100, 2, 16}, reinterpret_cast<const std::uint8_t*>(ring.data()), ring.size() * 2,
                        true, false));
    ASSERT_TRUE(b->Open({22050, 1, 8}, preview.data(), preview.size(), true, false));
    b->SetGain(2048, 2048);
    ASSERT_TRUE(AwaitFrames(8192));
    const std::int64_t played = a->PlayedBytes();
    b->Close();
    a->Close();
    const std::vector<std::int16_t> samples = Written();
    ASSERT_GT(samples.size(), 8192u);
    const std::int64_t sums = std::count(samples.begin(), samples.end(), std::int16_t{3000 + 2048});
    EXPECT_GT(sums, static_cast<std::int64_t>(samples.size()) * 9 / 10) << "the two outputs were not summed";
    // What one output reports heard is never more than the stream took.
    EXPECT_GT(played, 0);
    EXPECT_LE(played / 4, static_cast<std::int64_t>(samples.size() / 2));
}

// A sound part's voice reaches the device whole: the stream never takes a block of the mixer's
// ring before the mixer has put a new voice into it.  Started at different points of a block.
TEST_F(SoundDeviceTest, EveryFrameOfANewVoiceReachesTheDevice) {
    constexpr int kFrames = 4410;
    std::unique_ptr<TVFile> stream = env_.Open("v!0");
    env_.PutRaw16(*stream, std::vector<std::int16_t>(kFrames, 5000), 1, 44100);
    TWaveData voice(stream.get(), nullptr);
    env_.mixer->Start(false);
    ASSERT_TRUE(env_.mixer->DeviceOpen());
    for (const int wait : {0, 3, 7}) {
        ASSERT_TRUE(AwaitFrames(4096 + 150 * wait));
        env_.mixer->WaveTimerTimer();
        const std::int64_t before = WrittenFrames();
        voice.Play(0);
        ASSERT_TRUE(voice.Playing());
        // The voice starts eight blocks after the one being heard; it is over a little later.
        ASSERT_TRUE(AwaitFrames(8 * 512 + kFrames + 8192));
        env_.mixer->WaveTimerTimer();
        const std::vector<std::int16_t> samples = Written();
        std::int64_t loud = 0;
        for (std::size_t i = static_cast<std::size_t>(before) * 2; i + 1 < samples.size(); i += 2)
            loud += samples[i] == 5000 && samples[i + 1] == 5000;
        // All but the edges, where the mixer's interpolation starts from silence and ends.
        EXPECT_GE(loud, kFrames - 2) << "after waiting " << wait;
        EXPECT_LE(loud, kFrames) << "after waiting " << wait;
        voice.Stop(false, true);
    }
    // The stream closes with its last output, and the next test's file starts empty.
    env_.mixer->CloseDevice();
    fs::remove(raw_);
}

TEST_F(SoundDeviceTest, AMidiNoteIsAboutAsLoudAsASoundPartAtFullVolume) {
    // A sound part at full alpha plays its samples as they are: a tone of peak 16000.
    constexpr std::int32_t kSoundPeak = 16000;
    RegisterMidiKind();
    {
        TObj board(nullptr, "board", KindImage, 0);
        board.Width = 800;
        auto* part = new TObj(&board, "m", KindMidi, 0);
        // One piano C4 at velocity 100 for a second.
        const std::string smf = std::string("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0c", 22) +
                                std::string("\x00\x90\x3c\x64\x60\x80\x3c\x00\x00\xff\x2f\x00", 12);
        TVFile* stream = MidiDataOf(*part)->Stream();
        stream->Clear();
        stream->Write(smf.data(), static_cast<std::int32_t>(smf.size()));
        part->CurPage = 1;
        part->PagePos = 1;
        part->Alpha = 255;
        const std::int64_t before = WrittenFrames();
        MidiDataOf(*part)->StartPlayback();
        ASSERT_TRUE(MidiM && MidiM->IsPlaying()) << "the MIDI output did not open";
        MidiM->MidiModuleTimerTimer();
        ASSERT_TRUE(AwaitFrames(44100));
        DestroyMidiM();
        const std::vector<std::int16_t> samples = Written();
        std::int32_t peak = 0;
        for (std::size_t i = static_cast<std::size_t>(before) * 2; i < samples.size(); ++i)
            peak = std::max<std::int32_t>(peak, std::abs(samples[i]));
        EXPECT_GE(peak, kSoundPeak / 4) << "MIDI is more than 12 dB quieter than a sound part";
        EXPECT_LT(peak, 32767) << "a single note clips";
    }
    UnregisterMidiKind();
}

}  // namespace
}  // namespace tallisk::test
