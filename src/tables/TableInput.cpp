// Run-mode input of table parts: which input display lies under the pointer, the press that
// selects the cell under it, the release, keys and typing, and "@Get" of the cell under the
// pointer.  The drags are in TableInputDrag.cpp.
#include <algorithm>
#include <cmath>

#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "common/TimeOfDay.h"
#include "imaging/Image.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "platform/Codec.h"
#include "tables/TableKeypad.h"
#include "tables/TableObjData.h"
#include "tables/TableServices.h"

namespace tallisk {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Longest time in milliseconds between press and release that HandleMouseUp still takes as a
// click, which it needs to toggle a control or open the keypad.
constexpr std::int32_t kClickMs = 750;

// Keys a table never takes: Pause, Esc, PageUp, PageDown, End, Home, Insert and F1..F12.
bool IsForeignKey(std::int32_t key) {
    // The range stops at 36 because the arrows, 37 to 40, belong to HandleKey, as do Backspace (8)
    // and Delete (46).
    return key == 19 || key == 27 || (key >= 33 && key <= 36) || key == 45 || (key >= 112 && key <= 123);
}

// Such a display works on cell 0,0 by clicks alone: Press returns false for it and HandleKey
// refuses its keys.
bool IsControl(const TTableDisplay& d) { return d.disptype == 7 || d.disptype == 8; }

}  // namespace

// Changes one cell and tells whether it did; a cell outside the table or an equal text is left
// alone. Callers pass the same snapshot and flag through several writes and then hand the snapshot
// to SetCellsFromStrings once, so a step that writes many cells is passed on in one call.
bool TTableObjData::WriteCell(std::int32_t col, std::int32_t row, const std::string& text,
                              std::vector<std::string>& snapshot, bool& written) {
    const std::int64_t at = CellIndex(col, row);
    if (col < 0 || row < 0 || at >= static_cast<std::int64_t>(Cells.size())) return false;
    std::string& cell = Cells[static_cast<std::size_t>(at)];
    if (cell == text) return false;
    // The copy has to come before the assignment and only at the first real change, or the
    // snapshot would already hold new texts.
    if (!written) snapshot = Cells;
    written = true;
    Cells[static_cast<std::size_t>(at)] = text;
    return true;
}

// Finds the input display under a point measured from the part's centre and keeps its index and
// rectangle, on which the press, the drags and the keys then work.
bool TTableObjData::HitTest(std::int32_t x, std::int32_t y, bool force) {
    TObj& owner = Owner();
    // While this part is the run selection only a forced test can hit, which is how HandleKey
    // still gets a cell.
    if (TableServices().RunSelection() == &owner && !force) {
        HitDisplayIndex = -1;
        return false;
    }
    // A held press keeps its display even when the pointer is over another one, so a drag goes on
    // with the rectangle it began with.
    if (Pressed && HitDisplay()) return true;
    LastPointX = x;
    LastPointY = y;
    const IntRect area = MarginRect(CentredRect(owner.Width, owner.Height));
    // Going backwards lets the later display win where two overlap. Displays without input are
    // passed over and do not block one beneath them.
    for (std::int32_t i = static_cast<std::int32_t>(Displays.size()) - 1; i >= 0; --i) {
        const TTableDisplay& d = *Displays[static_cast<std::size_t>(i)];
        if (!d.inputenablemode) continue;
        const IntRect r = DisplayRect(area, d);
        if (!r.Contains(x, y)) continue;
        if (!Pressed) {
            HitDisplayIndex = i;
            HitRect = r;
        }
        return true;
    }
    HitDisplayIndex = -1;
    return false;
}

