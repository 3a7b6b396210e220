#pragma once
// Undo and redo stepping on the undo history, the recorder that the change hub's hidden "Undo" part
// owns.  Entry i occupies words 3i..3i+2; `historyPos` is the word index after the last applied
// entry.  Code word bit 29 ties an entry to the one after it (stored in the same run tick: one
// group, always stepped together); bit 30 ends one user operation.  Applying an entry takes the
// state it replaces back into the entry, so the same entry serves undo and redo.
#include <cstdint>

namespace tallisk {

class TObj;
class TRecObjData;

inline constexpr std::int32_t HistorySameTickBit = 0x20000000;
inline constexpr std::int32_t HistoryOperationEndBit = 0x40000000;
// The history keeps fewer words than this; reaching it drops the oldest down to the kept number.
inline constexpr std::int32_t HistoryWordLimit = 300000;
inline constexpr std::int32_t HistoryWordsKept = 150000;

// Marks the entry before the history position as the end of one user operation.
void EndUndoStep(TRecObjData& r);
// The groups back to the previous operation end (negative; -1 when none), and forward up to and
// including the next operation end (positive; 1 when none).
std::int32_t UndoStepCount(const TRecObjData& r);
std::int32_t RedoStepCount(const TRecObjData& r);
// The signed number of groups from the history position to the one reached by moving
// `operations` groups from word position `position`.
std::int32_t StepsToPosition(const TRecObjData& r, std::int32_t position, std::int32_t operations);
// Applies that many groups backwards (negative) or forwards and moves the history position.
void StepHistory(TRecObjData& r, std::int32_t steps);
bool ApplyHistoryEntry(TRecObjData& r, std::int32_t word);
void ReapplyPlacement(TRecObjData& r, std::int32_t word);
// After every insert: the oldest half goes at the limit, and the redo branch goes.
void LimitHistory(TRecObjData& r);
// Removes `count` words from `from` (count -1: with `tail` the rest, without it the oldest words
// before the last `from` words), with the pool values, strings and blobs only they used.
void TrimHistory(TRecObjData& r, std::int32_t from, bool tail, std::int32_t count);
// The part (and its descendants) are named by their present paths from now on.
void RenameInHistory(TRecObjData& r, TObj& part);

}  // namespace tallisk
