#pragma once
// Writing the recorder's layer snapshot back where the drawn-area map is set.
#include <cstdint>
#include <vector>

#include "imaging/Rect.h"

namespace tallisk {

class TObj;
class TRecObjData;

// Writes the snapshot back wherever the drawn-area map is set and reports the change; frees the
// snapshot unless `keep`.
void RestoreDrawnArea(TRecObjData& r, bool keep);
// Hands the pixels just put back (`restored` marks them, within `rect` of the layer) to every
// other recording or playing recorder whose snapshot was taken later.
void PassRestoreToLaterRecorders(TRecObjData& r, const IntRect& rect,
                                 const std::vector<std::uint8_t>& restored);
// Copies the marked pixels of `rect` from one recorder's snapshot into another's, resampled to its
// size first.
void CopySnapshotPixels(const TRecObjData& from, TRecObjData& to, const IntRect& rect,
                        const std::vector<std::uint8_t>& restored);

}  // namespace tallisk
