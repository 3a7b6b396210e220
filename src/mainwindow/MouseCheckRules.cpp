/*
 * Decides from plain values, without touching a window, what a press does to the focus part and
 * which screen point tells whether the board is covered. The caller keeps the phase and passes it
 * in again at the next step.
 */
#include "mainwindow/MouseCheckRules.h"

#include "imaging/Image.h"

namespace tallisk {

std::int32_t NextTearOffPhase(std::int32_t phase, const TTearOffSight& sight, TTearOffAct& act) {
    act = TTearOffAct::None;
    const bool overFocus = sight.UnderIsFocus && sight.Zone != 0;
    switch (phase) {
        case 0:
            return overFocus ? 1 : 0;
        case 1:
            return overFocus ? 1 : 2;
        case 2:
            // Leaving the part only sets phase 2; the tearing off comes one step later, and coming
            // back over the part does not undo it.
            if (sight.PressedOnPart) return 2;
            act = TTearOffAct::TearOff;
            return 3;
        case 3:
            if (sight.CopyOnBoard) act = TTearOffAct::FollowPointer;
            return 3;
        default:
            return phase;
    }
}

bool CoverTestPoint(const TCoverSight& sight, std::int32_t& x, std::int32_t& y) {
    if (sight.ButtonsShown && !sight.FirstButton.IsEmpty()) {
        // The sum is formed in 64 bits so that large coordinates cannot overflow. A button from 10
        // to 30 in a window at 100 gives 120.
        x = sight.Bounds.left +
            static_cast<std::int32_t>((std::int64_t{sight.FirstButton.left} + sight.FirstButton.right) / 2);
        y = sight.Bounds.top +
            static_cast<std::int32_t>((std::int64_t{sight.FirstButton.top} + sight.FirstButton.bottom) / 2);
        return true;
    }
    const TImg* overlay = sight.Overlay;
    if (!overlay || !overlay->HasBuffer() || overlay->Width != sight.Bounds.Width() ||
        overlay->Height != sight.Bounds.Height())
        return false;
    const IntRect common = Intersect(sight.Front, sight.Bounds);
    if (common.IsEmpty()) return false;
    for (std::int32_t sy = common.top; sy < common.bottom; ++sy) {
        const std::uint32_t* row = overlay->Row(sy - sight.Bounds.top);
        // Any alpha above 0 counts as drawn.
        for (std::int32_t sx = common.left; sx < common.right; ++sx)
            if (row[sx - sight.Bounds.left] >> 24) {
                x = sx;
                y = sy;
                return true;
            }
    }
    return false;
}

platform::WindowId WindowAtPoint(const std::vector<platform::StackedWindow>& stack, std::int32_t x,
                                 std::int32_t y) {
    // Right and bottom edges lie outside: bounds 0 to 100 do not hold 100.
    for (const platform::StackedWindow& w : stack)
        if (x >= w.Bounds.left && x < w.Bounds.right && y >= w.Bounds.top && y < w.Bounds.bottom) return w.Id;
    return 0;
}

}  // namespace tallisk
