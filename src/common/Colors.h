#pragma once
#include <cstdint>
#include <vector>

namespace tallisk {

// Colours come in two orders: pixel colours 0x00RRGGBB (the order of image pixels) and platform
// colours 0x00BBGGRR, where a top byte of 0xFF marks a system colour whose low bits are its index.
// An HSB value holds hue in tenths of a degree (0..3599) in bits 16..31, saturation in bits 8..15
// and brightness in bits 0..7.

// The HSB value of a pixel colour; hue and saturation that the colour does not determine (greys,
// black) are kept from `previous`, and `previous` itself is returned when it gives the colour.
std::uint32_t ColorToHsb(std::uint32_t color, std::uint32_t previous);
std::uint32_t HsbToColor(std::uint32_t hsb);

// Exchanges bytes 0 and 2 and clears byte 3: platform order ⇄ pixel order.
std::uint32_t SwapRedBlue(std::uint32_t color);
// A platform colour as a pixel colour, system colours resolved.
std::uint32_t ColorToPixel(std::uint32_t platformColor);

// The fixed 256-colour palette (pure colours, 3-, 4- and 5-level cubes, 32 greys) as pixel colours.
std::uint32_t FixedPaletteColor(int index);

// The entry of a colour combo box (eight pure colours, then one entry for any other colour) that
// shows the colour: byte 2 adds 1, byte 1 adds 2, byte 0 adds 4 when every byte is 0 or 255, else 8.
int ColorComboIndex(std::uint32_t color);

// The shared one-bit scratch bitmap of text rendering: rows of `stride` bytes, the leftmost pixel
// in the high bit.
struct MonoBitmap {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> bits;
};
void CreateMonoScratchBitmap();
void FreeMonoScratchBitmap();
// The scratch bitmap resized to width × height (cleared); created when missing.
MonoBitmap* MonoScratchBitmap(int width, int height);

}  // namespace tallisk
