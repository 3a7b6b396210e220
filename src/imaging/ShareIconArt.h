#pragma once
#include <cstdint>

namespace tallisk {

// The program's own built-in icon art: 34 pictures of 32 × 32 pixels, drawn in code on white.
inline constexpr int ShareIconArtCount = 34;
inline constexpr int ShareIconArtSize = 32;

// Fills `pixels` (32 × 32 words 0x00RRGGBB, row by row) with picture `index`; false (the pixels
// untouched) outside 0..33.
bool DrawShareIconArt(int index, std::uint32_t* pixels);

}  // namespace tallisk
