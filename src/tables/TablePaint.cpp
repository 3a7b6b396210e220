// The drawing primitives the displays share: styled straight lines, anti-aliased polylines,
// segments and rings, display walls, child parts drawn into rectangles, and the colours of a
// series.  Everything writes into the picture's pixels directly and clips to it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "common/Colors.h"
#include "common/Globals.h"
#include "common/NumberText.h"
#include "imaging/Image.h"
#include "imaging/Resample.h"
#include "parts/Obj.h"
#include "tables/TableObjData.h"

namespace tallisk {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// C++ division truncates toward zero, which would shift positions left of or above the picture by
// one. When there is a remainder and the signs differ, the quotient is lowered by one:
// FloorDiv(-5, 4) is -2, where -5 / 4 gives -1. b must not be zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Where the pen of the anti-aliased primitives is along one call: the pattern runs on across
// vertices and segments.
struct Dash {
    std::uint8_t type = 1;
    // Starts one before the pattern, because Step advances the counter before asking: the first
    // step looks up position 0.
    std::int64_t counter = -1;
    // Down before the first Step, so that DrawPolyline can set the dot of its first vertex before
    // a band has been walked.
    bool pen = true;
    void Step() { pen = TTableObjData::LinePatternOn(type, ++counter); }
};

// Red and blue mix in one product and green in another: no channel's sum reaches the next.
std::uint32_t Mix(std::uint32_t colour, std::uint32_t pixel, std::uint32_t weight) {
    // weight runs from 0 to 256, so the two weights sum to 256 and even 256 * 0xFF00FF stays
    // inside 32 bits. With weight 64, a channel of 255 over 0 comes to 16320 >> 8 = 63. The result
    // is opaque whatever alpha the pixel had.
    const std::uint32_t rest = 256 - weight;
    const std::uint32_t rb = ((weight * (colour & 0xFF00FFu) + rest * (pixel & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    const std::uint32_t g = ((weight * (colour & 0xFF00u) + rest * (pixel & 0xFF00u)) >> 8) & 0xFF00u;
    return 0xFF000000u | rb | g;
}

// Partial cover of `weight` of 256: mixed over a visible pixel, else the colour that transparent.
void Cover(std::uint32_t& pixel, std::uint32_t colour, std::uint32_t weight) {
    if (pixel >> 24) {
        pixel = Mix(colour, pixel, weight);
    } else {
        // A weight of 256 would shift out of the alpha byte and leave it zero, hence the cap at
        // 255.
        pixel = (colour & 0x00FFFFFFu) | std::min<std::uint32_t>(weight, 255) << 24;
    }
}

// The half cover of vertex dots and rings: the average with a visible pixel.
void HalfCover(std::uint32_t& pixel, std::uint32_t colour) {
    // A pixel with any alpha above zero counts as visible and comes out fully opaque. Only a
    // wholly transparent one takes the colour at alpha 0x80.
    if (pixel >> 24) {
        std::uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            // sum * 128 >> 8 is half the sum rounded down: 255 over 0 gives 127.
            const std::uint32_t sum = ((colour >> shift) & 0xFF) + ((pixel >> shift) & 0xFF);
            out |= (((sum * 128) >> 8) & 0xFF) << shift;
        }
        pixel = out;
    } else {
        pixel = (colour & 0x00FFFFFFu) | 0x80000000u;
    }
}

// One anti-aliased band from (x1, y1) to (x2, y2), `width` pixels wide, in quarter pixels
// across the line.
void DrawBand(TImg& image, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              std::int32_t width, std::uint32_t colour, Dash& dash) {
    // A band of no length has no major axis, and the divisions by da below would divide by zero.
    if (x1 == x2 && y1 == y2) return;
    const std::int64_t dx = std::int64_t{x2} - x1;
    const std::int64_t dy = std::int64_t{y2} - y1;
    // A side between the far ends of the coordinate range reaches 2^32, whose square does not fit
    // in a signed word: such sides are squared as doubles.
    const bool near = std::llabs(dx) < 0x80000000LL && std::llabs(dy) < 0x80000000LL;
    // The conditional picks the exact 64-bit sum for ordinary sides. Only the length loses
    // precision on huge ones, and it is used for nothing but the thickness.
    const double length = std::sqrt(near ? static_cast<double>(dx * dx + dy * dy)
                                         : static_cast<double>(dx) * static_cast<double>(dx) +
                                               static_cast<double>(dy) * static_cast<double>(dy));
    // Equal sides count as flat. The chosen axis has the longer side, so da is never zero and the
    // slope stays within 1024 either way.
    const bool steep = std::llabs(dx) < std::llabs(dy);
    // Walk the major axis; `a` runs along it, `b` across.
    const std::int64_t da = steep ? dy : dx;
    const std::int64_t db = steep ? dx : dy;
    const std::int64_t a1 = steep ? y1 : x1;
    const std::int64_t b1 = steep ? x1 : y1;
    const std::int64_t a2 = steep ? y2 : x2;
    const std::int64_t limitA = (steep ? image.Height : image.Width) - 1;
    const std::int64_t limitB = steep ? image.Width : image.Height;
    // Half the band's extent across the line, in quarter pixels less one. Dividing length by |da|
    // widens slanted bands, since their cut along a row or column is longer than their width. A
    // level line of width 1 gets 1 and colours one row; width 2 gets 3, which makes the centre row
    // opaque and each neighbour half covered.
    const std::int64_t thickness =
        static_cast<std::int64_t>(std::trunc(2.0 * width * length / static_cast<double>(std::llabs(da)) - 1));
    // Pixels across per step along, in 1024ths. Dividing a multiple of it by 256 therefore gives
    // quarter pixels: a slope of 1024 moves the centre by 4 quarters, one pixel, at each step.
    const std::int64_t slope = db * 1024 / da;
    const std::int64_t step = da > 0 ? 1 : -1;
    // A band wholly beyond one edge of the picture leaves it untouched.
    if (std::max(a1, a2) < 0 || std::min(a1, a2) > limitA) return;
    // The check above matters here: without it, a band wholly outside would be clamped onto the
    // edge and drawn there. With it, clamping only shortens the walk to the part inside.
    const std::int64_t from = std::clamp<std::int64_t>(a1, 0, limitA);
    const std::int64_t to = std::clamp<std::int64_t>(a2, 0, limitA);
    // half and reach both bound the pixels across the line. half is a whole-pixel bound around the
    // centre, reach the exact limit in quarter pixels, and the tighter one wins below.
    const std::int64_t half = (thickness + 1) / 2;
    const std::int64_t reach = thickness + 2;
    const std::int64_t centre = 4 * b1;
    // Rows are addressed as one contiguous block of Width pixels each, starting at Row(0).
    const std::int64_t stride = image.Width;
    std::uint32_t* const pixels = image.Row(0);
    const std::uint32_t opaque = colour | kOpaque;
    // The centre across the line in quarter pixels is centre + numerator / 256 (rounded toward zero),
    // the numerator growing by the slope at each step.
    std::int64_t numerator = (from - a1) * slope + 128;
    const std::int64_t advance = step * slope;
    // The walk may go up or down, so the loop has no condition of its own and leaves after the
    // step at `to` has been drawn. Both ends are included. The numerator starts from the distance
    // to the unclipped end, so clipping does not move the line.
    for (std::int64_t a = from;; a += step, numerator += advance) {
        // Stepped even where nothing is drawn. The caller owns the dash, so the next band carries
        // on with the counter and pen that this one leaves.
        dash.Step();
        if (steep) {
            // A steep band takes a new row at every step, each on another memory page: the row a
            // few steps ahead is fetched while this one is drawn.
            const std::int64_t ahead = std::clamp<std::int64_t>(a + 8 * step, 0, limitA);
            const std::int64_t column =
                std::clamp<std::int64_t>((centre + (numerator + 8 * advance) / 256) / 4, 0, limitB - 1);
            // The row and the column are clamped so that the prefetched address stays inside the
            // picture near its edges. The 1 announces a write.
            __builtin_prefetch(pixels + ahead * stride + column, 1);
        }
        if (dash.pen) {
            const std::int64_t q = centre + numerator / 256;
            // Only pixels within thickness + 2 quarter pixels of the centre take colour.
            const std::int64_t first = std::max({q / 4 - half, -FloorDiv(reach - q, 4), std::int64_t{0}});
            // The lower bound above is a ceiling, written as the negated floor of the negated
            // value. For q = 40 and thickness 3 the reach is 5, so the pixels run from 9 to 11.
            // Where nothing lies inside the picture, last falls below first and the loop does not
            // run.
            const std::int64_t last = std::min({q / 4 + half, FloorDiv(q + reach, 4), limitB - 1});
            // Along the row of a steep band, down the column of a flat one.
            for (std::int64_t j = first; j <= last; ++j) {
                std::uint32_t* const pixel = pixels + (steep ? a * stride + j : j * stride + a);
                // Distance beyond the solid core in quarter pixels. Below zero the pixel is fully
                // covered; the bounds above let it reach at most 2.
                const std::int64_t d = std::llabs(q - 4 * j) - thickness;
                if (d < 0) {
                    *pixel = opaque;
                } else {
                    // d is 0, 1 or 2 here, giving weights of 192, 128 and 64: three quarters, a
                    // half and a quarter of the cover.
                    Cover(*pixel, colour, static_cast<std::uint32_t>(192 - 64 * d));
                }
            }
        }
        if (a == to) break;
    }
}

// Nearest-pixel sampling while a child is drawn at a scale of at most 1.
class FastDrawScope {
public:
    // FastDraw is a global that the render call reads, so its old value is kept and put back on
    // every way out of the scope. The scope only ever switches it on: a caller that already set it
    // keeps it set when `on` is false.
    explicit FastDrawScope(bool on) : saved_(FastDraw) {
        if (on) FastDraw = true;
    }
    ~FastDrawScope() { FastDraw = saved_; }
    // A copy would restore the saved value a second time, at a moment of its own.
    FastDrawScope(const FastDrawScope&) = delete;
    FastDrawScope& operator=(const FastDrawScope&) = delete;

private:
    bool saved_;
};

}  // namespace

// Tells whether the pen is down at a position counted from the start of the line. Positions must
// not be negative, because the remainder would then be negative and fall outside the ranges
// tested. Types without a case of their own draw solid.
bool TTableObjData::LinePatternOn(std::int32_t lineType, std::int64_t position) {
    switch (lineType) {
        case 0:
            return false;
        case 2:
            return position % 10 < 8;
        case 3:
            return position % 4 < 2;
        case 4: {
            // Down for 16, up for 3, down for 3, up for 3, then down for 2. Those last 2 join the
            // next period's 16, so each dash after the first is 18 long.
            const std::int64_t m = position % 27;
            return !((m >= 16 && m <= 18) || (m >= 22 && m <= 24));
        }
        case 5: {
            // The same as type 4 with one more short mark, at 25 to 27; positions 31 and 32 again
            // run into the next dash.
            const std::int64_t m = position % 33;
            return !((m >= 16 && m <= 18) || (m >= 22 && m <= 24) || (m >= 28 && m <= 30));
        }
        default:
            return true;
    }
}

// Draws with hard edges, unlike DrawBand, and stores the colour exactly as passed. The alpha byte
// is not filled in here, so the caller has to supply it.
void TTableObjData::DrawStyledLine(TImg& image, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                   std::int32_t y2, std::int32_t width, std::int32_t lineType,
                                   std::uint32_t colour) {
    if (lineType == 0 || !image.HasBuffer() || (x1 == x2 && y1 == y2)) return;
    const bool steep = std::abs(std::int64_t{x2} - x1) < std::abs(std::int64_t{y2} - y1);
    // The line is walked along its major axis from its lower end; both ends keep their partner,
    // so a rising line rises.
    if ((steep && y1 > y2) || (!steep && x1 > x2)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const std::int64_t a1 = steep ? y1 : x1;
    const std::int64_t a2 = steep ? y2 : x2;
    const std::int64_t b1 = steep ? x1 : y1;
    const std::int64_t b2 = steep ? x2 : y2;
    const std::int32_t w = std::max(width, 1);
    const std::int64_t limitB = steep ? image.Width : image.Height;
    // The band stays between its ends across the line: one that lies wholly beside the picture
    // leaves nothing in it.
    if (std::max(b1, b2) + (w - 1) / 2 < 0 || std::min(b1, b2) - w / 2 >= limitB) return;
    // The swap above makes a2 greater than a1: the ends differ, and this is their longer axis. The
    // divisor is therefore positive. The slope is in 1024ths of a pixel per step.
    const std::int64_t slope = (steep ? std::int64_t{x2} - x1 : std::int64_t{y2} - y1) * 1024 / (a2 - a1);
    const std::int64_t limitA = (steep ? image.Height : image.Width) - 1;
    // Clipping moves only where the walk starts. Pattern and slope are still measured from a1, so
    // the visible part looks the same as it would on a larger picture.
    const std::int64_t first = std::max<std::int64_t>(a1, 0);
    const std::int64_t last = std::min(a2, limitA);
    // Across the line only what lies inside the picture is walked.
    auto across = [&](std::int64_t b) {
        // Offsets of the w pixels across the line, cut to the picture. An even width leans toward
        // the lower side: 4 gives -2 to 1, while 3 gives -1 to 1. If nothing is left, the first
        // offset exceeds the second, and callers must allow for that.
        return std::make_pair(std::max<std::int64_t>(-(w / 2), -b),
                              std::min<std::int64_t>((w - 1) / 2, limitB - 1 - b));
    };
    if (!steep && slope == 0) {
        // A level line (every lattice and frame line): each run of its pattern fills the same rows.
        const auto [o0, o1] = across(b1);
        for (std::int64_t a = first; a <= last;) {
            if (!LinePatternOn(lineType, a - a1)) {
                ++a;
                continue;
            }
            // The run ends at its last drawn pixel, and `end < last` keeps it within the clipped
            // line. std::fill takes an exclusive end, hence the + 1 below.
            std::int64_t end = a;
            while (end < last && LinePatternOn(lineType, end + 1 - a1)) ++end;
            for (std::int64_t o = o0; o <= o1; ++o) {
                std::uint32_t* row = image.Row(static_cast<std::int32_t>(b1 + o));
                std::fill(row + a, row + end + 1, colour);
            }
            a = end + 1;
        }
        return;
    }
    for (std::int64_t a = first; a <= last; ++a) {
        const std::int64_t p = a - a1;
        if (!LinePatternOn(lineType, p)) continue;
        // Rounded half up for falling lines too: the far end is reached whichever way the line goes.
        const std::int64_t b = b1 + FloorDiv(slope * p + 512, 1024);
        const auto [o0, o1] = across(b);
        // A slanted line can leave the picture sideways on some steps only. Without this test,
        // std::fill would get a reversed range and the flat branch a row outside the picture.
        if (o0 > o1) continue;
        if (steep) {
            std::uint32_t* row = image.Row(static_cast<std::int32_t>(a));
            std::fill(row + b + o0, row + b + o1 + 1, colour);
        } else {
            // The stroke of a flat line is a column, so the pointer moves one row down at a time
            // by adding Width.
            std::uint32_t* pixel = image.Row(static_cast<std::int32_t>(b + o0)) + a;
            for (std::int64_t o = o0; o <= o1; ++o, pixel += image.Width) *pixel = colour;
        }
    }
}

// Joins the points with bands and rounds each vertex with a dot. The band leading to a point takes
// that point's colour, so a line coloured per item changes at its vertices. Horizontal swaps the
// two coordinates of every point.
void TTableObjData::DrawPolyline(TImg& image, const std::vector<TTablePoint>& points, const TTableDisplay& d,
                                 std::int32_t series) {
    if (d.linetype == 0 || !image.HasBuffer()) return;
    const std::int32_t w = std::max(d.linewidth, 1);
    const std::int64_t reach = (std::int64_t{w} + 1) / 2;
    // Squared radii of the dot, compared with j * j + k * k: w / 2 for full colour and (w + 1) / 2
    // for half cover. Width 3 gives 2 and 4, so the centre and its four direct neighbours are full
    // and the diagonal ones half covered. For width 1 inner is 0, which leaves a half covered
    // centre.
    const std::int64_t inner = std::int64_t{w} * w / 4;
    const std::int64_t outer = (std::int64_t{w} + 1) * (std::int64_t{w} + 1) / 4;
    // One dash serves the whole line, so the pattern does not start afresh at each vertex.
    Dash dash{d.linetype};
    for (std::size_t n = 0; n < points.size(); ++n) {
        const std::uint32_t colour = LineColor(d, series, static_cast<std::int32_t>(n));
        const std::int32_t x = Horizontal ? points[n].b : points[n].a;
        const std::int32_t y = Horizontal ? points[n].a : points[n].b;
        // The pen is as the last walked band left it; the band to this vertex is drawn only
        // afterwards, over the dot.
        if (dash.pen) {
            // Only the part of the round end inside the picture is walked: a width from a damaged
            // record may reach far beyond it.
            const std::int64_t k0 = std::max(-reach, -std::int64_t{y});
            const std::int64_t k1 = std::min(reach, std::int64_t{image.Height} - 1 - y);
            const std::int64_t j0 = std::max(-reach, -std::int64_t{x});
            const std::int64_t j1 = std::min(reach, std::int64_t{image.Width} - 1 - x);
            for (std::int64_t k = k0; k <= k1; ++k) {
                for (std::int64_t j = j0; j <= j1; ++j) {
                    const std::int64_t px = x + j;
                    const std::int64_t py = y + k;
                    const std::int64_t r = j * j + k * k;
                    std::uint32_t& pixel = image.Row(static_cast<std::int32_t>(py))[px];
                    if (r < inner) {
                        pixel = colour;
                    } else if (r < outer) {
                        HalfCover(pixel, colour);
                    }
                }
            }
        }
        // The first point has a dot but no band leading to it.
        if (n == 0) continue;
        const std::int32_t px = Horizontal ? points[n - 1].b : points[n - 1].a;
        const std::int32_t py = Horizontal ? points[n - 1].a : points[n - 1].b;
        if (px != x || py != y) DrawBand(image, px, py, x, y, w, colour, dash);
    }
}

// Segments need not touch, yet they share one dash, so the pattern goes on from the end of one to
// the start of the next. All take the display's first line colour.
void TTableObjData::DrawSegments(TImg& image, const std::vector<TTableSegment>& segments,
                                 const TTableDisplay& d) {
    if (d.linetype == 0 || !image.HasBuffer()) return;
    Dash dash{d.linetype};
    const std::int32_t w = std::max(d.linewidth, 1);
    for (const TTableSegment& s : segments)
        DrawBand(image, s.x1, s.y1, s.x2, s.y2, w, d.linecolors | kOpaque, dash);
}

void TTableObjData::DrawRing(TImg& image, double cx, double cy, double radius, const TTableDisplay& d) {
    if (!image.HasBuffer()) return;
    // Half the thickness of the solid part, a quarter pixel short because a half covered rim of
    // 0.5 is added on either side. Width 2 gives 0.75.
    const double p = std::max(d.linewidth * 0.5 - 0.25, 0.0);
    const std::uint32_t colour = d.linecolors | kOpaque;
    auto square = [](double v) { return static_cast<std::int64_t>(std::trunc(v * v)); };
    // Squared limits spare a square root per pixel. Radius 10 and width 2 give 76, 85, 115 and
    // 126: around a whole-numbered centre, a pixel 10 away (100) is solid, while those 9 and 11
    // away (81 and 121) are half covered.
    const std::int64_t r0 = square(radius - p - 0.5);
    const std::int64_t r1 = square(radius - p);
    const std::int64_t r2 = square(radius + p);
    const std::int64_t r3 = square(radius + p + 0.5);
    const std::int64_t grow = static_cast<std::int64_t>(std::trunc(p)) + 3;
    constexpr double kPi = 3.14159265358979323846;
    // The ring is scanned in 18 boxes, each around the ends of a 20 degree arc and widened by
    // grow, so that most of a large ring's empty middle is never tested. The pixel test itself
    // uses the true distance from the centre, not the arc.
    for (std::int32_t degrees = 0; degrees < 360; degrees += 20) {
        const double a = degrees * 2 * kPi / 360;
        const double b = (degrees + 20) * 2 * kPi / 360;
        const std::int64_t xa = TruncToInt32(cx + radius * std::cos(a));
        const std::int64_t ya = TruncToInt32(cy + radius * std::sin(a));
        const std::int64_t xb = TruncToInt32(cx + radius * std::cos(b));
        const std::int64_t yb = TruncToInt32(cy + radius * std::sin(b));
        const std::int64_t left = std::max<std::int64_t>(std::min(xa, xb) - grow, 0);
        const std::int64_t right = std::min<std::int64_t>(std::max(xa, xb) + grow, image.Width - 1);
        const std::int64_t top = std::max<std::int64_t>(std::min(ya, yb) - grow, 0);
        const std::int64_t bottom = std::min<std::int64_t>(std::max(ya, yb) + grow, image.Height - 1);
        for (std::int64_t y = top; y <= bottom; ++y) {
            for (std::int64_t x = left; x <= right; ++x) {
                const double ex = static_cast<double>(x) - cx;
                const double ey = static_cast<double>(y) - cy;
                const double dd = ex * ex + ey * ey;
                if (dd <= r0 || dd >= r3) continue;
                std::uint32_t& pixel = image.Row(static_cast<std::int32_t>(y))[x];
                if (dd > r1 && dd < r2) {
                    pixel = colour;
                } else {
                    HalfCover(pixel, colour);
                }
            }
        }
    }
}

// state matters in two places: 1 selects the pressed look, and any value from 0 up shades the
// colours of display type 8. Walls of types 1 to 5 go to FillWall, higher ones draw a child.
void TTableObjData::DrawDisplayWall(TImg& image, const TTableDisplay& d, const IntRect& rect,
                                    std::int32_t state) {
    if (!image.HasBuffer()) return;
    std::uint32_t c1 = d.wallcolor1 & 0x00FFFFFFu;
    std::uint32_t c2 = d.wallcolor2 & 0x00FFFFFFu;
    if (d.disptype == 8 && state >= 0) {
        const bool pressed = state == 1;
        // Percentages of the first colour to keep. A gradient runs from 100 to 40 percent when
        // released and from 80 to 20 when pressed. A flat wall shows only its first colour, so it
        // gets its own pair, 90 and 75.
        const std::int64_t k1 = pressed ? (d.walltype == 1 ? 75 : 80) : (d.walltype == 1 ? 90 : 100);
        const std::int64_t k2 = pressed ? 20 : 40;
        // Both mixes need the original colours, so neither is overwritten until both are done.
        const std::uint32_t n1 = MixPercent(c1, c2, k1);
        const std::uint32_t n2 = MixPercent(c1, c2, k2);
        c1 = n1;
        c2 = n2;
    }
    if (d.walltype == 0) return;
    if (d.walltype > 5) {
        TObj* wall = FindChild(d.wallname);
        // A name that matches no child leaves the wall undrawn.
        if (!wall) return;
        const double page = state == 1 && wall->PageCount() >= 2 ? 1 : 0;
        // rect ends one past its last pixel, whereas DrawChildFitted takes the last pixel itself,
        // hence the - 1.
        DrawChildFitted(*wall, image, {rect.left, rect.top, rect.right - 1, rect.bottom - 1}, page);
        return;
    }
    FillWall(image, rect, d.walltype, c1, c2);
}

void TTableObjData::FillWall(TImg& image, const IntRect& rect, std::int32_t type, std::uint32_t c1,
                             std::uint32_t c2) {
    // rect is in the coordinates that PlaceRect is given in; subtracting its corner yields
    // positions within the picture's pixels.
    const std::int64_t left = std::int64_t{rect.left} - image.PlaceRect.left;
    const std::int64_t top = std::int64_t{rect.top} - image.PlaceRect.top;
    const std::int64_t width = rect.Width();
    const std::int64_t height = rect.Height();
    // The gradients divide by width and height, so empty walls must stop here.
    if (width <= 0 || height <= 0 || !image.HasBuffer()) return;
    const std::int64_t x0 = std::max<std::int64_t>(left, 0);
    const std::int64_t x1 = std::min<std::int64_t>(left + width, image.Width);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0);
    const std::int64_t y1 = std::min<std::int64_t>(top + height, image.Height);
    for (std::int64_t y = y0; y < y1; ++y) {
        std::uint32_t* row = image.Row(static_cast<std::int32_t>(y));
        // One colour per row for flat walls and gradients from the top: filled whole.
        if (type == 1 || type == 2) {
            // The position within the wall as a fraction of 65536, measured from the unclipped top
            // so that a partly hidden wall keeps its gradient. A height of 4 gives 0, 16384, 32768
            // and 49152; the full second colour is never quite reached.
            const std::uint32_t colour = type == 1 ? c1 : Gradient(c1, c2, ((y - top) << 16) / height);
            // A wall wholly beside the picture has x1 below x0; taking the larger one makes the
            // range empty instead of reversed.
            std::fill(row + x0, row + std::max(x0, x1), colour | kOpaque);
            continue;
        }
        for (std::int64_t x = x0; x < x1; ++x) {
            std::int64_t t = 0;
            switch (type) {
                case 3:
                    t = ((x - left) << 16) / width;
                    break;
                case 4:
                    // Each axis adds at most half of the range, hence the shift by 15, so the sum
                    // stays below 65536 and the gradient runs from the top left corner to the
                    // bottom right.
                    t = ((x - left) << 15) / width + ((y - top) << 15) / height;
                    break;
                default:
                    // The same diagonal mirrored: the distance is counted from the right edge and
                    // is 0 in the last column.
                    t = ((width + left - x - 1) << 15) / width + ((y - top) << 15) / height;
                    break;
            }
            row[x] = Gradient(c1, c2, t) | kOpaque;
        }
    }
}

// k is the share of c1 in percent: 75 with channels 200 and 100 gives 175. The alpha byte of the
// result is zero.
std::uint32_t TTableObjData::MixPercent(std::uint32_t c1, std::uint32_t c2, std::int64_t k) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::int64_t a = (c1 >> shift) & 0xFF;
        const std::int64_t b = (c2 >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(((k * a + (100 - k) * b) / 100) & 0xFF) << shift;
    }
    return out;
}

std::uint32_t TTableObjData::Gradient(std::uint32_t c1, std::uint32_t c2, std::int64_t t) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::int64_t a = (c1 >> shift) & 0xFF;
        const std::int64_t b = (c2 >> shift) & 0xFF;
        // t = 0 gives c1 and 65536 would give c2. The alpha byte stays zero, so callers add it.
        out |= static_cast<std::uint32_t>(((a * (65536 - t) + b * t) / 65536) & 0xFF) << shift;
    }
    return out;
}

