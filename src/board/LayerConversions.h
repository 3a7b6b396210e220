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

// For pages first..last of `holder`, the first "$DrawImage" part of the page is burnt into the
// board's layer of page targetFirst + (page - first), over what that layer holds; the parts stay.
void PartsToDrawDataRange(TObj& holder, TObj& board, std::int32_t first, std::int32_t last,
                          std::int32_t targetFirst);

// A picture pixel (0xAARRGGBB) burnt into a layer byte: the old ink stays in front by its share of
// the stronger alpha, the picture fills the rest, at the nearest levels.
std::uint8_t BurnPixelIntoLayer(std::uint8_t layer, std::uint32_t pixel);

}  // namespace tallisk
