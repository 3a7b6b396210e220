/*
 * Blends rendered board pixels into the premultiplied overlay picture and takes that blend back
 * out of screen captures. The functions keep no state and share one ordering of pixel words: empty
 * ones lie at or below the input key, drawn ones above it, which PresentIntoOverlay ensures by
 * raising faint alpha. Unless the screen was parked free, a capture goes through CompositeOverlay
 * with its alpha kept first, because TakeChangedDesktopPixels decides by that alpha.
 */
#include "mainwindow/OverlayPixels.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace tallisk {

namespace {

// The screen depth from which colours are full (X reports 24 where the pixels take 32 bits).
constexpr std::int32_t kFullColourDepth = 24;

// Right and bottom are exclusive, hence the + 1. An empty box has no position worth joining, so
// the pixel replaces it.
IntRect Grow(const IntRect& box, std::int32_t x, std::int32_t y) {
    if (box.IsEmpty()) return {x, y, x + 1, y + 1};
    return {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
}

IntRect Bounds(const TImg& image) { return {0, 0, image.Width, image.Height}; }

std::uint32_t Channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFFu; }

// x / 255 rounded down, exact for every product of two bytes, without a division, for two
// products at once, one in each 16-bit half: neither half carries into the other.
std::uint32_t Div255Pair(std::uint32_t x) {
    // 255 * 255 = 65025 gives 65025 + 1 + 254 = 65280, shifted to 255; 128 * 128 gives 16449,
    // shifted to 64. The last mask drops bits of the upper half that slid into the lower one.
    return (x + 0x00010001u + ((x >> 8) & 0x00FF00FFu)) >> 8 & 0x00FF00FFu;
}

// The colour channels of `pixel` times a / 255, rounded down, alpha 0.
std::uint32_t Premultiply(std::uint32_t pixel, std::uint32_t a) {
    // Red and blue lie 16 bits apart and share one multiplication; green would overlap them and
    // goes alone. With a = 128, 0xFF8040 becomes 0x804020.
    return Div255Pair((pixel & 0x00FF00FFu) * a) | Div255Pair((pixel >> 8 & 0xFFu) * a) << 8;
}

}  // namespace

// In both sets AlphaRaise is one above AlphaFloor, and InputKey is AlphaFloor in the alpha byte. A
// raised pixel therefore compares greater than InputKey as a whole word, which the capture
// functions rely on.
TOverlayKeys OverlayKeysForDepth(std::int32_t bitsPerPixel) {
    if (bitsPerPixel >= kFullColourDepth) return {1, 2, 0x01000000u, 0x02000000u};
    return {4, 5, 0x04000000u, 0x05000000u};
}

IntRect PresentIntoOverlay(TImg& overlay, const TImg& image, const IntRect& rect, const TOverlayPresent& how,
                           const TOverlayKeys& keys) {
    IntRect changed;
    if (!overlay.HasBuffer() || !image.HasBuffer()) return changed;
    IntRect area = Intersect(Intersect(how.Region, Bounds(overlay)), rect);
    // The image covers only its own size from the rectangle's corner.
    area = Intersect(area, {rect.left, rect.top, rect.left + image.Width, rect.top + image.Height});
    if (area.IsEmpty()) return changed;
    const bool copyOpaque = how.AlphaCap >= 255;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        const std::uint32_t* in = image.Row(y - rect.top) + (area.left - rect.left);
        std::uint32_t* out = overlay.Row(y);
        // The first and last column written in this row.
        std::int32_t first = area.right;
        // The two start crossed over, so a row with nothing written fails the test after the loop.
        std::int32_t last = area.left - 1;
        for (std::int32_t x = area.left; x < area.right; ++x, ++in) {
            const std::uint32_t p = *in;
            std::uint32_t a = p >> 24;
            std::uint32_t value;
            if (a == 0 || (how.Keyed && (p & 0x00FFFFFFu) == how.KeyColour)) {
                value = how.Empty;
            } else if (a == 255 && copyOpaque) {
                value = p;
            } else {
                // Alpha is settled before premultiplying, so that no channel exceeds it. With a
                // cap of 240 an opaque pixel gets alpha 240; with a floor of 1, alpha 1 becomes 2.
                a = a > keys.AlphaFloor ? std::min(a, how.AlphaCap) : keys.AlphaRaise;
                value = a << 24 | Premultiply(p, a);
            }
            if (out[x] == value) continue;
            out[x] = value;
            first = std::min(first, x);
            last = x;
        }
        if (last >= first) changed = Grow(Grow(changed, first, y), last, y);
    }
    return changed;
}

