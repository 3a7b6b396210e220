// The cursor pictures: white shapes with black details, drawn on a key colour; every key pixel
// that touches the shape becomes its black rim, and the rest of the key turns transparent.
#include "imaging/CursorArt.h"

#include <cstdint>
#include <vector>

#include "imaging/ArtCanvas.h"

namespace tallisk {
namespace {

using art::Canvas;
using art::N;

// Turns a CursorArt value into finished ARGB pixels and a hot spot. DrawCursorArt owns a pixel
// buffer and lends it to a Canvas. Draw picks the shape helpers and sets the hot spot, and a
// second pass over the buffer then adds alpha and the rim. Within Draw the order of calls is the
// stacking order, as later shapes paint over earlier ones. The helpers use fixed coordinates on a
// 32-pixel grid, so the canvas size has to equal the size the header promises.
static_assert(N == CursorArtSize);

// The colours are plain 24-bit values without alpha, which the second pass adds. The key must
// differ from both drawing colours, or drawn pixels would be taken for background.
constexpr std::uint32_t kKey = 0xFF00FF;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;

// A double-headed arrow along one axis through (16, 16); heads `reach` from the centre.
void Horizontal(Canvas& c, int reach, int head) {
    // The grid has an even width, so its middle lies between pixels 15 and 16. With reach 14, l is
    // 2 and r is 29, and the right tip is placed at r + 1 = 30, so that both tips lie 14 from 16.
    const int l = 16 - reach, r = 15 + reach;
    c.Polygon({{l, 16}, {l + head, 16 - head}, {l + head, 16 + head}}, kWhite);
    c.Polygon({{r + 1, 16}, {r + 1 - head, 16 - head}, {r + 1 - head, 16 + head}}, kWhite);
    // The shaft is two pixels thick, rows 15 and 16, and runs one pixel into both heads so that no
    // key gap can open there and turn into rim.
    c.Box(l + head - 1, 15, r - head + 1, 16, kWhite);
}

// The same construction as Horizontal with x and y exchanged; a change to one belongs in the
// other, since SizeAll lays the two over each other.
void Vertical(Canvas& c, int reach, int head) {
    const int t = 16 - reach, b = 15 + reach;
    c.Polygon({{16, t}, {16 - head, t + head}, {16 + head, t + head}}, kWhite);
    c.Polygon({{16, b + 1}, {16 - head, b + 1 - head}, {16 + head, b + 1 - head}}, kWhite);
    c.Box(15, t + head - 1, 16, b - head + 1, kWhite);
}

void Diagonal(Canvas& c, bool rising) {
    // Drawn falling (upper left to lower right) and turned over for the rising one.
    const auto X = [rising](int x) { return rising ? 31 - x : x; };
    // The mirror maps column 3 to 28 and 14 to 17, so the rising arrow uses the same rows as the
    // falling one with its columns reversed.
    c.Polygon({{X(3), 3}, {X(14), 3}, {X(3), 14}}, kWhite);
    c.Polygon({{X(28), 28}, {X(17), 28}, {X(28), 17}}, kWhite);
    c.Line(X(8), 8, X(23), 23, kWhite, 3);
}

void Pointer(Canvas& c) {
    // The tip is at (1, 1), which Draw also uses as the hot spot. Row 0 and column 0 stay free so
    // that the rim has room around the tip.
    c.Polygon({{1, 1}, {1, 20}, {6, 15}, {9, 22}, {12, 21}, {9, 14}, {15, 14}}, kWhite);
}

void Hand(Canvas& c, bool open) {
    // The closed hand differs by fingers that start five rows lower and by a shorter thumb. Open,
    // the tips are at rows 7, 5, 6 and 8; closed, at 12, 10, 11 and 13, just above the palm's top
    // row 14.
    const int top = open ? 5 : 10;
    c.Box(9, 14, 23, 26, kWhite);
    // Four fingers a pixel apart: the rim draws the lines between them.
    const int tips[4] = {top + 2, top, top + 1, top + 3};
    for (int f = 0; f < 4; ++f) c.Box(9 + 4 * f, tips[f], 11 + 4 * f, 14, kWhite);
    if (open) {
        c.Line(8, 21, 4, 15, kWhite, 3);
    } else {
        c.Line(8, 19, 6, 16, kWhite, 3);
    }
}

void ChainBadge(Canvas& c) {
    // The white plate goes over whatever the arrow left there, so the black links stand on a plain
    // ground. It ends at 30, which leaves column and row 31 for the rim.
    c.Box(15, 18, 30, 30, kWhite);
    c.Ring(20, 24, 3.6, 1.9, kBlack);
    c.Ring(25.5, 24, 3.6, 1.9, kBlack);
}

// The cursors that point with an arrow's tip and carry a badge beside it.
bool ArrowWithBadge(CursorArt which) {
    return which == CursorArt::Link || which == CursorArt::LinkNone || which == CursorArt::Connect ||
           which == CursorArt::PutDown;
}

void Draw(CursorArt which, Canvas& c, int& hotX, int& hotY) {
    // The centre is the default hot spot; the cases whose active point lies elsewhere overwrite
    // it.
    hotX = hotY = 16;
    // The arrow has to be drawn before the switch, because the badges added there overlap its
    // lower right part.
    if (ArrowWithBadge(which)) {
        Pointer(c);
        hotX = hotY = 1;
    }
    switch (which) {
        case CursorArt::SizeHorizontal:
            Horizontal(c, 14, 6);
            break;
        case CursorArt::SizeVertical:
            Vertical(c, 14, 6);
            break;
        case CursorArt::SizeRising:
            Diagonal(c, true);
            break;
        case CursorArt::SizeFalling:
            Diagonal(c, false);
            break;
        case CursorArt::SizeAll:
            Horizontal(c, 14, 5);
            Vertical(c, 14, 5);
            break;
        case CursorArt::OpenHand:
            Hand(c, true);
            break;
        case CursorArt::ClosedHand:
            Hand(c, false);
            break;
        case CursorArt::Dropper:
            c.Line(3, 28, 6, 25, kWhite, 2);
            c.Line(7, 24, 19, 12, kWhite, 4);
            // Black details are not key colour, so they count as part of the shape: they come out
            // opaque, and key pixels beside them turn black as well, which makes them a pixel
            // wider on that side.
            c.Line(16, 9, 22, 15, kBlack, 2);
            c.Disc(23.5, 7.5, 4.5, kBlack);
            hotX = 3;
            hotY = 28;
            break;
        case CursorArt::Magnifier:
            c.Ring(12, 12, 9, 6, kWhite);
            c.Line(19, 19, 28, 28, kWhite, 4);
            c.Box(9, 11, 15, 12, kBlack);
            c.Box(11, 9, 12, 15, kBlack);
            hotX = hotY = 12;
            break;
        case CursorArt::Link:
            ChainBadge(c);
            break;
        case CursorArt::LinkDrag:
            Horizontal(c, 11, 4);
            Vertical(c, 11, 4);
            ChainBadge(c);
            break;
        case CursorArt::LinkNone:
            c.Disc(24, 24, 7, kWhite);
            c.Ring(24, 24, 6, 4, kBlack);
            c.Line(20, 28, 28, 20, kBlack, 2);
            break;
        case CursorArt::Connect:
            c.Box(15, 19, 30, 29, kWhite);
            c.Box(16, 24, 18, 24, kBlack);
            c.Box(19, 21, 25, 27, kBlack);
            c.Box(26, 22, 29, 22, kBlack);
            c.Box(26, 26, 29, 26, kBlack);
            break;
        case CursorArt::PutDown:
            c.Box(16, 18, 30, 30, kWhite);
            c.Frame(17, 19, 29, 29, kBlack);
            c.Box(22, 21, 24, 27, kBlack);
            c.Box(20, 23, 26, 25, kBlack);
            break;
        case CursorArt::Hidden:
            // Nothing is drawn, so no key pixel has a drawn neighbour and the whole picture comes
            // out transparent.
            hotX = hotY = 0;
            break;
        case CursorArt::None:
            break;
    }
}

}  // namespace

bool DrawCursorArt(CursorArt which, platform::CursorPicture& picture) {
    // Leaving before anything is written to `picture` is what keeps it untouched for None.
    if (which == CursorArt::None) return false;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(N * N));
    // The rim pass relies on undrawn pixels holding kKey. The vector itself starts with zeros,
    // which equal kBlack and would count as drawn.
    Canvas canvas(pixels.data(), kKey);
    int hotX = 0, hotY = 0;
    Draw(which, canvas, hotX, hotY);
    const auto at = [&pixels](int x, int y) { return pixels[static_cast<std::size_t>(y * N + x)]; };
    // The result goes to a second buffer because the rim test must see the drawn shape alone.
    // Written back in place, new rim pixels would count as shape and the rim would spread across
    // the key area.
    std::vector<std::uint32_t> argb(pixels.size());
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const std::uint32_t p = at(x, y);
            std::uint32_t out = 0;
            if (p != kKey) {
                out = 0xFF000000u | p;
            } else {
                bool touches = false;
                for (int dy = -1; dy <= 1 && !touches; ++dy)
                    for (int dx = -1; dx <= 1 && !touches; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        // The range tests come first, so `at` is not called outside the grid. In
                        // the open hand, key pixel (12, 6) between two fingers has white at (13,
                        // 6) and becomes 0xFF000000.
                        touches = nx >= 0 && nx < N && ny >= 0 && ny < N && at(nx, ny) != kKey;
                    }
                if (touches) out = 0xFF000000u | kBlack;
            }
            argb[static_cast<std::size_t>(y * N + x)] = out;
        }
    picture.width = picture.height = N;
    picture.pixels = std::move(argb);
    picture.hotX = hotX;
    picture.hotY = hotY;
    return true;
}

}  // namespace tallisk
