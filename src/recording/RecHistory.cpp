/*
 * Moves a recorder's undo history back and forth and keeps its size in bounds. The history is one
 * list of three-word entries with historyPos as the border: entries before it can be undone, those
 * from it on redone. StepHistory walks from that border, applies entry after entry and moves the
 * border at the end. Geometry is applied in two passes, first to the part's values and later to
 * its placements. Cutting entries also shrinks the value, string and blob pools, so the remaining
 * value words get new indexes.
 */
#include "recording/RecHistory.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "board/QzExe.h"
#include "machine/ExecServices.h"
#include "parts/Obj.h"
#include "recording/CommToKXLink.h"
#include "recording/RecApply.h"
#include "recording/RecLayerDiff.h"
#include "recording/RecModelGaps.h"
#include "recording/RecObjData.h"
#include "run/RunUnits.h"

namespace tallisk {

namespace {

// Sizes and positions in the history count words, not entries. An entry starts at a multiple of
// three, with its code word one further on.
std::int32_t Size(const TRecObjData& r) { return static_cast<std::int32_t>(r.events.size()); }
std::int32_t CodeWordAt(const TRecObjData& r, std::int32_t word) {
    return r.events[static_cast<std::size_t>(word) + 1];
}
// The bit sits on the earlier of two tied entries: when it is set at i, the entry at i + 3 belongs
// to the same step. The last entry of a step lacks it.
bool SameTick(const TRecObjData& r, std::int32_t word) {
    return (CodeWordAt(r, word) & HistorySameTickBit) != 0;
}
bool OperationEnd(const TRecObjData& r, std::int32_t word) {
    return (CodeWordAt(r, word) & HistoryOperationEndBit) != 0;
}

// The drawing engine's undo and redo buttons follow the history of the hub.
void UpdateButtons(const TRecObjData& r) {
    // Other recorders share these functions, so their changes must leave the buttons alone.
    if (!CommToKXLinkF || &CommToKXLinkF->UndoRecorder() != &r) return;
    TQzExeDM* engine = CommToKXLinkF->Engine();
    if (!engine) return;
    // The engine redraws the two buttons and marks the board edited when undo becomes possible.
    engine->SetUndoRedoState(r.historyPos > 0, r.historyPos < Size(r));
}

// The part an entry names: -1 (or an index outside the table) is the board the run engine runs;
// a table entry is resolved by its path from that board once and kept.
TObj* EntryPart(TRecObjData& r, std::int32_t target) {
    TObj* board = TCommToKXLinkF::RunBoard();
    if (target < 0 || static_cast<std::size_t>(target) >= r.historyTable.size()) return board;
    TRecPartEntry& entry = r.historyTable[static_cast<std::size_t>(target)];
    // A failed lookup leaves the pointer null, so the path is tried again the next time.
    // RenameInHistory relies on this when it clears the pointer.
    if (!entry.part && board) entry.part = board->FindDescendantByPath(entry.path.c_str());
    return entry.part;
}

// The page index of a page id on the part's parent, or on the part itself without one.
std::int32_t EntryPage(TObj& part, std::int32_t codeWord) {
    TObj& holder = part.Parent ? *part.Parent : part;
    return holder.FindPageById(RecPageId(codeWord));
}

// Gives null for a word of another kind or an index outside the pool. The blob stays owned by the
// recorder, and LoadBlob runs before its pointer is taken from the slot.
TRecArrayData* EntryBlob(TRecObjData& r, std::int32_t valueWord) {
    if (RecValueKind(valueWord) != RecBlob || valueWord >= RecFirstUnpooledWord) return nullptr;
    const std::int32_t index = RecPayload(valueWord);
    if (static_cast<std::size_t>(index) >= r.blobs.size()) return nullptr;
    r.LoadBlob(index);
    return r.blobs[static_cast<std::size_t>(index)].get();
}

bool IsGeometryEntry(const TRecObjData& r, std::int32_t word) {
    const std::int32_t codeWord = CodeWordAt(r, word);
    const std::int32_t code = RecCode(codeWord);
    return !RecIsVariable(codeWord) && code >= 1 && code <= 9;
}

// The geometry entries of a step change the parts' own values; their placements take them once
// the step is through, or before an entry of another kind: a page turned or pages moved in the
// same step apply the placements to the parts, which must hold the step's geometry by then.
class PendingPlacements {
public:
    explicit PendingPlacements(TRecObjData& r) : r_(r) {}
    // Must be called before the entry at `word` is applied: an entry of another kind needs the
    // waiting placements flushed first, while a geometry entry joins the queue.
    void Before(std::int32_t word) {
        if (word >= 0 && word + 3 <= Size(r_) && IsGeometryEntry(r_, word))
            words_.push_back(word);
        else
            Flush();
    }
    // Runs in the order of application. There is no destructor that flushes, so whoever walks the
    // entries has to call this at the end.
    void Flush() {
        for (const std::int32_t word : words_) ReapplyPlacement(r_, word);
        words_.clear();
    }

private:
    TRecObjData& r_;
    std::vector<std::int32_t> words_;
};

}  // namespace

void EndUndoStep(TRecObjData& r) {
    // The entry just before historyPos gets the mark: at position 9 it starts at 6, and its code
    // word is 9 - 2 = 7.
    if (r.historyPos >= 3 && r.historyPos <= Size(r))
        r.events[static_cast<std::size_t>(r.historyPos) - 2] |= HistoryOperationEndBit;
}

// Counts the steps back to the previous operation end, as a negative number that StepHistory takes
// as it is. An operation of two tied entries and a single one gives -2. With nothing to count the
// result is still -1.
std::int32_t UndoStepCount(const TRecObjData& r) {
    std::int32_t steps = 0;
    for (std::int32_t i = std::min(r.historyPos, Size(r)) - 3; i >= 0; i -= 3) {
        if (!SameTick(r, i)) --steps;
        if (i >= 3 && OperationEnd(r, i - 3)) break;
    }
    return steps == 0 ? -1 : steps;
}

std::int32_t RedoStepCount(const TRecObjData& r) {
    std::int32_t steps = 0;
    for (std::int32_t i = std::max(r.historyPos, 0); i + 3 <= Size(r); i += 3) {
        // Only the last entry of a step lacks the tie, so each step counts once however many
        // entries it has.
        if (!SameTick(r, i)) ++steps;
        if (OperationEnd(r, i)) break;
    }
    return steps == 0 ? 1 : steps;
}

// Gives the signed step count that takes historyPos to a place `operations` steps away from
// `position`; with 0 it is `position` itself, rounded down to an entry. With four untied entries,
// historyPos 12, position 6 and operations -1, the goal is word 3 and the result -3.
std::int32_t StepsToPosition(const TRecObjData& r, std::int32_t position, std::int32_t operations) {
    const std::int32_t size = Size(r);
    const std::int32_t a = std::clamp(position, 0, size) / 3 * 3;
    std::int32_t t = a;
    if (operations < 0) {
        std::int32_t n = operations;
        std::int32_t i = a - 3;
        t = 0;
        for (; i >= 0; i -= 3) {
            // An entry tied to the one before it is not the start of a step, so the walk goes on
            // to the first entry of the group.
            if (i >= 3 && SameTick(r, i - 3)) continue;
            t = i;
            if (n == -1) break;
            ++n;
        }
        t = std::max(t, 0);
    } else if (operations > 0) {
        std::int32_t n = operations;
        t = size;
        for (std::int32_t i = a; i + 3 <= size; i += 3) {
            if (SameTick(r, i)) continue;
            if (--n == 0) {
                t = i + 3;
                break;
            }
        }
    }
    std::int32_t steps = 0;
    if (t < r.historyPos) {
        // Going back, a step is counted at its first entry; going forward, at its last.
        // StepHistory counts the same way.
        for (std::int32_t e = r.historyPos - 3; e >= t; e -= 3)
            if (e < 3 || !SameTick(r, e - 3)) --steps;
    } else if (t > r.historyPos) {
        for (std::int32_t e = r.historyPos; e < t && e + 3 <= size; e += 3)
            if (!SameTick(r, e)) ++steps;
    }
    return steps;
}

// Negative steps undo, positive ones redo, and a step's tied entries are applied together. Undo
// runs through them from last to first, so that later changes are taken back before earlier ones.
void StepHistory(TRecObjData& r, std::int32_t steps) {
    if (RunShared().SelectedPart) SimMainUnits().SelectRunObject(nullptr);
    const std::int32_t old = std::min(r.historyPos, Size(r));
    std::int32_t now = old;
    PendingPlacements placements(r);
    if (steps < 0) {
        if (old == 0) return;
        std::int32_t n = steps;
        std::int32_t i = old - 3;
        while (i >= 0) {
            placements.Before(i);
            ApplyHistoryEntry(r, i);
            // The size is read anew after each entry, in case the list has become shorter during
            // the call.
            if (i >= Size(r)) break;
            if (i >= 3 && SameTick(r, i - 3)) {
                i -= 3;
                continue;
            }
            // The index stays on the first entry of the last undone step, which is the new border.
            // If the entries run out first it ends at -3 and is raised to 0 below.
            if (n == -1) break;
            ++n;
            i -= 3;
        }
        now = std::max(i, 0);
    } else if (steps > 0) {
        if (old >= Size(r)) return;
        std::int32_t n = steps;
        std::int32_t i = old;
        while (i + 3 <= Size(r)) {
            placements.Before(i);
            ApplyHistoryEntry(r, i);
            if (Size(r) < i + 3) {
                i = Size(r);
                break;
            }
            const bool tied = SameTick(r, i);
            i += 3;
            if (tied) continue;
            if (n == 1) break;
            --n;
        }
        now = std::min(i, Size(r));
    }
    // Geometry entries at the end of the walk are still waiting here, as no entry of another kind
    // followed to flush them.
    placements.Flush();
    if (now != r.historyPos) ++r.historyChanges;
    r.historyPos = now;
    UpdateButtons(r);
}

// False means a position outside the list, a part that can't be found, or a refusal by
// ExchangePropertyEvent. True doesn't prove a change: variable entries and missing pool values are
// passed over with true as well.
bool ApplyHistoryEntry(TRecObjData& r, std::int32_t word) {
    if (word < 0 || word + 3 > Size(r)) return false;
    const std::int32_t target = r.events[static_cast<std::size_t>(word)];
    const std::int32_t codeWord = CodeWordAt(r, word);
    if (RecIsVariable(codeWord)) return true;
    TObj* part = EntryPart(r, target);
    if (!part) return false;
    const std::int32_t code = RecCode(codeWord);
    const std::int32_t valueWord = r.events[static_cast<std::size_t>(word) + 2];
    const std::int32_t page = EntryPage(*part, codeWord);
    TObj* owner = &r.Owner();
    TObj* board = TCommToKXLinkF::RunBoard();
    if (code >= 1 && code <= 9) {
        // Only the first pass; ExchangePropertyEvent follows later through ReapplyPlacement.
        ExchangeGeometry(r, *part, code, valueWord);
        return true;
    }
    switch (code) {
        case 50:
            if (TRecArrayData* blob = EntryBlob(r, valueWord)) ExchangeLayerDiff(r, page, *blob);
            return true;
        case 53: {
            if (RecValueKind(valueWord) != RecString) return true;
            const auto index = static_cast<std::size_t>(RecPayload(valueWord));
            if (index >= r.stringPool.size()) return true;
            // Read before it is overwritten, since the old order then takes the place of the new
            // one in the entry. With order 2 and the text "5", the part gets 5 and the entry "2",
            // so applying it again goes back.
            const std::int32_t before = part->GetZOrder(page);
            part->SetZOrder(page,
                            static_cast<std::int32_t>(std::strtol(r.stringPool[index].c_str(), nullptr, 10)),
                            owner);
            char text[16];
            std::snprintf(text, sizeof text, "%i", static_cast<int>(before));
            r.stringPool[index] = text;
            return true;
        }
        case 91:
            if (TRecArrayData* blob = EntryBlob(r, valueWord); blob && board)
                blob->ApplyImage(*board, RecPageId(codeWord), owner);
            return true;
        case 93:
            if (TRecArrayData* blob = EntryBlob(r, valueWord); blob && board)
                TRecObjData::ApplySettings(*blob, *board, owner);
            return true;
        case 104:
            if (TRecArrayData* blob = EntryBlob(r, valueWord); blob && board)
                TRecObjData::ApplyConnectors(*blob, *board, owner);
            return true;
        case 105:
            if (TRecArrayData* blob = EntryBlob(r, valueWord); blob && board)
                TRecObjData::ApplyPlacements(*blob, *board, owner);
            return true;
        default:
            ExchangeGeometry(r, *part, code, valueWord);
            return ExchangePropertyEvent(r, *part, code, word, RecPageId(codeWord));
    }
}

void ReapplyPlacement(TRecObjData& r, std::int32_t word) {
    if (word < 0 || word + 3 > Size(r)) return;
    const std::int32_t codeWord = CodeWordAt(r, word);
    const std::int32_t code = RecCode(codeWord);
    if (RecIsVariable(codeWord) || code < 1 || code > 9) return;
    TObj* part = EntryPart(r, r.events[static_cast<std::size_t>(word)]);
    if (part) ExchangePropertyEvent(r, *part, code, word, RecPageId(codeWord));
}

void LimitHistory(TRecObjData& r) {
    // The old entries go first, because that cut moves historyPos, and the second cut drops
    // everything after it. If historyPos is 0 by then, the whole history is cleared.
    if (Size(r) >= HistoryWordLimit) TrimHistory(r, HistoryWordsKept, false, -1);
    if (r.historyPos < Size(r)) TrimHistory(r, r.historyPos, true, -1);
    UpdateButtons(r);
}

namespace {

// Keeps the pool entries that the remaining events still name, in their order, and gives every
// value word its new index.
void CompactPools(TRecObjData& r) {
    std::vector<char> usedValues(r.valuePool.size(), 0);
    std::vector<char> usedStrings(r.stringPool.size(), 0);
    std::vector<char> usedBlobs(r.blobs.size(), 0);
    const auto forEachValue = [&r](auto&& visit) {
        for (std::size_t i = 0; i + 2 < r.events.size(); i += 3) {
            // A wait holds ticks in its value word, and words from RecFirstUnpooledWord on name no
            // pool entry; neither may be renumbered.
            if (r.events[i] == RecWaitTarget || r.events[i + 2] >= RecFirstUnpooledWord) continue;
            visit(r.events[i + 2]);
        }
    };
    forEachValue([&](std::int32_t word) {
        const std::int32_t kind = RecValueKind(word);
        const auto index = static_cast<std::size_t>(RecPayload(word));
        if (const std::int32_t n = RecPoolDoubleCount(kind)) {
            // A list of doubles is named by its first index alone, so the whole run is marked.
            // Kept in order, it stays together: a used run at 3, 4, 5 after three unused values
            // moves to 0, 1, 2.
            for (std::size_t k = index; k < index + static_cast<std::size_t>(n) && k < usedValues.size(); ++k)
                usedValues[k] = 1;
        } else if (kind == RecString && index < usedStrings.size()) {
            usedStrings[index] = 1;
        } else if (kind == RecBlob && index < usedBlobs.size()) {
            usedBlobs[index] = 1;
        }
    });
    std::vector<std::int32_t> valueMap(r.valuePool.size(), -1), stringMap(r.stringPool.size(), -1),
        blobMap(r.blobs.size(), -1);
    std::vector<double> values;
    // The pool is filled up with spare slots beyond valueCount, which are not carried over.
    for (std::size_t i = 0; i < usedValues.size() && i < static_cast<std::size_t>(r.valueCount); ++i) {
        if (!usedValues[i]) continue;
        valueMap[i] = static_cast<std::int32_t>(values.size());
        values.push_back(r.valuePool[i]);
    }
    std::vector<std::string> strings;
    for (std::size_t i = 0; i < usedStrings.size(); ++i) {
        if (!usedStrings[i]) continue;
        stringMap[i] = static_cast<std::int32_t>(strings.size());
        strings.push_back(std::move(r.stringPool[i]));
    }
    std::vector<std::unique_ptr<TRecArrayData>> blobs;
    for (std::size_t i = 0; i < usedBlobs.size(); ++i) {
        if (!usedBlobs[i]) continue;
        blobMap[i] = static_cast<std::int32_t>(blobs.size());
        blobs.push_back(std::move(r.blobs[i]));
    }
    forEachValue([&](std::int32_t& word) {
        const std::int32_t kind = RecValueKind(word);
        const auto index = static_cast<std::size_t>(RecPayload(word));
        const std::vector<std::int32_t>* map = RecPoolDoubleCount(kind) ? &valueMap
                                               : kind == RecString      ? &stringMap
                                               : kind == RecBlob        ? &blobMap
                                                                        : nullptr;
        if (map && index < map->size() && (*map)[index] >= 0) word = RecValueWord(kind, (*map)[index]);
    });
    r.valueCount = static_cast<std::int32_t>(values.size());
    // Rounds up to the next PoolStep above the count, so at least one slot stays free even when
    // the count is an exact multiple.
    r.valueCapacity = (r.valueCount / TRecObjData::PoolStep + 1) * TRecObjData::PoolStep;
    values.resize(static_cast<std::size_t>(r.valueCapacity), 0.0);
    r.valuePool = std::move(values);
    r.stringPool = std::move(strings);
    r.blobs = std::move(blobs);
}

}  // namespace

// With `count` other than -1 that many words go from `from` on; otherwise `tail` removes
// everything from `from` on, and without it `from` is the number of words to keep at the end.
// `from` isn't rounded when it is the start of a cut, so it must be a multiple of three there.
void TrimHistory(TRecObjData& r, std::int32_t from, bool tail, std::int32_t count) {
    const std::int32_t size = Size(r);
    // Only this full clear empties the tables too. After a partial cut the remaining target words
    // still index historyTable.
    if (from <= 0 && count == -1) {
        r.valueCount = 0;
        r.stringPool.clear();
        r.blobs.clear();
        r.events.clear();
        r.historyPos = 0;
        r.objectTable.clear();
        r.variableTable.clear();
        r.historyTable.clear();
        r.historyLastIndex = 0;
        UpdateButtons(r);
        return;
    }
    std::int32_t start = 0, words = 0;
    if (count != -1) {
        start = std::clamp(from, 0, size);
        words = std::clamp(count, 0, size - start) / 3 * 3;
    } else if (tail) {
        start = std::clamp(from, 0, size);
        words = (size - start) / 3 * 3;
    } else {
        start = 0;
        // Cuts whole entries, so slightly more than `from` may stay: 30 words with 20 to keep lose
        // 9, and historyPos moves back by the same 9.
        words = std::max(size - from, 0) / 3 * 3;
        r.historyPos = std::max(r.historyPos - words, 0);
    }
    if (words <= 0) {
        UpdateButtons(r);
        return;
    }
    // Must come before CompactPools, which keeps whatever the events in the list still name.
    r.events.erase(r.events.begin() + start, r.events.begin() + start + words);
    CompactPools(r);
    UpdateButtons(r);
}

// Replaces the stored paths of resolved parts inside `part` by their present ones, so a renamed
// part must already have its new name. Entries not resolved yet keep their old path.
void RenameInHistory(TRecObjData& r, TObj& part) {
    for (TRecPartEntry& entry : r.historyTable) {
        if (!entry.part || !part.ContainsPart(entry.part)) continue;
        entry.path = entry.part->GetPathBelowRoot();
        entry.part = nullptr;
        entry.missing = false;
    }
    // A recorder that sits inside `part` is stopped as well if it is recording or playing.
    if (part.ContainsPart(&r.Owner()) && (r.recording || r.playing)) {
        r.SetState(RecStopped);
        if (CommToKXLinkF) {
            CommToKXLinkF->EndRecording(r);
            CommToKXLinkF->StopPlayback(r);
        }
    }
}

}  // namespace tallisk