void TTableObjData::DrawChildFitted(TObj& child, TImg& image, const IntRect& rect, double page) {
    if (child.Width <= 0 || child.Height <= 0) return;
    // right and bottom are the last pixels covered, hence the + 1: from 0 to 99 is 100 pixels,
    // with the centre at 49.5.
    const double sx = (std::int64_t{rect.right} - rect.left + 1) / static_cast<double>(child.Width);
    const double sy = (std::int64_t{rect.bottom} - rect.top + 1) / static_cast<double>(child.Height);
    const double cx = (std::int64_t{rect.left} + rect.right) * 0.5;
    const double cy = (std::int64_t{rect.top} + rect.bottom) * 0.5;
    // Must be a named variable, so that it lives until the render call below has returned.
    // Enlarging in either direction leaves FastDraw as it was.
    FastDrawScope fast(sx <= 1 && sy <= 1);
    child.RenderPageWithMatrix(&child, image, TDrawMatrix{sx, 0, -cx, 0, sy, -cy}, page);
}

// Here right and bottom are exclusive and rect is relative to the picture, so PlaceRect is added
// to the centre, which DrawChildFitted does not do. A reversed rect gives a negative size and
// scale, which mirrors the child.
void TTableObjData::DrawChildInCell(TObj& child, TImg& image, const IntRect& rect, double page,
                                    bool evenSize) {
    if (rect.top == rect.bottom || rect.left == rect.right || child.Width <= 0 || child.Height <= 0) return;
    std::int64_t w = std::int64_t{rect.right} - rect.left;
    std::int64_t h = std::int64_t{rect.bottom} - rect.top;
    if (evenSize) {
        // Odd sizes grow away from zero, 5 to 6 and -5 to -6, so that halving them for the centre
        // is exact.
        if (w % 2) w += w > 0 ? 1 : -1;
        if (h % 2) h += h > 0 ? 1 : -1;
    }
    const double cx = static_cast<double>(rect.left + w / 2 + image.PlaceRect.left);
    const double cy = static_cast<double>(rect.top + h / 2 + image.PlaceRect.top);
    TDrawMatrix m;
    double sx = 0;
    double sy = 0;
    if (Horizontal) {
        // The child is turned by a quarter, so its height spans the cell's width and its width the
        // cell's height.
        sx = static_cast<double>(w) / child.Height;
        sy = static_cast<double>(h) / child.Width;
        m = {0, sx, -cx, -sy, 0, -cy};
    } else {
        sx = static_cast<double>(w) / child.Width;
        sy = static_cast<double>(h) / child.Height;
        m = {sx, 0, -cx, 0, sy, -cy};
    }
    // Mirrored children have negative scales; only the magnitude tells whether they are enlarged.
    FastDrawScope fast(std::abs(sx) <= 1 && std::abs(sy) <= 1);
    child.RenderPageWithMatrix(&child, image, m, page);
}

