#pragma once
// Writing the recorder's layer snapshot back where the drawn-area map is set.
#include <cstdint>

namespace tallisk {

class TObj;
class TRecObjData;

// Writes the snapshot back wherever the drawn-area map is set and reports the change; frees the
// snapshot unless `keep`.
void RestoreDrawnArea(TRecObjData& r, bool keep);

}  // namespace tallisk
