// Export runs: movie and image-sequence exports play a board offline, step by step as fast as they
// can, and must leave the live run exactly as it was.  The live run state is set aside at the
// begin and put back at the end; meanwhile the main loop does nothing.
#include <algorithm>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/RunInternal.h"
#include "run/RunNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {

using namespace run_internal;

namespace {

void SaveTree(TObj& part, std::vector<TSimMainF::TSavedPart>& parts) {
    parts.push_back({&part, part.Settings, part.PagePos, part.AnimWait});
    for (const auto& child : part.Children) SaveTree(*child, parts);
}

void PauseMedia(bool paused) {
    TRunMedia& media = RunMedia();
    if (media.MidiExists()) media.PauseMidi(paused);
    media.PauseSound(paused);
}

}  // namespace

void TSimMainF::BeginExportRun(TObj& part, double startPagePos) {
    TObj& root = part.Parent ? *RootOf(part) : part;
    ExportRunning = true;
    ExportRoot = &root;
    PauseMedia(true);
    ExportLeft = 0;
    ExportTop = 0;
    ExportRight = 1;
    ExportBottom = 1;
    if (ViewBounds.left < ViewBounds.right && Root && Root->Width > 0 && Root->Height > 0) {
        const double w = Root->Width, h = Root->Height;
        ExportLeft = ViewBounds.left / w;
        ExportTop = ViewBounds.top / h;
        ExportRight = ViewBounds.right / w;
        ExportBottom = ViewBounds.bottom / h;
    }
    // A second begin within one export keeps the live state it set aside first.
    if (!SavedRun) {
        SavedRun = std::make_unique<TSavedRun>();
        SavedRun->BoardRunning = BoardRunning;
        SavedRun->Paused = Paused;
        SavedRun->RunSpeed = RunSpeed;
        SavedRun->Root = Root;
        SavedRun->CurrentPart = CurrentPart;
        SavedRun->AnimatedParts = std::move(AnimatedParts);
        SavedRun->SimTime = SimTime;
        SaveTree(root, SavedRun->Parts);
        RunChangeHub().SuspendPlayersForExport(true);
    }
    AnimatedParts = std::make_unique<std::vector<TObj*>>();
    TObjSettings& s = root.Settings;
    s.DispAnim() = 0;
    s.LoopAnim() = 0;
    s.StepAnim() = 1;
    s.SetGlideTarget(-1.0);
    // A fresh run of the board: the live pause does not hold it.
    BoardRunning = 1;
    Paused = false;
    SimTime = 0;
    Root = &root;
    CurrentPart = &root;
    RunSpeed = 100;
    PublishRunState();
    root.SetPagePos(startPagePos);
    s.SetGlideStart(startPagePos);
    root.SetTargetPage(-1);
    DeactivateObjectTree(&root);
    PrepareObjectsForRun(root);
    ActivateObjectTree(&root);
    StartAnimation(root, 1, 0, &root);
    CollectChangedValues(nullptr);
}

void TSimMainF::SetExportView(double left, double top, double right, double bottom) {
    const TObj* board = ExportRoot ? ExportRoot : Root;
    if (left == 0 && top == 0 && right == 1 && bottom == 1 && ExportClip.left < ExportClip.right && board &&
        board->Width > 0 && board->Height > 0) {
        const double w = board->Width, h = board->Height;
        left = ExportClip.left / w;
        top = ExportClip.top / h;
        right = ExportClip.right / w;
        bottom = ExportClip.bottom / h;
    }
    ExportLeft = left;
    ExportTop = top;
    ExportRight = right;
    ExportBottom = bottom;
}

void TSimMainF::EndTimedTables() {
    for (std::size_t i = TimedTables.size(); i-- > 0;) {
        if (i >= TimedTables.size()) continue;
        TObj* table = TimedTables[i];
        if (RunTables().TableStepStamp(*table) + 10 < SimTime) {
            RunTables().EndTableMoment(*table);
            TObj::SetDirtyFlags(*table, table->DirtyFlags | DirtyAll);
            TimedTables.erase(TimedTables.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void TSimMainF::RunExportStep() {
    PublishRunState();
    FlushChangedValues();
    RunEventHandlers(StepHandlers, StepEvent);
    AdvanceAnimations();
    if (!DrawStamps.empty()) ApplyDrawStamps();
    ServiceDuringWork();
    // Deferred operations stay queued: the live run's next tick carries them out, so no part is
    // destroyed before the main window and the tree have let go of it.
    EndTimedTables();
    ++SimTime;
    PublishRunState();
}

void TSimMainF::AdvanceExportRun(std::int32_t ms) {
    if (!ExportRunning || ms < 0) return;
    const auto steps = static_cast<std::uint32_t>(ms / 10);
    while (SimTime < steps && ExportRunning) RunExportStep();
}

void TSimMainF::EndExportRun() {
    if (!ExportRunning) return;
    ExportRunning = false;
    PauseMedia(false);
    ExportRoot = nullptr;
    if (std::unique_ptr<TSavedRun> saved = std::move(SavedRun)) {
        BoardRunning = saved->BoardRunning;
        if (BoardRunning) {
            EngineRunning = true;
            RunInProgress = true;
        }
        Paused = saved->Paused;
        RunSpeed = saved->RunSpeed;
        Root = saved->Root;
        CurrentPart = saved->CurrentPart;
        AnimatedParts = std::move(saved->AnimatedParts);
        SimTime = saved->SimTime;
        // The exported tree's animation settings and pages as the live run had them.
        for (const TSavedPart& p : saved->Parts) {
            p.Part->Settings = p.Settings;
            p.Part->AnimWait = p.Wait;
            if (p.Part->PagePos != p.PagePos) {
                p.Part->SetPagePosQuiet(p.PagePos);
                TObj::SetDirtyFlags(*p.Part, p.Part->DirtyFlags | DirtyAll);
            }
        }
        RunChangeHub().SuspendPlayersForExport(false);
    }
    // The time the export took makes no catch-up steps of the live run.
    ResyncRequested = true;
    PublishRunState();
    RenderStartHook();
    CollectChangedValues(nullptr);
    RunBoard().EndExportLayer();
    BoardToolServices().SetPageButtonHighlight(Root && Root->Settings.AnimRunning());
}

}  // namespace tallisk
