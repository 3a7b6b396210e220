#pragma once

namespace tallisk {

// Registers the image kind data for the image kind codes (1 and 8) with the part tree; start-up
// calls it once before the first board is opened.
void RegisterImageKind();

}  // namespace tallisk
