#pragma once
// The button layout dialog's working copy of the bar, apart from its widgets: up to 32 button ids
// in bar order, and what adding, deleting, moving and the standard layout do to it.
#include <array>
#include <cstdint>

namespace tallisk {

class TButtonLayoutEdit {
public:
    static constexpr std::int32_t MaxButtons = 32;

    // Takes the bar's first `count` ids (count limited to 0..32).
    void Load(const std::int32_t* ids, std::int32_t count);
    std::int32_t Count() const { return count_; }
    std::int32_t IdAt(std::int32_t slot) const;
    bool Holds(std::int32_t id) const;
    // The first slot holding the id, -1 when the bar does not hold it.
    std::int32_t SlotOf(std::int32_t id) const;

    // A selected catalogue id can go in while there is room and the bar does not hold it yet.
    bool CanAdd(std::int32_t id) const;
    // Inserts the id after the selected slot (at the end with none, -1) and answers its slot.
    std::int32_t Add(std::int32_t selectedSlot, std::int32_t id);
    // Removes the slot; answers the slot now selected: the same index, or -1 past the end.
    std::int32_t Delete(std::int32_t slot);
    bool CanMoveUp(std::int32_t slot) const { return slot > 0 && slot < count_; }
    bool CanMoveDown(std::int32_t slot) const { return slot >= 0 && slot < count_ - 1; }
    // Exchanges the slot with its neighbour above (-1) or below (+1).
    void Move(std::int32_t slot, std::int32_t step);
    // The standard bar of the tool module.
    void Reset();

private:
    std::int32_t count_ = 0;
    std::array<std::int32_t, MaxButtons> ids_{};
};

}  // namespace tallisk
