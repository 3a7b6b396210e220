#pragma once
// Page snapshots: a still picture of what a page showed behind it (the desktop, a linked
// program, a camera), kept as an image part "$TrImage" at the bottom of the page.  Once a page holds
// one it shows the still picture instead of the live screen behind.
#include <cstdint>

#include "parts/PageSnapshotParts.h"

namespace tallisk {

class TObj;
class TImg;

// Page kinds (bits 24..27 of a page's effect word).
enum TPageKind : std::int32_t {
    kPageNormal = 0,
    kPageTransparent = 1,
    kPageLinkedProgram = 2,
    kPageCamera = 3,
};

// Where a snapshot's picture comes from when no other snapshot of the board page serves: the
// desktop captured behind the window, or else the camera part.
struct TSnapshotSource {
    const TImg* Desktop = nullptr;
    TObj* Camera = nullptr;
};

// Makes the snapshot of `board`'s page `page` under `target` (the board itself, or a part whose
// current page gets it), unless that page already holds one.  A part of the target that already
// shows the same picture is placed instead of a new one.  Answers the snapshot part placed, or null.
TObj* MakePageSnapshotPart(TObj& board, std::int32_t page, TObj& target, const TSnapshotSource& source);

}  // namespace tallisk
