// Sound parts steered by their part's page, alpha, mirrors and angle; empty sounds of a format; the
// length recount of old headers.
#include <gtest/gtest.h>

#include <numbers>

#include "MediaEnv.h"
#include "kinds/Kinds.h"
#include "media/Soundobjdata.h"
#include "parts/Obj.h"
#include "run/SimMain.h"

namespace tallisk::test {
namespace {

// Plays sound parts on a board 800 wide and checks how the part's own properties steer the voice:
// position, mirrors and angle set volumes and speed, and the current page starts, restarts or
// stops it. Part hangs a new sound part on the board and Data reaches the sound data behind it,
// whose Voice exists only once playback has started. Two further tests look at the wave header in
// the part's stream, as written for an empty sound and as recounted for an old one.
class SoundPartTest : public ::testing::Test {
protected:
    SoundPartTest() {
        RegisterSoundKind();
        board = std::make_unique<TObj>(nullptr, "board", KindImage, 0);
        board->Width = 800;
    }
    ~SoundPartTest() override {
        // The board owns the parts and their sound data, so it is destroyed before the sound kind
        // is unregistered.
        board.reset();
        UnregisterSoundKind();
    }
    // A sound part with a second of 44.1 kHz mono sound, on page 0.
    TObj& Part(const std::string& name, double x = 0) {
        auto* part = new TObj(board.get(), name, KindSound, 0);
        part->SetX(x);
        env.PutRaw16(*SoundDataOf(*part)->Stream(), std::vector<std::int16_t>(44100, 4000));
        return *part;
    }
    static TSoundObjData& Data(TObj& part) { return *SoundDataOf(part); }

    MediaEnv env;
    TSimMainF engine;
    std::unique_ptr<TObj> board;
};

TEST_F(SoundPartTest, AlphaPositionAndAngleSetVolumesAndSpeed) {
    struct Case {
        const char* what;
        double x;
        bool mirroredY;
        double angle;
        std::int32_t left, right, factor;
    };
    // Volumes and speed count 4096 as full. Unpanned, both sides get three quarters, 3072. With
    // ScaleY at -1 the nearer side is full and the other shrinks with the distance to its edge: at
    // x = 397 of a half width of 400, 3 / 400 x 4096 = 30.72 is cut to 30. Turning clockwise
    // speeds the sound up to 6144, one and a half times; turning the other way slows it down.
    const Case cases[] = {
        {"centred at full alpha", 0, false, 0, 3072, 3072, 4096},
        {"at the right edge, panned", 397, true, 0, 30, 4096, 4096},
        {"at the left edge, panned", -400, true, 0, 4096, 0, 4096},
        {"a quarter turn clockwise", 0, false, -std::numbers::pi / 2, 3072, 3072, 6144},
        {"half a turn counter-clockwise", 0, false, std::numbers::pi, 3072, 3072, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TObj& part = Part("s", c.x);
        if (c.mirroredY) part.ScaleY = -1;
        part.Angle = c.angle;
        part.CurPage = 1;
        Data(part).StartPlayback();
        ASSERT_TRUE(Data(part).Voice());
        EXPECT_EQ(Data(part).Voice()->VolumeLeft(), c.left);
        EXPECT_EQ(Data(part).Voice()->VolumeRight(), c.right);
        EXPECT_EQ(Data(part).Voice()->SpeedFactor(), c.factor);
        Data(part).ReleaseVoice(false);
        // Placements are removed by the part's address, so this comes before the detached part is
        // destroyed. Each case thus starts with a board holding no other part.
        board->RemovePlacementsOf(&part);
        board->DetachChild(&part).reset();
    }
}

TEST_F(SoundPartTest, PagesStartRestartAndStopTheSound) {
    TObj& once = Part("once");
    TObj& looped = Part("looped");
    // The negative ScaleX makes this part the looped one, which is what separates the two when
    // page 0 comes back below.
    looped.ScaleX = -1;
    Data(once).StartPlayback();
    EXPECT_FALSE(Data(once).Voice());  // page 0 is silent

    for (TObj* p : {&once, &looped}) {
        p->CurPage = 1;
        Data(*p).OnPageChanged(nullptr);
        ASSERT_TRUE(Data(*p).Voice());
        EXPECT_TRUE(Data(*p).Voice()->Playing());
    }
    // Some sound has to be heard first, so that the frame index has moved and a restart can show
    // as a smaller one.
    env.Hear(20);
    const std::int32_t heard = Data(once).Voice()->FrameIndex();
    once.CurPage = 2;
    Data(once).OnPageChanged(nullptr);
    EXPECT_LT(Data(once).Voice()->FrameIndex(), heard);  // started again from the beginning

    once.CurPage = 0;
    looped.CurPage = 0;
    Data(once).OnPageChanged(nullptr);
    Data(looped).OnPageChanged(nullptr);
    // Back on the silent page, the sound that plays once is left to run out, while the looped one
    // would never end and loses its voice. Setting StepAnim to 1 below makes page 0 stop the first
    // one too.
    EXPECT_TRUE(Data(once).Voice() && Data(once).Voice()->Playing());
    EXPECT_FALSE(Data(looped).Voice());

    once.Settings.StepAnim() = 1;
    Data(once).OnPageChanged(nullptr);
    EXPECT_FALSE(Data(once).Voice());
}

TEST_F(SoundPartTest, AnEmptySoundTakesTheFormatOfItsCode) {
    TObj& part = Part("empty");
    const std::uint32_t stereo16at22050 = 2u << 28 | 2u << 24 | 22050;
    // The import reports false, yet the stream is left with a header alone, built from the code: 2
    // channels of 2 bytes make blocks of 4, and 22,050 x 4 = 88,200 bytes a second.
    EXPECT_FALSE(Data(part).ImportWav("0", stereo16at22050));
    TWaveHeader h;
    h.Read(*Data(part).Stream());
    EXPECT_EQ(h.Format.Channels, 2);
    EXPECT_EQ(h.Format.BitsPerSample, 16);
    EXPECT_EQ(h.Format.SamplesPerSec, 22050u);
    EXPECT_EQ(h.Format.BlockAlign, 4);
    EXPECT_EQ(h.Format.AvgBytesPerSec, 88200u);
    EXPECT_EQ(h.PcmLength, 0);
    EXPECT_EQ(Data(part).Stream()->GetSize(), TWaveHeader::Size);
    EXPECT_EQ(Data(part).GetFormatCode(), stereo16at22050);
}

TEST_F(SoundPartTest, AnOldHeaderWithAnExtensionIsRecountedToTheStreamSize) {
    TObj& part = Part("old");
    TVFile& stream = *Data(part).Stream();
    ByteWriter w = MediaEnv::Header(1, 22050, 16, 1, 1, 0);
    w.Zeros(101);
    MediaEnv::Put(stream, w.Bytes());
    Data(part).RecountWaveHeader(true);
    TWaveHeader h;
    h.Read(stream);
    EXPECT_EQ(h.Extension, 0);
    // The 101 zeros put after the header are what the recount must find: 127 - 26 = 101.
    EXPECT_EQ(h.PcmLength, 127 - 26);
}

}  // namespace
}  // namespace tallisk::test
