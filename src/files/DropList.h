#pragma once
// The pending drop list of the main window: files dropped on the board, pasted, or chosen in the
// add-files dialog, imported one by one into the drop target.
#include <cstdint>
#include <string>
#include <vector>

#include "files/Import.h"

namespace tallisk {

class TObj;

// Imports the entries into `target` (null: the open board) at the window point (x, y).  The first
// entry is loaded first: when it yields no part nothing of the drop is imported; a single picture
// may start a numbered series, several never do.  A movie or sound first clears the background
// choices.
void ProcessDroppedFiles(TImportContext& context, const std::vector<std::string>& entries, TObj* target,
                         std::int32_t x, std::int32_t y);

}  // namespace tallisk