// Gives the index u of the category nearest to the point and the distance v in pixels from that
// category's centre. The index is not limited to the rows in SeriesRows, so Press and the drag
// clamp it before they look up a row.
void TTableObjData::CategoryUnder(const TTableDisplay& d, double dx, double dy, double width, double height,
                                  std::int32_t& u, double& v) const {
    const auto n = static_cast<std::int64_t>(SeriesRows.size());
    const bool sideways = Horizontal;
    const double a = sideways ? dy : dx;
    const double extent = sideways ? height : width;
    const bool inner = sideways ? d.yinnerscale != 0 : d.xinnerscale != 0;
    u = 0;
    v = 0;
    if (extent <= 0 || n <= 0) return;
    if (inner) {
        // With an inner scale the centres lie half a category in from the edges. For n 4, extent
        // 400 and a 170, shifted is 120, u is floor(1.7) = 1 and v is 120 - 100 = 20.
        const double shifted = a - extent * 0.5 / n;
        u = TruncToInt32(std::floor(n * shifted / extent + 0.5));
        v = shifted - (u * extent) / n;
    } else if (n >= 2) {
        // Without it the first and last categories lie on the edges, with n - 1 gaps between. For
        // n 5, extent 400 and a 170, u is floor(2.2) = 2 and v is -30. A single category keeps u
        // and v at 0, which avoids dividing by n - 1.
        u = TruncToInt32(std::floor((n - 1) * a / extent + 0.5));
        v = a - (u * extent) / (n - 1);
    }
}

// Margin above and below the lanes, in whole pixels. Press and HandleMouseDrag both take it from
// here, so the lane that was pressed is also the one dragged.
std::int64_t TTableObjData::TimeLaneInset(const TTableDisplay& d, std::int64_t height) {
    return d.yinnerscale ? height / 10 : 0;
}

// Gives the slot along the time axis, which callers must clamp: a point at the right edge yields
// n, and one in the left margin yields -1.
std::int32_t TTableObjData::TimeSlotUnder(const TTableDisplay& d, double dx, double width) const {
    const auto n = static_cast<double>(SeriesRows.size());
    if (width <= 0) return 0;
    // The width is split into n + 1 parts, half a part being margin on each side. For n 4 and
    // width 500 slot 0 runs from 50 to 150, so dx 160 gives floor(1.1) = 1.
    if (d.xinnerscale) return TruncToInt32(std::floor((n + 1) * (dx - width * 0.5 / (n + 1)) / width));
    return TruncToInt32(std::floor(n * dx / width));
}

bool TTableObjData::HandleMouse(double x, double y, bool force, std::int32_t pressX, std::int32_t pressY) {
    return Press(x, y, force, pressX, pressY, false);
}

