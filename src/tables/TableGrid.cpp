// The table display: the shown cells in a grid of proportional rows and columns, filled by value,
// with grid lines, a frame, formatted cell texts and titles.
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"
#include "platform/Codec.h"
#include "tables/TableInternal.h"
#include "tables/TableObjData.h"

namespace tallisk {

namespace {

// Fills the top byte of the colour settings, which are combined with it before drawing.
constexpr std::uint32_t kOpaque = 0xFF000000u;

// A number format shows numbers when it holds a digit place; otherwise it is shown itself.
bool HasDigitPlace(const std::string& format) { return format.find_first_of("0#") != std::string::npos; }

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts
// once.
std::int64_t CharacterCount(const std::string& utf8) {
    std::int64_t n = 0;
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The grid's own number reading, where a text without a number gives 0.
double GridValue(const std::string& text) { return LeadingDecimalNumber(text); }

// The lattice lines of one direction share their colour, width, type and their ends along the
// line, so a picture row (column) across them is painted alike by every line whose band holds it.
// Each line therefore paints only the stretches of its band that no line before it painted: a
// thousand rows in a few pixels, or lines wider than the picture, cost no more than the picture.
class LatticeBands {
public:
    // A negative extent gives an empty picture and a width below 1 counts as 1.
    LatticeBands(std::int32_t across, std::int32_t width)
        : painted_(static_cast<std::size_t>(std::max(across, 0)), false), width_(std::max(width, 1)) {}

    // `draw(centre, width)` paints the band of that centre and width.
    template <class Draw>
    void Paint(std::int32_t centre, Draw draw) {
        const auto size = static_cast<std::int64_t>(painted_.size());
        // Once every position is painted, the remaining lines cost only this test.
        if (left_ == 0) return;
        // The band reaches width / 2 before the centre and (width - 1) / 2 behind it, cut to the
        // picture: width 4 about 10 covers 8 to 11, width 3 covers 9 to 11.
        const std::int64_t first = std::max<std::int64_t>(std::int64_t{centre} - width_ / 2, 0);
        const std::int64_t last = std::min<std::int64_t>(std::int64_t{centre} + (width_ - 1) / 2, size - 1);
        for (std::int64_t at = first; at <= last;) {
            if (painted_[static_cast<std::size_t>(at)]) {
                ++at;
                continue;
            }
            std::int64_t end = at;
            while (end < last && !painted_[static_cast<std::size_t>(end + 1)]) ++end;
            // Marked before drawing, so no later line paints this stretch again, and left_ falls
            // by exactly the newly marked positions.
            for (std::int64_t k = at; k <= end; ++k) painted_[static_cast<std::size_t>(k)] = true;
            const auto band = static_cast<std::int32_t>(end - at + 1);
            left_ -= band;
            // A band of this width about this centre covers exactly [at, end].
            draw(static_cast<std::int32_t>(at + band / 2), band);
            at = end + 1;
        }
    }

private:
    std::vector<bool> painted_;
    std::int32_t width_;
    // Positions not painted yet. It is initialised from painted_, so it must stay declared after
    // it.
    std::int64_t left_ = static_cast<std::int64_t>(painted_.size());
};

}  // namespace

// Tells whether a cell would show no text, without building that text. It must agree with
// GridCellText: a cell wrongly called blank would be passed by when the texts are drawn. col is
// the column in the data and shownCol its place on screen; they differ for the name column.
bool TTableObjData::GridCellBlank(std::int32_t col, std::int32_t shownCol, std::int32_t row,
                                  const std::string& format) const {
    if (Editing && row == SelectedRow && shownCol == SelectedCol) return false;
    // A format without a digit place is itself the text of every cell, empty ones included.
    if (!format.empty() && !HasDigitPlace(format)) return false;
    // The last cell is never called blank, because GridCellText may add ".." to it even when its
    // own text is empty.
    if (col == colcount - 1 && row == rowcount - 1) return false;
    if (row >= rowcount) return true;
    if (col < 0) return false;
    // A list shorter than the grid leaves its later places blank.
    const std::int64_t at = CellIndex(col, row);
    return at < 0 || at >= static_cast<std::int64_t>(Cells.size()) ||
           Cells[static_cast<std::size_t>(at)].empty();
}

// Gives the text to draw for one cell. The cell being edited shows the edit text as typed, with
// neither format nor "..", and a space when that text is empty.
std::string TTableObjData::GridCellText(std::int32_t col, std::int32_t shownCol, std::int32_t row,
                                        const std::string& format) const {
    if (Editing && row == SelectedRow && shownCol == SelectedCol) return EditText.empty() ? " " : EditText;
    std::string text = CellText(col, row);
    // The very last cell tells of cells beyond the grid.
    if (col == colcount - 1 && row == rowcount - 1 &&
        static_cast<std::int64_t>(Cells.size()) > CellIndex(colcount - 1, rowcount - 1) + 1)
        text += "..";
    if (format.empty()) return text;
    if (!HasDigitPlace(format)) return format;
    double value = 0;
    // The mask applies only to a text that is a number as a whole; other texts are shown
    // unchanged.
    return WholeDecimal(text, value) ? FormatNumberByMask(format, value) : text;
}

// Draws in layers, each over the one before: wall, cell fills, row and column lines, frame, then
// all texts through one mask. The rows come from the list when one is given, else they run from
// FirstRow on; n is their number and must not exceed the list's length. Row heights and column
// widths are only proportions, scaled to the display rectangle, unless a cell part fixes the cell
// size.
void TTableObjData::DrawGrid(TImg& image, const IntRect& margins, const TTableSettings& s,
                             const TTableDisplay& d, const std::vector<std::int32_t>* rows, std::int32_t n) {
    auto rowAt = [&](std::int32_t i) { return rows ? (*rows)[static_cast<std::size_t>(i)] : FirstRow + i; };
    // From imgtype 2 on, the pages of the part named here serve as cell pictures. When no such
    // part is found, the grid keeps the proportional layout.
    TObj* cellPart = d.imgtype >= 2 ? FindChild(d.imgname) : nullptr;
    const std::int32_t cw = cellPart ? cellPart->Width : 0;
    const std::int32_t ch = cellPart ? cellPart->Height : 0;
    IntRect g = DisplayRect(margins, d);
    std::int64_t W = g.Width();
    std::int64_t H = g.Height();
    const std::int64_t shownColumns = std::int64_t{LastCol} - FirstCol + 1 + (NameColumn >= 0 ? 1 : 0);
    // With a cell part the grid takes its natural size, columns times part width and rows times
    // part height, instead of filling the display rectangle.
    if (cellPart) {
        W = shownColumns * cw;
        H = std::int64_t{n} * ch;
        g.right = static_cast<std::int32_t>(std::clamp<std::int64_t>(g.left + W, INT32_MIN, INT32_MAX));
        g.bottom = static_cast<std::int32_t>(std::clamp<std::int64_t>(g.top + H, INT32_MIN, INT32_MAX));
    }
    // Recorded before the early return below, so an empty grid still reports its rectangle.
    AddDrawnRect(g);
    if (W <= 0 || H <= 0 || n == 0 || colcount == 0) return;
    // From here on positions are relative to the picture, whose top left corner lies at PlaceRect.
    const std::int64_t x0 = std::int64_t{g.left} - image.PlaceRect.left;
    const std::int64_t y0 = std::int64_t{g.top} - image.PlaceRect.top;

    std::int64_t sh = 0;
    for (std::int32_t i = 0; i < n; ++i) sh += RowHeight(rowAt(i));
    std::int64_t sw = NameColumn >= 0 ? ColumnWidth(NameColumn) : 0;
    for (std::int32_t c = FirstCol; c <= LastCol; ++c) sw += ColumnWidth(c);
    // Rows or columns without any size cannot be laid out: reported as the drawing's fault.
    if (sh == 0 || sw == 0) {
        DrawFault = "EDivByZero";
        return;
    }
    // Edges are computed from running totals, not by adding rounded sizes, so errors do not pile
    // up: three equal rows in a height of 100 start at 0, 33 and 66 and end at 100.
    auto rowY = [&](std::int64_t w) { return y0 + H * w / sh; };
    auto colX = [&](std::int64_t u) { return x0 + W * u / sw; };

    DrawDisplayWall(image, d, g, -1);

    if (d.imgtype != 0 || d.linetype != 0) {
        double min = 1e100;
        double max = -1e100;
        // The shown cells are searched only when a limit is missing; the name column is not
        // counted, and cells without a number count as 0.
        if (d.ymin.empty() || d.ymax.empty()) {
            for (std::int32_t i = 0; i < n; ++i) {
                for (std::int32_t c = FirstCol; c <= LastCol; ++c) {
                    const double v = GridValue(CellText(c, rowAt(i)));
                    min = std::min(min, v);
                    max = std::max(max, v);
                }
            }
        }
        if (!d.ymin.empty()) min = TextToNumber(d.ymin);
        if (!d.ymax.empty()) max = TextToNumber(d.ymax);
        std::unique_ptr<TImg> cellImage;
        // The page drawn last is remembered, so neighbouring cells with the same value share one
        // rendering.
        double drawnPage = -1;
        bool drawn = false;
        std::int64_t w = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t row = rowAt(i);
            std::int64_t u = NameColumn >= 0 ? ColumnWidth(NameColumn) : 0;
            for (std::int32_t c = FirstCol; c <= LastCol; ++c) {
                const std::int32_t width = ColumnWidth(c);
                IntRect cell;
                if (cellPart) {
                    const std::int64_t k = (NameColumn >= 0 ? 1 : 0) + (c - FirstCol);
                    cell = {static_cast<std::int32_t>(x0 + k * cw),
                            static_cast<std::int32_t>(y0 + std::int64_t{i} * ch),
                            static_cast<std::int32_t>(x0 + (k + 1) * cw),
                            static_cast<std::int32_t>(y0 + (std::int64_t{i} + 1) * ch)};
                } else {
                    // The right and bottom edges go one pixel past the start of the next cell; a
                    // cell filled later paints over that pixel.
                    cell = {static_cast<std::int32_t>(colX(u)), static_cast<std::int32_t>(rowY(w)),
                            static_cast<std::int32_t>(colX(u + width) + 1),
                            static_cast<std::int32_t>(rowY(w + RowHeight(row)) + 1)};
                }
                u += width;
                const double v = GridValue(CellText(c, row));
                std::uint32_t colour = 0;
                bool fill = true;
                // Line types 1, 2 and 3 mark values below the minimum, above the maximum, or both.
                // Only a limit given in the settings can be passed, since a searched limit already
                // includes every shown value.
                if (v < min && (d.linetype == 1 || d.linetype == 3)) {
                    colour = d.linecolors;
                } else if (v > max && (d.linetype == 2 || d.linetype == 3)) {
                    colour = d.linecolore;
                } else if (d.imgtype == 1) {
                    std::int64_t k = 0;
                    // Places the value on a scale of 4096 steps: 2.5 between 0 and 10 gives 1024,
                    // a quarter of the way. Equal limits would divide by zero and keep step 0;
                    // values outside given limits stop at the ends.
                    if (max != min)
                        k = std::clamp<std::int64_t>(TruncToInt32((v - min) * 4096 / (max - min)), 0, 4096);
                    colour = BlendColors(d.imgcolors, d.imgcolore, k, 4096);
                } else if (cellPart) {
                    fill = false;
                    // The cell's value is itself the page number, counted from 0 and held to the
                    // pages the part has.
                    const double page = std::clamp(v, 0.0, std::max(cellPart->PageCount() - 1, 0) * 1.0);
                    if (!drawn || page != drawnPage) {
                        cellImage = std::make_unique<TImg>(cw, ch);
                        cellPart->RenderPage(cellPart, *cellImage, page, 1.0, 1.0);
                        drawn = true;
                        drawnPage = page;
                    }
                    // Back to the coordinates of PlaceRect, and cut to it so that nothing is tiled
                    // outside the picture.
                    const IntRect place{cell.left + image.PlaceRect.left, cell.top + image.PlaceRect.top,
                                        cell.right + image.PlaceRect.left, cell.bottom + image.PlaceRect.top};
                    cellImage->TileOnto(image, Intersect(place, image.PlaceRect));
                } else {
                    fill = false;
                }
                if (fill) {
                    image.FillRect({cell.left + image.PlaceRect.left, cell.top + image.PlaceRect.top,
                                    cell.right + image.PlaceRect.left, cell.bottom + image.PlaceRect.top},
                                   colour | kOpaque);
                }
            }
            w += RowHeight(row);
        }
    }

