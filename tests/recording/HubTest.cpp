// The change hub's routing: who hears of a change, by the change's source and the entry it came
// through, and the record part lists.
#include <gtest/gtest.h>

#include "HubEnv.h"

namespace tallisk::test {
namespace {

// Drives the change hub's notification entries and reads the effect from two event queues, the
// send recorder's and the undo history's. The fixture adds nothing to HubEnv, so a test begins
// with sharing on, the board shown and both queues empty. Most tests call an entry with a source
// part and then compare the queue counts, where one event takes three words. The last two leave
// the queues alone and exercise the record part list and the suspension of players around an
// export.
class HubTest : public HubEnv {};

enum class Who { User, Undo, Received, Script };

TEST_F(HubTest, EachSourceReachesTheNetworkAndTheHistoryByItsEntry) {
    // A: sent for the user and undo steps only; B: sent for everything but received changes;
    // the history keeps the user's changes only.
    struct Case {
        const char* entry;
        Who who;
        bool sent;
        bool stored;
    };
    // Property and text follow rule A, view and rename rule B, so the two groups differ only in
    // their script rows.
    const Case cases[] = {
        {"property", Who::User, true, true},       {"property", Who::Undo, true, false},
        {"property", Who::Received, false, false}, {"property", Who::Script, false, false},
        {"text", Who::User, true, true},           {"text", Who::Undo, true, false},
        {"text", Who::Received, false, false},     {"text", Who::Script, false, false},
        {"view", Who::User, true, true},           {"view", Who::Undo, true, false},
        {"view", Who::Received, false, false},     {"view", Who::Script, true, false},
        {"rename", Who::User, true, true},         {"rename", Who::Undo, true, false},
        {"rename", Who::Received, false, false},   {"rename", Who::Script, true, false},
    };
    TObj* script = new TObj(root.get(), "script", KindControl, 0);
    for (const Case& c : cases) {
        // The source part is all that tells the hub who made a change: null means the user, and a
        // part that is neither the undo part nor the receive recorder counts as a script.
        TObj* source = c.who == Who::User       ? nullptr
                       : c.who == Who::Undo     ? Hub().UndoPart()
                       : c.who == Who::Received ? receive.get()
                                                : script;
        // The queues keep growing from row to row, so each row compares against its own starting
        // counts.
        const std::size_t sentBefore = SentCount(), storedBefore = StoredCount();
        const std::string entry = c.entry;
        if (entry == "property") {
            const double old = part->X;
            // The part changes before the hub is told, and the old value goes along by pointer.
            // Adding 5 keeps old and new different in every row.
            part->X += 5;
            Hub().NotifyPropertyChanged(*part, 2, source, &old, -1);
        } else if (entry == "text") {
            Hub().NotifyTextCommand(*part, 63, "-10,-10,10,10", source, -1, "-16,-16,16,16");
        } else if (entry == "view") {
            // The view shrinks from 400 x 300 to 200 x 150, a real change of what is shown; with
            // equal rectangles the user's row would not be stored.
            Hub().NotifyViewChanged({0, 0, 200, 150}, 400, 300, source, {0, 0, 400, 300});
        } else {
            // The name flips on every rename row and the hub gets the name it had before: "p"
            // becomes "q", so "p" is passed as the old one.
            part->Name = part->Name == "p" ? "q" : "p";
            Hub().NotifyObjRenamed(part->Name == "p" ? "q" : "p", *part, source);
        }
        EXPECT_EQ(SentCount() > sentBefore, c.sent) << c.entry << " " << static_cast<int>(c.who);
        EXPECT_EQ(StoredCount() > storedBefore, c.stored) << c.entry << " " << static_cast<int>(c.who);
    }
}

// A new window size that keeps the view showing what it showed is shared, but is no step of the
// history: taking it back would zoom the board.
TEST_F(HubTest, AViewThatShowsWhatItShowedIsSentButNotStored) {
    const std::size_t sentBefore = SentCount(), storedBefore = StoredCount();
    Hub().NotifyViewChanged({0, 0, 400, 300}, 400, 300, nullptr, {0, 0, 400, 300});
    EXPECT_EQ(SentCount(), sentBefore + 1);
    EXPECT_EQ(StoredCount(), storedBefore);
}

TEST_F(HubTest, PagePositionOfRecordAndExecutionPartsIsNotSent) {
    for (const std::int8_t kind : {KindRecording, KindExe, KindControl}) {
        TObj* p = new TObj(root.get(), "k", kind, 0);
        const std::size_t before = SentCount();
        const double old = 0;
        // Property 1 is the page position; the three kinds get the same call, so only the kind can
        // decide whether it is sent.
        Hub().NotifyPropertyChanged(*p, 1, nullptr, &old, -1);
        EXPECT_EQ(SentCount() > before, kind == KindControl) << static_cast<int>(kind);
    }
}

TEST_F(HubTest, NothingIsSentWhileSharingIsOffAndPartsOffTheShownBoardAreNotStored) {
    sharing.on = false;
    const double old = 1;
    Hub().NotifyPropertyChanged(*part, 2, nullptr, &old, -1);
    EXPECT_EQ(SentCount(), 0u);
    EXPECT_EQ(StoredCount(), 1u);

    // This second tree has a root of its own, which the main window does not show.
    TObj other(nullptr, "other", KindControl, 0);
    TObj* elsewhere = new TObj(&other, "x", KindControl, 0);
    // Sharing is on again, so the unchanged send count now comes from the part's board and not
    // from the switch.
    sharing.on = true;
    Hub().NotifyPropertyChanged(*elsewhere, 2, nullptr, &old, -1);
    EXPECT_EQ(SentCount(), 0u);
    EXPECT_EQ(StoredCount(), 1u);
}

TEST_F(HubTest, AListReusesItsFirstEmptySlotAndKeepsOneEntryPerPart) {
    TObj a(nullptr, "a", KindRecording, -1), b(nullptr, "b", KindRecording, -1),
        c(nullptr, "c", KindRecording, -1);
    TRecordPartList list;
    list.Add(a);
    list.Add(a);
    list.Add(b);
    EXPECT_EQ(list.SlotCount(), 2u);
    // Removal leaves a null slot behind, so b keeps index 1; c then takes slot 0 instead of
    // growing the list.
    list.Remove(a);
    EXPECT_EQ(list.SlotCount(), 2u);
    EXPECT_EQ(list.At(0), nullptr);
    list.Add(c);
    EXPECT_EQ(list.At(0), &c);
    EXPECT_EQ(list.At(1), &b);
    list.Remove(b);
    list.DropEmptySlots();
    EXPECT_EQ(list.SlotCount(), 1u);
}

TEST_F(HubTest, ExportSuspensionOutOfOrderShowsTheErrorAndChangesNothing) {
    TObj player(nullptr, "pl", KindRecording, -1);
    Hub().AddPlayer(player);
    // Ending a suspension that was never begun is the first wrong order; the player must stay in
    // the list.
    Hub().SuspendPlayersForExport(false);
    ASSERT_EQ(ui.boxes.Texts().size(), 1u);
    EXPECT_EQ(ui.boxes.Texts().back(), "ExecForAVIStartStop");
    EXPECT_TRUE(Hub().Players().Contains(player));
    Hub().SuspendPlayersForExport(true);
    EXPECT_FALSE(Hub().Players().Contains(player));
    // A second suspension in a row is refused too, and must not lose the players set aside by the
    // first: the resume below still brings this one back.
    Hub().SuspendPlayersForExport(true);
    EXPECT_EQ(ui.boxes.Texts().size(), 2u);
    Hub().SuspendPlayersForExport(false);
    EXPECT_TRUE(Hub().Players().Contains(player));
    // The player is a local of this test and ends before the fixture's hub, so it leaves the list
    // first.
    Hub().RemovePlayer(player);
}

}  // namespace
}  // namespace tallisk::test