std::uint32_t TTableObjData::BlendColors(std::uint32_t c1, std::uint32_t c2, std::int64_t index,
                                         std::int64_t count) {
    // The first colour is returned as it is, untouched by the conversion to HSB and back.
    if (index == 0) return c1 | kOpaque;
    const std::uint32_t a = ColorToHsb(c1 & 0x00FFFFFFu, 0);
    const std::uint32_t b = ColorToHsb(c2 & 0x00FFFFFFu, 0);
    // Share of the second colour in 4096ths, reaching 4096 at the last index: index 1 of 5 gives
    // 1024, a quarter. Fewer than two colours would divide by zero or less.
    const std::int64_t g = count < 2 ? 0 : index * 4096 / (count - 1);
    auto blend = [g](std::int64_t first, std::int64_t second) {
        return (second * g + first * (4096 - g)) / 4096;
    };
    // Hue is the upper half of the packed value and is blended as a plain number, not the shorter
    // way round the colour circle.
    const auto hue = static_cast<std::uint32_t>(blend(a >> 16, b >> 16) & 0xFFFF);
    const auto saturation = static_cast<std::uint32_t>(blend((a >> 8) & 0xFF, (b >> 8) & 0xFF) & 0xFF);
    const auto brightness = static_cast<std::uint32_t>(blend(a & 0xFF, b & 0xFF) & 0xFF);
    return HsbToColor(hue << 16 | saturation << 8 | brightness) | kOpaque;
}

