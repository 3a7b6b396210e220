// The run tick: speed to steps, the step, second and date handlers, the handler lists that follow
// the compiler, the changed-value set of "#=" assignments, timed tables and key events.
#include <limits>

#include "RunFixture.h"
#include "common/Globals.h"
#include "expr/Prog.h"
#include "machine/Exec.h"
#include "machine/Operators.h"

namespace tallisk::test {
namespace {

struct SpeedCase {
    std::int32_t speed;
    std::vector<std::uint32_t> stepsPerTick;  // ticks 10 ms apart
};

TEST_F(RunTest, RunSpeedTurnsTenMillisecondTicksIntoSteps) {
    // One step is 10 ms of run time at 100 %: 50 % makes one per 20 ms, 500 % five per 10 ms.
    const SpeedCase cases[] = {
        {0, {0, 0, 0, 0}},
        {50, {0, 1, 0, 1}},
        {100, {1, 1, 1, 1}},
        {500, {5, 5, 5, 5}},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.speed);
        engine->SetSpeed(c.speed, nullptr);
        engine->BeginRun(*board);
        FirstLoopTick();  // resynchronises, then pauses the rest of the 10 ms period
        std::vector<std::uint32_t> steps;
        for (std::size_t i = 0; i < c.stepsPerTick.size(); ++i) steps.push_back(StepsOfTick());
        EXPECT_EQ(steps, c.stepsPerTick);
        engine->ResetRun(true, true);
    }
}

TEST_F(RunTest, TickPausesTheRestOfItsPeriodEvenWithoutSteps) {
    engine->SetSpeed(0, nullptr);
    engine->BeginRun(*board);
    FirstLoopTick();
    const std::int32_t before = ui.clock.MsOfDay();
    EXPECT_EQ(StepsOfTick(3), 0u);
    EXPECT_EQ(ui.clock.MsOfDay() - before, 3 + (10 - 3));
    // A tick 10 ms or more after the previous one does not pause.
    const std::int32_t later = ui.clock.MsOfDay();
    StepsOfTick(12);
    EXPECT_EQ(ui.clock.MsOfDay() - later, 12);
}

TEST_F(RunTest, SpeedBelowZeroStandsStillAndHugeSpeedsSaturateInsteadOfWrapping) {
    engine->SetSpeed(-5, nullptr);
    EXPECT_EQ(engine->RequestedSpeed, 0);
    engine->BeginRun(*board);
    FirstLoopTick();
    EXPECT_EQ(StepsOfTick(), 0u);
    EXPECT_EQ(engine->SpeedAccumulator, 0u);
    engine->ResetRun(true, true);

    // Speeds above 500 pass as they come (the message window allows up to 99 999).
    engine->SetSpeed(800, nullptr);
    EXPECT_EQ(engine->RequestedSpeed, 800);

    // 10 ms × the largest speed overflows 32 bits; the accumulator holds its maximum instead, and
    // a tick stops after about 10 ms of steps (each step here takes 1 ms).
    TObj& slow = AddPart("Slow");
    AddHandler(*board, TSimMainF::StepEvent, slow);
    machine.onRun = [&](TObj&, std::int32_t) { ui.clock.Advance(1); };
    engine->SetSpeed(std::numeric_limits<std::int32_t>::max(), nullptr);
    engine->BeginRun(*board);
    FirstLoopTick();
    EXPECT_EQ(StepsOfTick(), 10u);
    EXPECT_EQ(engine->SpeedAccumulator, std::numeric_limits<std::uint32_t>::max() - 10 * 1000);
}

TEST_F(RunTest, ClockSetBackMakesNoSteps) {
    engine->BeginRun(*board);
    FirstLoopTick();
    engine->LastTickTime = ui.clock.MsOfDay();
    ui.clock.SetMsOfDay(ui.clock.MsOfDay() - 60'000);
    engine->RunTick();
    EXPECT_EQ(engine->SimTime, 0u);
    EXPECT_EQ(engine->SpeedAccumulator, 0u);
}

TEST_F(RunTest, FirstStepFiresTheDateAndSecondHandlersThenEveryStepTheStepHandlers) {
    TObj& a = AddPart("A");
    AddHandler(*board, 29, a);
    AddHandler(*board, 27, a, 1);
    AddHandler(*board, 28, a, 2);
    engine->BeginRun(*board);
    FirstLoopTick();
    EXPECT_EQ(StepsOfTick(), 1u);
    // At step 0 the second and date handlers come before the step handlers.
    EXPECT_EQ(EventsRun(), (std::vector<std::int32_t>{28, 29, 27}));
    EXPECT_NE(engine->LastDate, TSimMainF::NoDate);
    EXPECT_EQ(RunShared().DateValue, engine->LastDate);
    // Within the same wall-clock second nothing but the step handlers runs.
    machine.runs.clear();
    for (int i = 0; i < 12; ++i) StepsOfTick();
    EXPECT_EQ(EventsRun(), std::vector<std::int32_t>(12, 27));
    EXPECT_EQ(RunShared().StepCounter, 13);
}

TEST_F(RunTest, SecondHandlersWaitForAMultipleOfTenStepsAndStopWhilePaused) {
    TObj& a = AddPart("A");
    AddHandler(*board, 28, a);
    engine->BeginRun(*board);
    FirstLoopTick();
    StepsOfTick();  // step 0: the first second event
    machine.runs.clear();
    // The wall-clock second changes during step 5; the event waits for step 10.
    for (int step = 1; step <= 10; ++step) {
        if (step == 5) ui.clock.Advance(1000);  // moves the wall clock only: each tick is 10 ms
        StepsOfTick();
        EXPECT_EQ(machine.runs.size(), step < 10 ? 0u : 1u) << step;
    }
    engine->TogglePause();
    engine->SimMainLoopTimerTimer();  // the pause change resynchronises
    machine.runs.clear();
    ui.clock.Advance(5000);
    for (int i = 0; i < 20; ++i) StepsOfTick();
    EXPECT_TRUE(machine.runs.empty());
}

TEST_F(RunTest, HandlerEntriesThatCannotRunAreReportedAndTheOthersStillRun) {
    TObj& good = AddPart("Good");
    TObj& bare = AddPart("Bare");
    AddHandler(*board, 27, good);
    board->Referrers.push_back(THandler{27, &bare, 0});    // no compiled code
    board->Referrers.push_back(THandler{27, &good, 99});   // past the code
    board->Referrers.push_back(THandler{27, &good, -1});   // none: skipped silently
    board->Referrers.push_back(THandler{27, nullptr, 0});  // no target
    AddHandler(*board, 27, good, 3);
    engine->BeginRun(*board);
    FirstLoopTick();
    StepsOfTick();
    ASSERT_EQ(machine.runs.size(), 2u);
    EXPECT_EQ(machine.runs[0], (RunRecord{&good, 0, board.get(), 27, "-1"}));
    EXPECT_EQ(machine.runs[1].Entry, 3);
    const std::string text = "関係式の呼び出しｴﾗｰが発生しました。";
    EXPECT_EQ(forms.lines,
              (std::vector<std::string>{"Board/Bare >> " + text, "Board/Good >> " + text, ">>" + text}));
}

TEST_F(RunTest, HandlerListsFollowTheCompilersInsertsAndRemovals) {
    TObj& a = AddPart("A");
    AddHandler(*board, 27, a);  // word 0
    AddHandler(*board, 28, a);  // word 3
    AddHandler(*board, 27, a);  // word 6
    engine->BeginRun(*board);
    ASSERT_TRUE(engine->StepHandlers && engine->SecondHandlers);
    EXPECT_EQ(*engine->StepHandlers, (std::vector<std::int32_t>{0, 6}));

    engine->InsertEventTriple(3, 27);
    EXPECT_EQ(*engine->StepHandlers, (std::vector<std::int32_t>{0, 3, 9}));
    EXPECT_EQ(*engine->SecondHandlers, (std::vector<std::int32_t>{6}));
    EXPECT_FALSE(engine->DateHandlers);
    engine->InsertEventTriple(0, 29);
    EXPECT_EQ(*engine->DateHandlers, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(*engine->StepHandlers, (std::vector<std::int32_t>{3, 6, 12}));

    engine->RemoveEventTriple(9);
    EXPECT_FALSE(engine->SecondHandlers);  // emptied lists are freed
    EXPECT_EQ(*engine->StepHandlers, (std::vector<std::int32_t>{3, 6, 9}));
    engine->RemoveEventTriple(0);
    EXPECT_FALSE(engine->DateHandlers);
    EXPECT_EQ(*engine->StepHandlers, (std::vector<std::int32_t>{0, 3, 6}));
}

TEST_F(RunTest, DelayedAssignmentTwiceInOneStepCommitsOnceWithTheLastValue) {
    TObj& a = AddPart("A");
    TValData& x = AddVariable(a, "x", 1);
    TValData& y = AddVariable(a, "y", 7);
    TValData& z = AddVariable(a, "z", 0);
    engine->BeginRun(*board);
    FirstLoopTick();
    AssignDelayed(x, 2);
    AssignDelayed(x, 3);
    engine->AddChangedValue(x);  // a second request for a queued value changes nothing
    AssignDelayed(y, 7);         // the same value: committed without propagation
    AssignDelayed(z, 4);
    EXPECT_EQ(engine->ChangedCount, 3);
    // Every value is committed before any propagates.
    std::vector<double> zSeenByX;
    values.onNotify = [&](TValData& v) {
        if (&v == &x) zSeenByX = z.Current.Doubles;
    };
    StepsOfTick();
    EXPECT_EQ(x.Current.Doubles, std::vector<double>{3});
    EXPECT_EQ(zSeenByX, std::vector<double>{4});
    EXPECT_EQ(values.notified, (std::vector<std::pair<TValData*, std::int32_t>>{{&x, 206}, {&z, 206}}));
    EXPECT_FALSE(x.Queued || y.Queued || z.Queued);
    EXPECT_EQ(x.QueueSlot, TValData::NoSlot);
    EXPECT_EQ(engine->ChangedCount, 0);
    EXPECT_EQ(hub.ticks, 2);  // the run start's flush and this step's
}

TEST_F(RunTest, ValuesAssignedWhilePropagatingWaitForTheNextStep) {
    TObj& a = AddPart("A");
    TValData& x = AddVariable(a, "x", 0);
    TValData& y = AddVariable(a, "y", 0);
    engine->BeginRun(*board);
    FirstLoopTick();
    values.onNotify = [&](TValData& v) {
        if (&v == &x) AssignDelayed(y, 5);
    };
    AssignDelayed(x, 1);
    StepsOfTick();
    EXPECT_EQ(y.Current.Doubles, std::vector<double>{0});
    EXPECT_TRUE(y.Queued);
    StepsOfTick();
    EXPECT_EQ(y.Current.Doubles, std::vector<double>{5});
}

TEST_F(RunTest, RunStartCollectsTheTreesPendingValues) {
    TObj& a = AddPart("A");
    TValData& pending = AddVariable(a, "p", 1);
    TValData& other = AddVariable(*board, "q", 4);
    pending.Next.Doubles = {9};
    pending.Queued = true;
    a.VarList[0].Code = 1 << 20;  // an own variable
    other.Next.Doubles = {8};
    other.Queued = true;
    board->VarList[0].Code = 3 << 20;  // not an own variable: left alone
    engine->BeginRun(*board);
    EXPECT_EQ(pending.Current.Doubles, std::vector<double>{9});
    EXPECT_EQ(other.Current.Doubles, std::vector<double>{4});
    other.Queued = false;
}

TEST_F(RunTest, ChangedValueSetHandsOut65535SlotsAndReusesFreedOnes) {
    engine->BeginRun(*board);
    std::vector<std::unique_ptr<TValData>> many(TSimMainF::UsableSlots + 1);
    for (auto& v : many) {
        v = std::make_unique<TValData>();
        v->Queued = true;
    }
    for (std::int32_t i = 0; i < TSimMainF::UsableSlots; ++i)
        engine->AddChangedValue(*many[static_cast<std::size_t>(i)]);
    EXPECT_EQ(engine->ChangedCount, TSimMainF::UsableSlots);
    TValData& extra = *many.back();
    engine->AddChangedValue(extra);
    EXPECT_EQ(extra.QueueSlot, TValData::NoSlot);  // full: not queued

    // A value leaves by its slot (its destructor does this); the slot is taken again.
    engine->RemoveChangedValue(*many[5]);
    EXPECT_FALSE(many[5]->Queued);
    engine->AddChangedValue(extra);
    EXPECT_EQ(extra.QueueSlot, 5);
    // Leaving from the highest slot lowers the count.
    many[TSimMainF::UsableSlots - 1].reset();
    EXPECT_EQ(engine->ChangedCount, TSimMainF::UsableSlots - 1);
    // Dropping by search clears every slot that holds it.
    engine->DropChangedValue(extra);
    EXPECT_EQ(engine->ChangedValueSet[5], nullptr);
    for (auto& v : many) {
        if (v) v->Queued = false;
    }
}

TEST_F(RunTest, TimedTableEndsItsMomentAfterTenSteps) {
    TObj& table = AddPart("T", KindTable);
    engine->BeginRun(*board);
    FirstLoopTick();
    for (int i = 0; i < 3; ++i) StepsOfTick();
    kinds.stamps[&table] = engine->SimTime;  // s = 3
    engine->AddTimedTable(table);
    // Still there at SimTime s + 10, gone at the first tick with SimTime > s + 10.
    for (int i = 0; i < 10; ++i) StepsOfTick();
    EXPECT_EQ(engine->TimedTables.size(), 1u);
    StepsOfTick();
    EXPECT_TRUE(engine->TimedTables.empty());
    EXPECT_EQ(kinds.ended, std::vector<TObj*>{&table});
    EXPECT_EQ(table.DirtyFlags & DirtyAll, DirtyAll);
}

TEST_F(RunTest, BoardRecordingClockCountsStepsAndStopsAtItsLimit) {
    engine->BeginRun(*board);
    FirstLoopTick();
    mainWindow.recording = 5;
    StepsOfTick();
    EXPECT_EQ(mainWindow.recording, 6);
    mainWindow.holds = true;  // held between two record-button segments
    StepsOfTick();
    EXPECT_EQ(mainWindow.recording, 6);
    mainWindow.holds = false;
    mainWindow.recording = 599'899;
    StepsOfTick();
    EXPECT_EQ(mainWindow.recordingStops, 1);
}

TEST_F(RunTest, PreciseSimTimeCountsTheStepsSinceTheLastTick) {
    engine->SetSpeed(250, nullptr);
    engine->BeginRun(*board);
    FirstLoopTick();
    StepsOfTick();
    // 10 ms of sleep passed after the tick, then 4 more: 14 ms at 250 % is 3500 units, plus the
    // 500 left over, 4 whole steps.
    ui.clock.Advance(4);
    EXPECT_EQ(engine->SpeedAccumulator, 500u);
    EXPECT_EQ(engine->GetPreciseSimTime(), engine->SimTime + 4u);
}

// --- key events ---

TEST_F(RunTest, KeyTargetIsTheRootWhenAPartOnItsPageHasKeyHandlers) {
    TObj& a = AddPart("A");
    TObj& b = AddPart("B");
    TObj& inner = *new TObj(&b, "Inner", KindControl, -1);
    EXPECT_EQ(engine->FindKeyTarget(nullptr), nullptr);
    engine->BeginRun(*board);
    EXPECT_EQ(engine->FindKeyTarget(&b), nullptr);
    AddHandler(inner, 21, inner);
    EXPECT_EQ(engine->FindKeyTarget(&b), &b);  // a placed child has one
    AddHandler(a, 20, a);
    EXPECT_EQ(engine->FindKeyTarget(&b), board.get());
    EXPECT_EQ(engine->FindKeyTarget(board.get()), board.get());
    a.FindPlacement(board->CurPage)->Alpha = 0;  // invisible parts do not count
    EXPECT_EQ(engine->FindKeyTarget(&b), &b);
}

TEST_F(RunTest, KeyEventAloneSetsTheNameForItsHandlersOnlyAndRestoresIt) {
    TObj& a = AddPart("A");
    TObj& child = *new TObj(&a, "C", KindControl, -1);
    AddHandler(a, 22, a);
    AddHandler(child, 22, child);
    engine->BeginRun(*board);
    engine->FireKeyUp(&a, true, "Enter");
    ASSERT_EQ(machine.runs.size(), 1u);  // alone: no children
    EXPECT_EQ(machine.runs[0].KeyUpText, "Enter");
    EXPECT_EQ(engine->KeyUpName, "-1");
    EXPECT_EQ(engine->KeyUpPart, nullptr);

    machine.runs.clear();
    engine->FireKeyUp(&a, false, "");
    EXPECT_EQ(machine.runs.size(), 2u);  // the part, then its placed children
    EXPECT_EQ(machine.runs[1].Part, &child);
}

TEST_F(RunTest, KeyReleaseRunsKeyUpHandlersTwiceFirstWithTheKeyName) {
    TObj& a = AddPart("A");
    AddHandler(a, 22, a);
    engine->BeginRun(*board);
    mainWindow.under = &a;
    std::int32_t key = 13;
    engine->RunKeyUp(nullptr, key);
    ASSERT_EQ(machine.runs.size(), 2u);
    EXPECT_EQ(machine.runs[0].KeyUpText, "ENTER");
    EXPECT_EQ(machine.runs[1].KeyUpText, "-1");
    EXPECT_EQ(key, 13);
}

TEST_F(RunTest, KeyReleaseOverATableThatTakesTheKeyFiresNoHandlers) {
    TObj& table = AddPart("T", KindTable);
    AddHandler(table, 22, table);
    engine->BeginRun(*board);
    engine->GetCurrentContact().Part = &table;
    engine->GetCurrentContact().Root = board.get();
    mainWindow.under = &table;
    kinds.tableTakesKeys = true;
    std::int32_t key = 40;
    engine->RunKeyUp(nullptr, key);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(machine.runs.empty());
}

}  // namespace
}  // namespace tallisk::test

namespace tallisk::test {
namespace {

TValData* ScriptValue(TObj& part, const std::string& name) {
    for (std::size_t i = 0; i + 1 < part.VarList.size(); i += 2) {
        if (part.VarList[i].Text == name) return part.VarList[i + 1].Value;
    }
    return nullptr;
}

TEST_F(RunTest, CompiledScriptsAssigningTwiceWithDelayCommitTheLastValueOncePerStep) {
    TProgF compiler;
    TExecDM scriptMachine;
    platform::ServiceInstallations realMachine;
    realMachine.Install<TMachineServices>(scriptMachine.PartServices());
    realMachine.Install<TValDataServices>(scriptMachine.ValueServices());
    RegisterOperatorHandlers();
    TObj& p = AddPart("P");
    p.ExprSource = "a #= @simtime;\na #= @simtime + 100;\nt = a * 2;\n";
    compiler.CompileObject(p, false);
    engine->BeginRun(*board);
    ASSERT_TRUE(engine->StepHandlers);
    EXPECT_EQ(engine->StepHandlers->size(), 2u);
    FirstLoopTick();
    for (int i = 0; i < 3; ++i) StepsOfTick();
    // Step 0 queues 100, step 1 commits it and queues 101, step 2 commits 101 and queues 102.
    TValData* a = ScriptValue(p, "a");
    TValData* t = ScriptValue(p, "t");
    ASSERT_TRUE(a && t);
    EXPECT_EQ(a->GetFirstNumber(), 101);
    EXPECT_EQ(t->GetFirstNumber(), 202);
    EXPECT_TRUE(a->Queued);
    engine->ResetRun(true, true);
}

}  // namespace
}  // namespace tallisk::test
