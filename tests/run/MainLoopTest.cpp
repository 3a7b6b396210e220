// The main-loop timer and the deferred operations.
#include "RunFixture.h"
#include "common/Globals.h"
#include "common/MsgBox.h"

namespace tallisk::test {
namespace {

// Drives single ticks of the main loop and checks what each one does with the network, the
// simulation steps and the queued work. Most tests call FirstLoopTick after BeginRun, and some
// first move the fake clock so that a tick has time to account for. Deletions, recompiles and
// reloads asked for during a run wait in a queue that the tick, or a direct call of
// RunDeferredOperations, empties. Other tests leave counters or flags raised, or make a stub
// throw, to see that the loop recovers.
TEST_F(RunTest, FirstTickAfterTheStartRunsNoCatchUpSteps) {
    engine->BeginRun(*board);
    ui.clock.Advance(5000);  // loading and compiling took their time
    FirstLoopTick();
    EXPECT_EQ(engine->SimTime, 0u);
    // Even when no time has passed since the last tick, this one runs a single step.
    ui.clock.Advance(0);
    EXPECT_EQ(StepsOfTick(), 1u);
}

TEST_F(RunTest, LoopTimerDrivesTheRunWhileTheBoardRuns) {
    TObj& a = AddPart("A");
    AddHandler(*board, 27, a);
    engine->BeginRun(*board);
    // Moves the timers instead of calling the tick, so the loop's own timer has to do the work.
    ui.timers.Advance(200);
    EXPECT_GT(engine->SimTime, 0u);
    // Event 27 of the board runs once per simulation step, and it has the only handler here, so
    // the two counts match.
    EXPECT_EQ(machine.runs.size(), engine->SimTime);
    EXPECT_GT(mainWindow.captionRefreshes, 0);
    EXPECT_EQ(mainWindow.updates, 1);  // the run start asked for one update cycle
    EXPECT_EQ(engine->UpdateCycleRan, 1);
}

TEST_F(RunTest, PartDeletedDuringARunStaysValidUntilTheEndOfTheTick) {
    TObj& a = AddPart("A");
    engine->BeginRun(*board);
    TTouchData& pointer = engine->GetCurrentContact();
    pointer.Part = &a;
    // During a run this takes the part off the board at once but only queues its destruction, so
    // pointers such as the contact's stay usable until the tick ends.
    a.RemoveFromParent(-1, nullptr);
    EXPECT_TRUE(engine->IsDeferredDelete(a));
    EXPECT_FALSE(board->ContainsPart(&a));  // scripts and input no longer reach it
    EXPECT_EQ(a.Name, "A");
    EXPECT_EQ(pointer.Part, &a);
    FirstLoopTick();
    EXPECT_EQ(pointer.Part, nullptr);  // the pointer forgot it as it went
    EXPECT_FALSE(engine->HasDeferredOps());
}

TEST_F(RunTest, SecondDeletionOfTheSamePartIsIgnored) {
    TObj& a = AddPart("A");
    engine->BeginRun(*board);
    std::unique_ptr<TObj> owned = board->DetachChild(&a);
    TObj* raw = owned.get();
    engine->DeferObjectDelete(std::move(owned), nullptr);
    // This second unique_ptr names an object the queue already owns. The engine has to give it up
    // without deleting, or the part would be freed twice.
    engine->DeferObjectDelete(std::unique_ptr<TObj>(raw), nullptr);
    EXPECT_EQ(engine->DeferredOps.size(), 1u);
    // Set after the part was queued, so the reference has to be cleared when the deletion is
    // carried out.
    engine->GetCurrentContact().DragPart = raw;
    engine->RunDeferredOperations();
    EXPECT_FALSE(engine->HasDeferredOps());
    EXPECT_EQ(engine->GetCurrentContact().DragPart, nullptr);
}

TEST_F(RunTest, DeletingTheSelectedPartClearsTheSelectionBeforeThePartGoes) {
    TObj& a = AddPart("A");
    engine->BeginRun(*board);
    engine->SelectedPart = &a;
    engine->DeferObjectDelete(board->DetachChild(&a), nullptr);
    units.events.clear();
    engine->RunDeferredOperations();
    EXPECT_EQ(units.events, std::vector<std::string>{"unselect"});
    EXPECT_EQ(engine->SelectedPart, nullptr);
    // The selection is held both in the engine and in the shared run state; if one were left, it
    // would point at a destroyed part.
    EXPECT_EQ(RunShared().SelectedPart, nullptr);
}

TEST_F(RunTest, OutsideARunADeletionHappensAtOnce) {
    TObj& a = AddPart("A");
    // With no run started the part is gone when this call returns, so the reference to it must not
    // be used afterwards.
    engine->DeferObjectDelete(board->DetachChild(&a), nullptr);
    EXPECT_FALSE(engine->HasDeferredOps());
}

TEST_F(RunTest, ProgramsChangedByScriptsAreRecompiledAtTheEndOfTheTickWhateverTheKind) {
    TObj& text = AddPart("Text", KindText);
    TObj& recorder = AddPart("Rec", KindRecording);
    engine->DeferRecompile(text, nullptr);  // outside a run: nothing
    EXPECT_FALSE(engine->HasDeferredOps());
    engine->BeginRun(*board);
    engine->DeferRecompile(text, nullptr);
    engine->DeferRecompile(text, &recorder);  // queued once
    engine->DeferRecompile(recorder, nullptr);
    engine->DeferRecordReload(recorder, nullptr);
    engine->DeferRecordReload(text, nullptr);  // not a recording part: nothing to reload
    EXPECT_TRUE(prog.compiled.empty());
    FirstLoopTick();
    // One entry per part in the order first asked for: the text part was requested twice but
    // compiles once.
    EXPECT_EQ(prog.compiled, (std::vector<std::pair<TObj*, bool>>{{&text, true}, {&recorder, true}}));
    EXPECT_EQ(kinds.reloaded, std::vector<TObj*>{&recorder});
}

// The recompile is queued before the deletion, so carrying out the queue strictly in order would
// still compile the part. The empty list shows that the request is dropped with it.
TEST_F(RunTest, QueuedRecompileOfAPartDestroyedMeanwhileIsDropped) {
    TObj& a = AddPart("A");
    engine->BeginRun(*board);
    engine->DeferRecompile(a, nullptr);
    engine->DeferObjectDelete(board->DetachChild(&a), nullptr);
    engine->RunDeferredOperations();
    EXPECT_TRUE(prog.compiled.empty());
}

TEST_F(RunTest, ReceiveBacklogShowsHowManyItemsAreComplete) {
    net.exists = true;
    // The entries with a star count as complete: 2 of 5, which gives the label "2/5" and the
    // position 2 × 100 / 5 = 40. Since some are incomplete, none is taken from the list.
    net.pending = {"*a", "b", "*c", "d", "e"};
    engine->BeginRun(*board);
    BeginProgress("受信", true);
    ui.clock.Advance(201);
    FirstLoopTick();
    EXPECT_EQ(forms.progress.label, "受信中 (2/5)、しばらくお待ち下さい。");
    EXPECT_EQ(forms.progress.position, 40);
    EXPECT_EQ(net.receives, 1);
    EXPECT_EQ(net.sends, 1);
    EXPECT_EQ(engine->SimTime, 0u);  // only the network is served
    EXPECT_EQ(net.pending.size(), 5u);
    EXPECT_FALSE(engine->LoopBusy);
}

TEST_F(RunTest, CompleteBacklogActivatesTheBoardAndFiresItsReceiveEvent) {
    TObj& a = AddPart("A");
    AddHandler(*board, 13, a);
    net.exists = true;
    net.pending = {"*a", "*b"};
    engine->BeginRun(*board);
    // The run start activated the board; switching it off again means that the activation checked
    // below comes from the receipt.
    engine->DeactivateObjectTree(board.get());
    ASSERT_FALSE(run_internal::IsActive(*board));
    BeginProgress("受信", true);
    ui.clock.Advance(201);
    FirstLoopTick();
    EXPECT_TRUE(net.pending.empty());
    EXPECT_TRUE(run_internal::IsActive(*board));
    EXPECT_TRUE(run_internal::IsActive(a));
    EXPECT_EQ(EventsRun(), std::vector<std::int32_t>{13});
    EXPECT_FALSE(IsProgressRunning());
}

// A raised WorkNesting keeps the loop from stepping, so SimTime stays 0 for 299 ticks. The 300th
// clears the counter and goes on to its work in the same tick.
TEST_F(RunTest, WatchdogClearsCountersLeftRaisedAfter300Ticks) {
    engine->BeginRun(*board);
    WorkNesting = 1;
    for (int i = 0; i < 299; ++i) FirstLoopTick();
    EXPECT_EQ(WorkNesting, 1);
    EXPECT_EQ(engine->SimTime, 0u);
    FirstLoopTick();
    EXPECT_EQ(WorkNesting, 0);
    EXPECT_EQ(engine->BusyTicks, 0);  // that tick got to work
}

// The busy flag has a longer limit than the counters: it survives 499 ticks and is lowered by the
// 500th.
TEST_F(RunTest, WatchdogFreesABusyFlagLeftSetAfter500Ticks) {
    engine->BeginRun(*board);
    engine->LoopBusy = true;
    for (int i = 0; i < 499; ++i) FirstLoopTick();
    EXPECT_TRUE(engine->LoopBusy);
    FirstLoopTick();
    EXPECT_FALSE(engine->LoopBusy);
}

TEST_F(RunTest, NetworkErrorIsShownAndSharingClosedAndTheTickGoesOn) {
    net.exists = true;
    net.failReceive = true;
    engine->BeginRun(*board);
    FirstLoopTick();
    EXPECT_EQ(ui.boxes.Texts(), std::vector<std::string>{"ネットワークのエラー(1)が発生しました。"});
    EXPECT_EQ(net.closes, 1);
    EXPECT_EQ(mainWindow.inputResets, 1);
    EXPECT_EQ(net.sends, 1);  // the send step of the same tick still ran
    EXPECT_FALSE(engine->NetworkBusy);
}

TEST_F(RunTest, FailureElsewhereInTheTickClearsTheBusyFlagQuietly) {
    // The main window's contact lists fail while a step drags the held parts.
    struct Window final : TRunMainWindowNone {
        TContactList* Contacts() override {
            // Throws only once armed, so that the run start and the first tick pass undisturbed.
            if (armed) throw std::runtime_error("broken");
            return nullptr;
        }
        bool armed = false;
    } broken;
    platform::SlotOf<TRunMainWindow>().installed = &broken;
    engine->BeginRun(*board);
    FirstLoopTick();
    broken.armed = true;
    // Gives the second tick time to step, and it is the step that asks for the contacts and meets
    // the exception.
    ui.clock.Advance(10);
    FirstLoopTick();
    // Empties the slot before the local window it points to goes out of scope.
    platform::SlotOf<TRunMainWindow>().installed = nullptr;
    EXPECT_FALSE(engine->LoopBusy);
    EXPECT_EQ(mainWindow.inputResets, 1);
    // Unlike a network error, this failure resets the input without showing a message box.
    EXPECT_TRUE(ui.boxes.Shown().empty());
}

TEST_F(RunTest, UndoRequestIsCarriedOutByTheLoop) {
    engine->BeginRun(*board);
    hub.request = 0x40000002;
    FirstLoopTick();
    EXPECT_EQ(hub.dispatched, 1);
    // The second tick must not dispatch again: a request is used up by the tick that carries it
    // out.
    FirstLoopTick();
    EXPECT_EQ(hub.dispatched, 1);
}

TEST_F(RunTest, ForgettingAPartRemovesItFromTheRunLists) {
    TObj& a = AddPart("A");
    // Set before the run starts, because BeginRun then lists the part among the animated ones, as
    // the assertion below confirms.
    a.Settings.AnimRunning() = 1;
    engine->BeginRun(*board);
    engine->AddTimedTable(a);
    engine->SelectedPart = &a;
    ASSERT_EQ(*engine->AnimatedParts, std::vector<TObj*>{&a});
    // Only removes references and leaves the part itself alive; every list and both selection
    // pointers must let go of it, or they would dangle once it is destroyed.
    engine->ForgetRunPart(a);
    EXPECT_TRUE(engine->AnimatedParts->empty());
    EXPECT_TRUE(engine->TimedTables.empty());
    EXPECT_EQ(engine->SelectedPart, nullptr);
    EXPECT_EQ(RunShared().SelectedPart, nullptr);
}

}  // namespace
}  // namespace tallisk::test