// Numbers the colours that BlendColors spreads between the two ends. With both flags set, the
// items of one series follow those of the previous one: 5 rows and 3 columns give series 1, item 2
// the index 7 of 15. With neither, everything is index 0, the first colour.
void TTableObjData::SeriesIndex(const TTableDisplay& d, std::int32_t series, std::int32_t item, bool lines,
                                std::int64_t& index, std::int64_t& count) const {
    const bool perItem = ColorPerItem && !(lines && d.disptype == 6);
    if (perItem) {
        count = std::int64_t{LastRow} - FirstRow + 1;
        // A single row of display type 4 counts as two items, so its second item can get the end
        // colour. ImagePage makes the same exception; the two must stay in step.
        if (!lines && d.disptype == 4 && LastRow == FirstRow) count = 2;
        index = item;
        if (ColorPerSeries) {
            index = item + std::int64_t{series} * count;
            count *= std::int64_t{LastCol} - FirstCol + 1;
        }
    } else if (ColorPerSeries) {
        count = std::int64_t{LastCol} - FirstCol + 1;
        index = series;
    } else {
        count = 1;
        index = 0;
    }
}

std::uint32_t TTableObjData::LineColor(const TTableDisplay& d, std::int32_t series, std::int32_t item) const {
    std::int64_t index = 0;
    std::int64_t count = 1;
    SeriesIndex(d, series, item, true, index, count);
    return BlendColors(d.linecolors, d.linecolore, index, count);
}