IntRect SetOverlayInputPixels(TImg& overlay, const IntRect& region, bool on, std::uint32_t inputKey) {
    IntRect changed;
    if (!overlay.HasBuffer()) return changed;
    const IntRect area = Intersect(region, Bounds(overlay));
    // The two empty values trade places by exact comparison, so a drawn black such as 0x02000000
    // stays.
    const std::uint32_t from = on ? 0 : inputKey;
    const std::uint32_t to = on ? inputKey : 0;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        std::uint32_t* row = overlay.Row(y);
        for (std::int32_t x = area.left; x < area.right; ++x) {
            if (row[x] != from) continue;
            row[x] = to;
            changed = Grow(changed, x, y);
        }
    }
    return changed;
}

void CompositeOverlay(const TImg& overlay, TImg& capture, std::int32_t column, std::int32_t row,
                      bool keepAlpha, std::uint32_t inputKey) {
    if (!overlay.HasBuffer() || !capture.HasBuffer() || column < 0 || row < 0) return;
    const std::int32_t rows = std::min(capture.Height, overlay.Height - row);
    const std::int32_t columns = std::min(capture.Width, overlay.Width - column);
    // White serves opaque pixels met before any other kind; the value is carried from row to row,
    // not reset.
    std::uint32_t last = 0xFFFFFFFFu;
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::uint32_t* o = overlay.Row(row + y) + column;
        std::uint32_t* s = capture.Row(y);
        for (std::int32_t x = 0; x < columns; ++x) {
            const std::uint32_t over = o[x];
            if (over <= inputKey) {
                if (keepAlpha) s[x] &= 0x00FFFFFFu;
                last = s[x];
                continue;
            }
            const std::uint32_t a = over >> 24;
            if (a == 255) {
                // Nothing of the desktop shows here: the nearest colour worked out so far stands in.
                s[x] = last;
                continue;
            }
            // The screen shows over + desktop * (255 - a) / 255, solved here for desktop: a = 128,
            // over 100 and screen 164 give 64 * 255 / 127 = 128. Rounding or a screen that changed
            // meanwhile can push the result outside a byte, hence the signed subtraction and the
            // clamp. Opaque pixels have left already, so the divisor is at least 1.
            std::uint32_t colour = 0;
            for (const int shift : {16, 8, 0}) {
                const std::int32_t d = (static_cast<std::int32_t>(Channel(s[x], shift)) -
                                        static_cast<std::int32_t>(Channel(over, shift))) *
                                       255 / static_cast<std::int32_t>(255 - a);
                colour |= static_cast<std::uint32_t>(std::clamp(d, 0, 255)) << shift;
            }
            s[x] = (keepAlpha ? a << 24 : 0xFF000000u) | colour;
            last = s[x];
        }
    }
}

bool TakeChangedDesktopPixels(TImg& desktop, const TImg& capture, std::int32_t firstRow, bool park) {
    if (!desktop.HasBuffer() || !capture.HasBuffer() || firstRow < 0) return false;
    bool taken = false;
    const std::int32_t rows = std::min(capture.Height, desktop.Height - firstRow);
    const std::int32_t columns = std::min(capture.Width, desktop.Width);
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::uint32_t* f = capture.Row(y);
        std::uint32_t* g = desktop.Row(firstRow + y);
        for (std::int32_t x = 0; x < columns; ++x) {
            const std::uint32_t colour = f[x] & 0x00FFFFFFu;
            if (colour == (g[x] & 0x00FFFFFFu)) continue;
            bool take = park;
            if (!take) {
                const std::uint32_t alpha = f[x] >> 24;
                // Working the desktop back out of the blend magnifies rounding: at alpha 240 one
                // step in the capture becomes 255 / 15 = 17. The wider tolerance absorbs part of
                // this; a difference of 12 is ignored, 13 is taken.
                const std::int32_t tolerance = alpha >= 0x10 ? 12 : 4;
                take = alpha < 255 && std::ranges::any_of(std::initializer_list<int>{16, 8, 0}, [&](int shift) {
                           return std::abs(static_cast<std::int32_t>(Channel(f[x], shift)) -
                                           static_cast<std::int32_t>(Channel(g[x], shift))) > tolerance;
                       });
            }
            if (!take) continue;
            g[x] = 0xFF000000u | colour;
            taken = true;
        }
    }
    return taken;
}

