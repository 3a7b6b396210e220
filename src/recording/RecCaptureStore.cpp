// The undo history: every user change is inserted at the history position with the value from
// before the change, so that one entry serves undo and redo.
#include <cstdio>

#include "board/QzExe.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "recording/CommToKXLink.h"
#include "recording/RecCapture.h"
#include "recording/RecCaptureInternal.h"
#include "recording/RecHistory.h"
#include "recording/RecModelGaps.h"

namespace tallisk {

namespace {

constexpr std::int32_t kSameTickBit = 0x20000000;

std::int32_t CodeWord(std::int32_t pageId, std::int32_t code) { return (pageId & 0xFFFFF) << 8 | code; }

// The history entry of a part: -1 for a board root, else its `historyTable` index (added when
// missing).  The last index found is tried first, then the part or its path from the root.
std::int32_t HistoryTarget(TRecObjData& r, TObj& part) {
    if (!part.Parent) return RecBoardTarget;
    auto& table = r.historyTable;
    const auto last = static_cast<std::size_t>(r.historyLastIndex);
    if (last < table.size() && table[last].part == &part) return r.historyLastIndex;
    const std::string path = part.GetPathBelowRoot();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].part == &part || (!table[i].part && table[i].path == path)) {
            table[i].part = &part;
            table[i].missing = false;
            r.historyLastIndex = static_cast<std::int32_t>(i);
            return r.historyLastIndex;
        }
    }
    table.push_back({path, &part, false});
    r.historyLastIndex = static_cast<std::int32_t>(table.size() - 1);
    return r.historyLastIndex;
}

void Insert(TRecObjData& r, std::int32_t target, std::int32_t codeWord, std::int32_t valueWord) {
    const auto at = r.events.begin() + r.historyPos;
    r.events.insert(at, {target, codeWord, valueWord});
    r.historyPos += 3;
    ++r.historyChanges;
    LimitHistory(r);
}

// Entries stored in one run tick form one group: the entry before the insert position is marked.
void GroupWithPrevious(TRecObjData& r) {
    const std::int32_t tick = TRecObjData::CurrentTick();
    if (tick == r.historyTick) {
        // An entry that ended an operation (a stroke whose pointer went up) is never tied to the
        // next one: on a slow machine the next stroke may well come within the same tick.
        std::int32_t* previous =
            r.historyPos >= 3 ? &r.events[static_cast<std::size_t>(r.historyPos) - 2] : nullptr;
        if (previous && !(*previous & HistoryOperationEndBit)) *previous |= kSameTickBit;
    } else {
        r.historyTick = tick;
    }
}

std::int32_t ParentPage(TObj& part, std::int32_t page) {
    if (!part.Parent) return NoPage;
    return capture::PageIdOf(*part.Parent, page < 0 ? part.Parent->CurPage : page);
}

}  // namespace

void StoreChangeUndo(TRecObjData& r, TObj& part, std::int32_t code, const void* oldValue) {
    if (!oldValue) return;
    double scaled = 0;
    const void* value = oldValue;
    if (code == 6 || code == 8) {
        scaled = *static_cast<const double*>(oldValue) * (code == 6 ? part.Width : part.Height);
        value = &scaled;
        ++code;
    } else if (code == 1) {
        code = 103;
    }
    GroupWithPrevious(r);
    const std::int32_t target = HistoryTarget(r, part);
    std::int32_t valueWord = EncodeGivenValue(r, part, code, value);
    // The exchange of an entry writes the replaced value back into the pool, which an immediate
    // integer has no room for: numbers of the history always live in the pool.
    if (RecValueKind(valueWord) == RecInt)
        valueWord = RecValueWord(RecDouble, r.PushPoolValue(RecImmediateValue(valueWord)));
    Insert(r, target, CodeWord(capture::ParentPageId(part), code), valueWord);
}

