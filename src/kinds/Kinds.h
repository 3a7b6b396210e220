#pragma once

namespace tallisk {

// Registers the image kind data for the image kind codes (1 and 8) with the part tree; start-up
// calls it once before the first board is opened.
void RegisterImageKind();

// Registers the drawn kinds: pen (2), bucket fill (3), figure (4), tool (15) and shape (16).
void RegisterDrawnKinds();
void UnregisterDrawnKinds();

// Registers the execution part (13); start-up calls it with the other kinds.
void RegisterExeKind();

}  // namespace tallisk
