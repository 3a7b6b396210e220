#pragma once
// Qt's key events in the board's terms: the virtual-key code of a key and the character it typed.
#include <cstdint>

class QKeyEvent;

namespace tallisk {

// The virtual-key code of a Qt key (with the keypad modifier for the number pad); 0 for a key the
// board has no code for.
std::int32_t VirtualKeyOf(int qtKey, bool keypad);
// The character a key event typed as the board reads it (Ctrl + a letter gives its control code);
// 0 when it typed none, as with Alt held.
std::int32_t TypedCharacterOf(const QKeyEvent& event);
// Shift, Alt and Ctrl of a key event as the routing's modifier bits.
std::uint32_t KeyShiftOf(const QKeyEvent& event);

}  // namespace tallisk
