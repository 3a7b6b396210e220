// Dragging values in run mode: the pressed number of a table display, chart points along the
// value axis, time chart levels, the boundary between two pie slices and XY points.
#include <algorithm>
#include <cmath>

#include "common/Globals.h"
#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "common/TimeOfDay.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "tables/TableObjData.h"

namespace tallisk {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Holding the button longer than this many milliseconds starts a number drag even without
// movement.
constexpr std::int32_t kHoldMs = 750;

// A value put on the 1-2-5 grid no finer than one pixel's worth.
double Snap(double value, double perPixel) {
    // Zero has no logarithm and an infinite scale has no grid, so the value is passed through.
    if (perPixel == 0 || !std::isfinite(perPixel)) return value;
    const double magnitude = std::abs(perPixel);
    // Takes the largest 1, 2 or 5 times a power of ten that does not exceed the pixel's worth. For
    // 0.37 that is 0.2, and 7.33 becomes 37 * 0.2 = 7.4. The sign of perPixel does not matter.
    double g = std::pow(10.0, static_cast<double>(TruncToInt32(std::floor(std::log10(magnitude)))));
    if (5 * g <= magnitude) {
        g *= 5;
    } else if (2 * g <= magnitude) {
        g *= 2;
    }
    return std::floor(value / g + 0.5) * g;
}

// Only texts of digits, signs, points and commas are dragged.
bool IsDraggable(const std::string& text) {
    // An empty text passes too, while a letter, a percent sign or an inner space rules the cell
    // out.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == ',';
    });
}

}  // namespace

// The flags tell a limit of 0 from one left blank. The pair is not sorted: lo above hi is kept,
// and DragTableCell reads it as a reversed direction.
TTableObjData::DragLimits TTableObjData::LimitsOf(const TTableDisplay& d) const {
    DragLimits limits;
    if (!Trim(d.ymin).empty()) {
        limits.lo = TextToNumber(d.ymin);
        limits.loSet = true;
    }
    if (!Trim(d.ymax).empty()) {
        limits.hi = TextToNumber(d.ymax);
        limits.hiSet = true;
    }
    return limits;
}

// Fills the rows the pointer passed since the last step, so a quick move leaves no gaps. The
// starting row is left out unless it is also the target: from 3 to 6 writes 4, 5 and 6, and from 6
// to 3 writes 5, 4 and 3.
void TTableObjData::PaintRows(std::int32_t col, std::int32_t from, std::int32_t to, std::int32_t selectColumn,
                              const std::string& text, std::vector<std::string>& snapshot, bool& written) {
    if (from == to) {
        WriteCell(col, from, text, snapshot, written);
        return;
    }
    const std::int32_t step = from < to ? 1 : -1;
    for (std::int32_t row = from + step;; row += step) {
        if (RowPasses(selectColumn, row)) WriteCell(col, row, text, snapshot, written);
        // Tested after the write, so the target row is included; rows that fail the selection are
        // crossed but not written.
        if (row == to) break;
    }
}

