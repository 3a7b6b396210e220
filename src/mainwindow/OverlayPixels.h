#pragma once
// The overlay window's pixels: the premultiplied picture a translucent window shows over the
// desktop, what counts as "empty" there (click-through, or catching clicks while invisible), and
// taking the overlay's own drawing back out of a screen capture.  No window system here.
#include <cstdint>
#include <vector>

#include "imaging/Bands.h"
#include "imaging/Image.h"

namespace tallisk {

// The key values of the screen's colour depth.  Overlay alpha at or below `AlphaFloor` is raised
// to `AlphaRaise`, so that a faint pixel never turns into a hole; `InputKey` is the nearly
// transparent black that stands for "empty" while the overlay takes the pointer.
struct TOverlayKeys {
    std::uint32_t AlphaFloor = 1;
    std::uint32_t AlphaRaise = 2;
    std::uint32_t InputKey = 0x01000000u;
    // The least value of a tool-button pixel, so that the buttons never show holes.
    std::uint32_t ButtonFloor = 0x02000000u;
};
// Full colour (24 bits and more) or fewer.
TOverlayKeys OverlayKeysForDepth(std::int32_t bitsPerPixel);

// How a rendered board rectangle lands in the overlay picture.
struct TOverlayPresent {
    // The value of a board pixel with alpha 0: InputKey while the overlay takes input, else 0.
    std::uint32_t Empty = 0;
    // 255, or 240 on a page that lets the screen behind show through.
    std::uint32_t AlphaCap = 255;
    // Where the overlay may be written (window pixels); the picture's own bounds limit it too.
    IntRect Region;
    // A board without drawing tools turns one colour transparent instead of using alpha.
    bool Keyed = false;
    std::uint32_t KeyColour = 0x101010;
};

// Writes `image` (straight 0xAARRGGBB, its first pixel at rect's top-left corner) into the overlay
// picture under the rules of `how`, premultiplied; only changed pixels are written.  Answers the
// bounding rectangle of what changed (empty when nothing did).
IntRect PresentIntoOverlay(TImg& overlay, const TImg& image, const IntRect& rect, const TOverlayPresent& how,
                           const TOverlayKeys& keys);

// Overlay input on: every 0 pixel of the region becomes InputKey; off: every InputKey pixel
// becomes 0.  Drawn pixels stay.  Answers the bounding rectangle of what changed.
IntRect SetOverlayInputPixels(TImg& overlay, const IntRect& region, bool on, std::uint32_t inputKey);

// Takes the overlay's own drawing out of a capture of the screen whose pixel (x, y) lies under
// overlay pixel (column + x, row + y).  Where the overlay is empty the capture stays (alpha 0 with
// `keepAlpha`); where it is translucent the desktop behind is worked back out of the blend; where
// it is opaque nothing of the desktop shows, and the colour found to the left is repeated.
void CompositeOverlay(const TImg& overlay, TImg& capture, std::int32_t column, std::int32_t row,
                      bool keepAlpha, std::uint32_t inputKey);

// Takes the pixels of a fresh capture (its row 0 at desktop row `firstRow`, alpha as
// CompositeOverlay left it) into the kept desktop picture where they differ: always when `park`
// was set (nothing of ours covered the screen), else only where the overlay let something through
// and a channel differs by more than the tolerance (12 when the overlay's alpha reached 0x10, else
// 4).  Answers whether a pixel was taken.
bool TakeChangedDesktopPixels(TImg& desktop, const TImg& capture, std::int32_t firstRow, bool park);

// The rectangles (window pixels) of the overlay's non-empty pixels inside `rect`: a pixel is empty
// when it is 0 or InputKey.  Runs of one row are merged with the identical runs of the rows below.
std::vector<IntRect> OverlayInputRects(const TImg& overlay, const IntRect& rect, std::uint32_t inputKey);

// A window of the program is moved this far left, out of the way of a screen capture, and back.
constexpr std::int32_t kParkShift = 20000;
// A window at `bounds` (screen pixels) is in the way of a capture of `area` (null: the whole
// screen) unless it is parked already.
bool FormInCaptureWay(const IntRect& bounds, const IntRect* area);
// A window this far left was parked and goes back.
inline bool FormParked(std::int32_t left) { return left < -(kParkShift - 5000); }

// Before a capture of `area` the overlay's drawing there turns into InputKey: the window lets the
// desktop show through and still takes the pointer.  Answers the rectangle of what changed.
IntRect ClearOverlayForCapture(TImg& overlay, const IntRect& area, std::uint32_t inputKey);

// The desktop picture as the zoomed view shows it: the view shows `zoom` (view image pixels) of a
// client area `clientWidth` x `clientHeight`; pixel (i, j) of `image` is client pixel
// (regionLeft + i, regionTop + j), sampled bilinearly from `desktop` in steps of 1/1024 pixel.
void SampleDesktopThroughZoom(TImg& image, const TImg& desktop, const IntRect& zoom, std::int32_t clientWidth,
                              std::int32_t clientHeight, std::int32_t regionLeft, std::int32_t regionTop);

}  // namespace tallisk
