// Simple, clear shapes on a rounded panel: every button is a translucent tile with a dark symbol;
// the pressed look is the same symbol two pixels lower right on a tinted tile.
#include "board/ButtonArt.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <tuple>
#include <utility>

#include "imaging/Image.h"

namespace tallisk {

namespace {

// Builds the button pictures from code instead of loading them. GlyphSheet packs eighteen 50 by 50
// glyphs into one sheet of single-byte pixels, while ToolIconPicture keeps each icon as an image
// of its own. Both let a Painter lay down the tile first and the symbol after it, and both hold
// the result in a function-local static that is filled at the first call and only read later.
// Painter replaces pixels and never blends, so the order of the drawing calls is the stacking
// order. Colours are 0xAARRGGBB.
constexpr std::uint32_t kInk = 0xFF202020u;
constexpr std::uint32_t kEdge = 0xFF555555u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kRed = 0xFFFF0000u;     // ink recoloured by the pen slot icons
constexpr std::uint32_t kMarker = 0xFF0000FFu;  // the pen's tip
// Alpha 0xAA lets about a third of the background through the idle tile; the pressed tile below is
// opaque.
constexpr std::uint32_t kPanel = 0xAAFFFFFFu;
constexpr std::uint32_t kPressedPanel = 0xFFAAFFFFu;

using Point = std::pair<double, double>;

// Draws on a 50 x 50 picture in buffer coordinates, everything moved by the pressed offset.
class Painter {
public:
    // Keeps a reference to the image, which must outlive the painter.
    Painter(TImg& image, bool pressed) : image_(image), shift_(pressed ? 2 : 0), pressed_(pressed) {}

