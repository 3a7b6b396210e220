#pragma once
// What the main window's periodic step decides without a window: the copy torn off the selected
// part by a press the see-through overlay let pass, and whether another program's window covers
// the board.
#include <cstdint>
#include <vector>

#include "imaging/Rect.h"
#include "platform/DesktopWindows.h"

namespace tallisk {

class TImg;

// One step of a press that the overlay let through, while the run engine has a focus part.
struct TTearOffSight {
    bool UnderIsFocus = false;   // the part under the pointer is the focus part
    std::int16_t Zone = 0;       // where on that part the pointer lies (0: nowhere)
    bool PressedOnPart = false;  // the press began on a part
    bool CopyOnBoard = false;    // the copy torn off earlier is still part of the open board
};

enum class TTearOffAct { None, TearOff, FollowPointer };

// The phases of a press: 0 the pointer has not been over the focus part, 1 it is over it, 2 it
// left it again, 3 a copy torn off the part follows the pointer.  A press that began on a part
// tears nothing off.  Answers the next phase and what this step does.
std::int32_t NextTearOffPhase(std::int32_t phase, const TTearOffSight& sight, TTearOffAct& act);

// What the step knows of the borderless board when another program's window has the focus.
struct TCoverSight {
    // The window on the screen and its client area's origin there.
    IntRect Bounds;
    // The on-board buttons are shown; the first button position in client pixels.
    bool ButtonsShown = false;
    IntRect FirstButton;
    // The overlay's picture (null without one), its alpha telling where the board draws.
    const TImg* Overlay = nullptr;
    // The window that has the focus, on the screen.
    IntRect Front;
};

// The screen point whose window tells whether the board is covered: the centre of the first
// button while the buttons show, else the first pixel the overlay draws (row by row) where the
// focused window lies over the board.  False when there is no such point.
bool CoverTestPoint(const TCoverSight& sight, std::int32_t& x, std::int32_t& y);

// The front-most window of `stack` (front-most first) that holds the screen point; 0 none.
platform::WindowId WindowAtPoint(const std::vector<platform::StackedWindow>& stack, std::int32_t x,
                                 std::int32_t y);

}  // namespace tallisk
