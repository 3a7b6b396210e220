// The recorder's data model: value words, the duration, the target tables and the recording
// part's state machine driven by its own page.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RecordingEnv.h"
#include "imaging/Image.h"
#include "parts/ObjMatrix.h"
#include "parts/Valdata.h"

namespace tallisk::test {
namespace {

// Exercises the recorder's data object directly, and then through its part by turning pages, while
// the fixture's hub logs the calls it gets. Events are triples of target, property and value
// words; a value that does not fit its word goes into a pool, with its index in the word. Targets
// are table indexes whose entries keep a path and a cached pointer, so the pointers must be
// dropped when parts go away and can be found again by path. The state tests compare the hub's log
// in order and clear it between steps.
class RecObjDataTest : public RecordingEnv {};

TEST_F(RecObjDataTest, NumbersBecomeImmediateWordsOrPoolDoubles) {
    struct Case {
        double value;
        bool immediate;
        std::int32_t word;  // the immediate word
    };
    // An immediate word is 0x01000000 + 65536 + value: -3 gives 0x0100FFFD and 65535 gives
    // 0x0101FFFF. The limits are one short of 65536 on both sides; fractions, larger numbers and
    // NaN go to the pool.
    const Case cases[] = {
        {65535.0, true, 0x0101FFFF},  {-3.0, true, 0x0100FFFD}, {0.0, true, 0x01010000},
        {-65535.0, true, 0x01000001}, {65536.0, false, 0},      {0.5, false, 0},
        {-65536.0, false, 0},         {1e300, false, 0},        {std::nan(""), false, 0},
    };
    TRecObjData& r = Rec();
    for (const Case& c : cases) {
        const std::int32_t before = r.valueCount;
        const std::int32_t word = r.EncodeDouble(c.value);
        if (c.immediate) {
            EXPECT_EQ(word, c.word) << c.value;
            EXPECT_EQ(r.valueCount, before) << "no pool space for " << c.value;
        } else {
            EXPECT_EQ(RecValueKind(word), RecDouble) << c.value;
            // The payload is the index of the slot just taken, which is the count before the call.
            EXPECT_EQ(RecPayload(word), before) << c.value;
            EXPECT_EQ(r.valueCount, before + 1);
            // NaN never equals itself, so for it only the storing is checked.
            if (!std::isnan(c.value)) {
                EXPECT_EQ(r.DecodeNumber(word), c.value);
            }
        }
    }
    // The pool starts at 1024 doubles and always keeps a spare slot.
    EXPECT_EQ(r.valueCapacity, 1024);
    EXPECT_EQ(r.valuePool.size(), 1024u);
    // Starts behind the doubles the cases above have already stored and stops with one slot free,
    // which must not enlarge the pool yet.
    for (int i = r.valueCount; i < 1023; ++i) r.PushPoolValue(i);
    EXPECT_EQ(r.valueCount, 1023);
    EXPECT_EQ(r.valueCapacity, 1024);
    EXPECT_EQ(r.PushPoolValue(7.5), 1023);
    // The value took the last slot, index 1023, so the pool doubles at once instead of waiting for
    // the next push.
    EXPECT_EQ(r.valueCapacity, 2048);
    EXPECT_EQ(r.valuePool[1023], 7.5);
}

TEST_F(RecObjDataTest, NumberListsTakeOnePoolRunOfTheirKind) {
    TRecObjData& r = Rec();
    const double values[] = {1, -2, 3, 4.5, 5};
    const std::int32_t kinds[] = {RecInt, RecTwoDoubles, RecThreeDoubles, RecFourDoubles, RecFiveDoubles};
    for (std::int32_t n = 1; n <= 5; ++n) {
        const std::int32_t first = r.valueCount;
        const std::int32_t word = r.EncodeDoubles(values, n);
        EXPECT_EQ(RecValueKind(word), kinds[n - 1]) << n;
        // A list of one is coded like a single number; the 1 fits its word and takes no pool
        // space.
        if (n == 1) continue;
        EXPECT_EQ(RecPayload(word), first);
        for (std::int32_t i = 0; i < n; ++i)
            EXPECT_EQ(r.valuePool[static_cast<std::size_t>(first + i)], values[i]);
    }
}

TEST_F(RecObjDataTest, PointWordsPackFifteenBitsPerAxis) {
    // Each axis is shifted by 16384 to become non-negative, x standing 15 bits above y. For (10,
    // -20) that is 16394 * 32768 + 16364 = 0x20053FEC, plus the marker 0x40000000.
    EXPECT_EQ(RecPointWord(10, -20), 0x40000000 + (10 + 16384) * 32768 + (-20 + 16384));
    EXPECT_EQ(RecPointWord(10, -20), 0x60053FEC);
    for (std::int32_t v : {-16384, -1, 0, 1, 16383}) {
        EXPECT_EQ(RecPointX(RecPointWord(v, 0)), v);
        EXPECT_EQ(RecPointY(RecPointWord(0, v)), v);
    }
    // The lowest point leaves all bits below the marker at zero and must still be recognized as a
    // point.
    EXPECT_TRUE(RecIsPointKind(RecValueKind(RecPointWord(-16384, -16384))));
}

TEST_F(RecObjDataTest, DurationCountsWaitsAndEventTicks) {
    TRecObjData& r = Rec();
    r.events = {
        RecWaitTarget,      0, 300, 0, 5 << 24 | sysvar::X, RecImmediateWord(1), 0, 7 << 24 | sysvar::Y,
        RecImmediateWord(2)};
    // Waits and the top byte of the property word both count in units of 10 ms: 300 + 5 + 7 = 312
    // units, or 3120 ms.
    EXPECT_EQ(r.GetDurationMs(), 3120);
    EXPECT_EQ(rec->KindData->GetDuration(), 3120);
    // A negative wait counts by its magnitude.
    r.events.insert(r.events.end(), {RecWaitTarget, 0, -40});
    EXPECT_EQ(r.GetDurationMs(), 3520);
}

TEST_F(RecObjDataTest, EmptyListsAreFewerThanThreeWordsOrOneLoneWait) {
    TRecObjData& r = Rec();
    EXPECT_TRUE(r.IsEventListEmpty());
    r.events = {RecWaitTarget, 0, 5};
    EXPECT_TRUE(r.IsEventListEmpty());
    // Only the middle word differs from the list before, and that is enough to make the list count
    // as filled.
    r.events = {RecWaitTarget, 1, 5};
    EXPECT_FALSE(r.IsEventListEmpty());
    r.events = {0, sysvar::X, RecImmediateWord(3)};
    EXPECT_FALSE(r.IsEventListEmpty());
}

TEST_F(RecObjDataTest, TablesNamePartsByPathAndResolveThemAgain) {
    TObj* a = new TObj(root.get(), "a", KindControl, 0);
    TObj* b = new TObj(a, "b", KindControl, 0);
    TObj* pointer = new TObj(rec, "$Pointer", KindControl, -1);
    TRecObjData& r = Rec();
    EXPECT_EQ(r.base, root.get());
    // Entries are numbered in the order of first use, not by their place in the tree.
    EXPECT_EQ(r.PartIndex(*b), 0);
    EXPECT_EQ(r.PartIndex(*pointer), 1);
    EXPECT_EQ(r.PartIndex(*root), 2);
    EXPECT_EQ(r.PartIndex(*b), 0) << "a part already in the table keeps its entry";
    EXPECT_EQ(r.objectTable[0].path, "a/b");
    // A part inside the record part is named from the record part, marked by "+", while the others
    // are named from the base.
    EXPECT_EQ(r.objectTable[1].path, "+/$Pointer");
    EXPECT_EQ(r.objectTable[2].path, "");

    // The entries already hold pointers from being added; dropping them forces the lookups below
    // to walk the paths.
    r.ForgetResolved();
    EXPECT_EQ(r.ResolvePart(0), b);
    EXPECT_EQ(r.ResolvePart(1), pointer);
    EXPECT_EQ(r.ResolvePart(2), root.get());
    EXPECT_EQ(r.ResolvePart(3), nullptr);
    EXPECT_EQ(r.ResolvePart(-1), nullptr);

    // A part that is not found is remembered as missing until the cache is dropped.
    r.objectTable.push_back(TRecPartEntry{"a/c"});
    // This lookup caches the miss, which is why the part created next stays unseen until the cache
    // is dropped.
    EXPECT_EQ(r.ResolvePart(3), nullptr);
    TObj* c = new TObj(a, "c", KindControl, 0);
    EXPECT_EQ(r.ResolvePart(3), nullptr);
    r.ForgetResolved();
    EXPECT_EQ(r.ResolvePart(3), c);
}

TEST_F(RecObjDataTest, VariablesAreNamedByTheirPartsPathAndFoundIgnoringCase) {
    TObj* a = new TObj(root.get(), "a", KindControl, 0);
    TValData* speed = AddVariable(*a, "Speed");

    TRecObjData& r = Rec();
    EXPECT_EQ(TRecObjData::FindVariable(*a, "speed"), speed);
    EXPECT_EQ(TRecObjData::FindVariable(*a, "other"), nullptr);
    EXPECT_EQ(r.VariableIndex(*speed), 0);
    EXPECT_EQ(r.variableTable[0].path, "a/Speed");
    r.ForgetResolved();
    EXPECT_EQ(r.ResolveVariable(0), speed);
    // Without "/" the variable belongs to the record part's parent.
    r.variableTable.push_back(TRecVariableEntry{"Speed"});
    // The parent here is the root, which has no such variable; the one on "a" is not searched for.
    EXPECT_EQ(r.ResolveVariable(1), nullptr);
    r.variableTable.push_back(TRecVariableEntry{"a/SPEED"});
    EXPECT_EQ(r.ResolveVariable(2), speed);

    // Forgetting a part must also drop the cached variables that belong to it, or they would point
    // into a part that is gone.
    r.ForgetPartInTables(*a);
    EXPECT_EQ(r.variableTable[0].variable, nullptr);
}

TEST_F(RecObjDataTest, ForgettingAPartClearsEveryCachedPointerInsideIt) {
    TObj* a = new TObj(root.get(), "a", KindControl, 0);
    TObj* b = new TObj(a, "b", KindControl, 0);
    TObj* other = new TObj(root.get(), "other", KindControl, 0);
    TRecObjData& r = Rec();
    r.PartIndex(*a);
    r.PartIndex(*b);
    r.PartIndex(*other);
    // The history table has its own cached pointers, so it has to be cleared along with the object
    // table.
    r.historyTable.push_back(TRecPartEntry{"a", a});

    r.ForgetPartInTables(*a);
    EXPECT_EQ(r.objectTable[0].part, nullptr);
    EXPECT_EQ(r.objectTable[1].part, b) << "only the part itself";
    EXPECT_EQ(r.historyTable[0].part, nullptr);

    // ForgetPart covers the whole subtree: b goes with its parent a, while the sibling keeps its
    // pointer.
    r.ForgetPart(*a);
    EXPECT_EQ(r.objectTable[1].part, nullptr);
    EXPECT_EQ(r.objectTable[2].part, other);
    EXPECT_TRUE(hub.calls.empty()) << "the recorder is outside the forgotten part";
}

TEST_F(RecObjDataTest, ForgettingTheTreeOfAPlayingRecorderStopsIt) {
    TRecObjData& r = Rec();
    r.playing = true;
    r.pendingPage = 4;
    r.viewChanged = true;
    // The recorder's own part lies inside the forgotten tree, so playback cannot go on: a waiting
    // page and the changed view are dropped as well.
    r.ForgetPart(*root);
    EXPECT_EQ(r.state, RecStopped);
    EXPECT_EQ(r.pendingPage, -1);
    EXPECT_FALSE(r.viewChanged);
    EXPECT_EQ(hub.calls, (std::vector<std::string>{"EndRecording", "StopPlayback"}));

    // An idle recorder is left alone.
    hub.calls.clear();
    r.SetState(RecEmpty);
    r.ForgetPartTree(*root);
    EXPECT_EQ(r.state, RecEmpty);
    EXPECT_TRUE(hub.calls.empty());
}

TEST_F(RecObjDataTest, ClearingEmptiesEventsTablesPoolsAndBlobs) {
    TRecObjData& r = Rec();
    r.events = {0, 2, RecImmediateWord(1)};
    r.PartIndex(*root);
    r.EncodeDouble(0.5);
    r.EncodeString("x");
    r.blobs.push_back(std::make_unique<TRecArrayData>());
    // Gives the list one entry, so that finding it empty afterwards means something.
    r.warnings.emplace(1);
    r.startTick = 5;
    r.lastTick = 9;
    r.ClearEvents();
    EXPECT_TRUE(r.events.empty());
    EXPECT_TRUE(r.objectTable.empty());
    EXPECT_EQ(r.valueCount, 0);
    EXPECT_TRUE(r.stringPool.empty());
    EXPECT_TRUE(r.blobs.empty());
    EXPECT_TRUE(r.warnings->empty());
    EXPECT_EQ(r.startTick, 0);
    EXPECT_EQ(r.lastTick, 0);
}

// --- the state machine ---

TEST_F(RecObjDataTest, TurningAnEmptyPartToPageOneArmsARecordingAndTurnsItBack) {
    rec->ChangePagePos(nullptr, -1, 1);
    TRecObjData& r = Rec();
    EXPECT_EQ(r.state, RecArmed);
    EXPECT_EQ(hub.calls, (std::vector<std::string>{"StartRecording"}));
    // The turn is only taken as a command: the part goes back to page 0, so the next turn to page
    // 1 is a change again.
    EXPECT_EQ(rec->CurPage, 0);

    // The next turn starts the clock.
    rec->ChangePagePos(nullptr, -1, 1);
    EXPECT_EQ(r.state, RecRecording);
    // Turning back does not end the recording; it only makes the next turn to page 1 possible.
    rec->ChangePagePos(nullptr, -1, 0);

    // And the one after that ends the recording: nothing recorded leaves the part empty.
    hub.calls.clear();
    rec->ChangePagePos(nullptr, -1, 1);
    // Ending comes before the sound children are removed, and the empty event list sends the state
    // back to RecEmpty instead of RecStopped.
    EXPECT_EQ(hub.calls, (std::vector<std::string>{"EndRecording", "RemoveSoundChildren"}));
    EXPECT_EQ(r.state, RecEmpty);
    EXPECT_EQ(rec->CurPage, 0);
}

TEST_F(RecObjDataTest, APartShownAtStartIsReadyInsteadOfArmed) {
    rec->Settings.DispAnim() = 1;
    rec->ChangePagePos(nullptr, -1, 1);
    // The same turn that would arm an empty part now only makes it ready, without a word to the
    // hub.
    EXPECT_EQ(Rec().state, RecStopped);
    EXPECT_TRUE(hub.calls.empty());
}

TEST_F(RecObjDataTest, AReadyPartPlaysInsteadOfPagingAndStopsWhenTurnedBack) {
    TRecObjData& r = Rec();
    // Gives the part something to play; without text or events it would count as empty.
    r.recordText = "@x=1;";
    r.SetState(RecStopped);
    rec->ChangePagePos(nullptr, -1, 1);
    EXPECT_EQ(r.state, RecPlaying);
    EXPECT_EQ(hub.calls, (std::vector<std::string>{"StartPlayback"}));

    // Turning a playing part back to page 0 stops it at the next tick.
    rec->SetPagePosQuiet(1);
    // Together with the quiet page change this imitates a playback that has itself moved the part
    // to page 1, so the turn to 0 reads as coming from outside.
    r.lastOwnPage = 1;
    hub.calls.clear();
    rec->ChangePagePos(nullptr, -1, 0);
    EXPECT_EQ(r.state, RecStopped);
    EXPECT_EQ(hub.calls, (std::vector<std::string>{"RequestStop"}));
}

TEST_F(RecObjDataTest, PausingAtTheEndDependsOnTheScaleSigns) {
    TRecObjData& r = Rec();
    struct Case {
        double scaleX, scaleY;
        std::int8_t from, to;
    };
    // A negative ScaleX means loop and a negative ScaleY means pause at the end. Only both
    // together pause a playing part; the pause sign alone stops it.
    const Case cases[] = {
        {-1, -1, RecPlaying, RecPaused},  // loop and pause: pause
        {1, -1, RecPlaying, RecStopped},  // pause without loop: stop
        {1, -1, RecPaused, RecStopped},   // a paused part stops
        {1, 1, RecPlaying, RecStopped},   // no pause flag: stop
        {1, 1, RecPaused, RecPaused},     // nothing to do
    };
    for (const Case& c : cases) {
        rec->ScaleX = c.scaleX;
        rec->ScaleY = c.scaleY;
        // Written directly rather than through SetState, so every case starts from the bare state.
        r.state = c.from;
        rec->SetPagePosQuiet(1);
        r.lastOwnPage = 1;
        rec->ChangePagePos(nullptr, -1, 0);
        // The state is an 8-bit integer and would print as a character, hence the int.
        EXPECT_EQ(r.state, c.to) << c.scaleX << " " << c.scaleY << " from " << int{c.from};
    }
}

TEST_F(RecObjDataTest, StopEndsARecordingAndALoopingPlayback) {
    TRecObjData& r = Rec();
    r.state = RecRecording;
    r.recording = true;
    r.Stop();
    // No event was recorded, so stopping leads to the empty state.
    EXPECT_EQ(r.state, RecEmpty);
    EXPECT_EQ(hub.calls, (std::vector<std::string>{"EndRecording"}));

    // A playback that neither loops nor shows at start keeps running.
    hub.calls.clear();
    r.recordText = "@x=1;";
    r.state = RecPlaying;
    r.playing = true;
    r.Stop();
    EXPECT_TRUE(hub.calls.empty());
    rec->ScaleX = -1;
    // Puts the part on another page, so that the return to page 0 after the stop can be seen.
    rec->SetPagePosQuiet(1);
    r.Stop();
    EXPECT_EQ(hub.calls, (std::vector<std::string>{"StopPlayback"}));
    EXPECT_EQ(r.state, RecStopped);
    EXPECT_EQ(rec->PagePos, 0);
}

// The icon drawn 1:1 into a 64 x 64 image, pixel (x, y) from the top-left corner.
std::uint32_t IconPixel(TObj& part, std::int32_t x, std::int32_t y) {
    TImg image(64, 64);
    part.KindData->DrawIcon(image, image.PlaceRect, TObjMatrix::Identity(), 255);
    return image.Row(y)[x];
}

TEST_F(RecObjDataTest, TheIconShowsProgressOptionsAndSpeed) {
    TRecObjData& r = Rec();
    r.state = RecPlaying;
    // At 25 percent the bar changes color between x = 10 and x = 40.
    r.progress = 25;
    EXPECT_EQ(IconPixel(*rec, 10, 50), 0xFF40FF40u) << "played part of the bar";
    EXPECT_EQ(IconPixel(*rec, 40, 50), 0xFF004000u) << "part still to play";
    EXPECT_EQ(IconPixel(*rec, 30, 57), 0xFF202020u);
    const std::uint32_t corner = IconPixel(*rec, 5, 5);
    const std::uint32_t body = IconPixel(*rec, 25, 32);
    EXPECT_NE(corner, body);

    // 7 is just beyond a full turn of about 6.28, so the angle is read as a speed and not as a
    // rotation.
    rec->Angle = 7;
    rec->Settings.DispAnim() = 1;
    EXPECT_EQ(IconPixel(*rec, 5, 5), 0xFFCCCC40u) << "slower than normal";
    EXPECT_EQ(IconPixel(*rec, 25, 32), 0xFF0000CCu) << "starts when shown";
    rec->Angle = -7;
    EXPECT_EQ(IconPixel(*rec, 5, 5), 0xFF80CCCCu) << "faster than normal";

    // Looping and pausing at the end mark the icon except while paused.
    rec->ScaleX = -1;
    rec->ScaleY = -1;
    EXPECT_EQ(IconPixel(*rec, 50, 12), 0xFF202020u);
    EXPECT_EQ(IconPixel(*rec, 12, 30), 0xFF202020u);
    r.state = RecPaused;
    EXPECT_NE(IconPixel(*rec, 50, 12), 0xFF202020u);
}

TEST_F(RecObjDataTest, DestroyingTheRecorderLeavesTheHubsLists) {
    // The tree owns the recorder, so this destroys it. The hub must still be alive to take the
    // calls, and a list left out here would keep a dangling pointer.
    root.reset();
    EXPECT_EQ(hub.calls,
              (std::vector<std::string>{"RemovePlayer", "RemoveRecorder", "RemoveRelativeListener"}));
}

}  // namespace
}  // namespace tallisk::test
