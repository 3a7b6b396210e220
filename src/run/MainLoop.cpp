// The main-loop timer: the heartbeat that services the neighbours and runs the tick while a board
// is open, and the operations deferred to the end of the tick (deletions, recompiles, record
// reloads) so that no part goes away while scripts or input handlers still use it.
#include <algorithm>
#include <string>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/TimeOfDay.h"
#include "container/File.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/RunInternal.h"
#include "run/RunNeighbours.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

constexpr std::int32_t kServiceIntervalMs = 200;
constexpr std::int32_t kReceiveCompleteEvent = 13;

// The loop does no work during long operations, view updates and a suppressed message pump.
bool LoopHeldOff() {
    return WorkNesting > 0 || (DrawingToolsOn && BoardToolServices().ViewUpdateDepth() > 0) ||
           MessagePumpGuard() > 0;
}

void CloseSharingQuietly() {
    try {
        NetServices().CloseConnections();
    } catch (...) {
        // The connections are being given up anyway.
    }
}

// One neighbour's service step: a failure is shown (the sharing given up when it is the
// network's) and the tick goes on.
enum class OnFailure { KeepSharing, CloseSharing };
template <class Step>
void ServiceOrReport(Step step, const char* message, OnFailure onFailure) {
    try {
        step();
    } catch (...) {
        ShowErrorBox(message);
        if (onFailure == OnFailure::CloseSharing) CloseSharingQuietly();
        MainWindowServices().ResetInputState();
    }
}

}  // namespace

void TSimMainF::SimMainLoopTimerTimer() {
    try {
        RunLoopBody();
    } catch (...) {
        LoopBusy = false;
        MainWindowServices().ResetInputState();
    }
}

void TSimMainF::RunLoopBody() {
    if (ExportRunning || TickSuspended) return;
    TNetServices& net = NetServices();
    if (net.Exists()) {
        const std::vector<std::string>* pending = net.PendingReceived();
        if (pending && !pending->empty()) {
            ServeReceiveBacklog();
            return;
        }
    }

    ++BusyTicks;
    if (BusyTicks >= 300) {
        WorkNesting = 0;
        BoardToolServices().ResetViewUpdateDepth();
        ResetMessagePumpGuard();
    }
    if (BusyTicks >= 500) {
        BusyTicks = 0;
        LoopBusy = false;
        if (AnimatedParts) AnimatedParts->clear();
    }
    if (LoopBusy) return;

    TMainWindowServices& main = MainWindowServices();
    if (net.Exists() && BoardRunning && !NetworkBusy) {
        NetworkBusy = true;
        ServiceOrReport([&] { net.ReceiveStep(); }, "ネットワークのエラー(1)が発生しました。",
                        OnFailure::CloseSharing);
        NetworkBusy = false;
    }
    if (RunSerial().Exists() && BoardRunning)
        ServiceOrReport([] { RunSerial().ServiceStep(); }, "USB通信エラーが発生しました。",
                        OnFailure::KeepSharing);
    if (LoopHeldOff() || LoopBusy) return;

    BusyTicks = 0;
    LoopBusy = true;
    if (StopRequested) {
        SimMainLoopTimer->SetEnabled(false);
        ResetRun(false, false);
        LoopBusy = false;
        return;
    }
    TWindowModeServices& modes = WindowModeServices();
    if (modes.OverlayCaptureMode()) modes.OverlayCaptureStep();
    if (RunMedia().CameraExists())
        ServiceOrReport([] { RunMedia().CameraServiceStep(); }, "カメラのエラーが発生しました。.",
                        OnFailure::KeepSharing);
    if (ChangeHub().PendingRequest() != TChangeHub::NoRequest) ChangeHub().DispatchUndoRequest();
    if (net.Exists() && BoardRunning)
        ServiceOrReport([&] { net.SendStep(); }, "ネットワークのエラー(2)が発生しました。",
                        OnFailure::CloseSharing);
    if (TRemoteControl& remote = RemoteControl(); remote.HasRemoteControl()) {
        try {
            remote.RemoteControlStep();
        } catch (...) {
            // Once more before the message; a second failure ends the tick through the guard.
            remote.RemoteControlStep();
            ShowErrorBox("リモートコントロールのエラーが発生しました。");
            main.ResetInputState();
        }
    }
    if (MsSince(LastServiceTime) > kServiceIntervalMs) {
        LastServiceTime = MsOfDay();
        if (RunEditors().InfoWindowExists() && RunEditors().InfoWindowVisible())
            RunEditors().InfoWindowUpdateValues();
        modes.MouseCheckTimerTimer();
    }
    if (ResyncRequested) {
        // The time before a run start, speed change or pause change makes no steps.
        ResyncRequested = false;
        SpeedAccumulator = 0;
        LastTickTime = MsOfDay();
        RunMedia().ResyncVoices();
        if (RunMedia().MidiExists()) RunMedia().ResyncTempo();
    }
    RunTick();
    if (HasDeferredOps()) RunDeferredOperations();
    if (FileM) FileM->FileTimerTimer();
    LoopBusy = false;
    main.RefreshCaptionAndMenu();
    if (BoardUpdatePending) {
        main.UpdateBoardIfRunning();
        UpdateCycleRan = 1;
    }
    if (PageListServices().Visible()) PageListServices().UpdateThumbnails();
}

