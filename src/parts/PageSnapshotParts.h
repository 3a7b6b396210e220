#pragma once
// Which parts of a page are its snapshot: the still picture of what the page showed behind it,
// kept as an image part whose drag mode is 7.  The main window makes and removes them; the camera
// and the sharing only ask whether a page holds one.
#include <cstdint>

namespace tallisk {

class TObj;

// An image part whose drag mode is 7: a page snapshot.
bool IsPageSnapshot(const TObj& part);
void MarkAsPageSnapshot(TObj& part);

// The snapshot parts on `board`'s page (negative: the current page): without `remove` 1 when the
// page holds one, else 0; with `remove` each is taken off that page and the answer is 0.
std::int32_t RemovePageSnapshots(TObj& board, std::int32_t page, bool remove);

}  // namespace tallisk
