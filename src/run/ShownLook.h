#pragma once
// A placement that holds a part as it shows now, for the places that pin a part's look onto a page.

namespace tallisk {

class TObj;
struct TPlacement;

// Writes the part's alpha, position, scales, angle and page position into the placement; its child
// and target page stay as they are.
void StoreShownLook(const TObj& part, TPlacement& placement);

}  // namespace tallisk
