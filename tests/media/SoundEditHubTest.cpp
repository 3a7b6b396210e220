// A sound edited in the waveform editor reaches the change hub: the shared board's send recorder
// gets the new part, and the edit is one undo step of its own, shared or not.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "HubEnv.h"
#include "MediaEnv.h"
#include "kinds/Kinds.h"
#include "media/Soundobjdata.h"
#include "media/forms/SoundEdit.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "recording/CommToKXLink.h"
#include "recording/RecObjData.h"
#include "recording/RecordingKind.h"
#include "recording/RecordingNeighbours.h"
#include "run/SimMain.h"

namespace tallisk::test {
namespace {

// Runs one scene twice, with sharing on and off: a sound part on a board is committed unchanged,
// then silenced, then a second part is moved, and two undos take the last two operations back one
// by one. The constructor builds board, send recorder and hub and installs them in the service
// slots, through which the editor and the hub's callers reach them. The slots hold plain pointers
// to members of the fixture, so the destructor has to empty them. The board is read back through
// Child and SoundBytes, by name, after each operation.
class SoundEditHubTest : public ::testing::TestWithParam<bool> {
protected:
    struct SharingForm : TNetServicesNone {
        bool on = true;
        bool Exists() override { return on; }
    };

    SoundEditHubTest() {
        RegisterSoundKind();
        RegisterRecordingKind();
        board = std::make_unique<TObj>(nullptr, "R", KindControl, 0);
        board->Width = 800;
        board->Height = 600;
        send = std::make_unique<TObj>(nullptr, "RecForSend", KindRecording, -1);
        shown.board = running.board = board.get();
        sharing.send = send.get();
        // The test parameter drives both answers to whether anything is shared, the recording
        // side's and the net side's, so the two agree.
        sharing.on = form.on = GetParam();
        platform::SlotOf<TMainWindowServices>().installed = &shown;
        platform::SlotOf<TSimMainServices>().installed = &running;
        platform::SlotOf<TRecordingNet>().installed = &sharing;
        platform::SlotOf<TNetServices>().installed = &form;
        hub = std::make_unique<TCommToKXLinkF>(nullptr);
        platform::SlotOf<TChangeHub>().installed = hub.get();
        platform::SlotOf<TRecorderHub>().installed = hub.get();
    }
    ~SoundEditHubTest() override {
        // The board goes first, with its parts, while the hub is still installed and the kinds are
        // still registered. The hub's two slots are emptied before the hub itself is destroyed, so
        // neither points at a dead object.
        board.reset();
        platform::SlotOf<TRecorderHub>().installed = nullptr;
        platform::SlotOf<TChangeHub>().installed = nullptr;
        hub.reset();
        send.reset();
        platform::SlotOf<TNetServices>().installed = nullptr;
        platform::SlotOf<TRecordingNet>().installed = nullptr;
        platform::SlotOf<TSimMainServices>().installed = nullptr;
        platform::SlotOf<TMainWindowServices>().installed = nullptr;
        UnregisterRecordingKind();
        UnregisterSoundKind();
    }
    TObj* Child(const std::string& name) {
        for (auto& child : board->Children)
            if (child->Name == name) return child.get();
        return nullptr;
    }
    // A missing part, missing sound data or missing stream gives an empty string, so the test
    // first asserts that the original is not empty; otherwise two missing sounds would compare
    // equal.
    std::string SoundBytes() {
        TObj* sound = Child("Sound");
        TSoundObjData* data = sound ? SoundDataOf(*sound) : nullptr;
        return data && data->Stream() ? MediaEnv::Contents(*data->Stream()) : std::string();
    }
    void Undo() {
        hub->RequestUndo();
        hub->DispatchUndoRequest();
    }

    MediaEnv env;
    TSimMainF engine;
    HubShown shown;
    HubRunning running;
    HubSharing sharing;
    SharingForm form;
    std::unique_ptr<TObj> board;
    std::unique_ptr<TObj> send;
    std::unique_ptr<TCommToKXLinkF> hub;
};

TEST_P(SoundEditHubTest, AnEditIsSentToThePeersAndUndoneAsOneStep) {
    auto* sound = new TObj(board.get(), "Sound", KindSound, 0);  // the board owns it
    // A constant level of 4000 is used because it differs from silence: the later edit to zero
    // must change the bytes.
    env.PutRaw16(*SoundDataOf(*sound)->Stream(), std::vector<std::int16_t>(4410, 4000));
    TObj* other = new TObj(board.get(), "other", KindControl, 0);
    // Committed once unchanged, the stream holds the coded sound the undo comes back to.
    const auto edit = [&](bool silence) {
        TSoundEditF editor;
        editor.SetObj(Child("Sound"));
        editor.show();
        QApplication::processEvents();
        if (silence) editor.RunEdit(editor.DownToZeroBtn);
        editor.OkBtnClick();
        return editor.Committed;
    };
    ++engine.SimTime;
    ASSERT_TRUE(edit(false));
    const std::string original = SoundBytes();
    ASSERT_FALSE(original.empty());
    TRecObjData* sent = RecorderOf(*send);
    ASSERT_NE(sent, nullptr);
    // The unchanged commit may have left events here; they are dropped so that the counts below
    // belong to the silencing edit alone.
    sent->events.clear();
    const bool shared = GetParam();

    ++engine.SimTime;
    ASSERT_TRUE(edit(true));
    const std::string silenced = SoundBytes();
    ASSERT_TRUE(silenced != original) << "the edit did not change the sound";
    if (shared) {
        // This has to be an ASSERT: the next line reads events[1], which needs the size checked
        // first.
        ASSERT_GE(sent->events.size(), 3u) << "the shared board's send recorder got nothing";
        EXPECT_EQ(sent->events[1] & 0xFF, 90) << "the whole part is sent";
    } else {
        EXPECT_TRUE(sent->events.empty()) << "sent although nothing is shared";
    }

    // The next operation of the user is a step of its own.
    ++engine.SimTime;
    const double oldX = other->X;
    other->X = 50;
    // X already holds 50 here, so the old value 0 is handed over separately for the undo to return
    // to.
    hub->NotifyPropertyChanged(*other, 2, nullptr, &oldX, -1);
    hub->EndUndoStep();

    Undo();
    // The part is looked up again by name instead of through other, so the check does not depend
    // on the undo keeping the same object.
    EXPECT_EQ(Child("other")->X, 0);
    EXPECT_TRUE(SoundBytes() == silenced) << "one undo took back more than the last operation";
    Undo();
    EXPECT_TRUE(SoundBytes() == original) << "the second undo did not bring the sound back";
}

INSTANTIATE_TEST_SUITE_P(SharedOrNot, SoundEditHubTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& shared) {
                             return shared.param ? "Shared" : "NotShared";
                         });

}  // namespace
}  // namespace tallisk::test