// Carries a press on to a new pointer position. Each display type puts its writes into one
// snapshot, which is passed on once at the end and only if a text really changed.
bool TTableObjData::HandleMouseDrag(double x, double y, std::int32_t pointerX, std::int32_t pointerY) {
    const TTableDisplay* hit = HitDisplay();
    if (!Pressed || !hit) return false;
    const TTableDisplay& d = *hit;
    TObj& owner = Owner();
    // Leaving the part drops the hit display, so later moves and the release no longer find one.
    if (d.disptype == 8 && (std::abs(x) > owner.Width / 2 || std::abs(y) > owner.Height / 2)) {
        HitDisplayIndex = -1;
        return false;
    }
    // A press that found no cell, such as one on a name column or a pie's centre, still counts as
    // handled.
    if (SelectedRow < 0 || SelectedCol < 0) return true;
    double dx = x - HitRect.left;
    double dy = y - HitRect.top;
    const auto W = static_cast<double>(HitRect.Width());
    const auto H = static_cast<double>(HitRect.Height());
    // Chart points stop at the edge of the display. A table cell follows the raw pointer travel
    // instead and can be dragged beyond it.
    if (d.disptype != 0) {
        dx = std::clamp(dx, 0.0, W);
        dy = std::clamp(dy, 0.0, H);
    }
    const std::int32_t selectColumn = ComputeShownRange(d).selectColumn;
    const std::int32_t sr = SelectedRow;
    const std::int32_t sc = SelectedCol;
    std::vector<std::string> snapshot;
    bool written = false;
    const auto n = static_cast<std::int32_t>(SeriesRows.size());
    auto targetRow = [&](std::int64_t u) {
        return SeriesRows[static_cast<std::size_t>(std::clamp<std::int64_t>(u, 0, n - 1))];
    };
    switch (d.disptype) {
        case 0:
            // False means the drag has not begun yet or the text is no number, so nothing has been
            // written.
            if (!DragTableCell(d, pointerX, pointerY, snapshot, written)) return true;
            break;
        case 1:
        case 2:
        case 3: {
            if (n == 0) break;
            std::int32_t u = 0;
            double offset = 0;
            CategoryUnder(d, dx, dy, W, H, u, offset);
            const std::int32_t tr = targetRow(u);
            double perPixel = 0;
            double v = 0;
            if (!Horizontal) {
                // Negative for the usual upright axis, since values fall as y grows. With values 0
                // to 100 over 200 pixels it is -0.5, and dy 50 gives 75.
                perPixel = (PressValueMin - PressValueMax) / (d.yinnerscale ? 0.8 * H : H);
                v = perPixel * (d.yinnerscale ? dy - 0.1 * H : dy) + PressValueMax;
            } else {
                perPixel = (PressValueMax - PressValueMin) / (d.xinnerscale ? 0.8 * W : W);
                v = perPixel * (d.xinnerscale ? dx - 0.1 * W : dx) + PressValueMin;
            }
            if (d.stack) {
                // The pointer shows the top of the stack, so the columns beneath are taken off: at
                // 45 with 10 and 20 below, the cell gets 15. Snapping comes afterwards, so it is
                // the cell's own value that is rounded.
                for (std::int32_t c = d.cols; c < sc; ++c) v -= CellNumber(c, sr);
            }
            v = Snap(v, perPixel);
            PaintRows(sc, sr, tr, selectColumn, NumberText(v), snapshot, written);
            // The selection moves along, so the next step paints on from this row.
            SetSelectedCell(tr, sc);
            break;
        }
        case 6: {
            const std::int32_t ce = d.cole != 0 ? d.cole : colcount;
            const std::int64_t lanes = std::int64_t{ce} - FirstCol;
            if (lanes <= 0 || n == 0) break;
            // The lanes as drawn: inside the inner scale's margins when set.
            const std::int64_t inset = TimeLaneInset(d, HitRect.Height());
            const std::int64_t span = HitRect.Height() - 2 * inset;
            // Lane borders are narrowed by imgsize on both sides. With inset 20, span 160, four
            // lanes and imgsize 5, the second lane starts at 20 + 40 + 5 = 65 and is 30 high.
            const std::int64_t top = inset + (std::int64_t{sc} - FirstCol) * span / lanes + d.imgsize;
            const std::int64_t height = span / lanes - 2 * std::int64_t{d.imgsize};
            if (height <= 0) break;
            const std::int32_t tr = targetRow(TimeSlotUnder(d, dx, W));
            double v = (dy - static_cast<double>(top)) * (PressValueMin - PressValueMax) /
                           static_cast<double>(height) +
                       PressValueMax;
            // Levels are rounded to whole numbers before limiting. The min and max put the bounds
            // in order, which std::clamp requires, in case ymin is above ymax.
            v = std::clamp(std::floor(v + 0.5), std::min(PressValueMin, PressValueMax),
                           std::max(PressValueMin, PressValueMax));
            PaintRows(sc, sr, tr, selectColumn, NumberText(v), snapshot, written);
            SetSelectedCell(tr, sc);
            break;
        }
        case 4:
            DragPie(d, dx, dy, W, H, snapshot, written);
            break;
        case 5: {
            const double px = (PressCatMax - PressCatMin) / (d.xinnerscale ? 0.8 * W : W);
            const double py = (PressValueMin - PressValueMax) / (d.yinnerscale ? 0.8 * H : H);
            // Each axis is snapped to its own pixel size. X goes to the selected column and Y to
            // the one after it, matching how Press picks the point.
            const double xv = Snap(px * (d.xinnerscale ? dx - 0.1 * W : dx) + PressCatMin, px);
            const double yv = Snap(py * (d.yinnerscale ? dy - 0.1 * H : dy) + PressValueMax, py);
            WriteCell(sc, sr, NumberText(xv), snapshot, written);
            if (sc + 1 < colcount) WriteCell(sc + 1, sr, NumberText(yv), snapshot, written);
            break;
        }
        default:
            break;
    }
    if (written) SetCellsFromStrings(nullptr, &snapshot, nullptr);
    return true;
}

