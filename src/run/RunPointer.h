#pragma once
// Helpers of run-mode pointer input that the drag steps share.
#include <cstdint>

namespace tallisk {

class TObj;

// The handle cursor for `zone` of the part as the view of `root` shows it (`step` as
// TCursorDM::CursorForZone takes it); 0, the default arrow, when none fits.
std::int16_t HandleCursor(TObj& part, TObj* root, std::int32_t zone, std::int32_t step);

}  // namespace tallisk
