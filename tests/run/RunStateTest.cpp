// Run state and run control: starting and ending a run, preparing the parts, speed and pause.
#include "RunFixture.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "expr/CompilerServices.h"
#include "machine/Operators.h"
#include "machine/RunCommandServices.h"

namespace tallisk::test {
namespace {

// Three handlers go into one list, 26 for b, 27 for a and 26 for a at entry 2. The start must pick
// just the two 26 entries and keep their list order, so b comes before a although a was added
// first.
TEST_F(RunTest, RunStartHandlersRunAtTheStartAndAgainAtTheEndInListOrder) {
    TObj& a = AddPart("A");
    TObj& b = AddPart("B");
    AddHandler(*board, 26, b);
    AddHandler(*board, 27, a);
    AddHandler(*board, 26, a, 2);
    std::vector<bool> startFlags;
    // Samples the flag from inside each handler, because a check after the call returns could not
    // show what a handler sees. The vector is never cleared and so gathers both phases, two values
    // from the start and two from the end.
    machine.onRun = [&](TObj&, std::int32_t) { startFlags.push_back(RunShared().StartFlag); };
    engine->BeginRun(*board);
    ASSERT_EQ(machine.runs.size(), 2u);
    // A record holds the part, the entry, the root, the event and the key-up text, which reads
    // "-1" when no key name is set.
    EXPECT_EQ(machine.runs[0], (RunRecord{&b, 0, board.get(), 26, "-1"}));
    EXPECT_EQ(machine.runs[1], (RunRecord{&a, 2, board.get(), 26, "-1"}));
    EXPECT_TRUE(BoardRunning);
    EXPECT_TRUE(engine->SimMainLoopTimer->Enabled());
    EXPECT_EQ(RunShared().CurrentRoot, board.get());
    EXPECT_TRUE(run_internal::IsActive(*board));
    EXPECT_TRUE(run_internal::IsActive(a));

    machine.runs.clear();
    // No loop tick has run since the start, so the end itself has to lower the start flag before
    // it calls the handlers.
    engine->ResetRun(false, true);
    ASSERT_EQ(machine.runs.size(), 2u);
    EXPECT_EQ(machine.runs[0].Part, &b);
    EXPECT_EQ(machine.runs[1].Part, &a);
    // "@simstart" reads 1 during the start and 0 during the end.
    EXPECT_EQ(startFlags, (std::vector<bool>{true, true, false, false}));
    EXPECT_FALSE(BoardRunning);
    EXPECT_FALSE(engine->SimMainLoopTimer->Enabled());
    EXPECT_EQ(engine->Root, nullptr);
    // The board still lists its 27 handler here; what goes away is the list of step handlers that
    // was built for the run.
    EXPECT_FALSE(engine->StepHandlers);
    EXPECT_EQ(mainWindow.closed, 0);  // the board stays
}

TEST_F(RunTest, StartAndEndDoNothingTwice) {
    TObj& a = AddPart("A");
    AddHandler(*board, TSimMainF::RunStartEvent, a);
    engine->BeginRun(*board);
    // A second start that was not ignored would fire the start handler again and leave two
    // records.
    engine->BeginRun(*board);
    EXPECT_EQ(machine.runs.size(), 1u);
    engine->ResetRun(true, false);
    engine->ResetRun(false, false);
    EXPECT_EQ(mainWindow.closed, 0);
}

TEST_F(RunTest, PreparingClearsRunFlagsAndStartsLoopingAnimationsOnEveryPage) {
    TObj& shown = AddPart("Shown");
    TObj& hidden = AddPart("Hidden");
    // Zero alpha keeps this part from being activated with the page, so its animation can only
    // come from the preparation.
    hidden.FindPlacement(board->CurPage)->Alpha = 0;
    // All bits are set beforehand to show which ones preparing drops: 0xFF becomes 0x43, so the
    // bits of 0xBC are cleared. Activation then adds kActive.
    shown.Settings.RunFlags() = 0xFF;
    hidden.Settings.LoopAnim() = 1;  // loops without "dispanim": starts at once, shown or not
    shown.Settings.LoopAnim() = 1;
    shown.Settings.DispAnim() = 1;  // starts only when it becomes active
    board->Settings.AnimRunning() = 1;
    engine->BeginRun(*board);
    // The board was running before; the hidden part starts while the parts are prepared, the
    // shown one when the board's page activates it.
    ASSERT_TRUE(engine->AnimatedParts);
    EXPECT_EQ(*engine->AnimatedParts, (std::vector<TObj*>{board.get(), &hidden, &shown}));
    EXPECT_EQ(shown.Settings.RunFlags(), 0x43 | run_internal::kActive);
    hidden.Settings.RunFlags() = 0xFF;
    hidden.Settings.LoopAnim() = 0;
    // Called directly, without a page activating the part afterwards, so the result is 0x43 with
    // nothing added.
    engine->PrepareObjectsForRun(hidden);
    EXPECT_EQ(hidden.Settings.RunFlags(), 0x43);
}

TEST_F(RunTest, SpeedOutsideARunIsKeptForTheNextRun) {
    engine->SetSpeed(40, nullptr);
    EXPECT_EQ(engine->RequestedSpeed, 40);
    // Outside a run only the requested speed changes. The running speed stays at 100 until
    // BeginRun takes the request over, and the hub hears nothing.
    EXPECT_EQ(engine->RunSpeed, 100);
    EXPECT_TRUE(hub.properties.empty());
    engine->BeginRun(*board);
    EXPECT_EQ(engine->RunSpeed, 40);
}

TEST_F(RunTest, SpeedChangeDuringARunResynchronisesAndTellsTheHubOnlyWhenItDiffers) {
    TObj& sender = AddPart("Sender");
    engine->BeginRun(*board);
    // This tick serves the resynchronisation due from the start. Without it the flag could still
    // be set and the check after the unchanged speed would prove nothing.
    FirstLoopTick();
    engine->SetSpeed(100, &sender);
    EXPECT_FALSE(engine->ResyncRequested);
    EXPECT_TRUE(hub.properties.empty());
    engine->SetSpeed(300, &sender);
    EXPECT_TRUE(engine->ResyncRequested);
    // The change is reported for the board, and the part that asked for it travels along as the
    // sender.
    EXPECT_EQ(hub.properties,
              (std::vector<std::tuple<TObj*, std::int32_t, TObj*>>{{board.get(), 150, &sender}}));
}

TEST_F(RunTest, StopRequestedTwiceStopsOnceAtTheNextLoopTick) {
    engine->BeginRun(*board);
    engine->RequestStop();
    engine->RequestStop();
    // A request is only noted; the run goes on until the loop timer's next tick acts on it.
    EXPECT_TRUE(BoardRunning);
    FirstLoopTick();
    EXPECT_FALSE(BoardRunning);
    EXPECT_EQ(mainWindow.closed, 1);
    EXPECT_FALSE(engine->SimMainLoopTimer->Enabled());
    // The run ended inside the tick, and the busy mark must still be taken back on the way out.
    EXPECT_FALSE(engine->LoopBusy);
    // Another tick after the stop must not find the old request again, or the main window would be
    // told to close twice.
    FirstLoopTick();
    EXPECT_EQ(mainWindow.closed, 1);
    ResumeMessagePump();  // the board replacement's part
}

TEST_F(RunTest, StopRequestedByAScriptTakesEffectAtTheNextTickBeforeItsOtherServices) {
    TObj& a = AddPart("A");
    AddHandler(*board, 27, a);
    machine.onRun = [&](TObj&, std::int32_t) { engine->RequestStop(); };
    engine->BeginRun(*board);
    FirstLoopTick();
    // The first tick only resynchronises. These 10 ms are worth one step at speed 100, and that
    // step runs the handler that asks for the stop.
    ui.clock.Advance(10);
    FirstLoopTick();  // the step handler asks for the stop
    EXPECT_TRUE(BoardRunning);
    // Gives the hub something to dispatch in the tick that stops the run. A dispatch count of 0
    // then shows that the stop is handled first.
    hub.request = 0x40000001;
    FirstLoopTick();
    EXPECT_FALSE(BoardRunning);
    EXPECT_EQ(hub.dispatched, 0);
    ResumeMessagePump();
}

TEST_F(RunTest, AfterARunTheNextRunFiresTheDateHandlersAgain) {
    TObj& a = AddPart("A");
    AddHandler(*board, 29, a);
    engine->BeginRun(*board);
    FirstLoopTick();
    StepsOfTick();
    engine->ResetRun(true, true);
    // The wall-clock date has not changed between the runs, so the date handlers can fire again
    // only because the remembered date is reset.
    EXPECT_EQ(engine->LastDate, TSimMainF::NoDate);
    machine.runs.clear();
    engine->BeginRun(*board);
    FirstLoopTick();
    StepsOfTick();
    EXPECT_EQ(EventsRun(), std::vector<std::int32_t>{29});
}

TEST_F(RunTest, PauseHoldsTheMediaAndResynchronises) {
    struct Media final : TRunMediaNone {
        std::vector<std::string> calls;
        void PauseSound(bool p) override { calls.push_back(p ? "sound off" : "sound on"); }
        // Answers true so that the MIDI calls take part in the expected sequence.
        bool MidiExists() override { return true; }
        void PauseMidi(bool p) override { calls.push_back(p ? "midi off" : "midi on"); }
        void ResyncVoices() override { calls.push_back("voices"); }
        void ResyncTempo() override { calls.push_back("tempo"); }
    } media;
    platform::SlotOf<TRunMedia>().installed = &media;
    engine->BeginRun(*board);
    FirstLoopTick();
    // Drops whatever the start and its first tick called, which leaves only the calls caused by
    // the pause.
    media.calls.clear();
    engine->TogglePause();
    EXPECT_TRUE(engine->Paused);
    EXPECT_TRUE(engine->ResyncRequested);
    // The resynchronisation asked for by the first toggle happens in this tick, which puts
    // "voices" and "tempo" between the two pause changes. The second toggle asks again, but no
    // tick follows before the check.
    FirstLoopTick();
    engine->TogglePause();
    EXPECT_EQ(media.calls,
              (std::vector<std::string>{"midi off", "sound off", "voices", "tempo", "midi on", "sound on"}));
    // The slot outlives the local object and has to be emptied before it goes. The checks above
    // are EXPECTs, so a failure still reaches this line, whereas an ASSERT would return early.
    platform::SlotOf<TRunMedia>().installed = nullptr;
}

TEST_F(RunTest, RunOfAnyPartRunsItsWholeBoardAndTheLowerFoldersSeeIt) {
    TObj& a = AddPart("A");
    engine->BeginRun(a);
    EXPECT_EQ(engine->Root, board.get());
    EXPECT_EQ(CompilerRunEngine().CurrentRoot(), board.get());
    // The flag stays up after BeginRun returns, as no step has been taken yet.
    EXPECT_TRUE(RunShared().StartFlag);
    // The scripts' pause functions drive the engine's pause switch.
    EXPECT_FALSE(MachineRunEngine().IsRunPaused());
    MachineRunEngine().TogglePause();
    EXPECT_TRUE(engine->Paused);
    EXPECT_TRUE(MachineRunEngine().IsRunPaused());
    engine->SetTraceOn(true);
    EXPECT_TRUE(RunShared().TraceSwitch);
}

TEST_F(RunTest, ExecutionPartsDeriveTheirModeAtRunStart) {
    TObj& exe = AddPart("E", KindExe);
    engine->BeginRun(*board);
    // Comparing the whole vector also shows that the board is not asked and that the part is asked
    // once.
    EXPECT_EQ(kinds.exeModes, std::vector<TObj*>{&exe});
}

TEST_F(RunTest, ScriptCommandsForPageAnimationAndCardsReachTheEngine) {
    TObj& a = AddPart("A");
    a.InsertPage(1, "2", -1);
    a.InsertPage(2, "3", -1);
    engine->BeginRun(*board);
    // The calls go through the interface that the script commands use, not through the engine
    // directly, so its connection to the engine is tested too.
    TCommandRunEngine& commands = CommandRunEngine();
    commands.StartAnimation(a, -1, -1, &a);
    EXPECT_EQ(a.Settings.AnimRunning(), 1);
    commands.StopAnimation(a, &a);
    EXPECT_EQ(a.Settings.AnimRunning(), 0);
    commands.GotoPage(a, 2);
    // Checks only that a glide is under way, without fixing the value that marks it.
    EXPECT_NE(a.Settings.GlideRunning(), 0);
    commands.StopGotoPage(a);
    EXPECT_EQ(a.Settings.GlideRunning(), 0);
    commands.CardCommand(a, "show", &a);
    EXPECT_EQ(engine->Cards.size(), 1u);
}

}  // namespace
}  // namespace tallisk::test
