#pragma once
// The pending drop list of the main window: files dropped on the board, pasted, or chosen in the
// add-files dialog, imported one by one into the drop target with the operation the user chose in
// the add/replace panel.
#include <cstdint>
#include <string>
#include <vector>

#include "files/Import.h"

namespace tallisk {

class TObj;
struct TOpenContext;

// Imports the entries into `target` (null: the open board) at the window point (x, y).  A dropped
// presentation or settings file is handled on its own and ends the drop.  The first entry is loaded
// first: when it yields no part nothing of the drop is imported; a single picture may start a
// numbered series, several never do.  The add/replace panel then chooses the operation when the
// settings ask for it or the target is the selected part; otherwise every file is added.  `open`
// opens the last file as the board when the user chooses to replace everything.
void ProcessDroppedFiles(TImportContext& context, TOpenContext* open, const std::vector<std::string>& entries,
                         TObj* target, std::int32_t x, std::int32_t y);

// The presentation extensions (".ppt", ".pptx", ".pps" ... in lower case with the dot).
bool IsPresentationExt(const std::string& ext);

// The target of a shortcut file (".lnk", or a desktop entry ".desktop"); empty when the path is no
// shortcut or cannot be read.
std::string ShortcutTarget(const std::string& path);

// Page-adding codes refused once the target has 1000 pages or more (after the message); the code to
// run otherwise.
std::int32_t CheckPageLimit(std::int32_t code, const TObj& target);

}  // namespace tallisk
