// Recordings made whole at once rather than by capturing: a page's parts put back as they are now,
// a jump to a page, and the upkeep a placed board-recording segment needs.
#include "board/QzExe.h"
#include "parts/Obj.h"
#include "recording/RecCapture.h"
#include "recording/RecCaptureInternal.h"
#include "recording/RecEvent.h"
#include "recording/RecObjData.h"

namespace tallisk {

namespace {

using capture::Append;

// The codes a page snapshot puts back, in this order: page, X, Y, scale X, scale Y, angle, alpha,
// data.
constexpr std::int32_t kSnapshotCodes[] = {103, 2, 3, 6, 8, 5, 4, 14};

// Stamps the times, writes the record text and leaves the recording ready to play.
void FinishWholeRecording(TRecObjData& r) {
    r.startTime = CurrentExportTime();
    r.stopTime = r.startTime;
    r.WriteRecordText();
    r.state = RecStopped;
}

}  // namespace

void RecordPageSnapshot(TRecObjData& r, TObj& pagePart) {
    const std::int32_t page = pagePart.CurPage;
    if (page < 0 || page >= pagePart.PageCount()) return;
    const auto& placements = pagePart.PageList[static_cast<std::size_t>(page)].Placements;
    if (placements.empty()) return;
    Append(r, RecWaitTarget, 0, 1);
    for (const auto& placement : placements) {
        TObj* part = placement ? placement->Child : nullptr;
        if (!part || part == &r.Owner() || part->Kind == KindRecording) continue;
        const std::int32_t index = r.PartIndex(*part);
        for (const std::int32_t code : kSnapshotCodes)
            Append(r, index, RecHeaderMark | code, EncodeProperty(r, *part, code, nullptr, nullptr));
    }
    FinishWholeRecording(r);
}

void RecordPageJump(TRecObjData& r, TObj& part, std::int32_t page) {
    Append(r, RecWaitTarget, 0, 1);
    const std::int32_t pooled = r.PushPoolValue(static_cast<double>(capture::PageIdOf(part, page)));
    Append(r, r.PartIndex(part), 103, RecValueWord(RecDouble, pooled));
    FinishWholeRecording(r);
}

void ShortenFinalWait(TRecObjData& r) {
    const std::size_t n = r.events.size();
    if (n < 3 || r.events[n - 3] != RecWaitTarget) return;
    r.events[n - 1] = 1;
    r.WriteRecordText();
}

void DropBoardPageEvents(TRecObjData& r) {
    TObj* board = r.Owner().Root;
    if (!board || r.events.size() < 3) return;
    for (std::size_t i = r.events.size() / 3; i-- > 0;) {
        const std::size_t at = i * 3;
        if (r.events[at] == RecWaitTarget || RecIsVariable(r.events[at + 1])) continue;
        if (RecCode(r.events[at + 1]) != 103 || r.ResolvePart(r.events[at]) != board) continue;
        r.events.erase(r.events.begin() + static_cast<std::ptrdiff_t>(at),
                       r.events.begin() + static_cast<std::ptrdiff_t>(at + 3));
    }
}

}  // namespace tallisk
