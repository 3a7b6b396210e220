#include "RunFixture.h"

#include "common/Globals.h"
#include "common/MsgBox.h"

namespace tallisk::test {

RunTest::RunTest() {
    platform::SlotOf<TCommonDialogs>().installed = &forms;
    platform::SlotOf<TMessageLines>().installed = &forms;
    SetMachineServices(&machine);
    SetValDataServices(&values);
    SetChangeHub(&hub);
    SetMainWindowServices(&mainWindow);
    // One object stands behind several slots, so its counters show all the calls together.
    platform::SlotOf<TBoardRecordingServices>().installed = &mainWindow;
    platform::SlotOf<TWindowModeServices>().installed = &mainWindow;
    SetNetServices(&net);
    SetProgServices(&prog);
    platform::SlotOf<TSimMainUnits>().installed = &units;
    platform::SlotOf<TRunKinds>().installed = &kinds;
    platform::SlotOf<TRunTables>().installed = &kinds;
    platform::SlotOf<TRunRecording>().installed = &kinds;
    board = std::make_unique<TObj>(nullptr, "Board", KindControl, -1);
    // The engine and its services as the program's start-up installs them.
    ownEngine = std::make_unique<TSimMainF>();
    links = std::make_unique<TSimMainLinks>(*ownEngine);
    services.Install<TSimMainServices>(*links);
    services.Install<TCompilerRunEngine>(*links);
    services.Install<TMachineRunEngine>(*links);
    services.Install<TCommandRunEngine>(*links);
    engine = ownEngine.get();
}

RunTest::~RunTest() {
    // The engine and the board go while the recording services are still installed, because their
    // destructors may call them. The links leave their slots before they are destroyed.
    ownEngine.reset();
    services.RemoveAll();
    links.reset();
    board.reset();
    BoardRunning = 0;
    RunInProgress = false;
    WorkNesting = 0;
    BoardUpdatePending = false;
    ResetMessagePumpGuard();
    BeginProgress("", false);
    platform::SlotOf<TRunRecording>().installed = nullptr;
    platform::SlotOf<TRunTables>().installed = nullptr;
    platform::SlotOf<TRunKinds>().installed = nullptr;
    platform::SlotOf<TSimMainUnits>().installed = nullptr;
    SetProgServices(nullptr);
    SetNetServices(nullptr);
    SetMainWindowServices(nullptr);
    platform::SlotOf<TWindowModeServices>().installed = nullptr;
    platform::SlotOf<TBoardRecordingServices>().installed = nullptr;
    SetChangeHub(nullptr);
    SetValDataServices(nullptr);
    SetMachineServices(nullptr);
    platform::SlotOf<TCommonDialogs>().installed = nullptr;
    platform::SlotOf<TMessageLines>().installed = nullptr;
    RunShared() = TRunShared{};
}

TObj& RunTest::AddPart(const std::string& name, std::int32_t kind) {
    return *new TObj(board.get(), name, kind, -1);
}

void RunTest::AddHandler(TObj& owner, std::int32_t event, TObj& target, std::int32_t entry) {
    // A shorter code list is replaced by four zeros, so that entry 0 lies inside it; a longer one
    // is kept.
    if (target.CodeList.size() < 4) target.CodeList.assign(4, 0);
    owner.Referrers.push_back(THandler{event, &target, entry});
}

TValData& RunTest::AddVariable(TObj& part, const std::string& name, double value) {
    auto v = std::make_unique<TValData>();
    v->Owner = &part;
    v->ConvertType(ValDouble);
    v->SetSizes(1, 0, 0, 0);
    v->Current.Doubles = {value};
    // Equal current and next values mean that the new variable has no change waiting.
    v->Next.Doubles = {value};
    // The reference is taken before v is moved from; the object itself stays in place on the heap.
    TValData& result = *v;
    // A variable takes two neighbouring entries: its name, then an unnamed one that owns the
    // value.
    part.VarList.emplace_back(name, 1 << 20 | 1 << 28);
    part.VarList.emplace_back("");
    part.VarList.back().SetOwned(std::move(v));
    return result;
}

void RunTest::AssignDelayed(TValData& value, double next) {
    value.Next.Doubles = {next};
    // A second assignment before the queue is worked off only replaces the next value.
    if (!value.Queued) {
        value.Queued = true;
        SimMainServices().AddChangedValue(value);
    }
}

void RunTest::FirstLoopTick() { engine->SimMainLoopTimerTimer(); }

std::uint32_t RunTest::StepsOfTick(std::int32_t ms) {
    // Exactly `ms` since the previous tick, whatever the previous tick's pause was.
    engine->LastTickTime = ui.clock.MsOfDay();
    ui.clock.Advance(ms);
    const std::uint32_t before = engine->SimTime;
    engine->RunTick();
    return engine->SimTime - before;
}

std::vector<std::int32_t> RunTest::EventsRun() const {
    std::vector<std::int32_t> events;
    for (const RunRecord& r : machine.runs) events.push_back(r.Event);
    return events;
}

}  // namespace tallisk::test
