// The one report path for errors found while statements run.
#include <string>

#include "common/TextHelpers.h"
#include "expr/Prog.h"
#include "machine/Exec.h"
#include "machine/ExecInternal.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

// Sets the pending part and text as "kind:message" (kind 7 and "x" give "7:x"), fires event 43 on
// the part if asked, then decides whether to show anything. With neither a part nor a current
// root, no event fires and the message is printed without a path.
void Report(TExecDM* machine, TObj* part, std::int32_t kind, const std::string& message, bool fireEvent) {
    TRunShared& run = RunShared();
    if (!part) part = run.CurrentRoot;
    // A handler of "@error" may fail in turn: its report must not take the outer one's place.
    TObj* const outerPart = run.PendingErrorPart;
    const std::string outerText = run.PendingErrorText;

    run.PendingErrorPart = part;
    run.PendingErrorText = std::to_string(kind) + ":" + message;
    if (part && fireEvent) TObj::FireEvent(*part, 43);
    // Both switches act after the event, so they silence the display without stopping the event.
    if (kind == 1 && !run.ShowCalcErrors) run.PendingErrorText.clear();
    if (run.HideExecErrMessages) run.PendingErrorText.clear();
    run.PendingErrorPart = nullptr;
    // Read before the outer text is put back. Code run by the event can also silence the report by
    // emptying the pending text, but what gets printed is still `message`.
    const bool show = !run.PendingErrorText.empty();

    run.PendingErrorPart = outerPart;
    run.PendingErrorText = outerText;
    if (!show) return;
    if (ProgF) ProgF->CompileErrorFlag = true;
    MachineRunEngine().MakeRoomForError();
    if (machine) MachineInfoWindow().ShowRunStack(*machine, machine->GetRunDepth(), " << RunTime Err >>");
    if (part) {
        const std::string path = part->GetPath();
        PrintObjectMessage(&path, message);
    } else {
        PrintObjectMessage(nullptr, message);
    }
}

}  // namespace

void ReportRuntimeError(TExecDM* machine, TObj* part, std::int32_t kind, const std::string& message) {
    Report(machine, part, kind, message, true);
}

namespace exec_internal {

void ReportRuntimeErrorQuietly(TExecDM* machine, TObj* part, std::int32_t kind, const std::string& message) {
    Report(machine, part, kind, message, false);
}

}  // namespace exec_internal
}  // namespace tallisk
