// The category charts: line, area and bar charts, upright or sideways, stacked or not.
#include <algorithm>
#include <cmath>

#include "common/NumberText.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "tables/TableObjData.h"

namespace tallisk {

namespace {

// Used where a colour goes to FillRect with a full alpha byte, whatever the stored colour holds in
// its top bits.
constexpr std::uint32_t kOpaque = 0xFF000000u;

// The % operator keeps the sign of its left operand, so a negative pixel position would give a
// negative index into the pattern. Here -3 with m = 8 gives 5. m must be positive.
std::int64_t PositiveMod(std::int64_t a, std::int64_t m) {
    const std::int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// Gives the direction in which an outline edge moves into its bar; 0 leaves the edge of a bar
// without length where it is.
std::int32_t Sign(std::int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

// The shared start of the charts here: it records the display rectangle, draws the wall, chooses
// the scales, draws the axes and turns the rectangle that DrawAxes leaves into the plot area.
// Callers must stop on false, since plot may then be unset. The drawn rectangle is recorded before
// the tests, so a display without rows or columns still counts towards DrawnRect although nothing
// is painted for it.
bool TTableObjData::BeginChart(TImg& image, const IntRect& margins, const TTableSettings& s,
                               const TTableDisplay& d, const std::vector<std::int32_t>* rows, std::int32_t n,
                               bool xy, PlotArea& plot) {
    const IntRect g = DisplayRect(margins, d);
    AddDrawnRect(g);
    if (g.Width() <= 0 || g.Height() <= 0 || n == 0 || colcount == 0) return false;
    DrawDisplayWall(image, d, g, -1);
    const auto w = static_cast<std::int32_t>(g.Width());
    const auto h = static_cast<std::int32_t>(g.Height());
    if (xy) {
        ComputeXYScales(s, d, w, h);
    } else {
        ComputeScales(s, d, w, h);
    }
    const IntRect p = DrawAxes(image, s, d, g, n, rows);
    // The edges are 32-bit but their distance is 64-bit, so a very wide rectangle is capped before
    // the narrowing cast.
    plot.width = static_cast<std::int32_t>(std::min<std::int64_t>(p.Width(), INT32_MAX));
    plot.height = static_cast<std::int32_t>(std::min<std::int64_t>(p.Height(), INT32_MAX));
    // Page coordinates become buffer coordinates here. With PlaceRect.left = -100 and p.left = 50
    // the plot starts at buffer column 150. The positions computed from plot stay in buffer pixels
    // until FillPixels adds PlaceRect back.
    plot.x0 = p.left - image.PlaceRect.left;
    plot.y0 = p.top - image.PlaceRect.top;
    // The axes may use up the whole rectangle. The wall and axes are already on the image by then;
    // the false result just keeps the series from being drawn.
    return plot.width > 0 && plot.height > 0;
}

// Maps a position among the shown rows, 0 to n - 1, to a table row. With FirstRow = 3 and no list,
// i = 2 is row 5; with the list {4, 7, 9} it is row 9. The index is not checked, so i must stay
// below the n that belongs to the same list.
std::int32_t TTableObjData::ShownRow(const std::vector<std::int32_t>* rows, std::int32_t i) const {
    return rows ? (*rows)[static_cast<std::size_t>(i)] : FirstRow + i;
}

// Bars and areas grow from value 0 unless the scale starts on the far side of it. A scale of 20 to
// 100 gives 20 * 80 > 0, so the base is 20; a scale of -10 to 50 gives a negative product, so the
// base is 0. The product also covers a reversed scale such as -5 to -50, whose base is -5.
std::int32_t TTableObjData::BaseValuePosition(const PlotArea& plot) const {
    return PlotValue(plot, ValueMin * (ValueMax - ValueMin) > 0 ? ValueMin : 0);
}

// The category axis runs down the height on sideways displays and along the width on upright ones;
// PlotValue takes the other side. Both must test the same Horizontal flag, or points would land on
// mixed axes.
std::int32_t TTableObjData::PlotCategory(const PlotArea& plot, std::int32_t i, std::int32_t n) const {
    return Horizontal ? CategoryPosition(i, n, plot.height, plot.y0)
                      : CategoryPosition(i, n, plot.width, plot.x0);
}

std::int32_t TTableObjData::PlotValue(const PlotArea& plot, double value) const {
    return Horizontal ? ValuePosition(value, plot.width, plot.x0)
                      : ValuePosition(value, plot.height, plot.y0);
}

// The lowest stacked series has a sum of 0 beneath it. On a scale starting at 20 that would lie
// outside the scale, so it uses the common base line instead; the series above it start where the
// sum below them ends.
std::int32_t TTableObjData::BandBase(const PlotArea& plot, const TTableDisplay& d, std::int32_t col,
                                     double base, std::int32_t firstBase) const {
    return d.stack && col != FirstCol ? PlotValue(plot, base) : firstBase;
}

// Each column becomes one series: its points are gathered first, then the line is drawn, then the
// markers over it.
void TTableObjData::DrawLineChart(TImg& image, const IntRect& margins, const TTableSettings& s,
                                  const TTableDisplay& d, const std::vector<std::int32_t>* rows,
                                  std::int32_t n) {
    PlotArea plot;
    if (!BeginChart(image, margins, s, d, rows, n, false, plot)) return;
    for (std::int32_t k = FirstCol; k <= LastCol; ++k) {
        std::vector<TTablePoint> points;
        for (std::int32_t i = 0; i < n; ++i) {
            double value = 0;
            // An empty cell of an unstacked chart adds no point, so the list closes up over the
            // gap. For the cells 5, empty, 8 the list has two points, and the item index used for
            // colours counts points, not rows.
            if (!SeriesValue(d, k, ShownRow(rows, i), false, value, nullptr)) continue;
            points.push_back({PlotCategory(plot, i, n), PlotValue(plot, value)});
        }
        DrawPolyline(image, points, d, k - FirstCol);
        DrawMarkers(image, points, d, k - FirstCol);
    }
}

// Fetches the value to plot for one cell and returns false where the point is to be left out.
// Stacked charts return the running total: for the cells 3, 4 and 5 the third column gives base 7
// and value 12. base is written for stacked charts alone, so callers set it to 0 beforehand.
bool TTableObjData::SeriesValue(const TTableDisplay& d, std::int32_t col, std::int32_t row, bool bars,
                                double& value, double* base) const {
    if (d.stack) {
        double sum = 0;
        for (std::int32_t j = FirstCol; j < col; ++j) sum += CellNumber(j, row);
        if (base) *base = sum;
        value = sum + CellNumber(col, row);
        return true;
    }
    // Bars keep a point for every row, so the index in the point list equals the position among
    // the shown rows, even past empty cells.
    if (bars) {
        value = CellNumber(col, row);
        return true;
    }
    // Unstacked lines and areas tell an empty cell from a zero, which is why the text is tested
    // before it is converted.
    const std::string text = CellText(col, row);
    if (text.empty()) return false;
    value = TextToNumber(text);
    return true;
}

// Draws a square of the image colour or a child part's picture at every point. An imgtype of 2 or
// more asks for a child by name; if FindChild returns null, the coloured square is used instead.
void TTableObjData::DrawMarkers(TImg& image, const std::vector<TTablePoint>& points, const TTableDisplay& d,
                                std::int32_t series) {
    if (d.imgtype == 0) return;
    TObj* child = d.imgtype >= 2 ? FindChild(d.imgname) : nullptr;
    const std::int32_t z = d.imgsize;
    for (std::size_t k = 0; k < points.size(); ++k) {
        // In a point, a lies along the category axis and b along the value axis, so sideways
        // displays exchange them to get x and y.
        const std::int32_t x = Horizontal ? points[k].b : points[k].a;
        const std::int32_t y = Horizontal ? points[k].a : points[k].b;
        // The second edge is computed from the first, so the square keeps exactly z pixels for odd
        // sizes too: z = 5 runs from x - 2 to x + 3, z = 4 from x - 2 to x + 2.
        const IntRect square{x - z / 2, y - z / 2, x - z / 2 + z, y - z / 2 + z};
        const auto item = static_cast<std::int32_t>(k);
        if (child) {
            DrawChildInCell(*child, image, square, ImagePage(d, *child, series, item), false);
        } else {
            FillPixels(image, square, ImageColor(d, series, item));
        }
    }
}

// Takes a rectangle in buffer pixels with its edges in either order. A bar on the far side of its
// base, or a marker of negative size, arrives reversed, and the swaps put it right before FillRect
// gets it in page coordinates.
void TTableObjData::FillPixels(TImg& image, IntRect r, std::uint32_t colour) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    const IntRect& p = image.PlaceRect;
    image.FillRect({r.left + p.left, r.top + p.top, r.right + p.left, r.bottom + p.top}, colour | kOpaque);
}

void TTableObjData::DrawAreaChart(TImg& image, const IntRect& margins, const TTableSettings& s,
                                  const TTableDisplay& d, const std::vector<std::int32_t>* rows,
                                  std::int32_t n) {
    PlotArea plot;
    if (!BeginChart(image, margins, s, d, rows, n, false, plot)) return;
    // Length and start of the category axis, needed for the single-row case, where PlotCategory is
    // not used.
    const std::int32_t extent = Horizontal ? plot.height : plot.width;
    const std::int32_t origin = Horizontal ? plot.y0 : plot.x0;
    const std::int32_t b0 = BaseValuePosition(plot);
    for (std::int32_t step = 0; step <= LastCol - FirstCol; ++step) {
        // Stacked bands go from the top series down, each lower one filled over the one above.
        const std::int32_t k = d.stack ? LastCol - step : FirstCol + step;
        std::vector<TTablePoint> points;
        std::vector<std::int32_t> bases;
        for (std::int32_t i = 0; i < n; ++i) {
            double value = 0;
            double base = 0;
            if (!SeriesValue(d, k, ShownRow(rows, i), false, value, &base)) continue;
            // A single row spans from half a plot before the plot to its middle.
            const std::int32_t at =
                n > 1 ? PlotCategory(plot, i, n) : TruncToInt32(extent * -0.5 + origin + 0.5);
            const std::int32_t v = PlotValue(plot, value);
            const std::int32_t b = BandBase(plot, d, k, base, b0);
            points.push_back({at, v});
            // bases must grow in step with points, because FillArea reads both lists with the same
            // index.
            bases.push_back(b);
            // FillArea joins neighbouring points, so a lone row needs a second point with the same
            // value and base to give a flat band. With extent 200 and origin 40 this one lies at
            // 140.
            if (n <= 1) {
                points.push_back({TruncToInt32(extent * 0.5 + origin + 0.5), v});
                bases.push_back(b);
            }
        }
        // Without stacking every entry of bases is b0, so the first stands for all of them. If the
        // cells were all empty, 0 is passed, but there are no points to fill between.
        FillArea(image, points, bases, d, k - FirstCol, bases.empty() ? 0 : bases.front());
        // The line follows the fill so that it stays visible on the band's edge. In a stack, the
        // lower band's line then also covers the edge shared with the band above.
        DrawPolyline(image, points, d, k - FirstCol);
    }
}

// Fills one band between each pair of neighbouring points, so fewer than two points draw nothing.
// The band ending at point k takes the colour and page of item k, which means that item 0 is not
// used here.
void TTableObjData::FillArea(TImg& image, const std::vector<TTablePoint>& points,
                             const std::vector<std::int32_t>& bases, const TTableDisplay& d,
                             std::int32_t series, std::int32_t firstBase) {
    if (d.imgtype == 0) return;
    TObj* child = d.imgtype >= 2 ? FindChild(d.imgname) : nullptr;
    // The tile needs at least one pixel a side, and its size also serves as the divisor in
    // PositiveMod, so a size of 0 becomes 1 and a negative size loses its sign.
    const std::int32_t z = d.imgsize != 0 ? std::abs(d.imgsize) : 1;
    std::unique_ptr<TImg> pattern;
    if (child) pattern = std::make_unique<TImg>(z, z);
    for (std::size_t k = 1; k < points.size(); ++k) {
        const auto item = static_cast<std::int32_t>(k);
        const std::int32_t base = d.stack ? bases[k] : firstBase;
        const std::int32_t previousBase = d.stack ? bases[k - 1] : firstBase;
        const std::uint32_t colour = ImageColor(d, series, item);
        if (pattern) {
            // One tile is reused for all items. Clearing it removes the last item's picture, and
            // the pixels left at 0 let the item colour show in FillBand.
            pattern->Fill(0);
            DrawChildInCell(*child, *pattern, {0, 0, z, z}, ImagePage(d, *child, series, item), true);
        }
        const TTablePoint& a = points[k - 1];
        const TTablePoint& b = points[k];
        // The points run along the category axis: x for upright displays, y for sideways ones.
        if (Horizontal) {
            FillBand(image, pattern.get(), colour, a.b, a.a, b.b, b.a, previousBase, base);
        } else {
            FillBand(image, pattern.get(), colour, a.a, a.b, b.a, b.b, previousBase, base);
        }
    }
}

// Fills the area between a value line and a base line, one strip per pixel along the category
// axis. It writes straight into the image rows, so both loops are clamped to the buffer. The x and
// y arguments are buffer coordinates; b1 and b2 lie on the value axis.
void TTableObjData::FillBand(TImg& image, const TImg* pattern, std::uint32_t colour, std::int32_t x1,
                             std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t b1,
                             std::int32_t b2) {
    if (!image.HasBuffer()) return;
    const std::int64_t z = pattern ? pattern->Width : 1;
    auto pixel = [&](std::int64_t x, std::int64_t y) {
        if (!pattern) return colour;
        // The tile repeats from the buffer's origin rather than the band's corner, so neighbouring
        // bands continue the same pattern. Sideways displays turn it a quarter: x chooses the tile
        // row, counted backwards, and y the column. With z = 16, x = 0 reads row 0, x = 1 row 15
        // and x = 3 row 13.
        const std::uint32_t p =
            Horizontal
                ? pattern->Row(static_cast<std::int32_t>(PositiveMod(z * 4096 - x, z)))[PositiveMod(y, z)]
                : pattern->Row(static_cast<std::int32_t>(PositiveMod(y, z)))[PositiveMod(x, z)];
        return p != 0 ? p : colour;
    };
    // Along the category axis (a), the value line and the base line are interpolated across (j, e).
    const std::int64_t a1 = Horizontal ? y1 : x1;
    const std::int64_t a2 = Horizontal ? y2 : x2;
    const std::int64_t v1 = Horizontal ? x1 : y1;
    const std::int64_t v2 = Horizontal ? x2 : y2;
    const std::int64_t limitA = Horizontal ? image.Height : image.Width;
    const std::int64_t limitV = Horizontal ? image.Width : image.Height;
    const std::int64_t da = a2 - a1;
    // Both ends are included, so two neighbouring bands both paint the strip at their common
    // point, and the later one stays. The min and max allow points in either order.
    for (std::int64_t a = std::max<std::int64_t>(std::min(a1, a2), 0);
         a <= std::min<std::int64_t>(std::max(a1, a2), limitA - 1); ++a) {
        std::int64_t j = v1;
        std::int64_t e = b1;
        // Two points on the same pixel give a single strip from v1 to b1 and avoid a division by
        // zero.
        if (da != 0) {
            // Weighted mean of the two ends: from value 100 at a = 10 to 60 at a = 14, a = 11
            // gives (100 * 3 + 1 * 60) / 4 = 90. With the points reversed, numerator and da both
            // change sign, so the result holds. The 64-bit operands keep the products from
            // overflowing 32 bits.
            j = (v1 * (a2 - a) + (a - a1) * v2) / da;
            e = (std::int64_t{b1} * (a2 - a) + (a - a1) * b2) / da;
        }
        // The value line may lie on either side of the base. Where the two meet, the strip is
        // still one pixel long, unless it falls outside the image.
        const std::int64_t from = std::max<std::int64_t>(std::min(j, e), 0);
        const std::int64_t to = std::min<std::int64_t>(std::max(j, e), limitV - 1);
        for (std::int64_t v = from; v <= to; ++v) {
            const std::int64_t x = Horizontal ? v : a;
            const std::int64_t y = Horizontal ? a : v;
            image.Row(static_cast<std::int32_t>(y))[x] = pixel(x, y);
        }
    }
}

void TTableObjData::DrawBarChart(TImg& image, const IntRect& margins, const TTableSettings& s,
                                 const TTableDisplay& d, const std::vector<std::int32_t>* rows,
                                 std::int32_t n) {
    PlotArea plot;
    if (!BeginChart(image, margins, s, d, rows, n, false, plot)) return;
    const std::int32_t b0 = BaseValuePosition(plot);
    const BarLayout layout = LayoutBars(d);
    for (std::int32_t k = FirstCol; k <= LastCol; ++k) {
        std::vector<TTablePoint> points;
        std::vector<std::int32_t> bases;
        for (std::int32_t i = 0; i < n; ++i) {
            double value = 0;
            double base = 0;
            // The result can be ignored: with bars set, SeriesValue returns true on every path.
            SeriesValue(d, k, ShownRow(rows, i), true, value, &base);
            points.push_back({PlotCategory(plot, i, n), PlotValue(plot, value)});
            bases.push_back(BandBase(plot, d, k, base, b0));
        }
        const std::int32_t series = k - FirstCol;
        const std::int32_t firstBase = bases.empty() ? 0 : bases.front();
        // Places the series side by side around the category position. With three series of width
        // 10 the offset is 10, so the shifts are -10, 0 and 10. Stacked bars share one place and
        // stay centred.
        const std::int32_t shift = d.stack ? 0 : series * layout.width - layout.offset;
        FillBars(image, points, bases, d, series, firstBase, layout.width, shift);
        DrawBarOutlines(image, points, bases, d, series, firstBase, layout.width, shift);
    }
}

// Splits the room of one category among its bars. The image size serves as the gap between groups:
// a spacing of 40 with a gap of 10 leaves 30, which is 10 for each of three series. Every division
// is held to at least one pixel, so with many series a group can grow wider than its category.
TTableObjData::BarLayout TTableObjData::LayoutBars(const TTableDisplay& d) const {
    BarLayout layout;
    std::int64_t width = std::max<std::int64_t>(TruncToInt32(CategorySpacing - d.imgsize), 1);
    if (!d.stack) {
        // Held to at least 1, since the column range may be empty and the count is a divisor.
        const std::int64_t series = std::max<std::int64_t>(std::int64_t{LastCol} - FirstCol + 1, 1);
        width = std::max<std::int64_t>(width / series, 1);
        layout.offset = static_cast<std::int32_t>(series * width / 2 - width / 2);
    }
    layout.width = static_cast<std::int32_t>(width);
    return layout;
}

void TTableObjData::FillBars(TImg& image, const std::vector<TTablePoint>& points,
                             const std::vector<std::int32_t>& bases, const TTableDisplay& d,
                             std::int32_t series, std::int32_t firstBase, std::int32_t width,
                             std::int32_t shift) {
    if (d.imgtype == 0) return;
    TObj* child = d.imgtype >= 2 ? FindChild(d.imgname) : nullptr;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const auto item = static_cast<std::int32_t>(k);
        const std::int32_t base = d.stack ? bases[k] : firstBase;
        // The near edge of the bar. For a point at 100, width 10 and shift -10 it is 85, so the
        // bar ends at 95, just where the next series with shift 0 begins.
        const std::int32_t a = points[k].a - width / 2 + shift;
        const std::int32_t v = points[k].b;
        // base and v are left unordered on purpose. FillPixels sorts them, while the child picture
        // needs their order to know which way the bar points.
        const IntRect bar = Horizontal ? IntRect{base, a, v, a + width} : IntRect{a, v, a + width, base};
        if (child) {
            // A bar below its base shows the picture mirrored.
            DrawChildInCell(*child, image, bar, ImagePage(d, *child, series, item), true);
        } else {
            FillPixels(image, bar, ImageColor(d, series, item));
        }
    }
}

// Takes the same points, bases, width and shift as FillBars and must find the edges the same way,
// or the outline would slip off the fill.
void TTableObjData::DrawBarOutlines(TImg& image, const std::vector<TTablePoint>& points,
                                    const std::vector<std::int32_t>& bases, const TTableDisplay& d,
                                    std::int32_t series, std::int32_t firstBase, std::int32_t width,
                                    std::int32_t shift) {
    if (d.linetype == 0) return;
    const std::int32_t lw = std::max(d.linewidth, 1);
    const std::int32_t h = lw / 2;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const std::uint32_t colour = LineColor(d, series, static_cast<std::int32_t>(k));
        const std::int32_t base = d.stack ? bases[k] : firstBase;
        const std::int32_t a = points[k].a - width / 2 + shift;
        const std::int32_t v = points[k].b;
        // Moves the two end lines inwards by half the line width, so a thick line does not make
        // the bar look longer than its value. With base 200, v 100 and a width of 5 they lie at
        // 102 and 198. The difference is taken in 64 bits because two 32-bit positions can lie too
        // far apart for 32.
        const std::int32_t valueEdge = v + Sign(std::int64_t{base} - v) * h;
        const std::int32_t baseEdge = base + Sign(std::int64_t{v} - base) * h;
        // (along, across) pairs: sideways bars exchange rows and columns.
        auto line = [&](std::int32_t a1, std::int32_t c1, std::int32_t a2, std::int32_t c2) {
            if (Horizontal) {
                DrawStyledLine(image, c1, a1, c2, a2, lw, d.linetype, colour);
            } else {
                DrawStyledLine(image, a1, c1, a2, c2, lw, d.linetype, colour);
            }
        };
        // The side lines keep the bar's true edges. Neighbouring unstacked series therefore share
        // a line position, and the later series draws over the earlier one.
        line(a, base, a, v);
        line(a + width, base, a + width, v);
        line(a, valueEdge, a + width, valueEdge);
        line(a, baseEdge, a + width, baseEdge);
    }
}

}  // namespace tallisk
