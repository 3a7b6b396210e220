// The hub's side of undo and redo: commands store a request word, and the run tick carries it
// out on the undo history between two runs of the board's scripts.
#include "recording/CommToKXLink.h"
#include "recording/RecHistory.h"
#include "recording/RecObjData.h"
#include "recording/RecordingNeighbours.h"

namespace tallisk {

void TCommToKXLinkF::RequestGoto(std::int32_t value) {
    if (value == RememberPosition) {
        rememberedPosition_ = GetUndoPosition();
        return;
    }
    request_ = RequestGotoStep;
    gotoOffset_ = value;
}

void TCommToKXLinkF::DispatchUndoRequest() {
    TRecObjData& history = UndoRecorder();
    const std::int32_t request = request_;
    stepping_ = true;
    // A page turned back by the history shows what it showed: nothing behind it is frozen anew.
    const bool suppressed = RecordingPageSnapshots().SuppressPageSnapshots(true);
    try {
        std::int32_t steps = 0;
        if (request == RequestUndoStep)
            steps = UndoStepCount(history);
        else if (request == RequestRedoStep)
            steps = RedoStepCount(history);
        else if (request == RequestGotoStep)
            steps = StepsToPosition(history, rememberedPosition_, gotoOffset_);
        if (steps != 0) StepHistory(history, steps);
    } catch (...) {
        // A failed step leaves the history where it stood; the next tick runs normally.
    }
    RecordingPageSnapshots().SuppressPageSnapshots(suppressed);
    stepping_ = false;
    request_ = NoRequest;
}

void TCommToKXLinkF::EndUndoStep() { tallisk::EndUndoStep(UndoRecorder()); }

std::int32_t TCommToKXLinkF::GetUndoPosition() { return UndoRecorder().historyPos; }

std::uint64_t TCommToKXLinkF::ChangeCount() { return UndoRecorder().historyChanges; }

void TCommToKXLinkF::ClearUndoHistory() { TrimHistory(UndoRecorder(), 0, false, -1); }

}  // namespace tallisk
