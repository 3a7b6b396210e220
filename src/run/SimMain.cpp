// Run state and run control: creating the engine, starting, ending, pausing and re-timing a run.
#include "run/SimMain.h"

#include <algorithm>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/TextHelpers.h"
#include "common/TimeOfDay.h"
#include "machine/ExecServices.h"
#include "machine/Operators.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Clock.h"
#include "run/RunInternal.h"
#include "run/RunNeighbours.h"
#include "run/RunUnits.h"

namespace tallisk {

using namespace run_internal;

// Set by the constructor and cleared by the destructor, so it is null before the engine exists and
// after it is gone.
TSimMainF* SimMainF = nullptr;

namespace {

constexpr std::int32_t kSpeedChangeCode = 150;

// Creates the list on its first entry, so a null list means that no handler of that event was
// found.
void AppendPosition(TSimMainF::HandlerList& list, std::int32_t position) {
    if (!list) list = std::make_unique<std::vector<std::int32_t>>();
    list->push_back(position);
}

}  // namespace

// LastServiceTime copies LastTickTime, which works only because the class declares LastTickTime
// first. The loop timer is created disabled and does not run until BeginRun enables it.
TSimMainF::TSimMainF()
    : FlushBuffer(SetSlots + 1),
      ChangedValueSet(SetSlots),
      LastTickTime(MsOfDay()),
      LastServiceTime(LastTickTime) {
    // The scripts' random functions and the page-animation waits of the run draw from it.
    SeedRandom(static_cast<std::uint32_t>(platform::CurrentClock().UnixMs()));
    SimMainLoopTimer = platform::Ui().timers->CreateTimer();
    SimMainLoopTimer->SetInterval(10);
    SimMainLoopTimer->SetEnabled(false);
    SimMainLoopTimer->OnTimer = [this] { SimMainLoopTimerTimer(); };
    SimMainF = this;
    PublishRunState();
}

TSimMainF::~TSimMainF() {
    if (EngineRunning) StopRequested = true;
    SimMainLoopTimer->SetEnabled(false);
    // The callback captures this engine, so it is removed before the members go.
    SimMainLoopTimer->OnTimer = nullptr;
    // Parts still waiting for their deletion go with the engine; their destructors still reach
    // the engine, so the queue is emptied before they go.
    std::vector<DeferredOp> waiting = std::move(DeferredOps);
    // A moved-from vector has no guaranteed content. Clearing it makes sure that part destructors
    // calling back into the engine find an empty queue.
    DeferredOps.clear();
    waiting.clear();
    AnimatedParts.reset();
    // A newer engine may have taken over the pointer, and then it must stay.
    if (SimMainF == this) SimMainF = nullptr;
}

// Copies the fields one way, as a snapshot. A later change to one of them stays invisible to the
// script machine until the next call.
void TSimMainF::PublishRunState() {
    TRunShared& shared = RunShared();
    shared.TraceSwitch = TraceOn;
    shared.CurrentRoot = Root;
    shared.SelectedPart = SelectedPart;
    shared.KeyDownTarget = KeyDownPart;
    shared.KeyDownText = KeyDownName;
    shared.KeyPressTarget = KeyPressPart;
    shared.KeyPressText = KeyPressName;
    shared.KeyUpTarget = KeyUpPart;
    shared.KeyUpText = KeyUpName;
    shared.StartFlag = EngineRunning;
    shared.StepCounter = static_cast<std::int32_t>(SimTime);
    shared.TimeValue = LastTimeOfDay;
    shared.DateValue = LastDate;
}

// An index past the list or a negative entry is skipped silently. A missing target, or an entry
// outside the target's code, is reported with the target's path if there is one, and the caller
// carries on.
void TSimMainF::RunHandler(TObj& owner, std::size_t index, std::int32_t code, TObj* cause) {
    if (index >= owner.Referrers.size()) return;
    // Taken by value because the code about to run may recompile and change the list it came from.
    const THandler handler = owner.Referrers[index];
    if (handler.Entry < 0) return;
    TObj* target = handler.Target;
    if (target && !target->CodeList.empty() &&
        static_cast<std::size_t>(handler.Entry) < target->CodeList.size()) {
        MachineServices().RunCode(*target, handler.Entry, cause, code);
        return;
    }
    const std::string path = target ? target->GetPath() : std::string();
    PrintObjectMessage(target ? &path : nullptr, "関係式の呼び出しｴﾗｰが発生しました。");
}

// Returns the address of the owning pointer, not of the vector, so that the caller can create a
// list that is still null.
TSimMainF::HandlerList* TSimMainF::HandlerListFor(std::int32_t code) {
    switch (code) {
        case StepEvent:
            return &StepHandlers;
        case SecondEvent:
            return &SecondHandlers;
        case DateEvent:
            return &DateHandlers;
        default:
            return nullptr;
    }
}

void TSimMainF::WalkStartHandlers(bool collect) {
    // The handlers may recompile and change the list: go by index over what is there.
    for (std::size_t i = 0; Root && i < Root->Referrers.size(); ++i) {
        const std::int32_t code = Root->Referrers[i].Event;
        if (code == RunStartEvent) {
            RunHandler(*Root, i, code, Root);
        } else if (HandlerList* list = collect ? HandlerListFor(code) : nullptr) {
            // Positions count words, three per handler: the handler at index 2 is stored as 6.
            AppendPosition(*list, static_cast<std::int32_t>(3 * i));
        }
    }
}

// Starts from empty lists, as old positions are wrong once the root's handlers have moved. With
// events 27, 26, 27 the step list becomes 0, 6 and the other two stay null.
void TSimMainF::RebuildTimedEventLists() {
    StepHandlers.reset();
    SecondHandlers.reset();
    DateHandlers.reset();
    for (std::size_t i = 0; Root && i < Root->Referrers.size(); ++i) {
        if (HandlerList* list = HandlerListFor(Root->Referrers[i].Event))
            AppendPosition(*list, static_cast<std::int32_t>(3 * i));
    }
}

void TSimMainF::DropSelection() {
    SimMainUnits().SelectRunObject(nullptr);
    // Cleared here too, since the quiet implementation of the units does nothing when told.
    SelectedPart = nullptr;
    PublishRunState();
}

// Any part of the tree will do, because the run starts at its root. A call while a board runs is
// ignored.
void TSimMainF::BeginRun(TObj& part) {
    if (BoardRunning) return;
    ExecRunMemo = 0;
    StopRequested = false;
    Root = RootOf(part);
    CurrentPart = Root;
    AnimatedParts = std::make_unique<std::vector<TObj*>>();
    SimTime = 0;
    BoardRunning = 1;
    MainWindowServices().RepaintChildForms();
    EngineRunning = true;
    RunInProgress = true;
    RunSpeed = RequestedSpeed;
    // Published before the first handler runs, so scripts see the new root, the start flag and
    // step 0.
    PublishRunState();
    PrepareObjectsForRun(*Root);
    WalkStartHandlers(true);
    ActivateObjectTree(Root);
    // Values changed by the start handlers and the activation are collected and flushed before the
    // timer is enabled.
    CollectChangedValues(nullptr);
    FlushChangedValues();
    BoardUpdatePending = true;
    ResyncRequested = true;
    SimMainLoopTimer->SetEnabled(true);
}

void TSimMainF::ResetRun(bool keepTimer, bool keepBoard) {
    if (!EngineRunning) return;
    // Lowered before any script runs: a ResetRun or RequestStop made by an end handler then
    // returns without effect. BoardRunning stays set until the handlers are done, so they cannot
    // begin a new run either.
    EngineRunning = false;
    RunInProgress = false;
    StopRequested = false;
    PublishRunState();
    if (!keepTimer) {
        // The board replacement lowers it again; the main loop's watchdog clears it otherwise.
        SuppressMessagePump();
        SimMainLoopTimer->SetEnabled(false);
    }
    TRunTextEditor& editor = RunTextEditor();
    if (editor.TextEditorExists()) {
        // The text being typed is applied while Root and the parts are still in place; closing
        // comes after.
        if (editor.TextEditorVisible()) editor.ApplyTextEditor();
        editor.CloseTextEditor();
    }
    // Carries out what the run left queued before the end handlers start; the second pass below
    // takes what those handlers and the stopping of the tree add.
    if (HasDeferredOps()) RunDeferredOperations();
    // "@simstart" handlers run at the start and at the end of a run.
    WalkStartHandlers(false);
    if (SelectedPart) {
        DropSelection();
    }
    BoardRunning = 0;
    if (BoardRecording().RecordingStepCounter() >= 0) BoardRecording().StopBoardRecording();
    if (Root) StopRunStateTree(*Root);
    if (DrawingToolsOn) BoardToolServices().SetPageButtonHighlight(false);
    if (HasDeferredOps()) RunDeferredOperations();
    AnimatedParts.reset();
    StepHandlers.reset();
    SecondHandlers.reset();
    DateHandlers.reset();
    LastTimeOfDay = 0;
    LastDate = NoDate;
    // Dropped only now, because the end handlers and StopRunStateTree above need the root.
    Root = nullptr;
    CurrentPart = nullptr;
    StopRequested = false;
    PublishRunState();
    RunMedia().ClearMix();
    if (!keepTimer && !keepBoard) MainWindowServices().CloseBoard();
}

// Only raises a flag and tears nothing down, so it can be called in the middle of a step. Without
// a running engine it does nothing, and no stop carries over into the next run.
void TSimMainF::RequestStop() {
    if (EngineRunning && !StopRequested) StopRequested = true;
}

// Works on the part first and then on its children, down the whole tree.
void TSimMainF::PrepareObjectsForRun(TObj& part) {
    TObjSettings& settings = part.Settings;
    // An animation or glide already marked as running in the part's settings continues in this
    // run, so the part must be on the animated list.
    if (settings.AnimRunning() || settings.GlideRunning() != 0) AddAnimated(part);
    // Keeps bits 0, 1 and 6 and clears the rest: 0x7F becomes 0x43, 0x3C becomes 0.
    settings.RunFlags() &= 0x43;
    TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
    if (part.Kind == KindExe) RunKinds().UpdateExeMode(part);
    if (settings.LoopAnim() && !settings.DispAnim()) StartAnimation(part, -1, -1, &part);
    // Starting an animation may change the tree: go by index over what is there.
    for (std::size_t i = 0; i < part.Children.size(); ++i) PrepareObjectsForRun(*part.Children[i]);
}

// During a run the new speed applies at once; otherwise only RequestedSpeed changes, and BeginRun
// picks it up. At speed 100, a call with -20 sets 0 and sends the change notice, while a call with
// 100 sends none.
void TSimMainF::SetSpeed(std::int32_t percent, TObj* sender) {
    // The tick turns elapsed time × speed into steps: a negative speed stands still.
    percent = std::max(percent, 0);
    if (BoardRunning && percent != RunSpeed) {
        // Stored before the notice goes out, so handlers that react to it read the new speed.
        RunSpeed = percent;
        ResyncRequested = true;
        if (Root) ChangeHub().NotifyPropertyChanged(*Root, kSpeedChangeCode, sender, nullptr, -1);
    }
    RequestedSpeed = percent;
    if (SimMainUnits().MessageWindowVisible()) SimMainUnits().ShowSpeed(percent);
    TMainWindowServices& main = MainWindowServices();
    // A caption speed of -1 is left alone, and the title is then not refreshed.
    if (main.CaptionSpeed() != -1) {
        main.SetCaptionSpeed(percent);
        main.RequestTitleRefresh();
    }
}

void TSimMainF::TogglePause() {
    Paused = !Paused;
    SimMainUnits().SetPauseButton(Paused);
    RunEditors().SetAnimWindowPauseButton(Paused);
    TMainWindowServices& main = MainWindowServices();
    main.RequestTitleRefresh();
    // Once the session is ending, the pause state still flips but the media are not touched.
    if (!main.SessionEnding()) {
        main.RequestTitleRefresh();
        TRunMedia& media = RunMedia();
        if (media.MidiExists()) media.PauseMidi(Paused);
        media.PauseSound(Paused);
    }
    ResyncRequested = true;
}

// A part already listed is not added again, so each table has one entry however often it reports.
void TSimMainF::AddTimedTable(TObj& part) {
    if (std::find(TimedTables.begin(), TimedTables.end(), &part) == TimedTables.end())
        TimedTables.push_back(&part);
}

}  // namespace tallisk
