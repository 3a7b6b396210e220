// The microphone: the input ring keeps what it holds when full, and recording parts get a "Sound"
// track placed in rows of five, with the board's recording format.
#include <gtest/gtest.h>

#include "MediaEnv.h"
#include "kinds/Kinds.h"
#include "media/InputRing.h"
#include "media/RecSoundForRec.h"
#include "media/Soundobjdata.h"
#include "parts/Obj.h"
#include "run/SimMain.h"

namespace tallisk::test {
namespace {

// Each buffer is filled with its own index, so its first byte tells which delivery it was. Nothing
// is processed until Slots + 2 have arrived, so the last two find no room.
TEST(InputRing, AFullRingDropsNewBuffersAndKeepsTheOldOnes) {
    MediaEnv env;
    TInputRing ring;
    ASSERT_TRUE(ring.Open({22050, 1, 16}));
    for (int i = 0; i < TInputRing::Slots + 2; ++i)
        env.devices.lastInput->Deliver(
            std::vector<std::uint8_t>(TInputRing::BufferBytes, static_cast<std::uint8_t>(i)));
    EXPECT_EQ(ring.Pending(), TInputRing::Slots);
    EXPECT_EQ(ring.Dropped(), 2);
    std::vector<int> firsts;
    // Hands the buffers over oldest first and frees their slots, which is why Pending is 0
    // afterwards.
    ring.Process([&](std::uint8_t* b) { firsts.push_back(b[0]); });
    ASSERT_EQ(firsts.size(), static_cast<std::size_t>(TInputRing::Slots));
    EXPECT_EQ(firsts.front(), 0);
    EXPECT_EQ(firsts.back(), TInputRing::Slots - 1);
    EXPECT_EQ(ring.Pending(), 0);
}

// The board owns the recorder and the sound parts made under it, so the raw pointers in these
// tests are not deleted by hand.
class MicrophoneTest : public ::testing::Test {
protected:
    MicrophoneTest() {
        RegisterSoundKind();
        board = std::make_unique<TObj>(nullptr, "board", KindImage, 0);
        recorder = new TObj(board.get(), "Rec", KindRecording, 0);
        engine.EngineRunning = true;
    }
    ~MicrophoneTest() override {
        // The microphone goes first because a test may end with the recorder still listening; the
        // board follows while the sound kind of its parts is still registered.
        microphone.reset();
        board.reset();
        UnregisterSoundKind();
    }
    // Needs an input opened by BeginSoundPart. The buffers wait in the ring until the single drain
    // at the end, so more than TInputRing::Slots would lose some. The recorder is left listening,
    // and the caller removes it.
    void Record(int buffers) {
        microphone->AddListener(*recorder);
        for (int i = 0; i < buffers; ++i)
            env.devices.lastInput->Deliver(std::vector<std::uint8_t>(TInputRing::BufferBytes, 0));
        microphone->DrainBuffers();
    }
    // Declared first so that the fake devices are installed before the microphone is built and
    // outlast it.
    MediaEnv env;
    TSimMainF engine;
    std::unique_ptr<TObj> board;
    TObj* recorder;
    std::unique_ptr<TRecSoundForRecF> microphone = std::make_unique<TRecSoundForRecF>();
};

// The expected places follow from the number n in the name: X is 64 * (n % 5 + 1) and Y is -64 *
// (n / 5). Sound4 ends the first row at 320, 0 and Sound5 starts the next at 64, -64.
TEST_F(MicrophoneTest, TrackPartsSitInRowsOfFiveByTheirNameNumber) {
    for (const char* name : {"Sound", "Sound1", "Sound2", "Sound3"}) new TObj(recorder, name, KindSound, 0);
    microphone->BeginSoundPart(*board);
    ASSERT_TRUE(microphone->IsOpen());
    Record(3);
    TObj* fourth = microphone->SoundPartOf(*recorder);
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->Name, "Sound4");
    EXPECT_EQ(fourth->X, 320);
    EXPECT_EQ(fourth->Y, 0);
    EXPECT_TRUE(fourth->Local);
    EXPECT_EQ(fourth->GetMouseMode(), 3);
    microphone->RemoveListener(*recorder);
    // The track holds the three buffers, coded.
    TWaveHeader h;
    h.Read(*SoundDataOf(*fourth)->Stream());
    // PcmLength counts the sound before coding, so it equals the bytes delivered although the
    // stream holds coded data.
    EXPECT_EQ(h.PcmLength, 3 * TInputRing::BufferBytes);
    EXPECT_EQ(h.Format.Coded, 1);

    // The recorder was removed above, so listening again makes a new part instead of adding to
    // Sound4.
    Record(1);
    TObj* fifth = microphone->SoundPartOf(*recorder);
    ASSERT_TRUE(fifth);
    EXPECT_EQ(fifth->Name, "Sound5");
    EXPECT_EQ(fifth->X, 64);
    EXPECT_EQ(fifth->Y, -64);
}

TEST_F(MicrophoneTest, AChangedRecordingFormatReopensTheInput) {
    microphone->BeginSoundPart(*board);
    EXPECT_EQ(env.devices.lastInput->Format().Rate, 22050);
    microphone->EndSoundPart();
    microphone->FormatCode = 2u << 28 | 2u << 24 | 44100;
    microphone->BeginSoundPart(*board);
    ASSERT_TRUE(env.devices.lastInput->IsOpen());
    EXPECT_EQ(env.devices.lastInput->Format().Rate, 44100);
    EXPECT_EQ(env.devices.lastInput->Format().Channels, 2);
    // 44100 frames of 2 channels at 2 bytes a sample make 176400 bytes a second.
    EXPECT_EQ(microphone->Format().AvgBytesPerSec, 176400u);
}

TEST_F(MicrophoneTest, WithoutAnInputDeviceRecordersGetNoTrack) {
    // Set before BeginSoundPart, which looks for the device; the later calls must still cope with
    // an input that never opened.
    env.devices.hasInput = false;
    microphone->BeginSoundPart(*board);
    EXPECT_FALSE(microphone->IsOpen());
    microphone->AddListener(*recorder);
    microphone->DrainBuffers();
    EXPECT_FALSE(microphone->SoundPartOf(*recorder));
}

}  // namespace
}  // namespace tallisk::test
