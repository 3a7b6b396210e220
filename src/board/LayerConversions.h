#pragma once
// The ink of a board's pages turned into parts.
#include <cstdint>

namespace tallisk {

class TObj;

// The ink of every page (page -1) or of one page of a board without parent becomes one
// "$DrawImage" picture part per page under `target` (the board without one), on the target's
// page of the same number when it has it.  When the target is the board, the layers of the
// converted pages are emptied.  The last part made, or null.
TObj* DrawDataToParts(TObj& board, TObj* target, std::int32_t page);

// The "$DrawImage" parts of each page of `holder` go back into the board's layer of that page (at
// the board's size; the page's stored layer is replaced) and leave the page.
void PartsToDrawData(TObj& holder, TObj& board);

}  // namespace tallisk