// Turns vertical pointer travel into steps on the pressed number. It returns false while the drag
// has not started or when the text is not draggable.
bool TTableObjData::DragTableCell(const TTableDisplay& d, std::int32_t pointerX, std::int32_t pointerY,
                                  std::vector<std::string>& snapshot, bool& written) {
    // Distance that starts a drag, growing with the display scale: 24 pixels at 100 percent, 36 at
    // 150.
    const std::int64_t threshold = std::int64_t{DisplayPercent} * 24 / 100;
    const std::int64_t mx = std::int64_t{pointerX} - PressX;
    const std::int64_t my = std::int64_t{pointerY} - PressY;
    if (!DragStarted && (mx * mx + my * my >= threshold * threshold || MsSince(PressTime) > kHoldMs)) {
        DragStarted = true;
        // The origin moves to the pointer so that the travel spent on starting does not make the
        // number jump.
        PressX = pointerX;
        PressY = pointerY;
    }
    if (!DragStarted) return false;
    const std::string text = Trim(CellText(SelectedCol, SelectedRow));
    if (!IsDraggable(text)) return false;
    const DragLimits limits = LimitsOf(d);
    std::int32_t decimals = 0;
    double step = -1;
    if (!Trim(d.yinc).empty()) {
        // The step is negative so that a growing pointerY lowers the number.
        step = -TextToNumber(d.yinc);
        if (step == 0) step = -1;
    } else if (limits.loSet && limits.hiSet) {
        double range = limits.hi - limits.lo;
        double sign = -1;
        if (range < 0) {
            range = -range;
            sign = 1;
        }
        step = sign;
        if (range > 1e-8) {
            // Scales the range to between 100 and 1000 and picks a step that crosses it in about
            // 40 to 100 pixels. A range of 250 gives e 0, factor 5 and a step of 5, so 50 pixels
            // cover it.
            const double e = std::floor(std::log10(range)) - 2;
            const double scaled = range / std::pow(10.0, e);
            const double factor = scaled > 500 ? 10 : scaled > 200 ? 5 : scaled > 100 ? 2 : 1;
            step = sign * std::pow(10.0, e) * factor;
        }
    } else if (const std::size_t point = text.find('.'); point != std::string::npos) {
        std::size_t digits = 0;
        while (point + 1 + digits < text.size() && text[point + 1 + digits] >= '0' &&
               text[point + 1 + digits] <= '9')
            ++digits;
        // Without an increment or both limits, the text's own decimals set the step, two at most:
        // "3.5" moves by 0.1, and both "3.14" and "3.1415" by 0.01.
        decimals = digits >= 2 ? 2 : static_cast<std::int32_t>(digits);
        step = digits >= 2 ? -0.01 : digits == 1 ? -0.1 : -1;
    }
    double m = static_cast<double>(std::int64_t{pointerY} - PressY);
    if (m == 0) return true;
    // Measured from where the drag started, as PressX is not moved afterwards. At 25 pixels the
    // divisor is 20 * 0.5 = 10, so 34 pixels of vertical travel make 3 steps.
    const std::int64_t sideways = std::llabs(std::int64_t{pointerX} - PressX);
    // Moving sideways makes the steps finer.
    if (sideways > 10) m = std::floor(m / ((static_cast<double>(sideways) - 5) * 0.5) + 0.5);
    // The old value is first put on the step grid. With DragValue 7.3 and step -1 it becomes 7,
    // and moving up 3 pixels gives 10.
    double v = std::floor(DragValue / step + 0.5) * step + m * step;
    bool limited = false;
    if (limits.lo < limits.hi) {
        if (limits.loSet && v < limits.lo) v = limits.lo, limited = true;
        if (limits.hiSet && v > limits.hi) v = limits.hi, limited = true;
    } else {
        // With reversed limits the roles swap: lo 100 and hi 0 still keep the number between 0 and
        // 100.
        if (limits.loSet && v > limits.lo) v = limits.lo, limited = true;
        if (limits.hiSet && v < limits.hi) v = limits.hi, limited = true;
    }
    // If the finer steps round to none, the origin stays and small moves add up. At a limit it
    // follows the pointer, so turning back takes effect at once.
    if (limited || m != 0) {
        PressY = pointerY;
        DragValue = v;
    }
    const std::string shown = decimals > 0 ? FormatWithFixedDecimals(v, decimals) : NumberText(v);
    WriteCell(SelectedCol, SelectedRow, shown, snapshot, written);
    return true;
}

