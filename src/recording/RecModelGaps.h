#pragma once
// Recorder operations that the recorder's data model does not offer yet: writing the layer
// snapshot back, and the exchange of whole parts and of the page order in the undo history.  The
// restore works; the two exchanges do nothing, so adding, removing or replacing parts and changing
// the page order are not undone yet.
#include <cstdint>

namespace tallisk {

class TObj;
class TRecObjData;
class TRecArrayData;

// Writes the snapshot back wherever the drawn-area map is set and reports the change; frees the
// snapshot unless `keep`.
void RestoreDrawnArea(TRecObjData& r, bool keep);
void SwapPart(TRecArrayData& blob, TObj& board, TObj* source);
void SwapPageList(TRecArrayData& blob, TObj& part, TObj* source, bool exchange);

}  // namespace tallisk
