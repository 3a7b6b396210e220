/*
 * Recognises, marks and removes snapshot parts by a mode in the drag byte's low nibble, which
 * counts only on image kinds.
 */
#include "parts/PageSnapshotParts.h"

#include "parts/Obj.h"

namespace tallisk {

namespace {

constexpr std::uint8_t kSnapshotDragMode = 7;

}  // namespace

bool IsPageSnapshot(const TObj& part) {
    // The drag mode is the low nibble of the settings' drag byte.
    return IsImageKind(part.Kind) && (part.Settings.Bytes[6] & 0x0F) == kSnapshotDragMode;
}

void MarkAsPageSnapshot(TObj& part) {
    std::uint8_t& drag = part.Settings.DragByte();
    drag = static_cast<std::uint8_t>((drag & 0xF0) | kSnapshotDragMode);
}

std::int32_t RemovePageSnapshots(TObj& board, std::int32_t page, bool remove) {
    if (page < 0) page = board.CurPage;
    if (page < 0 || page >= board.PageCount()) return 0;
    auto& placements = board.PageList[static_cast<std::size_t>(page)].Placements;
    // Walking backwards keeps the unvisited indexes valid as placements disappear.
    for (std::size_t i = placements.size(); i-- > 0;) {
        // Removing a child may shorten the list by more than one entry, so the index is checked
        // again.
        if (i >= placements.size()) continue;
        TObj* child = placements[i]->Child;
        if (!child || !IsPageSnapshot(*child)) continue;
        if (!remove) return 1;
        child->RemoveFromParent(page, nullptr);
    }
    return 0;
}

}  // namespace tallisk
