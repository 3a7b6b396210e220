/*
 * Finds a screen position for a dialog near the cursor that avoids other programs' topmost
 * windows, and limits size and stacking changes of a window. The work area is divided into square
 * cells, those under topmost windows are marked, and a search looks for the free block nearest to
 * the wanted spot. PlaceDialogAt gathers the screen facts and applies the result, while
 * ComputeDialogPlacement works from its arguments alone. The work area comes from a replaceable
 * source shared by the whole process, or else from the platform's first monitor.
 */
#include "common/Placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace tallisk {
namespace {

// The "+ 15" in the divisions below is kCell - 1, rounding up to whole cells; the two must change
// together.
constexpr int kCell = 16;
constexpr int kMargin = 8;

MainMonitorSource& MonitorSource() {
    // A local static is built on first use, so the source can be set during start-up whatever the
    // initialisation order.
    static MainMonitorSource source;
    return source;
}

// Counts of blocked cells over every rectangle of cells from (0, 0), so that any block of cells
// is checked in constant time.
class BlockedCells {
public:
    // sums_ has one row and one column more than the cells; they stay zero, so blocks touching the
    // top or left edge need no special case.
    BlockedCells(int columns, int rows)
        : columns_(columns),
          sums_(static_cast<std::size_t>(columns + 1) * (rows + 1), 0),
          blocked_(static_cast<std::size_t>(columns) * rows, 0) {}

    void Block(int column, int row) { blocked_[static_cast<std::size_t>(row) * columns_ + column] = 1; }

    // Must run once after the last Block and before the first Free. Each sum adds the one above
    // and the one to the left, then takes away their overlap, which was counted twice.
    void Finish(int rows) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns_; ++c)
                Sum(r + 1, c + 1) = blocked_[static_cast<std::size_t>(r) * columns_ + c] + Sum(r, c + 1) +
                                    Sum(r + 1, c) - Sum(r, c);
    }

    // The block must lie within the grid; the search loops see to that.
    bool Free(int column, int row, int width, int height) {
        return Sum(row + height, column + width) - Sum(row, column + width) - Sum(row + height, column) +
                   Sum(row, column) ==
               0;
    }

private:
    int& Sum(int row, int column) { return sums_[static_cast<std::size_t>(row) * (columns_ + 1) + column]; }

    int columns_;
    std::vector<int> sums_;
    std::vector<std::uint8_t> blocked_;
};

}  // namespace

ScreenPoint ComputeDialogPlacement(const ScreenRect& work, ScreenPoint cursor, int dx, int dy, int width,
                                   int height, const std::vector<ScreenRect>& topmostWindows) {
    const int x0 = cursor.x + dx - width / 2;
    const int y0 = cursor.y + dy - height / 2;
    int x = x0;
    int y = y0;

    const int columns = std::max(0, (work.Width() + 15) / kCell);
    const int rows = std::max(0, (work.Height() + 15) / kCell);
    const std::int64_t workArea = std::int64_t{work.Width()} * work.Height();
    BlockedCells cells(columns, rows);
    for (const ScreenRect& w : topmostWindows) {
        // Full-screen topmost windows would leave no room at all; they are ignored.
        if (std::int64_t{w.Width()} * w.Height() * 2 >= workArea) continue;
        // The start rounds down and the end up, so a partly covered cell is blocked too: a window
        // from 20 to 40 pixels takes cells 1 and 2.
        const int rowFrom = (w.top - work.top) / kCell;
        const int rowTo = (w.bottom - work.top + 15) / kCell;
        const int colFrom = (w.left - work.left) / kCell;
        const int colTo = (w.right - work.left + 15) / kCell;
        // Clipping to the grid lets windows hang over the work area or lie outside it.
        for (int r = std::max(rowFrom, 0); r < std::min(rowTo, rows); ++r)
            for (int c = std::max(colFrom, 0); c < std::min(colTo, columns); ++c) cells.Block(c, r);
    }
    cells.Finish(rows);

    const int needColumns = (width + 15) / kCell;
    const int needRows = (height + 15) / kCell;
    int best = 100000;
    bool found = false;
    int bestColumn = 0;
    int bestRow = 0;
    for (int o = 0; o + needRows <= rows; ++o) {
        for (int i = 0; i + needColumns <= columns; ++i) {
            if (!cells.Free(i, o, needColumns, needRows)) continue;
            const double a = x0 / kCell - i - work.left / kCell;
            const double b = y0 / kCell - work.top / kCell - o;
            // Distance in whole cells, cut down, so a diagonal neighbour at 1.41 counts as 1.
            // Among equals the first found stays, which is the topmost and then the leftmost.
            const int distance = static_cast<int>(std::sqrt(a * a + b * b));
            if (distance < best) {
                best = distance;
                found = true;
                bestColumn = i;
                bestRow = o;
            }
        }
    }
    // Distance 0 means the wanted cell is free, so the exact pixel position is kept instead of
    // snapping to the grid. With no free block the wanted position stays as well.
    if (found && best != 0) {
        x = work.left + bestColumn * kCell;
        y = work.top + bestRow * kCell;
    }

    // Left and top are corrected last, so a dialog too large for the area keeps its upper left
    // corner in view: 2000 wide on 0 to 1920 gives -88, then 8.
    if (x + width > work.right - kMargin) x = work.right - kMargin - width;
    if (y + height > work.bottom - kMargin) y = work.bottom - kMargin - height;
    if (x < work.left + kMargin) x = work.left + kMargin;
    if (y < work.top + kMargin) y = work.top + kMargin;
    return {x, y};
}

