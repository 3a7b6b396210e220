// Part activation: parts are active while shown on a shown page; a page change deactivates the parts
// that leave before it activates the newcomers, and parts on both pages stay active without events.
#include "RunFixture.h"

namespace tallisk::test {
namespace {

// Builds a two-page board and watches which parts a page change switches on and off. "Both" gets a
// placement on each page, "Left" starts on page 0 and "New" sits on page 1. Each test starts a
// run, moves the board with ChangePagePos or calls the engine directly, then reads IsActive and
// the event 4 records kept by the machine stub.
class ActivationTest : public RunTest {
protected:
    // A board of two pages: one part on both, one on each.
    ActivationTest() {
        board->InsertPage(1, "2", -1);
        both = &AddPart("Both");
        left = &AddPart("Left");
        arriving = new TObj(board.get(), "New", KindControl, 1);
        auto placement = std::make_unique<TPlacement>();
        placement->Child = both;
        board->PageList[1].Placements.push_back(std::move(placement));
        // Each part handles its own event 4, so the name in a record is the name of the part whose
        // state changed.
        for (TObj* part : {both, left, arriving}) AddHandler(*part, 4, *part);
    }
    // Keeps the order of the runs, which lets a test check that leavers come before newcomers.
    std::vector<std::string> ActivationEvents() const {
        std::vector<std::string> names;
        for (const RunRecord& r : machine.runs)
            if (r.Event == 4) names.push_back(r.Part->Name);
        return names;
    }
    TObj* both = nullptr;
    TObj* left = nullptr;
    TObj* arriving = nullptr;
};

TEST_F(ActivationTest, PageChangeDeactivatesLeaversBeforeItActivatesNewcomers) {
    engine->BeginRun(*board);
    EXPECT_TRUE(run_internal::IsActive(*both));
    EXPECT_TRUE(run_internal::IsActive(*left));
    EXPECT_FALSE(run_internal::IsActive(*arriving));
    // The run start activates the parts of page 0 too; dropping its records leaves just those of
    // the page change.
    machine.runs.clear();
    board->ChangePagePos(board.get(), -1, 1.0);
    ASSERT_EQ(board->CurPage, 1);
    // Activation fires event 4 twice: first seeing the part inactive, then active.
    EXPECT_EQ(ActivationEvents(), (std::vector<std::string>{"Left", "New", "New"}));
    EXPECT_TRUE(run_internal::IsActive(*both));
    EXPECT_FALSE(run_internal::IsActive(*left));
    EXPECT_TRUE(run_internal::IsActive(*arriving));
    EXPECT_EQ(both->Settings.RunFlags() & run_internal::kMark, 0);
}

TEST_F(ActivationTest, DispanimPartAnimatesOnlyWhileShown) {
    left->InsertPage(1, "2", -1);
    left->Settings.DispAnim() = 1;
    engine->BeginRun(*board);
    EXPECT_EQ(left->Settings.AnimRunning(), 1);
    board->ChangePagePos(board.get(), -1, 1.0);
    EXPECT_EQ(left->Settings.AnimRunning(), 0);
    board->ChangePagePos(board.get(), -1, 0.0);
    EXPECT_EQ(left->Settings.AnimRunning(), 1);
}

// "Tune" and "Inner" both leave with page 0, but "Inner" is a child of the recording part, so no
// stop call may reach it.
TEST_F(ActivationTest, SoundsStopWhenTheyLeaveExceptThoseARecordingPlays) {
    struct Media final : TRunMediaNone {
        void StopSoundPlayback(TObj& part) override { stopped.push_back(part.Name); }
        std::vector<std::string> stopped;
    } media;
    platform::SlotOf<TRunMedia>().installed = &media;
    new TObj(board.get(), "Tune", KindSound, 0);
    TObj* recording = new TObj(board.get(), "Rec", KindRecording, 0);
    new TObj(recording, "Inner", KindSound, -1);
    engine->BeginRun(*board);
    board->ChangePagePos(board.get(), -1, 1.0);
    EXPECT_EQ(media.stopped, std::vector<std::string>{"Tune"});
    // The slot holds a plain pointer to a local object, so it is emptied before that object goes
    // out of scope.
    platform::SlotOf<TRunMedia>().installed = nullptr;
}

TEST_F(ActivationTest, DeactivatingTheSelectedPartDropsTheSelectionFirst) {
    engine->BeginRun(*board);
    engine->SelectedPart = left;
    units.events.clear();
    engine->DeactivateObjectTree(left);
    EXPECT_EQ(units.events, std::vector<std::string>{"unselect"});
    EXPECT_EQ(engine->SelectedPart, nullptr);
}

// With DrawingOtherPage set the page position may move, but "Left" stays active and no event 4
// runs.
TEST_F(ActivationTest, PageChangesWhileRenderingAnotherPageAreNoRunPageChanges) {
    engine->BeginRun(*board);
    engine->DrawingOtherPage = true;
    machine.runs.clear();
    board->ChangePagePos(board.get(), -1, 1.0);
    EXPECT_TRUE(ActivationEvents().empty());
    EXPECT_TRUE(run_internal::IsActive(*left));
    engine->DrawingOtherPage = false;
}

}  // namespace
}  // namespace tallisk::test