// Selects the cell under the point and records what a drag needs: the hit display, the shown rows,
// the scales and the starting value. It returns true when a drag may follow. A probe runs the same
// search and also moves the selection, but leaves the cell texts alone.
bool TTableObjData::Press(double x, double y, bool force, std::int32_t pressX, std::int32_t pressY,
                          bool probe) {
    // This must be cleared before HitTest, which would otherwise hold on to the display of the
    // earlier press.
    Pressed = false;
    DragStarted = false;
    HitTest(TruncToInt32(x), TruncToInt32(y), force);
    TTableDisplay* hit = HitDisplay();
    if (!hit) return false;
    const TTableDisplay& d = *hit;
    Pressed = true;
    PressX = pressX;
    PressY = pressY;
    PressTime = MsOfDay();
    const double dx = x - HitRect.left;
    const double dy = y - HitRect.top;
    const auto W = static_cast<double>(HitRect.Width());
    const auto H = static_cast<double>(HitRect.Height());
    const std::int32_t c0 = d.cols;
    // The end column is exclusive, and 0 or a value past the table means up to the last column.
    // With colcount 6, cols 2 and cole 0 the columns are 2 to 5 and S is 4.
    const std::int32_t c1 = d.cole == 0 || d.cole > colcount ? colcount : d.cole;
    const std::int64_t S = std::int64_t{c1} - c0;
    const ShownRange range = ComputeShownRange(d);
    // These rows stay until the next press. The drag indexes the same list, so a value changed on
    // the way cannot alter which rows take part.
    SeriesRows.clear();
    for (std::int32_t row = range.firstRow; row <= range.lastRow; ++row) {
        if (RowPasses(range.selectColumn, row)) SeriesRows.push_back(row);
    }
    const auto n = static_cast<std::int32_t>(SeriesRows.size());
    SetSelectedCell(-1, -1);
    DragValue = 0;
    std::int32_t pr = -1;
    std::int32_t pc = -1;
    // Clamping needs at least one row and column, which the test on S and n below ensures; points
    // beyond the ends then fall on the first or last one.
    auto seriesRow = [&](std::int64_t u) {
        return SeriesRows[static_cast<std::size_t>(std::clamp<std::int64_t>(u, 0, n - 1))];
    };
    auto column = [&](std::int64_t j) {
        return static_cast<std::int32_t>(c0 + std::clamp<std::int64_t>(j, 0, S - 1));
    };
    // The drag converts pixels with these copies, so the axis stays put under the pointer even if
    // the dragged value would change the computed scale.
    auto keepScales = [&] {
        PressCatMin = CatMin;
        PressCatMax = CatMax;
        PressValueMin = ValueMin;
        PressValueMax = ValueMax;
    };
    if (S >= 1 && n > 0) {
        switch (d.disptype) {
            case 0: {
                // When a child part is drawn in each cell, its size gives the cell size directly,
                // and no column widths or row heights are needed.
                TObj* cellPart = d.imgtype >= 2 ? FindChild(d.imgname) : nullptr;
                const bool named = d.colname >= 1 && d.colname <= colcount;
                if (cellPart && cellPart->Width > 0 && cellPart->Height > 0) {
                    // A name column takes position 0 and selects no column. With a child 50 wide,
                    // names shown and c0 2, dx 120 gives k 2 and column 2 + 2 - 1 = 3.
                    const std::int64_t k = TruncToInt32(dx / cellPart->Width);
                    if (!named || k >= 1)
                        pc = static_cast<std::int32_t>(
                            std::min<std::int64_t>(c0 + k - (named ? 1 : 0), c1 - 1));
                    pr = seriesRow(TruncToInt32(dy / cellPart->Height));
                    break;
                }
                // Widths and heights are only proportions here, since the cells are stretched to
                // fill the rectangle. Widths 30 and 70 in 200 pixels put the border at 60, so dx
                // 100 falls in the second column.
                std::int64_t sw = named ? ColumnWidth(d.colname - 1) : 0;
                for (std::int32_t c = c0; c < c1; ++c) sw += ColumnWidth(c);
                std::int64_t sh = 0;
                for (std::int32_t row : SeriesRows) sh += RowHeight(row);
                if (sw == 0 || sh == 0) break;
                std::int64_t u = named ? ColumnWidth(d.colname - 1) : 0;
                for (std::int32_t c = c0; c < c1; ++c) {
                    // True at the first column when the point is on the name column; pc then stays
                    // -1 and no cell is selected.
                    if (dx < static_cast<double>(HitRect.Width() * u) / sw) break;
                    u += ColumnWidth(c);
                    if (dx < static_cast<double>(HitRect.Width() * u) / sw) {
                        pc = c;
                        break;
                    }
                }
                std::int64_t w = 0;
                for (std::int32_t row : SeriesRows) {
                    if (dy < static_cast<double>(HitRect.Height() * w) / sh) break;
                    w += RowHeight(row);
                    if (dy < static_cast<double>(HitRect.Height() * w) / sh) {
                        pr = row;
                        break;
                    }
                }
                break;
            }
            case 1:
            case 2:
            case 3: {
                Horizontal = d.horzdisp != 0;
                ComputeScales(Settings, d, static_cast<std::int32_t>(W), static_cast<std::int32_t>(H));
                keepScales();
                // Width of one category's group: each column gets a whole number of pixels, at
                // least 1, so t is never 0 as a divisor. Spacing 70, imgsize 10 and three columns
                // give 3 * 20 = 60.
                const double t =
                    static_cast<double>(std::max<std::int64_t>(1, TruncToInt32((CategorySpacing - d.imgsize) /
                                                                               static_cast<double>(S))) *
                                        S);
                std::int32_t u = 0;
                double v = 0;
                CategoryUnder(d, dx, dy, W, H, u, v);
                std::int64_t j = 0;
                if (d.disptype == 3 && !d.stack) {
                    // The group is centred on the category, so half its width is added to the
                    // offset. With t 60 and three columns, v 15 gives 3 * 45 / 60 = 2.25, the
                    // third column.
                    j = TruncToInt32(S * (t * 0.5 + v) / t);
                } else {
                    double pv = 0;
                    if (!Horizontal) {
                        // Pixels grow downwards while values grow upwards, and an inner scale
                        // leaves a tenth of the height free at both ends. With H 200 and values 0
                        // to 100, dy 60 gives 75.
                        pv = d.yinnerscale ? (dy - 0.1 * H) * (ValueMin - ValueMax) / (0.8 * H) + ValueMax
                                           : dy * (ValueMin - ValueMax) / H + ValueMax;
                    } else {
                        pv = d.xinnerscale ? (dx - 0.1 * W) * (ValueMax - ValueMin) / (0.8 * W) + ValueMin
                                           : dx * (ValueMax - ValueMin) / W + ValueMin;
                    }
                    // The column whose point lies nearest along the value axis wins, the first one
                    // on a tie. Stacked columns are compared by running sum: 10, 20 and 30 lie at
                    // 10, 30 and 60, so a pointer at 28 picks the second.
                    double best = 1e100;
                    double sum = 0;
                    for (std::int32_t c = c0; c < c1; ++c) {
                        const double value = GetSeriesValue(c, u);
                        sum = d.stack ? sum + value : value;
                        if (std::abs(pv - sum) < best) {
                            best = std::abs(pv - sum);
                            j = c - c0;
                        }
                    }
                }
                pr = seriesRow(u);
                pc = column(j);
                break;
            }
            case 6: {
                ComputeScales(Settings, d, static_cast<std::int32_t>(W), static_cast<std::int32_t>(H));
                keepScales();
                pr = seriesRow(TimeSlotUnder(d, dx, W));
                // The lanes lie where they are drawn: inside the inner scale's margins when set.
                const std::int64_t inset = TimeLaneInset(d, HitRect.Height());
                const auto span = static_cast<double>(HitRect.Height() - 2 * inset);
                // Lanes share the height left between the margins. Height 200 with inset 20 leaves
                // 160, so with four columns dy 110 gives 4 * 90 / 160 = 2.25, the third lane.
                pc = column(span > 0 ? TruncToInt32(S * (dy - static_cast<double>(inset)) / span) : 0);
                // The range starts as 0 to 1 and is widened by the shown values of the pressed
                // column, so pc has to be known first. A filled ymin or ymax then replaces that
                // end, even if values lie beyond it.
                PressValueMin = 0;
                PressValueMax = 1;
                for (std::int32_t row = range.firstRow; row <= range.lastRow; ++row) {
                    if (!RowPasses(range.selectColumn, row)) continue;
                    const double v = CellNumber(pc, row);
                    PressValueMin = std::min(PressValueMin, v);
                    PressValueMax = std::max(PressValueMax, v);
                }
                if (!Trim(d.ymin).empty()) PressValueMin = TextToNumber(d.ymin);
                if (!Trim(d.ymax).empty()) PressValueMax = TextToNumber(d.ymax);
                break;
            }
            case 4: {
                const std::int64_t r0 = static_cast<std::int64_t>(std::min(W, H)) / 2 - (d.linewidth / 2 + 2);
                // The inner radius is a percentage of the outer one and is kept below it, so the
                // ring width used as a divisor is never 0.
                std::int64_t r1 = d.ydispaxispos * r0 / 100;
                if (r1 >= r0) r1 = r0 - 1;
                const double ex = dx - static_cast<double>(HitRect.Width() / 2);
                const double ey = dy - static_cast<double>(HitRect.Height() / 2);
                // At the very centre there is no direction to read. The press is still taken, but
                // with no cell selected, so a drag from here changes nothing.
                if (std::abs(ex) < 1 && std::abs(ey) < 1) return true;
                // The angle runs clockwise from 12 o'clock, from 0 up to a full turn: a point
                // straight to the right gives a quarter. Adding two turns first keeps fmod from
                // returning a negative angle.
                PieAngle = std::fmod(std::atan2(ex, -ey) + 4 * kPi, 2 * kPi);
                // Rings count from the outside in. With radii 100 and 40 and three columns, a
                // distance of 70 gives 3 * 30 / 60 = 1.5, the second column.
                pc = column(TruncToInt32(S * (r0 - std::hypot(ex, ey)) / static_cast<double>(r0 - r1)));
                double total = 0;
                for (std::int32_t row : SeriesRows) total += std::abs(CellNumber(pc, row));
                if (total < 1e-8 && !probe) {
                    // An all-zero ring gets equal slices to drag.
                    std::int32_t set = 0;
                    for (std::int32_t row : SeriesRows) {
                        const std::int64_t at = CellIndex(pc, row);
                        if (at >= static_cast<std::int64_t>(Cells.size())) continue;
                        Cells[static_cast<std::size_t>(at)] = "1";
                        ++set;
                    }
                    // Each cell set now counts 1, so their number is the ring's new total.
                    total = set;
                }
                // A probe on an all-zero ring ends here, with a column but no row.
                if (total < 1e-8) break;
                double before = 0;
                double sum = 0;
                // The last slice is the fallback when rounding leaves the angle just past the
                // final sum.
                pr = SeriesRows.back();
                for (std::int32_t row : SeriesRows) {
                    before = sum;
                    sum += std::abs(CellNumber(pc, row));
                    if (2 * kPi * sum / total > PieAngle) {
                        pr = row;
                        break;
                    }
                }
                // The angle is turned into the units of the values to see which border of the
                // slice is nearer. For slices 1, 1 and 2 at 0.6 of a turn pos is 2.4, closer to
                // the start at 2 than to the end at 4, so the start is dragged.
                const double pos = PieAngle * total / (2 * kPi);
                PieDragStart = std::abs(pos - before) < std::abs(pos - sum) ? 1 : 0;
                break;
            }
            case 5: {
                ComputeXYScales(Settings, d, static_cast<std::int32_t>(W), static_cast<std::int32_t>(H));
                keepScales();
                const double xv = d.xinnerscale ? (dx - 0.1 * W) * (CatMax - CatMin) / (0.8 * W) + CatMin
                                                : dx * (CatMax - CatMin) / W + CatMin;
                const double yv = d.yinnerscale
                                      ? (dy - 0.1 * H) * (ValueMin - ValueMax) / (0.8 * H) + ValueMax
                                      : dy * (ValueMin - ValueMax) / H + ValueMax;
                double best = 1e100;
                for (std::int32_t row : SeriesRows) {
                    const double px = CellNumber(c0, row);
                    // The column after c0 holds the Y value; with no such column, X serves for
                    // both. Distances are squared in axis units, which is enough to find the
                    // smallest.
                    const double py = c0 + 1 < colcount ? CellNumber(c0 + 1, row) : px;
                    const double distance = (xv - px) * (xv - px) + (yv - py) * (yv - py);
                    if (distance < best) {
                        best = distance;
                        pr = row;
                        pc = c0;
                    }
                }
                break;
            }
            case 7:
            case 8:
                pr = 0;
                pc = 0;
                break;
            default:
                break;
        }
    }
    // SetSelectedCell takes the row first, while CellIndex, CellText and WriteCell take the column
    // first, so swapping the two is an easy slip when editing here.
    SetSelectedCell(pr, pc);
    DragValue = 0;
    if (pr >= 0 && pc >= 0 && CellIndex(pc, pr) < static_cast<std::int64_t>(Cells.size()))
        DragValue = TextToNumber(Cells[static_cast<std::size_t>(CellIndex(pc, pr))]);
    PressValue = DragValue;
    // In this mode the press is finished at once: Pressed is cleared, so neither a drag nor the
    // release acts on it. Cells that all hold "1" already are not set again.
    if (Owner().GetMouseMode() == 2) {
        // A part pressed as an on/off input: every cell becomes 1 (a probe only looks).
        if (!probe &&
            std::any_of(Cells.begin(), Cells.end(), [](const std::string& c) { return c != "1"; })) {
            const std::vector<std::string> before = Cells;
            std::fill(Cells.begin(), Cells.end(), std::string("1"));
            SetCellsFromStrings(nullptr, &before, nullptr);
        }
        Pressed = false;
        return false;
    }
    // For a control this is false although Pressed stays true, because HandleMouseUp still needs
    // the press to toggle the cell.
    return !IsControl(d);
}

