// The charts outside the category scheme: pies of rings and slices, XY bubbles, and time charts
// of signal levels and labelled value boxes.
#include <algorithm>
#include <climits>
#include <cmath>

#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "tables/TableObjData.h"

namespace tallisk {

namespace {

constexpr double kPi = 3.14159265358979323846;
// This is 4096 times 4096. A slope i * 4096 / j reaches at most 4096 * |i|, at j = 1 or -1, so
// this value stands beyond every sloped direction within 4096 pixels of the centre.
constexpr std::int64_t kVertical = 16777216;

// Keeps the remainder in 0 to m - 1 for a positive m, where % alone follows the sign of a: -1 with
// m = 5 gives 4. Pattern lookups need this left of and above the centre.
std::int64_t PositiveMod(std::int64_t a, std::int64_t m) {
    const std::int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// The slope of a boundary's outer point as seen from the centre, in 1/4096.
std::int64_t OuterSlope(const TTableSegment& b, std::int64_t cx, std::int64_t cy) {
    const std::int64_t dx = b.x2 - cx;
    const std::int64_t dy = b.y2 - cy;
    // Pixel rows grow downward, so dy <= 0 points to 12 o'clock and gets the least slope, while 6
    // o'clock gets the greatest. This keeps the right half ascending from end to end.
    if (dx == 0) return dy <= 0 ? -kVertical : kVertical;
    // Slopes rise clockwise within each half, but start over at 6 o'clock, which is why the two
    // halves need separate lists. For example dx = 100, dy = -50 gives -2048.
    return dy * 4096 / dx;
}

// The first boundary whose slope exceeds the pixel's.
std::int64_t SliceAfter(const std::vector<std::int64_t>& slopes, std::int64_t slope) {
    // The slopes must be ascending. An equal slope is passed over, so a pixel on a boundary
    // belongs to the slice that starts there; when none is greater the result is the list's size.
    std::int64_t k = 0;
    while (k < static_cast<std::int64_t>(slopes.size()) && slopes[static_cast<std::size_t>(k)] <= slope) ++k;
    return k;
}

}  // namespace

// Each column becomes a ring, the first one outermost, and each row a slice running clockwise from
// 12 o'clock. FirstCol and LastCol are read as they stand, so the shown range must be set
// beforehand.
void TTableObjData::DrawPieChart(TImg& image, const IntRect& margins, const TTableSettings& s,
                                 const TTableDisplay& d, const std::vector<std::int32_t>* rows,
                                 std::int32_t n) {
    const IntRect g = DisplayRect(margins, d);
    AddDrawnRect(g);
    if (g.Width() <= 0 || g.Height() <= 0 || n == 0 || colcount == 0) return;
    DrawDisplayWall(image, d, g, -1);
    const std::int64_t W = g.Width();
    const std::int64_t H = g.Height();
    const std::int64_t x0 = std::int64_t{g.left} - image.PlaceRect.left;
    const std::int64_t y0 = std::int64_t{g.top} - image.PlaceRect.top;
    // Half the line width and two more pixels stay free at the edge: a 200 by 100 area with line
    // width 4 gives 50 - 2 - 2 = 46.
    const std::int64_t R = std::min(W, H) / 2 - d.linewidth / 2 - 2;
    // The hole in the middle is given in percent of the outer radius; 50 with R = 46 gives 23.
    std::int64_t r0 = d.ydispaxispos * R / 100;
    // At least one pixel must remain between hole and rim, even at 100 percent or more.
    if (r0 >= R) r0 = R - 1;
    const std::int64_t cx = W / 2 + x0;
    const std::int64_t cy = H / 2 + y0;
    const std::int64_t ns = std::int64_t{LastCol} - FirstCol + 1;
    if (R > 0 && ns > 0) {
        for (std::int32_t k = FirstCol; k <= LastCol; ++k) {
            // Multiplying before dividing makes one ring's inner radius exactly the next ring's
            // outer one. With R = 90, no hole and three columns, the first column spans 60 to 90
            // and the last 0 to 30.
            const std::int64_t ri = r0 + (LastCol - k) * (R - r0) / ns;
            const std::int64_t ro = r0 + (std::int64_t{LastCol} - k + 1) * (R - r0) / ns;
            double total = 0;
            // Negative cells count by their magnitude, here and in the running fraction below.
            for (std::int32_t i = 0; i < n; ++i) total += std::abs(CellNumber(k, ShownRow(rows, i)));
            // A column of zeros would otherwise divide by zero.
            if (total < 1e-8) total = 1e-8;
            // A single row is taken as a fraction of the full circle instead of as the whole of
            // it: a cell of 0.3 fills 30 percent of the ring.
            if (n == 1) total = 1;
            std::vector<TTableSegment> boundaries;
            double f = 0;
            auto boundary = [&] {
                // The quarter turn taken off moves fraction 0 to 12 o'clock; fraction 0.25 then
                // gives angle 0, which is 3 o'clock.
                const double a = f * 2 * kPi - kPi / 2;
                boundaries.push_back(
                    {TruncToInt32(std::cos(a) * ri + cx + 0.5), TruncToInt32(std::sin(a) * ri + cy + 0.5),
                     TruncToInt32(std::cos(a) * ro + cx + 0.5), TruncToInt32(std::sin(a) * ro + cy + 0.5)});
            };
            for (std::int32_t i = 0; i < n; ++i) {
                // Once the circle is full, zero rows at the end get no boundary. It would land on
                // 12 o'clock again, behind the left-half ones, and upset the order FillPieRing
                // counts on.
                if (f < 0.999999999) boundary();
                f += std::abs(CellNumber(k, ShownRow(rows, i)) / total);
            }
            // Closes the single slice, so that the rest of the circle becomes a slice of its own
            // with item number 1.
            if (n == 1 && f < 0.999999999) boundary();
            FillPieRing(image, boundaries, d, k - FirstCol, cx, cy, ri, ro);
            DrawSegments(image, boundaries, d);
        }
        const auto fx = static_cast<double>(cx);
        const auto fy = static_cast<double>(cy);
        DrawRing(image, fx, fy, static_cast<double>(R), d);
        if (r0 != 0) DrawRing(image, fx, fy, static_cast<double>(r0), d);
        // The circles between neighbouring columns, at the same radii the ring loop used, counted
        // from the inside out.
        for (std::int32_t k = FirstCol + 1; k <= LastCol; ++k)
            DrawRing(image, fx, fy, static_cast<double>((R - r0) * (k - FirstCol) / ns + r0), d);
    }
    const std::string xtitle = Trim(d.xtitle);
    const std::string ytitle = Trim(d.ytitle);
    if (xtitle.empty() && ytitle.empty()) return;
    // Mask coordinates are twice the picture's, hence the factor 2 on positions and font sizes
    // below. Both titles share the mask and are blended once at the end.
    TTableTextMask& mask = GetTextMask(image.Width, image.Height);
    if (!xtitle.empty()) {
        const std::int64_t size = d.xtitlesize != 0 ? d.xtitlesize : 20;
        mask.SetFontPoints(s.fontname, 2.0 * size, s.bold != 0, s.italic != 0);
        const std::int64_t width = mask.Measure(d.xtitle).Width;
        mask.Draw(static_cast<std::int32_t>(2 * x0 + (2 * W - width) / 2),
                  static_cast<std::int32_t>(2 * (y0 - size - s.framelinewidth - 4)), d.xtitle);
    }
    if (!ytitle.empty()) {
        const std::int64_t size = d.ytitlesize != 0 ? d.ytitlesize : 20;
        mask.SetFontPoints(s.fontname, 2.0 * size, s.bold != 0, s.italic != 0);
        const std::int64_t width = mask.Measure(d.ytitle).Width;
        mask.DrawTurned(static_cast<std::int32_t>(2 * (x0 - size - s.framelinewidth - 5)),
                        static_cast<std::int32_t>(2 * (H + y0) - (2 * H - width) / 2), d.ytitle, true);
    }
    mask.BlendOnto(image, s.fontcolor);
}

// Each pixel is tested on its own: its squared distance from the centre decides whether it lies in
// the ring, its slope which slice it takes. The boundaries must come clockwise from 12 o'clock.
void TTableObjData::FillPieRing(TImg& image, const std::vector<TTableSegment>& boundaries,
                                const TTableDisplay& d, std::int32_t series, std::int64_t cx, std::int64_t cy,
                                std::int64_t ri, std::int64_t ro) {
    if (d.imgtype == 0 || !image.HasBuffer()) return;
    TObj* child = d.imgtype >= 2 ? FindChild(d.imgname) : nullptr;
    // Never 0, since it is the modulus of the pattern lookup as well as the tile's side.
    const std::int32_t z = d.imgsize != 0 ? std::abs(d.imgsize) : 1;
    std::vector<std::unique_ptr<TImg>> patterns;
    if (child) {
        const bool perPage = ColorPerItem || ColorPerSeries;
        // One tile per child page is prepared only when colours vary by item or series; otherwise
        // the child's current page serves every slice.
        const std::int32_t count = perPage ? std::max(child->PageCount(), 1) : 1;
        for (std::int32_t i = 0; i < count; ++i) {
            patterns.push_back(std::make_unique<TImg>(z, z));
            DrawChildInCell(*child, *patterns.back(), {0, 0, z, z}, perPage ? i : child->PagePos, true);
        }
    }
    // Boundaries on the right half come first, clockwise from 12 o'clock; the rest lie left.
    std::vector<std::int64_t> right;
    std::vector<std::int64_t> left;
    for (const TTableSegment& b : boundaries) {
        if (b.x2 < cx) break;
        right.push_back(OuterSlope(b, cx, cy));
    }
    for (const TTableSegment& b : boundaries) {
        if (b.x2 < cx) left.push_back(OuterSlope(b, cx, cy));
    }
    // The index within all boundaries of the first one on the left half, used to turn a position
    // in the left list back into a slice number.
    const auto leftStart = static_cast<std::int64_t>(boundaries.size() - left.size());
    // No slice can have this number, so the first pixel in the ring always picks its colour and
    // pattern.
    std::int64_t lastSlice = INT64_MIN;
    std::uint32_t colour = 0;
    const TImg* pattern = nullptr;
    // Only the columns and rows of the picture are walked: a ring from a damaged record may be far
    // larger than it.
    const std::int64_t firstJ = std::max(-ro, -cx);
    const std::int64_t lastJ = std::min(ro, image.Width - 1 - cx);
    const std::int64_t firstI = std::max(-ro, -cy);
    const std::int64_t lastI = std::min(ro, image.Height - 1 - cy);
    for (std::int64_t j = firstJ; j <= lastJ; ++j) {
        const std::int64_t x = cx + j;
        for (std::int64_t i = firstI; i <= lastI; ++i) {
            const std::int64_t y = cy + i;
            const std::int64_t r = i * i + j * j;
            // Both limits are inclusive, so no gap opens between rings; a pixel exactly on a
            // shared radius ends up with the inner ring, which is filled later.
            if (r < ri * ri || r > ro * ro) continue;
            std::int64_t slice = 0;
            if (j >= 0) {
                // The centre column counts as right half, with the same rule for up and down as
                // OuterSlope.
                const std::int64_t slope = j == 0 ? (i < 1 ? -kVertical : kVertical) : i * 4096 / j;
                slice = SliceAfter(right, slope) - 1;
            } else {
                // Before the first left boundary this yields the last right slice, which thus
                // continues past 6 o'clock. With rows of 25 and 75 percent the left list is empty
                // and leftStart is 2, so every left pixel gets slice 1.
                slice = SliceAfter(left, i * 4096 / j) + leftStart - 1;
            }
            // Colour and page are looked up again only where the slice changes along the column,
            // not for every pixel.
            if (slice != lastSlice) {
                lastSlice = slice;
                const auto item =
                    static_cast<std::int32_t>(std::clamp<std::int64_t>(slice, INT32_MIN, INT32_MAX));
                colour = ImageColor(d, series, item);
                if (!patterns.empty()) {
                    const std::int64_t page =
                        patterns.size() < 2 ? 0 : TruncToInt32(ImagePage(d, *child, series, item));
                    pattern = patterns[static_cast<std::size_t>(std::clamp<std::int64_t>(
                                           page, 0, static_cast<std::int64_t>(patterns.size()) - 1))]
                                  .get();
                }
            }
            std::uint32_t value = colour;
            if (pattern) {
                // The tiles are aligned to the pie's centre, so the pattern runs on unbroken
                // across slices and rings that share a tile.
                const std::uint32_t p =
                    pattern->Row(static_cast<std::int32_t>(PositiveMod(i, z)))[PositiveMod(j, z)];
                // Where the pattern pixel's top byte is zero, the slice colour stays visible.
                if (p >> 24) value = p;
            }
            image.Row(static_cast<std::int32_t>(y))[x] = value;
        }
    }
}

// The columns from FirstCol on are read as x, y, width and height. A missing y column repeats x,
// and missing size columns fall back to sizes derived from imgsize.
void TTableObjData::DrawBubbleChart(TImg& image, const IntRect& margins, const TTableSettings& s,
                                    const TTableDisplay& d, const std::vector<std::int32_t>* rows,
                                    std::int32_t n) {
    PlotArea plot;
    if (!BeginChart(image, margins, s, d, rows, n, true, plot)) return;
    std::vector<TTablePoint> points;
    std::vector<TTablePoint> sizes;
    // Tells a blank cell from a zero: a blank width cell gives a bubble of imgsize, a zero gives
    // width 0.
    auto given = [&](std::int32_t col, std::int32_t row) { return !Trim(CellText(col, row)).empty(); };
    // Cells hold multiples of imgsize: with imgsize 8, a cell of 2.5 gives 20 pixels.
    auto scaled = [&](double v) { return TruncToInt32(d.imgsize * v + 0.5); };
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t row = ShownRow(rows, i);
        const double vx = CellNumber(FirstCol, row);
        const double vy = FirstCol + 1 <= LastCol ? CellNumber(FirstCol + 1, row) : vx;
        points.push_back(XYPosition(vx, vy, plot.width, plot.height, plot.x0, plot.y0));
        std::int32_t w = 0;
        std::int32_t h = 0;
        if (LastCol < FirstCol + 2) {
            w = h = TruncToInt32(d.imgsize * 10.0);
        } else {
            w = given(FirstCol + 2, row) ? scaled(TextToNumber(CellText(FirstCol + 2, row))) : d.imgsize;
            h = w;
            if (LastCol >= FirstCol + 3 && given(FirstCol + 3, row))
                h = scaled(TextToNumber(CellText(FirstCol + 3, row)));
        }
        sizes.push_back({w, h});
    }
    // The connecting line goes first so that the bubbles cover it.
    DrawPolyline(image, points, d, 0);
    DrawBubbles(image, points, sizes, d);
}

// Needs one size for each point, with the width in a and the height in b. A picture type whose
// child is not found falls back to ellipses.
void TTableObjData::DrawBubbles(TImg& image, const std::vector<TTablePoint>& points,
                                const std::vector<TTablePoint>& sizes, const TTableDisplay& d) {
    if (d.imgtype == 0) return;
    TObj* child = d.imgtype >= 2 ? FindChild(d.imgname) : nullptr;
    const IntRect& p = image.PlaceRect;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const std::int64_t w = sizes[k].a;
        const std::int64_t h = sizes[k].b;
        const std::int64_t left = points[k].a - w / 2;
        const std::int64_t top = points[k].b - h / 2;
        const auto item = static_cast<std::int32_t>(k);
        auto at = [](std::int64_t v) {
            // The limit is applied before narrowing to 32 bits, so huge sizes from the cells
            // cannot wrap around.
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -1000000, 1000000));
        };
        if (child) {
            DrawChildInCell(*child, image, {at(left), at(top), at(left + w), at(top + h)},
                            ImagePage(d, *child, 0, item), false);
        } else if (w > 0 && h > 0) {
            // The ellipse spans the rectangle's right minus left pixels across.
            image.FillEllipse(
                {at(left + p.left), at(top + p.top), at(left + w + p.left), at(top + h + p.top)},
                ImageColor(d, 0, item));
        }
    }
}

