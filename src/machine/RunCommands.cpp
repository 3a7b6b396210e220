// The page commands: start, stop and steer a part's page animation, and set its page times.
#include "machine/RunCommands.h"

#include <algorithm>
#include <cmath>

#include "common/NumberText.h"
#include "expr/Opcode.h"
#include "machine/Exec.h"
#include "machine/ExecInternal.h"
#include "machine/RunCommandServices.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// Marks the part changed in every respect after its page times changed.
void MarkPageTimesChanged(TObj& part) { TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll); }

// A null part or a call outside run mode starts nothing, yet 0 is still pushed, so the statement
// finds one result on the stack either way.
void StartAnimation(TExecDM& machine, TObj* part, std::int32_t count, std::int32_t waitMs) {
    if (part && exec_internal::RunMode()) CommandRunEngine().StartAnimation(*part, count, waitMs, part);
    machine.PushInt(0);
}

void OpRunWithDefaults(TExecDM& m) {
    TObj* part = CommandPart(m, m.ReadOperand());
    // The settings are read before StartAnimation makes its own null check, hence the test here.
    StartAnimation(m, part, part ? part->Settings.AnimCount() : 0, -1);
}

void OpRunWithCount(TExecDM& m) {
    TObj* part = CommandPart(m, m.ReadOperand());
    const std::int32_t count = TruncateToInt32(PopNumber(m));
    StartAnimation(m, part, count, -1);
}

// Operands come off the stack in reverse: the wait lies on top, the count below it. Both are
// popped even when the part is null, which keeps the stack balanced.
void OpRunWithCountAndWait(TExecDM& m) {
    TObj* part = CommandPart(m, m.ReadOperand());
    const double seconds = PopNumber(m);
    const std::int32_t count = TruncateToInt32(PopNumber(m));
    // Rounds to the nearest millisecond: 1.2346 s gives 1235.1 and so 1235. Floor keeps -0.002 s
    // at -2, and a negative wait selects the random one.
    StartAnimation(m, part, count, TruncToInt32(std::floor(seconds * 1000 + 0.5)));
}

void OpStopAnimation(TExecDM& m) {
    TObj* part = CommandPart(m, m.ReadOperand());
    if (part && exec_internal::RunMode()) {
        // A glide is ended separately from the page animation, and only if one is running.
        if (part->Settings.GlideRunning()) CommandRunEngine().StopGotoPage(*part);
        CommandRunEngine().StopAnimation(*part, part);
    }
    m.PushInt(0);
}

// Tells the change hub where the page stands before the glide starts, so that recordings and
// linked machines see the move.
void GlideTo(TExecDM& m, TObj& part, double target) {
    const double position = part.PagePos;
    ChangeHub().NotifyPropertyChanged(part, 1, m.CurrentPart, &position, -1);
    CommandRunEngine().GotoPage(part, target);
}

void OpGotoTarget(TExecDM& m) {
    TObj* part = CommandPart(m, m.ReadOperand());
    const double target = PopNumber(m);
    if (part && exec_internal::RunMode()) GlideTo(m, *part, target);
    m.PushInt(0);
}

void OpGotoFromStart(TExecDM& m) {
    TObj* part = CommandPart(m, m.ReadOperand());
    const double target = PopNumber(m);
    const double start = PopNumber(m);
    if (part && exec_internal::RunMode()) {
        // Must precede GlideTo, which reads PagePos and reports it as the position the glide
        // leaves from.
        part->SetPagePos(start);
        GlideTo(m, *part, target);
    }
    m.PushInt(0);
}

void OpSetPageTime(TExecDM& m) {
    TObj* part = CommandPart(m, m.ReadOperand());
    const std::int32_t ms = PageTimeMs(PopNumber(m));
    if (part) {
        if (m.RepetitionCount != 0) {
            // A repeating statement visits every page.
            m.RaiseRepetitionCount(part->PageCount());
            // The repetition count can exceed this part's pages, for instance when it has none, so
            // the index is checked before it is used as a page.
            if (m.RepetitionIndex < part->PageCount()) part->SetPageTime(m.RepetitionIndex, ms);
        } else {
            // Outside a repetition one time is meant for the whole part, so the times of single
            // pages are dropped along with setting the default.
            part->PageTimes.reset();
            part->Settings.SetDefaultPageTime(ms);
        }
        MarkPageTimesChanged(*part);
    }
    m.PushInt(0);
}

void OpSetPageTimeOfPage(TExecDM& m) {
    TObj* part = CommandPart(m, m.ReadOperand());
    const std::int32_t ms = PageTimeMs(PopNumber(m));
    const std::int32_t page = TruncateToInt32(PopNumber(m));
    // Without pages the upper bound below would be -1, and std::clamp requires that it not be
    // under the lower one.
    if (part && part->PageCount() > 0) {
        // Pages count from 0, and one out of range lands on the nearest end: of 5 pages, 7 becomes
        // 4 and -3 becomes 0.
        part->SetPageTime(std::clamp(page, 0, part->PageCount() - 1), ms);
        MarkPageTimesChanged(*part);
    }
    m.PushInt(0);
}

}  // namespace

std::int32_t PageTimeMs(double seconds) { return TruncToInt32(std::trunc(seconds * 1000 + 0.5)); }

void RegisterRunCommandHandlers() {
    SetOpHandler(OpRun0, OpRunWithDefaults);
    SetOpHandler(OpRun1, OpRunWithCount);
    SetOpHandler(OpRun2, OpRunWithCountAndWait);
    SetOpHandler(OpStop, OpStopAnimation);
    SetOpHandler(OpGoto1, OpGotoTarget);
    SetOpHandler(OpGoto2, OpGotoFromStart);
    SetOpHandler(OpSetPageTime1, OpSetPageTime);
    SetOpHandler(OpSetPageTime2, OpSetPageTimeOfPage);
}

}  // namespace tallisk
