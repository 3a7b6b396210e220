/*
 * Edits the bar as an ordered run of ids in a fixed array, of which the first count_ entries are
 * in use. Add, Delete and Move check their arguments and change nothing when the step is
 * impossible.
 */
#include "dialogs/QzBtnConfigRules.h"

#include <algorithm>

#include "board/QzExe.h"

namespace tallisk {

void TButtonLayoutEdit::Load(const std::int32_t* ids, std::int32_t count) {
    // A negative count gives an empty bar, and one above MaxButtons is cut off.
    count_ = std::clamp(count, 0, MaxButtons);
    ids_.fill(0);
    std::copy_n(ids, count_, ids_.begin());
}

std::int32_t TButtonLayoutEdit::IdAt(std::int32_t slot) const {
    return slot >= 0 && slot < count_ ? ids_[static_cast<std::size_t>(slot)] : -1;
}

bool TButtonLayoutEdit::Holds(std::int32_t id) const { return SlotOf(id) >= 0; }

std::int32_t TButtonLayoutEdit::SlotOf(std::int32_t id) const {
    // The search stops at count_, because unused entries hold 0, which is also an id that can be
    // added.
    const auto end = ids_.begin() + count_;
    const auto at = std::find(ids_.begin(), end, id);
    return at == end ? -1 : static_cast<std::int32_t>(at - ids_.begin());
}

bool TButtonLayoutEdit::CanAdd(std::int32_t id) const { return count_ < MaxButtons && id >= 0 && !Holds(id); }

std::int32_t TButtonLayoutEdit::Add(std::int32_t selectedSlot, std::int32_t id) {
    if (!CanAdd(id)) return selectedSlot;
    const std::int32_t at = selectedSlot >= 0 && selectedSlot < count_ ? selectedSlot + 1 : count_;
    // Copies from the back since the ranges overlap. For 5 6 7 with slot 0 selected, 6 and 7 move
    // up and the new id lands in slot 1.
    std::copy_backward(ids_.begin() + at, ids_.begin() + count_, ids_.begin() + count_ + 1);
    ids_[static_cast<std::size_t>(at)] = id;
    ++count_;
    return at;
}

std::int32_t TButtonLayoutEdit::Delete(std::int32_t slot) {
    if (slot < 0 || slot >= count_) return -1;
    std::copy(ids_.begin() + slot + 1, ids_.begin() + count_, ids_.begin() + slot);
    ids_[static_cast<std::size_t>(--count_)] = 0;
    return slot < count_ ? slot : -1;
}

void TButtonLayoutEdit::Move(std::int32_t slot, std::int32_t step) {
    if (step < 0 ? !CanMoveUp(slot) : !CanMoveDown(slot)) return;
    std::swap(ids_[static_cast<std::size_t>(slot)], ids_[static_cast<std::size_t>(slot + (step < 0 ? -1 : 1))]);
}

void TButtonLayoutEdit::Reset() {
    std::array<std::int32_t, 100> standard{};
    std::int32_t count = 0;
    TQzExeDM::DefaultToolButtons(standard, count);
    Load(standard.data(), count);
}

}  // namespace tallisk