    if (!d.yhidelattice) {
        const std::int32_t width = std::max<std::int32_t>(1, s.hlinewidth);
        LatticeBands bands(image.Height, width);
        std::int64_t w = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            // Lines are drawn between rows only; the outer edges belong to the frame.
            if (i > 0) {
                const std::int64_t y = cellPart ? y0 + std::int64_t{ch} * i : rowY(w);
                bands.Paint(static_cast<std::int32_t>(y), [&](std::int32_t centre, std::int32_t band) {
                    DrawStyledLine(image, static_cast<std::int32_t>(x0), centre,
                                   static_cast<std::int32_t>(x0 + W), centre, band, s.hlinetype,
                                   s.hlinecolor | kOpaque);
                });
            }
            // Added for the first row too, though it draws no line, because the next line lies at
            // the end of this row.
            w += RowHeight(rowAt(i));
        }
    }
    if (!d.xhidelattice) {
        const std::int32_t width = std::max<std::int32_t>(1, s.vlinewidth);
        LatticeBands bands(image.Width, width);
        auto vertical = [&](std::int64_t x) {
            bands.Paint(static_cast<std::int32_t>(x), [&](std::int32_t centre, std::int32_t band) {
                DrawStyledLine(image, centre, static_cast<std::int32_t>(y0), centre,
                               static_cast<std::int32_t>(y0 + H), band, s.vlinetype, s.vlinecolor | kOpaque);
            });
        };
        if (cellPart) {
            for (std::int64_t k = 1; k <= std::int64_t{LastCol} - FirstCol; ++k) vertical(x0 + k * cw);
        } else {
            std::int64_t u = NameColumn >= 0 ? ColumnWidth(NameColumn) : 0;
            // One line closes the name column; the loop below then draws one behind each column
            // but the last.
            if (NameColumn >= 0) vertical(colX(u));
            for (std::int32_t c = FirstCol; c < LastCol; ++c) {
                u += ColumnWidth(c);
                vertical(colX(u));
            }
        }
    }
    {
        const std::int32_t f = std::max<std::int32_t>(1, s.framelinewidth);
        // Shifts the lines inward so that a thick frame grows into the grid: with width 4 the top
        // line is centred on y0 + 2 and covers y0 to y0 + 3.
        const std::int64_t a = f / 2;
        const std::int64_t b = (f - 1) / 2;
        const std::uint32_t colour = s.framelinecolor | kOpaque;
        auto line = [&](std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb) {
            DrawStyledLine(image, static_cast<std::int32_t>(xa), static_cast<std::int32_t>(ya),
                           static_cast<std::int32_t>(xb), static_cast<std::int32_t>(yb), f, s.framelinetype,
                           colour);
        };
        // Drawn after the lattice, so the frame covers the ends of its lines.
        line(x0, y0 + a, x0 + W, y0 + a);
        line(x0, y0 + H - b, x0 + W, y0 + H - b);
        line(x0 + a, y0, x0 + a, y0 + H);
        line(x0 + W - b, y0, x0 + W - b, y0 + H);
    }

