// Capture hooks: the ticks a recorded event carries, waits for long gaps, and an armed recording
// that starts with the first change.
#include <gtest/gtest.h>

#include <vector>

#include "HubEnv.h"
#include "machine/Exec.h"
#include "recording/RecCapture.h"
#include "run/SimMain.h"

namespace tallisk::test {
namespace {

// Drives the hub by hand: the tests set the engine's clock and report changes themselves, then
// read the recorded events back as flat words. An event is three words: a target, a code word and
// a value.
class CaptureTest : public HubEnv {
protected:
    CaptureTest() { sharing.on = false; }

    // The clock is set before the hub is notified, so the event's ticks come from `tick`. The old
    // X is saved before the assignment because the hub gets a pointer to it.
    void MoveAt(std::uint32_t tick, double x) {
        engine.SimTime = tick;
        const double old = part->X;
        part->X = x;
        Hub().NotifyPropertyChanged(*part, 2, nullptr, &old, -1);
    }
    // The target and code words of every event, with the ticks field and the code.
    std::vector<std::int32_t> Heads() {
        std::vector<std::int32_t> heads;
        const TRecObjData& r = Rec();
        // An incomplete triple at the end would be left out rather than read past the end.
        for (std::size_t i = 0; i + 3 <= r.events.size(); i += 3) {
            heads.push_back(r.events[i]);
            // A wait keeps its length in the third word. In other events the mask keeps bits 24 to
            // 30, the ticks, and the low byte, the code: 10 << 24 | 2 is ten ticks and code 2.
            heads.push_back(r.events[i] == RecWaitTarget ? r.events[i + 2] : r.events[i + 1] & 0x7F0000FF);
        }
        return heads;
    }

    TSimMainF engine;
};

TEST_F(CaptureTest, ALongGapBecomesAWaitAndTheEventCarriesNoTicks) {
    engine.SimTime = 1000;
    StartRecording(Rec(), root.get());
    MoveAt(1000, 5);
    MoveAt(1200, 6);
    MoveAt(1203, 7);
    const std::int32_t p = Rec().PartIndex(*part);
    // The first move falls in the start tick yet carries 1. From 1000 to 1200 the gap of 200
    // becomes a wait, so the second move carries 0; the gap of 3 up to 1203 fits in the third
    // move's own code word.
    const std::vector<std::int32_t> expected = {p,           1 << 24 | 2, RecWaitTarget, 200, p,
                                                0 << 24 | 2, p,           3 << 24 | 2};
    EXPECT_EQ(Heads(), expected);
    EXPECT_EQ(Rec().events[3], RecWaitTarget);
    EXPECT_EQ(Rec().events[4], 0);
    // Words 0 to 2 are the first move and 3 to 5 the wait, so word 8 is the second move's value.
    EXPECT_EQ(Rec().DecodeNumber(Rec().events[8]), 6);
}

TEST_F(CaptureTest, TheFirstEventOfAnArmedRecordingGetsOneTick) {
    engine.SimTime = 50;
    // Without a board as second argument the recording is only armed. The 450 ticks up to the
    // first move are dropped, and the next event counts from that move: 510 - 500 = 10.
    StartRecording(Rec(), nullptr);
    EXPECT_EQ(Rec().state, RecArmed);
    MoveAt(500, 5);
    EXPECT_EQ(Rec().state, RecRecording);
    MoveAt(510, 6);
    const std::int32_t p = Rec().PartIndex(*part);
    const std::vector<std::int32_t> expected = {p, 1 << 24 | 2, p, 10 << 24 | 2};
    EXPECT_EQ(Heads(), expected);
}

TEST_F(CaptureTest, ChangesOfTheScriptMachineAndRunClockCodesAreNotRecorded) {
    engine.SimTime = 10;
    StartRecording(Rec(), root.get());
    const double old = 0;
    Hub().NotifyPropertyChanged(*part, 26, nullptr, &old, -1);
    Hub().NotifyPropertyChanged(*part, 150, nullptr, &old, -1);
    EXPECT_TRUE(Rec().events.empty());
    EndRecording(Rec());
    EXPECT_FALSE(Hub().Recorders().Contains(*rec));
}

TEST_F(CaptureTest, TheScriptMachineReachesOnlyARecordingOfItsOwnParent) {
    TExecDM machine;
    TObj* machinePart = machine.PlaceholderPart.get();
    engine.SimTime = 10;
    StartRecording(Rec(), root.get());
    const double old = 0;
    // The third argument is the part that makes the change. The same machine part is ignored when
    // it changes `part`, but recorded when it changes `root`.
    Hub().NotifyPropertyChanged(*part, 2, machinePart, &old, -1);
    EXPECT_TRUE(Rec().events.empty());
    Hub().NotifyPropertyChanged(*root, 2, machinePart, &old, -1);
    ASSERT_EQ(Rec().events.size(), 3u) << "the record part's parent";
    Hub().NotifyPropertyChanged(*part, 2, part, &old, -1);
    EXPECT_EQ(Rec().events.size(), 6u) << "a running part is no machine";
    EndRecording(Rec());
}

// Recordings made whole: a page's parts put back as they are, a jump to a page, and the upkeep of
// a placed board-recording segment.
TEST_F(CaptureTest, WholeRecordingsOfAPageAndOfAJumpAreReadyToPlay) {
    root->InsertPage(1, "", -1);
    root->AssignPageIds();
    TRecObjData& r = Rec();
    // Set by hand, since no StartRecording call precedes the snapshot.
    r.base = root.get();
    RecordPageSnapshot(r, *root);
    ASSERT_EQ(r.events.size(), 3u + 8 * 3) << "a wait, then the eight codes of the one part that is no record";
    EXPECT_EQ(r.events[0], RecWaitTarget);
    EXPECT_EQ(r.events[2], 1);
    const std::int32_t codes[] = {103, 2, 3, 6, 8, 5, 4, 14};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(r.events[3 + i * 3], r.PartIndex(*part));
        EXPECT_EQ(r.events[4 + i * 3], RecHeaderMark | codes[i]) << i;
    }
    EXPECT_EQ(r.state, RecStopped);

    // Without this the jump would follow the snapshot's 27 words and the size and indexes below
    // would not hold.
    r.ClearEvents();
    RecordPageJump(r, *root, 1);
    ASSERT_EQ(r.events.size(), 6u);
    EXPECT_EQ(r.events[4], 103);
    EXPECT_EQ(RecValueKind(r.events[5]), RecDouble) << "the page id is a pool double";
    EXPECT_EQ(r.DecodeNumber(r.events[5]), root->GetPageId(1));
    EXPECT_EQ(r.state, RecStopped);

    // Page turns of the recorder's own board go; waits stay, and a final wait shrinks to a tick.
    r.events.insert(r.events.end(), {RecWaitTarget, 0, 50});
    // Of the three events, a wait of 1, the jump with code 103 and a wait of 50, only the middle
    // one goes.
    DropBoardPageEvents(r);
    const std::vector<std::int32_t> left = {RecWaitTarget, 0, 1, RecWaitTarget, 0, 50};
    EXPECT_EQ(r.events, left);
    ShortenFinalWait(r);
    EXPECT_EQ(r.events.back(), 1);
}

}  // namespace
}  // namespace tallisk::test