// Ends a press: an open edit is closed, a control is toggled, and otherwise the drag gets one last
// step at the release point. The result is true when a display is still hit.
bool TTableObjData::HandleMouseUp(double x, double y, std::int32_t pointerX, std::int32_t pointerY) {
    TTableWindowServices& window = TableWindowServices();
    // The sum is formed in 64 bits so that a press time near the 32-bit limit cannot overflow.
    auto shortClick = [&] {
        return !window.NoClick() &&
               std::int64_t{window.LeftReleaseTime()} <= std::int64_t{window.LeftPressTime()} + kClickMs;
    };
    if (Editing) {
        EndCellEdit(true);
    } else if (Pressed && (FirstDisplayType() == 7 || FirstDisplayType() == 8)) {
        if (shortClick()) {
            const std::vector<std::string> before = Cells;
            const std::int64_t at = CellIndex(0, 0);
            // Anything below 1 turns into "1" and anything else into an empty text, so a cell at
            // "0" goes to "1" and the next click empties it.
            if (at < static_cast<std::int64_t>(Cells.size()))
                Cells[static_cast<std::size_t>(at)] = CellNumber(0, 0) < 1 ? "1" : "";
            SetCellsFromStrings(nullptr, &before, nullptr);
        }
        Pressed = false;
        return false;
    } else if (Pressed) {
        HandleMouseDrag(x, y, pointerX, pointerY);
    }
    // Looked up only after the drag step, which can drop the hit display. Pressed is still set
    // here because the keypad test below depends on it.
    const TTableDisplay* hit = HitDisplay();
    if (!hit) {
        Pressed = false;
        return false;
    }
    if (hit->disptype == 0 && Pressed && shortClick() && !TableServices().RunSelection() && !Displays.empty())
        TableKeypad().ShowKeypad(Owner(), Displays.front()->yscalealign == 2 ? -1 : -2);
    Pressed = false;
    return true;
}

