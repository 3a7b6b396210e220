#pragma once
// The board's built-in button art, drawn in code: the glyph sheet of the on-board buttons and the
// tool icons of the buttons and the mini panel.  The drawing of the buttons relies only on the
// marker colours named in ButtonImages; the shapes themselves are free.
#include <cstdint>
#include <vector>

namespace tallisk {

class TImg;

inline constexpr std::int32_t kGlyphSheetWidth = 450;
inline constexpr std::int32_t kGlyphSheetHeight = 100;
inline constexpr std::int32_t kToolIconCount = 45;

// The 18 glyphs (two rows of nine, 50 x 50 each) as sheet bytes: bits 7-6 alpha, 5-4 blue, 3-2
// green, 1-0 red, each a level 0..3.  Glyph 5/14 (pen) marks its tip with one 0xFF0000FF pixel
// and its ink with pure red; 6/15 (bucket) the same; 2/11 (arrow) fills with pure red.
const std::vector<std::uint8_t>& GlyphSheet();

// Icon `index` (0..44) as a 50 x 50 picture placed at (-25, -25); another index gives a picture
// without pixels.  Icons 10 and 11 (undo) draw their arrow in 0xFFFFFF00 and 12 and 13 (redo) in
// 0xFF00FF00, the colours greyed while unavailable.
const TImg& ToolIconPicture(std::int32_t index);

// The sheet and the icons are drawn on their first use and shared by every engine afterwards, read
// only; this draws them now, from any thread, so that the first button bar need not wait for them.
void PrepareButtonArt();

}  // namespace tallisk