void TSimMainF::ServeReceiveBacklog() {
    TNetServices& net = NetServices();
    ++BusyTicks;
    if (BusyTicks >= 1000 && UpdateProgress("受信中、しばらくお待ち下さい。", 50)) {
        if (std::vector<std::string>* pending = net.PendingReceived()) pending->clear();
        BeginProgress("", false);
    }
    if (LoopHeldOff() || LoopBusy) return;
    LoopBusy = true;
    BusyTicks = 0;
    net.ReceiveStep();
    net.SendStep();
    std::vector<std::string>* pending = net.PendingReceived();
    if (!pending || pending->empty()) {
        // The network steps applied everything: the board is complete.
        BeginProgress("", false);
        FinishReceiveBacklog();
    } else if (MsSince(LastServiceTime) > kServiceIntervalMs) {
        LastServiceTime = MsOfDay();
        const auto n = static_cast<std::int32_t>(pending->size());
        const auto m = static_cast<std::int32_t>(
            std::count_if(pending->begin(), pending->end(),
                          [](const std::string& item) { return !item.empty() && item[0] == '*'; }));
        const std::string text =
            "受信中 (" + std::to_string(m) + "/" + std::to_string(n) + ")、しばらくお待ち下さい。";
        if (UpdateProgress(text, m * 100 / n) || m >= n) {
            // Fetched again: the progress dialog pumps messages and the sharing may have changed it.
            if (std::vector<std::string>* list = net.PendingReceived()) list->clear();
            BeginProgress("", false);
        }
        const std::vector<std::string>* after = net.PendingReceived();
        if (!after || after->empty()) FinishReceiveBacklog();
    }
    LoopBusy = false;
}

void TSimMainF::FinishReceiveBacklog() {
    ActivateObjectTree(Root);
    MainWindowServices().RefreshCaptionAndMenu();
    if (Root) TObj::FireEvent(*Root, kReceiveCompleteEvent);
}

// --- deferred operations ---

bool TSimMainF::IsQueued(const TObj& part, DeferredKind kind) const {
    return std::any_of(DeferredOps.begin(), DeferredOps.end(),
                       [&](const DeferredOp& op) { return op.Kind == kind && op.Part == &part; });
}

bool TSimMainF::IsDeferredDelete(const TObj& part) const { return IsQueued(part, DeferredKind::Delete); }

void TSimMainF::DeferObjectDelete(std::unique_ptr<TObj> part, TObj* argument) {
    if (!part) return;
    if (!(BoardRunning && Root)) {
        part.reset();
        return;
    }
    if (IsDeferredDelete(*part)) {
        // Already queued, and so already owned by the queue: this second owner must not free it.
        (void)part.release();
        return;
    }
    TObj* const raw = part.get();
    DeferredOps.push_back(DeferredOp{raw, DeferredKind::Delete, argument, std::move(part)});
}