// Returns true when the key belongs to the table. It works on the display of the last hit test, so
// without one, or with Ctrl held, the key is refused.
bool TTableObjData::HandleKey(double x, double y, std::int32_t key, std::int32_t ch, std::int32_t shift,
                              bool query) {
    const TTableDisplay* hit = HitDisplay();
    if (!hit || (shift & kCtrl)) return false;
    if (IsForeignKey(key) || IsControl(*hit)) return false;
    if (SelectedRow < 0 || SelectedCol < 0) {
        // With no cell selected, a forced press at the given point tries to find one. Pressed is
        // cleared again so that no drag starts, and the hit display is read anew because the test
        // may have changed it.
        HandleMouse(x, y, true, PressX, PressY);
        Pressed = false;
        hit = HitDisplay();
        if (!hit || SelectedRow < 0 || SelectedCol < 0) return false;
    }
    // The query is answered after the step above, so asking can itself select a cell.
    if (query) return true;
    const bool table = hit->disptype == 0;
    if (key >= 37 && key <= 40) {
        // A running edit is closed before the arrow moves the selection or changes the number.
        EndCellEdit(true);
        std::int32_t row = SelectedRow;
        std::int32_t col = SelectedCol;
        // Plain arrows in a table walk over all rows and columns and wrap. Left and right stay in
        // their row, while up and down pass on to the neighbouring column: with 3 rows and 2
        // columns, up from row 0, column 0 leads to row 2, column 1.
        if (table && !(shift & kShift)) {
            const std::int32_t lastCol = std::max(colcount - 1, 0);
            if (key == 37) col = col > 0 ? col - 1 : lastCol;
            if (key == 39) col = col < lastCol ? col + 1 : 0;
            if (key == 38) {
                if (row > 0) {
                    --row;
                } else {
                    row = std::max(rowcount - 1, 0);
                    col = col > 0 ? col - 1 : lastCol;
                }
            }
            if (key == 40) {
                if (row < rowcount - 1) {
                    ++row;
                } else {
                    row = 0;
                    col = col < lastCol ? col + 1 : 0;
                }
            }
            SetSelectedCell(row, col);
            return true;
        }
        // Elsewhere the arrows change the number itself, in charts and with Shift in a table.
        const DragLimits limits = LimitsOf(*hit);
        double step = Trim(hit->yinc).empty() ? 0 : TextToNumber(hit->yinc);
        if (step == 0) step = 1;
        const double current = TextToNumber(CellText(col, row));
        const bool up = key == 38 || key == 39;
        // Shift makes ten steps at once, but in a table Shift with up or down makes one, so both
        // sizes are within reach there.
        const double count = (shift & kShift) && !(table && (key == 38 || key == 40)) ? 10 : 1;
        double value = current + (up ? count : -count) * step;
        const double magnitude = std::abs(step);
        // The result is rounded back towards the old value onto a multiple of the step. With step
        // 5 a 12 goes up to 17 and lands on 15, and goes down to 7 and lands on 10.
        value = value > current ? std::floor(value / magnitude) * magnitude
                                : std::ceil(value / magnitude) * magnitude;
        if (limits.loSet && value < limits.lo) value = limits.lo;
        if (limits.hiSet && value > limits.hi) value = limits.hi;
        std::vector<std::string> snapshot;
        bool written = false;
        WriteCell(col, row, NumberText(value), snapshot, written);
        if (written) SetCellsFromStrings(nullptr, &snapshot, nullptr);
        return true;
    }
    // Enter walks down the shown range, then to the top of the next column, and from the last cell
    // back to the first. Unlike the arrows it stays within FirstRow to LastRow and FirstCol to
    // LastCol.
    if (ch == 13) {
        EndCellEdit(true);
        std::int32_t row = SelectedRow + 1;
        std::int32_t col = SelectedCol;
        if (row > LastRow) {
            row = FirstRow;
            if (++col > LastCol) col = FirstCol;
        }
        SetSelectedCell(row, col);
        return true;
    }
    // Typing opens the edit by itself. The branches below test Editing again, so if no edit began
    // the text stays as it is.
    if (!Editing && (ch >= 32 || key == 8 || key == 46)) BeginCellEdit();
    bool typed = false;
    if (key == 8 && Editing) {
        // The last character, not the last byte.
        std::size_t end = EditText.size();
        while (end > 0 && (static_cast<unsigned char>(EditText[end - 1]) & 0xC0) == 0x80) --end;
        // The loop has stepped back over the continuation bytes, so end - 1 is the character's
        // first byte. One letter followed by a two-byte character is 3 bytes long; end stops at 2
        // and one byte remains.
        EditText.resize(end > 0 ? end - 1 : 0);
        typed = true;
    } else if (key == 46 && Editing) {
        EditText.clear();
        typed = true;
    } else if (ch >= 32 && Editing) {
        platform::AppendUtf8(EditText, static_cast<char32_t>(ch));
        typed = true;
    }
    if (typed) {
        // Every typed change goes into the cell at once, not when the edit ends.
        const std::string text = EditText;
        SetCell(SelectedRow, SelectedCol, text);
    }
    return true;
}

// Without a held press this runs a probe at the current pointer; during one it reports the cell
// already selected. The result is -1 when no display is hit.
std::int32_t TTableObjData::GetCellAtPointer(bool rowWanted) {
    if (!Pressed) {
        double x = 0;
        double y = 0;
        // The pointer's y is negated because Press expects it growing downwards. PressX and PressY
        // are handed back to themselves, so the probe does not move the drag origin.
        if (TableServices().PointerInPart(Owner(), x, y)) Press(x, -y, false, PressX, PressY, true);
        Pressed = false;
    }
    if (!HitDisplay()) return -1;
    return rowWanted ? SelectedRow : SelectedCol;
}

std::string TTableObjData::GetProperty(const std::string& keyword, bool& found) {
    // Lower case on both sides makes the keyword match in any spelling of its letters; for other
    // keywords found is false and the text empty.
    const std::string key = LowerAscii(keyword);
    found = key == "rowatmouse" || key == "colatmouse";
    return found ? std::to_string(GetCellAtPointer(key == "rowatmouse")) : std::string();
}

}  // namespace tallisk
