// The capture window's recording holds the board's media: a sound part that would start while the
// screen is recorded stays silent, and starts as usual once the recording has ended.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QRadioButton>

#include "FakeScreen.h"
#include "MediaEnv.h"
#include "kinds/Kinds.h"
#include "media/Soundobjdata.h"
#include "media/forms/RecScreen.h"
#include "media/forms/RecScreenStart.h"
#include "parts/Obj.h"
#include "run/SimMain.h"

namespace tallisk::test {
namespace {

// Runs a one-slot screen recording while a sound part tries to start, and tries again afterwards.
// The host's caption hook is the way into the middle of the recording: when the recording caption
// is set, it notes the engine's hold flag and calls StartPlayback on the part's data. Sound part
// and capture window work under the one engine, whose MediaStartSuppressed carries the hold.
class RecScreenHoldTest : public ::testing::Test {
protected:
    RecScreenHoldTest() {
        RegisterImageKind();
        RegisterSoundKind();
        board = std::make_unique<TObj>(nullptr, "board", KindImage, 0);
        board->SetSize(320, 240, nullptr);
    }
    ~RecScreenHoldTest() override {
        // Members are destroyed only after this body, so the board is dropped by hand while the
        // kinds of its parts are still registered.
        board.reset();
        UnregisterSoundKind();
        UnregisterKindData(KindImage);
    }

    MediaEnv env;
    TSimMainF engine;
    std::unique_ptr<TObj> board;
};

TEST_F(RecScreenHoldTest, SoundPartsDoNotStartWhileTheScreenIsRecorded) {
    auto* sound = new TObj(board.get(), "Sound", KindSound, 0);
    env.PutRaw16(*SoundDataOf(*sound)->Stream(), std::vector<std::int16_t>(22050, 3000));
    sound->CurPage = 1;
    TSoundObjData& data = *SoundDataOf(*sound);

    FakeScreen screen(64, 48);
    for (std::int32_t row = 0; row < 48; ++row) screen.Paint(row, 0xFF000000u | static_cast<std::uint32_t>(row * 5));
    // The last two flags start at their failing values, so a hook that never runs cannot pass for
    // a hold.
    bool recording = false, heldWhileRecording = false, startedWhileRecording = true;
    TRecScreenHost host;
    host.SetCaption = [&](const std::string& caption) {
        if (caption != "[録画中]") return;
        recording = true;
        heldWhileRecording = engine.MediaStartSuppressed;
        data.StartFlag = true;
        data.StartPlayback();
        startedWhileRecording = data.Voice() != nullptr;
    };
    {
        TRecScreenF capture(nullptr, screen, host);
        capture.ParentPart = board.get();
        capture.PrepareCapture();
        capture.SetArea({0, 0, 64, 48});
        // One slot, no sound of its own.
        capture.StartDialog().StartNowRBtn->setChecked(true);
        capture.StartDialog().StopNowRBtn->setChecked(true);
        capture.StartDialog().RecSoundComboBox->setCurrentIndex(0);
        capture.OKBtnClick();
        ASSERT_TRUE(recording) << "the recording never ran";
        EXPECT_NE(capture.RecordedResult, nullptr);
    }
    EXPECT_TRUE(heldWhileRecording);
    EXPECT_FALSE(startedWhileRecording) << "a sound part started during the recording";
    EXPECT_FALSE(engine.MediaStartSuppressed) << "the hold outlived the recording";
    // The flag is set again for a second start; with the hold lifted, the same call now creates a
    // voice and plays it.
    data.StartFlag = true;
    data.StartPlayback();
    ASSERT_NE(data.Voice(), nullptr);
    EXPECT_TRUE(data.Voice()->Playing());
}

}  // namespace
}  // namespace tallisk::test