    const std::string xtitle = Trim(d.xtitle);
    const std::string ytitle = Trim(d.ytitle);
    if (d.yhidescale && xtitle.empty() && ytitle.empty()) return;
    // The mask works at twice the picture's resolution: positions and font sizes passed to it are
    // doubled, and measured widths are halved for use in picture pixels.
    TTableTextMask& mask = GetTextMask(image.Width, image.Height);
    const bool bold = s.bold != 0;
    const bool italic = s.italic != 0;
    if (!d.yhidescale) {
        const std::string format = Trim(d.yscalefmt);
        // The columns that show text in some shown row, with their place, and the rows that show
        // any: a big table is mostly empty cells, passed by without making their texts.
        struct TextColumn {
            std::int32_t col;
            std::int32_t shownCol;
            std::int64_t left;
            std::int64_t width;
        };
        std::vector<TextColumn> textColumns;
        std::vector<std::uint8_t> rowShowsText(static_cast<std::size_t>(n), 0);
        const bool formatShown = !format.empty() && !HasDigitPlace(format);
        std::int64_t u = 0;
        // Notes whether a column shows any text and marks the rows where it does. It must be
        // called from left to right, as u holds the total width of the columns before it.
        auto addColumn = [&](std::int32_t col, std::int32_t shownCol) {
            const std::int32_t width = ColumnWidth(col);
            const TextColumn column{col, shownCol, colX(u), width * W / sw};
            u += width;
            bool shows = false;
            // The direct scan needs consecutive rows, no edited cell and no format that shows
            // itself, since each of these can make a cell's text differ from its entry in Cells.
            if (!rows && !Editing && !formatShown && col >= 0) {
                // Then a cell shows its own text, and the column's cells of the shown rows lie side
                // by side in Cells (rows past the grid and places past Cells are empty).  Only the
                // grid's last cell may tell of cells beyond it.
                const std::int64_t lastRow = std::min<std::int64_t>(std::int64_t{FirstRow} + n, rowcount) - 1;
                // Index of the column's first shown row, so at - from is the row's place on
                // screen. With 10 rows, FirstRow 2, five shown rows and column 3, the scan runs
                // from 32 to 36, and entry 35 marks place 3.
                const std::int64_t from = std::int64_t{col} * rowcount + FirstRow;
                const std::int64_t first = std::max<std::int64_t>(from, 0);
                const std::int64_t end = std::min<std::int64_t>(std::int64_t{col} * rowcount + lastRow + 1,
                                                                static_cast<std::int64_t>(Cells.size()));
                for (std::int64_t at = first; at < end; ++at) {
                    if (Cells[static_cast<std::size_t>(at)].empty()) continue;
                    rowShowsText[static_cast<std::size_t>(at - from)] = 1;
                    shows = true;
                }
                // The grid's last cell counts as showing text even when its entry is empty, so it
                // is marked apart from the scan, provided its row is among the shown ones.
                const std::int64_t lastCell = std::int64_t{rowcount} - 1 - FirstRow;
                if (col == colcount - 1 && lastCell >= 0 && lastCell < n &&
                    !GridCellBlank(col, shownCol, rowcount - 1, format)) {
                    rowShowsText[static_cast<std::size_t>(lastCell)] = 1;
                    shows = true;
                }
            } else {
                // Here each cell is asked singly, as the rows may come from a list in any order.
                for (std::int32_t i = 0; i < n; ++i) {
                    if (GridCellBlank(col, shownCol, rowAt(i), format)) continue;
                    rowShowsText[static_cast<std::size_t>(i)] = 1;
                    shows = true;
                }
            }
            if (shows) textColumns.push_back(column);
        };
        // The name column is drawn left of the first shown column and takes the screen place
        // before it.
        if (NameColumn >= 0) addColumn(NameColumn, FirstCol - 1);
        for (std::int32_t c = FirstCol; c <= LastCol; ++c) addColumn(c, c);
        std::int64_t w = 0;
        for (std::int32_t i = 0; i < n && !textColumns.empty(); ++i) {
            const std::int32_t row = rowAt(i);
            const std::int32_t rowHeight = RowHeight(row);
            if (!rowShowsText[static_cast<std::size_t>(i)]) {
                // A skipped row must still add its height, or the rows below would move up.
                w += rowHeight;
                continue;
            }
            // The font takes 0.9 of the row's height, doubled for the mask. A row of 20 pixels
            // gives 36, and l, the height in picture pixels, is 18.
            const std::int32_t fontHeight = TruncToInt32(H * 1.8 * rowHeight / sh);
            mask.SetFont(s.fontname, fontHeight, bold, italic);
            const std::int64_t l = (std::int64_t{fontHeight} + 1) / 2;
            const std::int64_t rowTop = rowY(w);
            const std::int64_t rh = rowHeight * H / sh;
            // Top alignment leaves 4 pixels above the text, 1 centres it and 2 leaves 4 pixels
            // below. For 20 and 18 pixels the centred text starts 1 pixel down.
            std::int64_t ty = rowTop + 4;
            if (d.xscalealign == 1) ty = rowTop + (rh - l + 1) / 2;
            if (d.xscalealign == 2) ty = rowTop + rh - l - 4;
            const auto textY = static_cast<std::int32_t>(2 * ty);
            w += rowHeight;
            // Rows far outside the picture are passed by without making their texts: a grid may
            // have 65,535 of them.
            if (!mask.LineCanShow(textY)) continue;
            for (const TextColumn& column : textColumns) {
                if (GridCellBlank(column.col, column.shownCol, row, format)) continue;
                std::string text = GridCellText(column.col, column.shownCol, row, format);
                double value = 0;
                const std::int64_t cwp = column.width;
                std::int64_t tw = mask.Measure(text).Width / 2;
                // Exponent texts are rewritten even when they fit, but only without a format.
                const bool tiny = format.empty() && (text.find("e-") != std::string::npos ||
                                                     text.find("E-") != std::string::npos);
                if ((cwp - l / 4 < tw || tiny) && tw > 0 && WholeDecimal(text, value)) {
                    // Estimates how many characters fit from the average character width: 10
                    // characters 100 pixels wide in a column of 60 with l = 16 leave 56 pixels, so
                    // 5 characters.
                    const std::int64_t chars = CharacterCount(text) * (cwp - l / 4) / tw;
                    text = FormatNumberToWidth(
                        value, static_cast<int>(std::clamp<std::int64_t>(chars, -32, 32)), 255);
                    tw = mask.Measure(text).Width / 2;
                }
                std::int64_t offset = l / 4;
                if (d.yscalealign == 1) offset = (cwp - tw) / 2;
                if (d.yscalealign == 2) offset = -l / 4 + cwp - tw;
                // Text wider than its column would start left of it when centred or right-aligned;
                // it begins at the left margin instead and runs over to the right.
                offset = std::max(offset, l / 4);
                mask.Draw(static_cast<std::int32_t>(2 * (column.left + offset)), textY, text);
            }
        }
    }
    if (!xtitle.empty()) {
        // A size of 0 stands for 20 points, doubled below for the mask.
        const std::int32_t size = d.xtitlesize != 0 ? d.xtitlesize : 20;
        mask.SetFontPoints(s.fontname, 2.0 * size, bold, italic);
        const std::int64_t textWidth = mask.Measure(d.xtitle).Width;
        // Puts the title above the grid, clear of its own font height, the frame width and 4
        // pixels more.
        const std::int64_t y = y0 - std::abs(mask.Font().Height) / 2 - s.framelinewidth - 4;
        // Centred in doubled units: a grid 200 pixels wide and a measured text of 100 leave 300,
        // so the title starts 150 units in.
        mask.Draw(static_cast<std::int32_t>(2 * x0 + (2 * W - textWidth) / 2),
                  static_cast<std::int32_t>(2 * y), d.xtitle);
    }
    if (!ytitle.empty()) {
        const std::int32_t size = d.ytitlesize != 0 ? d.ytitlesize : 20;
        mask.SetFontPoints(s.fontname, 2.0 * size, bold, italic);
        const std::int64_t textWidth = mask.Measure(d.ytitle).Width;
        const std::int64_t x = x0 - size - s.framelinewidth - 5;
        // The turned title is placed from the grid's bottom edge, with half the spare height left
        // below it.
        mask.DrawTurned(static_cast<std::int32_t>(2 * x),
                        static_cast<std::int32_t>(2 * (y0 + H) - (2 * H - textWidth) / 2), d.ytitle, true);
    }
    // The mask has gathered all texts by now, so cells and titles share the one font colour.
    mask.BlendOnto(image, s.fontcolor);
}

}  // namespace tallisk