void TSimMainF::DeferOnce(TObj& part, DeferredKind kind, TObj* argument) {
    if (BoardRunning && Root && !IsQueued(part, kind))
        DeferredOps.push_back(DeferredOp{&part, kind, argument, nullptr});
}

void TSimMainF::DeferRecompile(TObj& part, TObj* argument) {
    DeferOnce(part, DeferredKind::Recompile, argument);
}

void TSimMainF::DeferRecordReload(TObj& part, TObj* argument) {
    DeferOnce(part, DeferredKind::RecordReload, argument);
}

void TSimMainF::RunDeferredOperations() {
    // Taken out first: operations queued meanwhile wait for the next tick.
    std::vector<DeferredOp> queue = std::move(DeferredOps);
    DeferredOps.clear();
    std::vector<DeferredOp>* const outer = inFlight_;
    inFlight_ = &queue;
    struct Restore {
        std::vector<DeferredOp>*& slot;
        std::vector<DeferredOp>* value;
        ~Restore() { slot = value; }
    } restore{inFlight_, outer};
    // Every deletion comes first, then every recompile, then every reload, each in queue order.
    // ForgetRunPart clears the part of a queued operation whose part is destroyed meanwhile.
    for (DeferredOp& op : queue) {
        TObj* part = op.Part;
        if (op.Kind != DeferredKind::Delete || !part) continue;
        if (part == SelectedPart) {
            DropSelection();
        }
        if (Root && Root->ContainsPart(part)) {
            DeactivateObjectTree(part);
            MainWindowServices().ForgetPart(part, nullptr, -2, op.Argument);
            TObj::UnlinkConnectors(*part, nullptr);
        }
        op.Part = nullptr;
        op.Owned.reset();
    }
    // A part whose program a script changed is compiled again whatever its kind: its old code
    // would otherwise keep running for the rest of the run.
    for (const DeferredOp& op : queue) {
        TObj* part = op.Part;
        if (op.Kind != DeferredKind::Recompile || !part || !Root || !Root->ContainsPart(part)) continue;
        ProgServices().CompileObject(*part, true);
        if (RunEditors().InfoWindowPart() == part) RunEditors().InfoWindowRefreshText();
    }
    for (const DeferredOp& op : queue) {
        TObj* part = op.Part;
        if (op.Kind != DeferredKind::RecordReload || !part || !Root || !Root->ContainsPart(part)) continue;
        if (part->Kind == KindRecording) RunRecording().ReloadRecordText(*part);
    }
}

void TSimMainF::ForgetRunPart(TObj& part) {
    // Recompiles and reloads queued for the part would reach freed memory.
    std::erase_if(DeferredOps, [&](const DeferredOp& op) { return op.Part == &part && !op.Owned; });
    if (inFlight_) {
        for (DeferredOp& op : *inFlight_) {
            if (op.Part == &part && !op.Owned) op.Part = nullptr;
        }
    }
    // Whatever the run state, no list of the engine may keep a part that is going.
    ForgetContactsOf(part);
    ForgetStampsOf(part);
    ForgetCardsOf(part);
    if (SavedRun)
        std::erase_if(SavedRun->Parts, [&](const TSavedPart& saved) { return saved.Part == &part; });
    if (CurrentPart == &part) CurrentPart = nullptr;
    if (!BoardRunning) return;
    std::erase(TimedTables, &part);
    std::erase(RelinkedParts, &part);
    if (RunEditors().InfoWindowExists() && RunEditors().InfoWindowPart() == &part)
        RunEditors().ShowExprPosition(Root != &part ? Root : nullptr, -1, 0);
    if (&part == SelectedPart) {
        DropSelection();
    }
    if (&part == PortDragPart) PortDragPart = nullptr;
    if (&part == KeyDownPart) KeyDownPart = nullptr;
    if (&part == KeyPressPart) KeyPressPart = nullptr;
    if (&part == KeyUpPart) KeyUpPart = nullptr;
    PublishRunState();
    run_internal::StopKindPlayback(part);
    if (AnimatedParts) {
        std::erase(*AnimatedParts, &part);
        if (&part == Root) BoardToolServices().SetPageButtonHighlight(false);
        MainWindowServices().RequestTitleRefresh();
    }
}

}  // namespace tallisk