void SetMainMonitorSource(MainMonitorSource source) { MonitorSource() = std::move(source); }

bool MainMonitorWorkArea(ScreenRect* work) {
    // A source that is set answers alone; its false isn't followed by a look at the monitor list.
    if (const MainMonitorSource& source = MonitorSource()) return source(nullptr, work);
    const std::vector<platform::Monitor> monitors = platform::Screen().Monitors();
    if (monitors.empty()) return false;
    *work = monitors.front().work;
    return true;
}

void PlaceDialog(PlacedDialog& form) { PlaceDialogAt(form, 0, 0); }

void PlaceDialogAt(PlacedDialog& form, int dx, int dy) {
    platform::ScreenService& screen = platform::Screen();
    ScreenRect work;
    if (!MainMonitorWorkArea(&work)) {
        // Nothing known about the monitors: centred on the cursor is all that can be done.
        const ScreenPoint cursor = screen.CursorPos();
        form.SetPosition(cursor.x + dx - form.Width() / 2, cursor.y + dy - form.Height() / 2);
        return;
    }
    std::vector<ScreenRect> topmost;
    for (const platform::TopmostWindow& window : screen.TopmostWindowsOfOtherPrograms())
        topmost.push_back(window.rect);
    const ScreenPoint p =
        ComputeDialogPlacement(work, screen.CursorPos(), dx, dy, form.Width(), form.Height(), topmost);
    form.SetPosition(p.x, p.y);
}

void AdjustWindowPosChanging(WindowPosChange& change, int minWidth, int minHeight,
                             const ScreenRect& primaryWork, const StackingFacts& facts) {
    // The upper limit is applied last and wins: a minimum of 800 on a 640 wide work area gives
    // 640. Both limits hold even when the stacking part below returns early.
    change.Width = std::min(std::max(change.Width, minWidth), primaryWork.Width());
    change.Height = std::min(std::max(change.Height, minHeight), primaryWork.Height());
    if (!facts.FormStayOnTop || change.NoZOrder || !facts.ApplicationActive) return;
    if (!facts.ActiveWindowExists || facts.ActiveIsThisForm || !facts.FocusExists || !facts.ActiveEnabled ||
        facts.ActiveInOtherProcess)
        return;
    // Keeps the form at its present place in the stacking order while a hint or a sibling tool
    // form is the active window.
    if (facts.ActiveIsHintWindow || facts.ActiveIsSiblingToolForm) change.NoZOrder = true;
}

}  // namespace tallisk