void StoreDrawingUndo(TRecObjData& r, const IntRect* rect, std::int32_t page, TObj* /*source*/,
                      std::int32_t flag) {
    if (page == -2) return;
    TQzExeDM* engine = CommToKXLinkF ? CommToKXLinkF->Engine() : nullptr;
    if (!engine || !engine->Board || !engine->SnapshotPixels) return;
    TQzDrawDataCache* layer = engine->FindOrLoadLayer(page);
    if (!layer || layer->Width != engine->SnapshotWidth || layer->Height != engine->SnapshotHeight) return;
    const std::int32_t value =
        capture::AddLayerBlob(r, rect, page, engine->SnapshotPixels.get(), flag == 0, nullptr);
    if (value == 0) return;
    GroupWithPrevious(r);
    Insert(r, RecBoardTarget, CodeWord(capture::PageIdOf(*engine->Board, page), reccode::Drawing), value);
}

void StoreViewUndo(TRecObjData& r, const TViewFractions& before, const TViewFractions& after) {
    const std::int32_t first = r.PushPoolValue(before[0]);
    for (std::size_t i = 1; i < 4; ++i) r.PushPoolValue(before[i]);
    for (const double v : after) r.PushPoolValue(v);
    Insert(r, RecBoardTarget, CodeWord(NoPage, 52), RecValueWord(RecFourDoubles, first));
}

void StoreImageUndo(TRecObjData& r, TObj& part, const TImg& before, std::int32_t page) {
    const std::int32_t target = HistoryTarget(r, part);
    Insert(r, target, CodeWord(capture::PageIdOf(part, page), 91),
           capture::AddImageBlob(r, part, before, page));
}

void StoreSettingsUndo(TRecObjData& r, TObj& part) {
    const std::int32_t target = HistoryTarget(r, part);
    Insert(r, target, CodeWord(capture::ParentPageId(part), 93), r.AddSettingsBlob(part));
}

void StoreTextCommandUndo(TRecObjData& r, TObj& part, std::int32_t code, const std::string& before,
                          std::int32_t page) {
    if (code != 53 && code != 63) return;
    std::string text = before;
    if (code == 53) {
        char number[16];
        std::snprintf(number, sizeof number, "%i", static_cast<int>(part.GetZOrder(page)));
        text = number;
    }
    const std::int32_t target = HistoryTarget(r, part);
    Insert(r, target, CodeWord(ParentPage(part, page), code), r.EncodeString(text));
}

void StoreRenameUndo(TRecObjData& r, const std::string& oldName, TObj& part) {
    Insert(r, RecBoardTarget, CodeWord(NoPage, 94),
           r.EncodeString(capture::RenameText(part, part.Name, oldName)));
}

void StorePartReplacedUndo(TRecObjData& r, TObj* oldPart, TObj* newPart, std::int32_t pageId) {
    if (!oldPart && newPart && (newPart->Settings.DragByte() & 7) == 7) return;
    Insert(r, RecBoardTarget, CodeWord(pageId, 90),
           capture::AddReplacedPartBlob(r, oldPart, newPart, pageId));
}

void StorePageListUndo(TRecObjData& r, TObj& board, std::int32_t from, std::int32_t to) {
    const std::int32_t target = HistoryTarget(r, board);
    Insert(r, target, CodeWord(capture::ParentPageId(board), 95),
           capture::AddPageListBlob(r, board, to, from));
}

void StoreConnectorsUndo(TRecObjData& r, TObj& part) {
    const std::int32_t target = HistoryTarget(r, part);
    Insert(r, target, CodeWord(capture::ParentPageId(part), 104), r.AddConnectorBlob(part));
}

void StoreParentChildUndo(TRecObjData& r, TObj& part) {
    const std::int32_t target = HistoryTarget(r, part);
    Insert(r, target, CodeWord(capture::ParentPageId(part), 105), r.AddPlacementBlob(part));
}

}  // namespace tallisk