    // The bounds test comes after the shift, so symbol pixels pushed over the edge are dropped: on
    // a pressed 50-pixel picture x = 48 becomes 50 and is lost. The old pixel is replaced, alpha
    // included.
    void Put(std::int32_t x, std::int32_t y, std::uint32_t c) {
        x += shift_;
        y += shift_;
        if (x >= 0 && y >= 0 && x < image_.Width && y < image_.Height) image_.Row(y)[x] = c;
    }
    template <typename Inside>
    void Shape(Inside&& inside, std::uint32_t c) {
        // The test gets the centre of each pixel in unshifted coordinates, so a shape is the same
        // in both looks and whole-number edges fall between pixels: a box from 12 to 38 fills
        // columns 12 to 37.
        for (std::int32_t y = 0; y < 50; ++y)
            for (std::int32_t x = 0; x < 50; ++x)
                if (inside(x + 0.5, y + 0.5)) Put(x, y, c);
    }
    void Box(double x0, double y0, double x1, double y1, std::uint32_t c) {
        Shape([&](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, c);
    }
    void Disc(double cx, double cy, double r, std::uint32_t c) {
        Shape([&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, c);
    }
    // `r` is the outer radius and the width is taken inwards: r = 13 with width 3.5 covers
    // distances 9.5 to 13 from the centre.
    void Ring(double cx, double cy, double r, double width, std::uint32_t c) {
        Shape(
            [&](double x, double y) {
                const double d = std::hypot(x - cx, y - cy);
                return d <= r && d >= r - width;
            },
            c);
    }
    void Line(Point a, Point b, double width, std::uint32_t c) {
        Shape(
            [&](double x, double y) {
                const double dx = b.first - a.first, dy = b.second - a.second;
                const double len2 = dx * dx + dy * dy;
                // Position of the pixel's nearest point along the segment, 0 at `a` and 1 at `b`.
                // A segment of no length takes 0, which avoids the division and gives a round dot.
                double t = len2 > 0 ? ((x - a.first) * dx + (y - a.second) * dy) / len2 : 0;
                // Clamping to the ends gives round caps, so a line reaches half its width beyond
                // both end points.
                t = std::clamp(t, 0.0, 1.0);
                return std::hypot(x - a.first - t * dx, y - a.second - t * dy) <= width / 2;
            },
            c);
    }
    void Polygon(std::initializer_list<Point> points, std::uint32_t c) {
        const std::vector<Point> p(points);
        Shape(
            [&](double x, double y) {
                // Even-odd rule: `in` flips for each edge crossed to the right of the pixel, so
                // the winding of the points does not matter. `j` trails `i` and starts at the last
                // point, which closes the outline.
                bool in = false;
                for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
                    // Only an edge whose ends lie on different sides of the pixel's height passes,
                    // so horizontal edges are skipped and the division below never has a zero
                    // divisor.
                    if ((p[i].second > y) != (p[j].second > y) &&
                        x < (p[j].first - p[i].first) * (y - p[i].second) / (p[j].second - p[i].second) +
                                p[i].first)
                        in = !in;
                }
                return in;
            },
            c);
    }
    // The rounded tile every button stands on (not moved when pressed).
    void Panel() {
        // The shift is set aside while the tile is drawn and put back for the symbol that follows.
        const std::int32_t keep = shift_;
        shift_ = 0;
        const auto rounded = [](double x, double y, double inset) {
            // Inside means within 8 of the square left after taking inset and radius off each
            // side. For inset 1 that square runs from 9 to 41: (1.5, 25.5) is 7.5 away and belongs
            // to the tile, the corner pixel (1.5, 1.5) is 10.6 away and stays unwritten.
            const double r = 8, lo = inset + r, hi = 50 - inset - r;
            const double cx = std::clamp(x, lo, hi), cy = std::clamp(y, lo, hi);
            return std::hypot(x - cx, y - cy) <= r && x >= inset && y >= inset && x <= 50 - inset &&
                   y <= 50 - inset;
        };
        Shape([&](double x, double y) { return rounded(x, y, 1); }, kEdge);
        // Replaces the inner part of the edge-coloured tile, which leaves a 2-pixel border and
        // keeps the panel's own alpha, as nothing is mixed with the edge colour.
        Shape([&](double x, double y) { return rounded(x, y, 3); }, pressed_ ? kPressedPanel : kPanel);
        shift_ = keep;
    }

private:
    TImg& image_;
    std::int32_t shift_;
    bool pressed_;
};

void DrawGlyph(std::int32_t glyph, TImg& image) {
    // Glyphs 9 to 17 repeat 0 to 8 in the pressed look, so both rows share one switch. A number
    // without a case leaves the bare tile.
    const bool pressed = glyph >= 9;
    Painter p(image, pressed);
    p.Panel();
    switch (glyph % 9) {
        case 0:  // the main command dialog: three bars
            for (double y : {12.0, 21.0, 30.0}) p.Box(12, y, 38, y + 5, kInk);
            break;
        case 1:  // zoom: a lens whose inside is plain white
            p.Disc(21, 21, 12, kWhite);
            // Drawn after the disc to cover its rim; white stays visible up to 9.5 from the
            // centre.
            p.Ring(21, 21, 13, 3.5, kInk);
            p.Line({30, 30}, {42, 42}, 6, kInk);
            break;
        case 2:  // arrow
            p.Polygon({{12, 8}, {12, 40}, {20, 32}, {26, 44}, {32, 41}, {26, 30}, {37, 30}}, kInk);
            p.Polygon({{15, 15}, {15, 33}, {20, 28}, {27, 40}, {28, 39}, {22, 27}, {30, 27}}, kRed);
            break;
        case 3:  // eraser
            p.Polygon({{8, 30}, {26, 12}, {42, 28}, {24, 46}}, kInk);
            p.Polygon({{11, 30}, {26, 15}, {39, 28}, {24, 43}}, 0xFFFFAAAAu);
            p.Line({17, 24}, {32, 39}, 2, kInk);
            break;
        case 5:  // pen: ink in red, tip at (35, 36) clear of the option box
            p.Line({6, 7}, {28, 29}, 11, kInk);
            p.Line({7, 8}, {27, 28}, 7, kRed);
            p.Polygon({{24, 33}, {32, 25}, {36, 37}}, kInk);
            // This single pixel lies inside the nib triangle, so it has to be put after it or the
            // ink would cover it. In the pressed glyph it lands at (37, 38).
            p.Put(35, 36, kMarker);
            break;
        case 6:  // bucket: paint in red, marker where the paint drips
            p.Polygon({{24, 22}, {46, 22}, {43, 46}, {27, 46}}, kInk);
            p.Polygon({{27, 25}, {43, 25}, {41, 43}, {29, 43}}, kWhite);
            p.Disc(35, 25, 7, kRed);
            p.Box(34, 30, 37, 38, kRed);
            // The drip above fills rows 30 to 37, so the marker sits directly below its middle
            // column.
            p.Put(35, 38, kMarker);
            break;
        case 7:  // previous page
            p.Polygon({{14, 25}, {34, 11}, {34, 39}}, kInk);
            p.Polygon({{19, 25}, {31, 16}, {31, 34}}, kWhite);
            break;
        case 8:  // next page
            p.Polygon({{36, 25}, {16, 11}, {16, 39}}, kInk);
            p.Polygon({{31, 25}, {19, 16}, {19, 34}}, kWhite);
            break;
        default:
            break;
    }
}

// Keeps the top two bits of each channel, packed from high to low as alpha, blue, green, red. The
// idle panel 0xAAFFFFFF gives 2, 3, 3, 3 and so 0xBF; kRed gives 0xC3 and kMarker 0xF0. Colours
// that differ only in lower bits become the same byte.
std::uint8_t SheetByte(std::uint32_t pixel) {
    const std::uint32_t a = pixel >> 30, r = (pixel >> 22) & 3, g = (pixel >> 14) & 3, b = (pixel >> 6) & 3;
    return static_cast<std::uint8_t>(a << 6 | b << 4 | g << 2 | r);
}

void DrawScissors(Painter& p) {
    p.Line({14, 8}, {34, 34}, 4, kInk);
    p.Line({36, 8}, {16, 34}, 4, kInk);
    p.Ring(14, 38, 7, 3, kInk);
    p.Ring(36, 38, 7, 3, kInk);
}

// The second polygon lies inside the first, so the ink remains as an outline around `fill`.
void DrawPage(Painter& p, std::uint32_t fill) {
    p.Polygon({{13, 8}, {31, 8}, {38, 15}, {38, 43}, {13, 43}}, kInk);
    p.Polygon({{16, 11}, {30, 11}, {35, 16}, {35, 40}, {16, 40}}, fill);
}

void DrawCurvedArrow(Painter& p, bool right, std::uint32_t colour) {
    // Mirrors about x = 25 for the right-hand arrow: the head's tip moves from 13 to 37. The arc
    // is centred on 25 and needs no mirroring.
    const auto mx = [&](double x) { return right ? 50 - x : x; };
    // The upper half of a ring, ending in the arrow head.
    const auto arc = [](double r, double width) {
        // Captures by value because the returned test is used after `arc` has ended and its
        // parameters are gone.
        return [=](double x, double y) {
            const double d = std::hypot(x - 25, y - 28);
            return y < 28 && d <= r && d >= r - width;
        };
    };
    p.Shape(arc(14, 6), kInk);
    p.Shape(arc(13, 4), colour);
    p.Polygon({{mx(4), 26}, {mx(22), 26}, {mx(13), 40}}, kInk);
    p.Polygon({{mx(7), 28}, {mx(19), 28}, {mx(13), 37}}, colour);
}

void DrawIcon(std::int32_t index, TImg& image) {
    // Up to 13 the indexes come in pairs, even for idle and odd for pressed; from 14 on an icon
    // has only the idle look, so an odd index there is not shifted or tinted.
    const bool pressed = index <= 13 && index % 2 == 1;
    Painter p(image, pressed);
    p.Panel();
    switch (index) {
        case 0:
        case 1:
            DrawScissors(p);
            break;
        case 2:
        case 3:  // recording, idle
            p.Disc(25, 25, 13, kInk);
            p.Disc(25, 25, 11, 0xFFE00000u);
            break;
        case 6:  // a pen
            p.Line({12, 12}, {34, 34}, 9, kInk);
            p.Polygon({{31, 38}, {38, 31}, {42, 42}}, kInk);
            break;
        case 8:  // cut into a part
            // Dashes 4 pixels long with gaps of 4, starting at 8, 16, 24, 32 and 40, along the top
            // and, in the next loop, the left side.
            for (double x = 8; x < 42; x += 8) p.Box(x, 8, x + 4, 10, kInk);
            for (double y = 8; y < 42; y += 8) p.Box(8, y, 10, y + 4, kInk);
            DrawScissors(p);
            break;
        case 10:
        case 11:
            DrawCurvedArrow(p, false, 0xFFFFFF00u);
            break;
        case 12:
        case 13:
            DrawCurvedArrow(p, true, 0xFF00FF00u);
            break;
        case 14:  // draw into the front
        case 39:  // to the front
            p.Box(8, 8, 30, 30, kInk);
            p.Box(10, 10, 28, 28, kWhite);
            // The second square is drawn over the lower right corner of the first, which makes it
            // appear in front; only its fill tells the two icons apart.
            p.Box(20, 20, 42, 42, kInk);
            p.Box(22, 22, 40, 40, index == 14 ? 0xFF80C0FFu : 0xFFFFD060u);
            break;
        case 15:  // move on
        case 16:  // move off
            p.Line({25, 8}, {25, 42}, 4, kInk);
            p.Line({8, 25}, {42, 25}, 4, kInk);
            // The first element spells out its type so that the type of the whole list can be
            // deduced; the others are converted to it.
            for (const auto& [a, b, c] : {std::tuple<Point, Point, Point>{{25, 5}, {19, 13}, {31, 13}},
                                          {{25, 45}, {19, 37}, {31, 37}},
                                          {{5, 25}, {13, 19}, {13, 31}},
                                          {{45, 25}, {37, 19}, {37, 31}}})
                p.Polygon({a, b, c}, kInk);
            // The strike comes last so that it crosses over the finished symbol.
            if (index == 16) p.Line({10, 10}, {40, 40}, 5, 0xFFE00000u);
            break;
        case 17:  // place the children
            p.Box(6, 6, 44, 44, kInk);
            p.Box(8, 8, 42, 42, kWhite);
            p.Box(12, 12, 24, 24, kInk);
            p.Box(27, 27, 39, 39, kInk);
            break;
        case 18:  // a folded stroke into a figure
        case 24:  // a line with an arrow
            p.Line({10, 40}, {40, 10}, 4, kInk);
            if (index == 24) p.Polygon({{42, 8}, {28, 12}, {38, 22}}, kInk);
            break;
        case 19:  // mouse operation on
        case 20:  // off
        case 23:  // turns the parent's page
            p.Disc(25, 27, 13, kInk);
            p.Disc(25, 27, 11, kWhite);
            p.Line({25, 14}, {25, 26}, 2, kInk);
            if (index == 20) p.Line({10, 10}, {40, 40}, 5, 0xFFE00000u);
            if (index == 23) p.Polygon({{36, 6}, {46, 12}, {36, 18}}, kInk);
            break;
        case 22:  // delete
            p.Line({12, 12}, {38, 38}, 7, 0xFFE00000u);
            p.Line({38, 12}, {12, 38}, 7, 0xFFE00000u);
            break;
        case 27:  // a new page
            DrawPage(p, kWhite);
            p.Line({25, 18}, {25, 34}, 4, kInk);
            p.Line({17, 26}, {33, 26}, 4, kInk);
            break;
        case 28:  // the same page again
            DrawPage(p, 0xFFC0E0FFu);
            p.Box(19, 18, 32, 21, kInk);
            p.Box(19, 25, 32, 28, kInk);
            p.Box(19, 32, 28, 35, kInk);
            break;
        case 31:
        case 32:  // the text pen
            p.Line({14, 42}, {25, 8}, 6, kInk);
            p.Line({36, 42}, {25, 8}, 6, kInk);
            p.Line({18, 30}, {32, 30}, 5, kInk);
            break;
        case 38:  // the part dialog
            p.Box(8, 10, 42, 40, kInk);
            p.Box(10, 16, 40, 38, kWhite);
            p.Box(14, 21, 36, 24, kInk);
            p.Box(14, 29, 30, 32, kInk);
            break;
        default:
            break;
    }
}

}  // namespace

const std::vector<std::uint8_t>& GlyphSheet() {
    // The art never changes: drawn once per program.
    static const std::vector<std::uint8_t> sheet = [] {
        // The bytes start at 0, so a glyph whose image gets no buffer is skipped and leaves its
        // cell fully transparent. The sheet must measure at least 450 by 100 to hold nine cells in
        // each of two rows.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kGlyphSheetWidth) * kGlyphSheetHeight);
        for (std::int32_t g = 0; g < 18; ++g) {
            TImg glyph(50, 50);
            if (!glyph.HasBuffer()) continue;
            DrawGlyph(g, glyph);
            // Row and column of the cell: glyph 14 starts at left 250, top 50, so its pixel (37,
            // 38) goes to column 287 of row 88.
            const std::int32_t left = (g % 9) * 50, top = (g / 9) * 50;
            for (std::int32_t y = 0; y < 50; ++y)
                for (std::int32_t x = 0; x < 50; ++x)
                    bytes[static_cast<std::size_t>((top + y) * kGlyphSheetWidth + left + x)] =
                        SheetByte(glyph.Row(y)[x]);
        }
        return bytes;
    }();
    return sheet;
}

const TImg& ToolIconPicture(std::int32_t index) {
    // Drawn once per program, like the glyph sheet, and only read after that.
    static const std::vector<std::unique_ptr<TImg>> icons = [] {
        std::vector<std::unique_ptr<TImg>> all;
        for (std::int32_t i = 0; i < kToolIconCount; ++i) {
            auto picture = std::make_unique<TImg>(50, 50);
            if (picture->HasBuffer()) DrawIcon(i, *picture);
            // Stored even when the image has no buffer and nothing was drawn, so that an icon's
            // position in the list stays equal to its index.
            all.push_back(std::move(picture));
        }
        return all;
    }();
    // An index out of range gets this empty picture rather than a failure. It is static because
    // callers receive a reference, which stays valid like those to the icons.
    static const TImg none(0, 0);
    if (index < 0 || index >= kToolIconCount) return none;
    return *icons[static_cast<std::size_t>(index)];
}

// Fills both caches ahead of their first use, so that later callers do not wait for the drawing.
// One icon is enough, as the first call draws the whole set.
void PrepareButtonArt() {
    GlyphSheet();
    ToolIconPicture(0);
}

}  // namespace tallisk
