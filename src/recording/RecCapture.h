#pragma once
// The capture hooks: what each recorder stores for each kind of change.  The change hub calls
// them.  Three variants of every hook: Record... on a recording part while it records (appended
// with the ticks since the previous event), Send... on the network send recorder (appended with
// the page id of the change) and Store... on the undo history (inserted at the history position
// with the value from before the change).
#include <array>
#include <cstdint>
#include <string>

#include "imaging/Rect.h"

namespace tallisk {

class TObj;
class TImg;
class TVFile;
class TValData;
class TRecObjData;

using TViewFractions = std::array<double, 4>;

// --- recording parts ---
// Prepares a recording of `base` (null: armed, the clock starts with the first change).
void StartRecording(TRecObjData& r, TObj* base);
void EndRecording(TRecObjData& r);
// `flagOrCode` is a change code for a part, 0 ("=") or 1 ("#=") for a variable.
void RecordChange(TRecObjData& r, TObj* part, TValData* variable, std::int32_t flagOrCode,
                  const void* oldValue, TObj* source);
void RecordPointer(TRecObjData& r, TObj& part, std::int32_t x, std::int32_t y);
// `rect` in layer pixels, null for the whole layer.
void RecordDrawing(TRecObjData& r, const IntRect* rect, std::int32_t page, TObj* source);
void RecordView(TRecObjData& r, const TViewFractions& view, TObj* source);

// --- the network send recorder ---
void SendChange(TRecObjData& r, TObj* part, TValData* variable, std::int32_t flagOrCode, std::int32_t page);
void SendDrawing(TRecObjData& r, const IntRect* rect, std::int32_t page);
void SendView(TRecObjData& r, const TViewFractions& view);
// This machine's pointer over the shown page of the shown board (x below -15000: a tool code).
void SendPointer(TRecObjData& r, TObj& board, std::int32_t x, std::int32_t y);
void SendImage(TRecObjData& r, TObj& part, const TImg& image, std::int32_t page);
void SendSettings(TRecObjData& r, TObj& part);
void SendStream(TRecObjData& r, TObj& part, const std::string& suffix, TVFile& file);
void SendTextCommand(TRecObjData& r, TObj& part, std::int32_t code, const std::string& text,
                     std::int32_t page);
void SendRename(TRecObjData& r, const std::string& oldName, TObj& part);
void SendPartReplaced(TRecObjData& r, TObj* oldPart, TObj* newPart, std::int32_t pageId);
void SendPageList(TRecObjData& r, TObj& board, std::int32_t from, std::int32_t to);
void SendConnectors(TRecObjData& r, TObj& part);
void SendParentChild(TRecObjData& r, TObj& part);

// --- the undo history ---
void StoreChangeUndo(TRecObjData& r, TObj& part, std::int32_t code, const void* oldValue);
void StoreDrawingUndo(TRecObjData& r, const IntRect* rect, std::int32_t page, TObj* source,
                      std::int32_t flag);
void StoreViewUndo(TRecObjData& r, const TViewFractions& before, const TViewFractions& after);
void StoreImageUndo(TRecObjData& r, TObj& part, const TImg& before, std::int32_t page);
void StoreSettingsUndo(TRecObjData& r, TObj& part);
void StoreTextCommandUndo(TRecObjData& r, TObj& part, std::int32_t code, const std::string& before,
                          std::int32_t page);
void StoreRenameUndo(TRecObjData& r, const std::string& oldName, TObj& part);
void StorePartReplacedUndo(TRecObjData& r, TObj* oldPart, TObj* newPart, std::int32_t pageId);
void StorePageListUndo(TRecObjData& r, TObj& board, std::int32_t from, std::int32_t to);
void StoreConnectorsUndo(TRecObjData& r, TObj& part);
void StoreParentChildUndo(TRecObjData& r, TObj& part);

// --- values ---
// The value word of `code` read from the part (`next`: the placement on the page the parent moves
// to next; `reference`: a relative move from that value).
std::int32_t EncodeProperty(TRecObjData& r, TObj& part, std::int32_t code, const void* next,
                            const double* reference);
// The value word of the value handed in by the hub, in the form of the code.
std::int32_t EncodeGivenValue(TRecObjData& r, TObj& part, std::int32_t code, const void* value);
// 0 when there is nothing to store.
std::int32_t EncodeVariable(TRecObjData& r, TValData& variable);
std::int32_t EncodeVariableChange(TRecObjData& r, TValData& variable);

// --- upkeep of recordings ---
// With `remove` set every sound child of the record part is taken off its pages and forgotten.
void RemoveSoundChildren(TRecObjData& r, bool remove, TObj* sender);
// The start-state header: the recorded parts and variables as they were when recording started.
void BuildStartHeader(TRecObjData& r);
// Renumbers the blobs in event order, drops those no event names and writes them to "!1".
void CompactBlobs(TRecObjData& r);
// While a start copy exists and the part's parent is the recorded base, the copy keeps up.
void CopyIntoStartCopy(TRecObjData& r, TObj& part);
// Playback keeps the start-state header's relative moves.
void RefreshStartHeader(TRecObjData& r);
void TrackRelativeMotion(TRecObjData& r, TObj& part, std::int32_t code, double delta);

// --- recordings made whole at once ---
// After a wait of one tick, every part shown on the page part's current page (but the recorder's
// own part and record parts) is put back where and as it is now; the recording is then ready.
void RecordPageSnapshot(TRecObjData& r, TObj& pagePart);
// After a wait of one tick, `part` turns to `page`; the recording is then ready.
void RecordPageJump(TRecObjData& r, TObj& part, std::int32_t page);
// A final wait shrinks to one tick, so that a repeated recording starts again at once.
void ShortenFinalWait(TRecObjData& r);
// Drops the page turns of the recorder's own board: a saved recording must not turn the board
// that plays it.
void DropBoardPageEvents(TRecObjData& r);
void ResetRelativeMotion(TRecObjData& r, TObj* part);

}  // namespace tallisk
