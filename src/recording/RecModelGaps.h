#pragma once
// Recorder operations that the recorder's data model does not offer yet: writing the layer
// snapshot back, and the exchange of the page order in the undo history.  The restore works; the
// page-order exchange does nothing, so changing the page order is not undone yet.
#include <cstdint>

namespace tallisk {

class TObj;
class TRecObjData;
class TRecArrayData;

// Writes the snapshot back wherever the drawn-area map is set and reports the change; frees the
// snapshot unless `keep`.
void RestoreDrawnArea(TRecObjData& r, bool keep);
void SwapPageList(TRecArrayData& blob, TObj& part, TObj* source, bool exchange);

}  // namespace tallisk