// Sweeps down the rows, extending a rectangle while a run keeps both its ends. With exclusive
// ends, runs 2 to 5 in rows 0 and 1 and 2 to 6 in row 2 give {2, 0, 5, 2} and {2, 2, 6, 3}. The
// answer is in the order of finishing, not of position.
std::vector<IntRect> OverlayInputRects(const TImg& overlay, const IntRect& rect, std::uint32_t inputKey) {
    std::vector<IntRect> done;
    if (!overlay.HasBuffer()) return done;
    const IntRect area = Intersect(rect, Bounds(overlay));
    // Rectangles still growing downward, one per run of the row above, left to right.
    std::vector<IntRect> open, next;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        const std::uint32_t* row = overlay.Row(y);
        next.clear();
        std::size_t k = 0;
        for (std::int32_t x = area.left; x < area.right;) {
            if (row[x] == 0 || row[x] == inputKey) {
                ++x;
                continue;
            }
            const std::int32_t start = x;
            while (x < area.right && row[x] != 0 && row[x] != inputKey) ++x;
            while (k < open.size() && open[k].left < start) done.push_back(open[k++]);
            // Runs and open rectangles both go left to right, so k only moves forward. A rectangle
            // with the same left but another right edge is passed over here and closed by a later
            // run or after the row.
            if (k < open.size() && open[k].left == start && open[k].right == x) {
                IntRect grown = open[k++];
                grown.bottom = y + 1;
                next.push_back(grown);
            } else {
                next.push_back({start, y, x, y + 1});
            }
        }
        while (k < open.size()) done.push_back(open[k++]);
        open.swap(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    return done;
}

// The limit is -14999: a window at left 1000 is parked at -19000 and counts as out of the way,
// even for a whole-screen capture.
bool FormInCaptureWay(const IntRect& bounds, const IntRect* area) {
    // Already out of the way (parking moves 20000 pixels; a margin keeps it from running twice).
    if (bounds.left < -(kParkShift - 5001)) return false;
    return !area || !Intersect(bounds, *area).IsEmpty();
}

IntRect ClearOverlayForCapture(TImg& overlay, const IntRect& area, std::uint32_t inputKey) {
    IntRect changed;
    const IntRect rows = Intersect(area, Bounds(overlay));
    if (rows.IsEmpty() || !overlay.HasBuffer()) return changed;
    for (std::int32_t y = rows.top; y < rows.bottom; ++y) {
        std::uint32_t* p = overlay.Row(y);
        for (std::int32_t x = rows.left; x < rows.right; ++x)
            if (p[x] > inputKey) {
                // Pixels that are 0 fail the test, so click-through places stay click-through.
                p[x] = inputKey;
                changed = Grow(changed, x, y);
            }
    }
    return changed;
}

void SampleDesktopThroughZoom(TImg& image, const TImg& desktop, const IntRect& zoom, std::int32_t clientWidth,
                              std::int32_t clientHeight, std::int32_t regionLeft, std::int32_t regionTop) {
    if (!image.HasBuffer() || clientWidth <= 0 || clientHeight <= 0) return;
    if (!desktop.HasBuffer()) {
        image.Fill(0);
        return;
    }
    const double sx = static_cast<double>(zoom.Width()) / clientWidth;
    const double sy = static_cast<double>(zoom.Height()) / clientHeight;
    const auto fixed = [](double v) { return static_cast<std::int64_t>(v * 1024); };
    // Positions count 1/1024 pixel. A zoom 960 wide in a client 1920 wide gives dx = 512; with
    // zoom.left 200 and regionLeft 100, x0 is 250 * 1024 = 256000.
    const std::int64_t x0 = fixed(zoom.left + regionLeft * sx), y0 = fixed(zoom.top + regionTop * sy);
    const std::int64_t dx = fixed(sx), dy = fixed(sy);
    for (std::int32_t j = 0; j < image.Height; ++j) {
        std::uint32_t* out = image.Row(j);
        // The position comes from the start by multiplication, in 64 bits, but the truncated step
        // still drifts: a scale of 1/3 steps by 341, about a third of a pixel short after 1000.
        const auto y = static_cast<std::int32_t>(y0 + j * dy);
        for (std::int32_t i = 0; i < image.Width; ++i)
            out[i] = desktop.SampleBilinear(static_cast<std::int32_t>(x0 + i * dx), y);
    }
}

}  // namespace tallisk