// Each column gets a horizontal lane, in which neighbouring rows of equal text merge into one run.
// A run of "0" or "1" is drawn as a signal level, other text as a box, and blank text leaves a
// gap.
void TTableObjData::DrawTimeChart(TImg& image, const IntRect& margins, const TTableSettings& s,
                                  const TTableDisplay& d, const std::vector<std::int32_t>* rows,
                                  std::int32_t n) {
    PlotArea plot;
    if (!BeginChart(image, margins, s, d, rows, n, false, plot)) return;
    const std::int64_t ns = std::int64_t{LastCol} - FirstCol + 1;
    if (ns <= 0) return;
    const std::int64_t lane = plot.height / ns;
    TObj* child = d.imgtype >= 2 ? FindChild(d.imgname) : nullptr;
    std::unique_ptr<TImg> picture;
    double drawnPage = 0;
    TTableTextMask* mask = nullptr;
    std::int64_t half = 0;
    auto boundary = [&](std::int64_t j) {
        // The n rows have n + 1 boundaries, the last at the right edge of the plot. With width 100
        // and four rows, boundary 1 lies 25 pixels in.
        return TruncToInt32(static_cast<double>(plot.width) * j / n + plot.x0 + 0.5);
    };
    for (std::int32_t k = FirstCol; k <= LastCol; ++k) {
        const std::int32_t series = k - FirstCol;
        // Multiplying first spreads the rounding over the lanes: height 100 with three lanes gives
        // tops 0, 33 and 66.
        const std::int64_t top = (std::int64_t{k} - FirstCol) * plot.height / ns;
        // imgsize serves here as the gap kept at the top and bottom of the lane.
        const auto high = static_cast<std::int32_t>(plot.y0 + top + d.imgsize);
        const auto low = static_cast<std::int32_t>(plot.y0 + top + lane - d.imgsize);
        auto level = [&](const std::string& text) { return text == "0" ? low : high; };
        std::string shown;
        std::int32_t start = 0;
        for (std::int64_t j = 0; j <= n; ++j) {
            // The extra pass at j == n has no cell; it only closes the run still open.
            const std::string text =
                j < n ? CellText(k, ShownRow(rows, static_cast<std::int32_t>(j))) : std::string();
            if (text == shown && j != n) continue;
            const std::int32_t x = boundary(j);
            if (j > 0 && !Trim(shown).empty()) {
                std::vector<TTablePoint> points;
                if (shown == "0" || shown == "1") {
                    points = {{start, level(shown)}, {x, level(shown)}};
                    // The vertical edge is drawn only towards another signal level; next to a box
                    // or a gap the line simply ends.
                    if (text != shown && (text == "0" || text == "1")) points.push_back({x, level(text)});
                } else {
                    points = {{start, high}, {x, high}, {x, low}, {start, low}, {start, high}};
                    if (d.imgtype == 1) {
                        // The lane's share of 4096 between the two colours: lane 2 of 4 gives
                        // 2048, halfway.
                        const std::int64_t step = d.changecolor2 ? std::int64_t{series} * 4096 / ns : 0;
                        FillPixels(image, {start, high, x, low},
                                   BlendColors(d.imgcolors, d.imgcolore, step, 4096));
                    }
                    if (child) {
                        // The cell's number selects the child's page, held to the pages that
                        // exist.
                        const double page =
                            std::clamp(TextToNumber(shown), 0.0, std::max(child->PageCount() - 1, 0) * 1.0);
                        // The rendered page is kept across runs and lanes, and drawn anew only
                        // when the page number changes.
                        if (!picture || page != drawnPage) {
                            picture = std::make_unique<TImg>(child->Width, child->Height);
                            child->RenderPage(child, *picture, page, 1.0, 1.0);
                            drawnPage = page;
                        }
                        const IntRect& p = image.PlaceRect;
                        picture->TileOnto(
                            image, Intersect({start + p.left, high + p.top, x + p.left, low + p.top}, p));
                    } else if (d.imgtype <= 1) {
                        // The mask is fetched and its font set at the first label only; a chart
                        // without labels leaves it null and skips the blending at the end.
                        if (!mask) {
                            mask = &GetTextMask(image.Width, image.Height);
                            const std::int32_t size =
                                TruncToInt32(s.fontsize) != 0 ? TruncToInt32(s.fontsize) : 20;
                            // On the doubled mask a factor of 1.8 gives labels at nine tenths of
                            // the set size: 20 becomes 36.
                            mask->SetFontPoints(s.fontname, std::int64_t{size} * 18 / 10, s.bold != 0,
                                                s.italic != 0);
                            // One sample text sets the height for all labels, so they line up
                            // whatever letters they contain.
                            half = mask->Measure("Ag").Height / 2;
                        }
                        // The mask has twice the picture's resolution; a lane from a damaged
                        // record may lie anywhere, so the doubling is done in 64 bits.
                        const auto fit = [](std::int64_t v) {
                            return static_cast<std::int32_t>(
                                std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
                        };
                        const std::int64_t from = start, upper = high;
                        mask->DrawClipped({fit(2 * from), fit(2 * upper), fit(2 * std::int64_t{x}),
                                           fit(2 * std::int64_t{low})},
                                          fit(2 * from + half / 2), fit(2 * upper + lane * 8 / 10 - half),
                                          shown);
                    }
                }
                // The outline comes after the fill, picture and label steps, so the fill and
                // picture do not cover it.
                DrawPolyline(image, points, d, series);
            }
            // Start and text change together, only when a run ends; the next run begins at the
            // very pixel where this one stopped.
            start = x;
            shown = text;
        }
    }
    if (mask) mask->BlendOnto(image, s.fontcolor);
}

}  // namespace tallisk
