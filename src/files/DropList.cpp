#include "files/DropList.h"

#include <algorithm>

namespace tallisk {

void ProcessDroppedFiles(TImportContext& context, const std::vector<std::string>& entries, TObj* target,
                         std::int32_t x, std::int32_t y) {
    std::vector<std::string> files;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(files),
                 [](const std::string& entry) { return !entry.empty(); });
    if (files.empty()) return;
    const auto count = static_cast<std::int32_t>(files.size());
    context.Preloaded.reset();
    const std::int32_t loaded =
        ImportFileAsParts(context, files.front(), target, AddToBoard, x, y, true, count);
    if (!context.Preloaded) return;
    // The add/replace panel that would let the user choose is not here: every file is added.
    const std::int32_t code = AddToBoard;
    if (loaded == 2) context.Placement.BackgroundFlags = 0;
    for (const std::string& path : files) ImportFileAsParts(context, path, target, code, x, y, false, count);
    context.Preloaded.reset();
    context.Placement.BackgroundFlags = 0;
}

}  // namespace tallisk