// Moves the dragged border of the selected slice to the pointer's angle, taking from one neighbour
// what the other gains.
void TTableObjData::DragPie(const TTableDisplay& /*d*/, double dx, double dy, double width, double height,
                            std::vector<std::string>& snapshot, bool& written) {
    const double ex = dx - static_cast<double>(static_cast<std::int64_t>(width) / 2);
    const double ey = dy - static_cast<double>(static_cast<std::int64_t>(height) / 2);
    if (std::abs(ex) < 1 && std::abs(ey) < 1) return;
    double a = std::fmod(std::atan2(ex, -ey) + 4 * kPi, 2 * kPi);
    // No jump across 12 o'clock: the angle stops at the full or the empty circle.
    if (PieAngle > kPi && a < kPi / 2) a = 2 * kPi;
    if (PieAngle <= kPi && a > 3 * kPi / 2) a = 0;
    // Kept for the next step, whose test for crossing 12 o'clock compares against it.
    PieAngle = a;
    const std::int32_t sr = SelectedRow;
    const std::int32_t sc = SelectedCol;
    if (rowcount == 1) {
        // A single row has no neighbour to trade with, so the cell gets the share of the circle
        // itself: a quarter turn gives 0.25.
        WriteCell(sc, 0, NumberText(a / (2 * kPi)), snapshot, written);
        return;
    }
    double total = 0;
    double before = 0;
    double through = 0;
    bool reached = false;
    for (std::int32_t row : SeriesRows) {
        const double v = std::abs(CellNumber(sc, row));
        total += v;
        // From here on only the total grows; before and through stay at the start and end of the
        // selected slice.
        if (reached) continue;
        before = through;
        through += v;
        reached = row == sr;
    }
    if (total < 1e-8) total = 1e-8;
    const double pos = a * total / (2 * kPi);
    // The slice trades with its neighbour on the pie: the shown rows are those of the press, so a
    // row the pie does not show (before or after the shown range) never takes part and the ring's
    // total stays.  The first shown slice moves its end, the last its start.
    const auto at = std::find(SeriesRows.begin(), SeriesRows.end(), sr);
    if (at == SeriesRows.end()) return;
    // The values rowcount and -1 stand for no neighbour and are caught by the range test below.
    const std::int32_t next = at + 1 != SeriesRows.end() ? *(at + 1) : rowcount;
    const std::int32_t previous = at != SeriesRows.begin() ? *(at - 1) : -1;
    if (at == SeriesRows.begin()) PieDragStart = 0;
    // With a single shown slice both tests apply and this one wins, so first is -1 and nothing
    // changes.
    if (at + 1 == SeriesRows.end()) PieDragStart = 1;
    std::int32_t first = sr;
    std::int32_t second = next;
    // A positive delta enlarges the slice before the border. For slices 10, 30 and 60 with the
    // middle one's end dragged to half a turn, pos is 50 and through 40, so 10 moves over and they
    // become 10, 40 and 50.
    double delta = pos - through;
    if (PieDragStart == 1) {
        first = previous;
        second = sr;
        delta = pos - before;
    }
    // Changes go in whole percents of the ring's total.
    delta = std::floor(100 * delta / total + 0.5) * (0.01 * total);
    if (first < 0 || second >= rowcount) return;
    // Sizes are taken without sign, so a negative cell that takes part is written back as
    // positive.
    double va = std::abs(CellNumber(sc, first));
    double vb = std::abs(CellNumber(sc, second));
    if (va + delta < 0 || vb - delta < 0) {
        // When the move asks for more than a slice has, the larger one takes both and the other
        // becomes 0, which keeps their sum. With 5 and 20 and delta -8 the result is 0 and 25.
        if (va >= vb) {
            va += vb;
            vb = 0;
        } else {
            vb += va;
            va = 0;
        }
    } else {
        va += delta;
        vb -= delta;
    }
    WriteCell(sc, first, NumberText(va), snapshot, written);
    WriteCell(sc, second, NumberText(vb), snapshot, written);
}

}  // namespace tallisk