std::uint32_t TTableObjData::ImageColor(const TTableDisplay& d, std::int32_t series,
                                        std::int32_t item) const {
    std::int64_t index = 0;
    std::int64_t count = 1;
    SeriesIndex(d, series, item, false, index, count);
    return BlendColors(d.imgcolors, d.imgcolore, index, count);
}

// Numbers the pages as SeriesIndex numbers image colours, then wraps round the child's pages
// starting from its own PagePos. With 3 pages, PagePos 1 and index 4, fmod(5, 3) picks page 2. A
// fractional PagePos keeps its fraction.
double TTableObjData::ImagePage(const TTableDisplay& d, const TObj& child, std::int32_t series,
                                std::int32_t item) const {
    std::int64_t i = 0;
    if (ColorPerItem) {
        const std::int64_t rows =
            d.disptype == 4 && LastRow == FirstRow ? 2 : std::int64_t{LastRow} - FirstRow + 1;
        i = item + (ColorPerSeries ? std::int64_t{series} * rows : 0);
    } else if (ColorPerSeries) {
        i = series;
    }
    if (i == 0 || child.PageCount() <= 0) return child.PagePos;
    return std::fmod(static_cast<double>(i) + child.PagePos, child.PageCount());
}

// The first child of that name wins. The pointer is borrowed from the owner's list, and null means
// no match.
TObj* TTableObjData::FindChild(const std::string& name) const {
    for (const auto& child : Owner().Children) {
        if (child->Name == name) return child.get();
    }
    return nullptr;
}

// One mask is created on first use and prepared again on each call. The reference refers to that
// same mask every time, so finish with one use before asking for the next.
TTableTextMask& TTableObjData::GetTextMask(std::int32_t width, std::int32_t height) {
    if (!TextMask) TextMask = std::make_unique<TTableTextMask>();
    TextMask->Prepare(width, height);
    return *TextMask;
}

}  // namespace tallisk
