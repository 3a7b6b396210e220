#pragma once
#include "platform/Cursors.h"

namespace tallisk {

// The program's own cursor pictures besides the tool pictures (those are share icons): resize
// handles, moving and grabbing, the eyedropper, the magnifier, links, connections and the hidden
// pointer.  Each is white with a black rim, so that it shows over light and dark pages alike.
enum class CursorArt {
    None,
    SizeHorizontal,
    SizeVertical,
    SizeRising,   // lower left to upper right
    SizeFalling,  // upper left to lower right
    SizeAll,
    OpenHand,
    ClosedHand,
    Dropper,
    Magnifier,
    Link,       // an arrow with a chain link: the part jumps when clicked
    LinkDrag,   // the four-way arrow with a chain link: the part is dragged or turned
    LinkNone,   // an arrow with the no-entry sign
    Connect,    // an arrow with a plug: a connection is drawn
    PutDown,    // an arrow with a box: the carried part is put down
    Hidden,
};

inline constexpr int CursorArtSize = 32;

// Draws `art` as a 32 × 32 picture with its hot spot; false (the picture untouched) for None.
bool DrawCursorArt(CursorArt art, platform::CursorPicture& picture);

}  // namespace tallisk
