// Resizing the grid, writing cells, the selection and typing, and reporting every data change to
// the change hub, the part's events, the peers and the repaint.
#include <algorithm>
#include <cmath>

#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "kinds/TextObjData.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "tables/TableInternal.h"
#include "tables/TableObjData.h"
#include "tables/TableServices.h"

namespace tallisk {

namespace {

// The one table part that holds the selection.
TObj* gSelectedTable = nullptr;

// The one number under which a data change goes both to the change hub and to the part's events.
constexpr std::int32_t kDataChanged = 14;

// A list of sizes resized: new entries take the old last one (`fallback` when there was none).
void ResizeKeepingLast(std::vector<std::int32_t>& sizes, std::int32_t count, std::int32_t fallback) {
    // Copied out before the resize: the sizes 64 and 80 grown to four entries become 64, 80, 80,
    // 80. Shrinking drops entries from the end.
    const std::int32_t last = sizes.empty() ? fallback : sizes.back();
    sizes.resize(static_cast<std::size_t>(count), last);
}

bool HasTableDisplay(const TTableObjData& table) {
    return std::any_of(table.Displays.begin(), table.Displays.end(),
                       [](const auto& d) { return d->disptype == 0; });
}

// The number format of a table display shows a number only when it holds 0 or # outside quotes.
bool FormatShowsNumber(const std::string& format) {
    // Each quote character switches between literal and format text, and only the unquoted rest is
    // searched: "No. 0" entirely in quotes shows no number, while a 0 after the closing quote
    // does.
    std::string left;
    bool quoted = false;
    for (char c : format) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            left += c;
        }
    }
    return left.find_first_of("0#") != std::string::npos;
}

}  // namespace

// Compares addresses only. Clearing the pointer keeps SetSelectedCell from treating this part as
// the previous selection later on.
void ForgetSelectedTable(const TObj& part) {
    if (gSelectedTable == &part) gSelectedTable = nullptr;
}

// --- size and cells ---

void TTableObjData::FitCellsToGrid() {
    // Brings the list to exactly columns times rows; missing cells come in empty and surplus ones
    // fall off the end. Writers call it first because SetCellsFromStrings can leave a list of
    // another length. The product is taken in 64 bits.
    Cells.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, std::int64_t{colcount} * rowcount)));
}

// Resizing empties the whole grid: the old texts survive only in the list handed to the change
// hub. Out-of-range sizes are clamped rather than refused, and an unchanged size reports nothing
// of its own.
void TTableObjData::SetSize(std::int32_t columns, std::int32_t rows, bool save) {
    columns = std::clamp(columns, 1, kMaxColumns);
    rows = std::clamp(rows, 1, kMaxRows);
    // Has to come before the counts change, because the commit finds its cell through the old
    // column count. It also closes the edit when the size turns out to be the same.
    EndCellEdit(true);
    if (columns == colcount && rows == rowcount) return;
    ResizeKeepingLast(ColWidths, columns, 64);
    ResizeKeepingLast(RowHeights, rows, 16);
    const std::vector<std::string> previous = std::move(Cells);
    colcount = columns;
    rowcount = rows;
    Cells.assign(static_cast<std::size_t>(columns * rows), std::string());
    Save(save);
    TObj& owner = Owner();
    ChangeHub().NotifyPropertyChanged(owner, kDataChanged, nullptr, &previous, -1);
    TObj::FireEvent(owner, kDataChanged);
    MarkChanged(&owner, false);
    ApplyMargins();
    TObj::SetDirtyFlags(owner, owner.DirtyFlags | DirtyAll);
}

// Positions outside the grid are ignored and an equal text causes no report. The cell is written
// here first; SetCellsFromStrings is then called without a list, just to report it.
void TTableObjData::SetCell(std::int32_t row, std::int32_t column, const std::string& text) {
    if (row < 0 || row >= rowcount || column < 0 || column >= colcount) return;
    FitCellsToGrid();
    // The reference is taken after FitCellsToGrid, whose resize could move the storage and leave
    // it dangling.
    std::string& cell = Cells[static_cast<std::size_t>(CellIndex(column, row))];
    if (cell == text) return;
    const std::vector<std::string> previous = Cells;
    cell = text;
    SetCellsFromStrings(nullptr, &previous, nullptr);
}

// Works in three ways. With a list it replaces the cells; with only `previous` the caller has
// already written them and wants the report; with neither it reports the cells as they stand.
// `previous` is the state before the change, and `source` is the part the change came from.
void TTableObjData::SetCellsFromStrings(const std::vector<std::string>* list,
                                        const std::vector<std::string>* previous, TObj* source) {
    // When the caller has already written the cell, as SetCell does, an open edit takes over the
    // new text, so a later commit does not put the older one back. EndCellEdit clears Editing
    // before it calls here and so skips this.
    if (Editing && SelectedRow >= 0 && SelectedCol >= 0) {
        const std::int64_t at = CellIndex(SelectedCol, SelectedRow);
        if (at < static_cast<std::int64_t>(Cells.size())) EditText = Cells[static_cast<std::size_t>(at)];
    }
    std::vector<std::string> copy;
    bool changed = false;
    // Takes the old state only when the caller gave none. The copy lives until the function ends,
    // so the pointer is still good when the hub is notified.
    auto keepBefore = [&] {
        if (!previous) {
            copy = Cells;
            previous = &copy;
        }
    };
    if (!list && !previous) {
        // A pure report: the cells as they are.
        copy = Cells;
        previous = &copy;
        changed = true;
    } else if (DropSource && list && list->size() <= static_cast<std::size_t>(std::max(colcount, 0))) {
        // A part dropped onto the table pushes its texts in as the first row, row by row.
        keepBefore();
        FitCellsToGrid();
        const std::vector<std::string> before = Cells;
        const auto n = static_cast<std::int64_t>(list->size());
        const std::int64_t total = std::int64_t{colcount} * rowcount;
        // Turns a position in reading order, left to right and then down, into the storage index.
        auto at = [&](std::int64_t k) {
            return static_cast<std::size_t>(
                CellIndex(static_cast<std::int32_t>(k % colcount), static_cast<std::int32_t>(k / colcount)));
        };
        // Everything moves back by the number of new texts, and what passes the end is lost. With
        // 2 columns and 3 rows, a b / c d / e f and the new texts x y become x y / a b / c d.
        // Reading from `before` keeps the move from overwriting cells it still needs.
        for (std::int64_t k = total - 1; k >= n; --k) Cells[at(k)] = before[at(k - n)];
        for (std::int64_t k = 0; k < n && k < total; ++k) Cells[at(k)] = (*list)[static_cast<std::size_t>(k)];
        changed = true;
    } else if (list) {
        // A list of equal length is compared cell by cell, and the old state is copied at the
        // first difference, so an identical list costs no copy.
        if (list->size() == Cells.size()) {
            for (std::size_t i = 0; i < Cells.size(); ++i) {
                if (Cells[i] == (*list)[i]) continue;
                if (!changed) keepBefore();
                changed = true;
                Cells[i] = (*list)[i];
            }
        } else {
            keepBefore();
            // A list of another length is taken whole, and the grid counts stay as they are. The
            // readers check against the list size for that reason.
            Cells = *list;
            changed = true;
        }
    } else {
        changed = true;
    }
    // An unchanged table normally ends here, but an active DropSource or Training still gets its
    // report.
    if (!changed && !DropSource && !Training) return;
    if (!previous) previous = &Cells;
    TObj& owner = Owner();
    ChangeHub().NotifyPropertyChanged(owner, kDataChanged, source, previous, -1);
    TObj::FireEvent(owner, kDataChanged);
    MarkChanged(source, true);
}

// --- selection and typing ---

void TTableObjData::SetSelectedCell(std::int32_t row, std::int32_t column) {
    // Switching tables and switching cells are separate steps: the owner becomes the selected
    // table even when its row and column are the same as before.
    TObj& owner = Owner();
    if (gSelectedTable != &owner) {
        TObj* board = MainWindowServices().OpenBoard();
        TObj* other = gSelectedTable;
        // The board has to confirm that it still contains the old part before its data is touched.
        if (other && board && board->ContainsPart(other)) {
            // The other table's selection mark goes away.
            if (TTableObjData* table = TableData(*other); table && HasTableDisplay(*table))
                table->MarkChanged(nullptr, true);
        }
        gSelectedTable = &owner;
    }
    if (row == SelectedRow && column == SelectedCol) return;
    // The commit writes to the selected cell, so it must run before the selection moves on.
    EndCellEdit(true);
    SelectedRow = row;
    SelectedCol = column;
    if (HasTableDisplay(*this)) MarkChanged(nullptr, true);
}

// Typing starts from an empty text, not from the cell's content, so committing without typing
// empties the cell. Without a selected cell nothing starts.
void TTableObjData::BeginCellEdit() {
    if (Editing || SelectedRow < 0 || SelectedCol < 0) return;
    EditText.clear();
    Editing = true;
}

void TTableObjData::EndCellEdit(bool commit) {
    if (!Editing || SelectedRow < 0 || SelectedCol < 0) return;
    // Cleared before anything is reported, so SetCellsFromStrings does not overwrite EditText and
    // a nested call returns at once.
    Editing = false;
    if (!commit) return;
    FitCellsToGrid();
    const std::int64_t at = CellIndex(SelectedCol, SelectedRow);
    if (at < static_cast<std::int64_t>(Cells.size()) && Cells[static_cast<std::size_t>(at)] != EditText) {
        const std::vector<std::string> previous = Cells;
        Cells[static_cast<std::size_t>(at)] = EditText;
        SetCellsFromStrings(nullptr, &previous, nullptr);
    }
    EditText.clear();
}

// A negative column stands for the row number itself, which lets a chart without a name column
// label its categories. Rows past the grid and cells missing from the list read as empty.
std::string TTableObjData::CellText(std::int32_t col, std::int32_t row) const {
    if (row >= rowcount) return {};
    if (col < 0) return std::to_string(row);
    const std::int64_t at = CellIndex(col, row);
    if (at < 0 || at >= static_cast<std::int64_t>(Cells.size())) return {};
    return Cells[static_cast<std::size_t>(at)];
}

// A missing cell counts as 0. Unlike CellText, this gives a negative column no special meaning.
double TTableObjData::CellNumber(std::int32_t col, std::int32_t row) const {
    const std::int64_t at = CellIndex(col, row);
    if (at < 0 || at >= static_cast<std::int64_t>(Cells.size())) return 0;
    return TextToNumber(Cells[static_cast<std::size_t>(at)]);
}

std::string TTableObjData::FirstCellText() const { return Cells.empty() ? std::string() : Cells.front(); }

// --- change reporting ---

void TTableObjData::MarkChanged(TObj* source, bool formatTest) {
    // Notes the first cell's value and the current run step for a button display, but only while
    // none is held, so further changes do not restart the hold.
    if (TableBoardServices().ShowButtonsLonger() && HasButtonDisplay() && HeldButton == 0) {
        HeldButtonDown = TruncToInt32(CellNumber(0, 0));
        HeldButton = TableServices().RunStepCount();
    }
    if (formatTest && Displays.size() == 1 && Displays.front()->disptype == 0) {
        const std::string format = Trim(Displays.front()->yscalefmt);
        // A lone table display whose format prints no digits looks the same for any value, so
        // neither repaint nor sharing is needed. An empty format does not count as such.
        if (!format.empty() && !FormatShowsNumber(format)) return;
    }
    ImageStale = true;
    TTextShareServices& share = TextShareServices();
    TObj& owner = Owner();
    // A change made by the part that is just applying a shared update is not queued again, which
    // would echo it. A null source is queued.
    if (share.SharingActive() && (!source || source != share.ApplyingPart())) share.QueueObjForSend(owner);
    TObj::SetDirtyFlags(owner, owner.DirtyFlags | DirtyAll);
}

void TTableObjData::ApplyMargins() {
    MarginLeft = Settings.leftoff;
    MarginRight = Settings.rightoff;
    MarginTop = Settings.topoff;
    MarginBottom = Settings.bottomoff;
}

// Repaints only when the page position moves a partly shown table by a whole row. With 10 shown
// rows, moving from 0.52 to 0.54 keeps offset 5 and does nothing, while 0.56 reaches 6. One such
// display is enough, since the repaint covers the whole part.
void TTableObjData::OnPagePositionChanged(TObj* source) {
    TObj& owner = Owner();
    for (const auto& d : Displays) {
        const std::int32_t first = d->rows;
        std::int32_t last = d->rowe - 1;
        // An end of 0 or beyond the grid means up to the last row.
        if (last < 0 || last >= rowcount) last = rowcount - 1;
        if (std::int64_t{last} - first >= std::int64_t{rowcount} - 1) continue;
        const double n = static_cast<double>(std::int64_t{last} - first + 1);
        if (TruncToInt32(n * owner.PagePos + 0.5) == TruncToInt32(n * DrawnPagePos + 0.5)) continue;
        MarkChanged(source, false);
        TObj::SetDirtyFlags(owner, owner.DirtyFlags | DirtyAll);
        return;
    }
}

// --- queries ---

bool TTableObjData::HasInputEnabled() const {
    return std::any_of(Displays.begin(), Displays.end(),
                       [](const auto& d) { return d->inputenablemode != 0; });
}

bool TTableObjData::HasButtonDisplay() const {
    return std::any_of(Displays.begin(), Displays.end(), [](const auto& d) { return d->disptype == 8; });
}

std::int32_t TTableObjData::FirstDisplayType() const {
    return Displays.empty() ? 0 : Displays.front()->disptype;
}

// The displays are asked in order and the first one with an opinion decides: type 0 accepts, types
// 7 and 8 refuse, and others accept if they take input. A display without input passes the
// question on.
bool TTableObjData::AcceptsDrop() const {
    for (const auto& d : Displays) {
        if (d->disptype == 0) return true;
        if (d->disptype == 7 || d->disptype == 8) return false;
        if (d->inputenablemode) return true;
    }
    return false;
}

// A stored name counts only while its type selects a part as the picture source, so a name left
// over from an earlier setting is no reference.
bool TTableObjData::RefersToPart(const std::string& name) const {
    if (Settings.backtype > 5 && Settings.backname == name) return true;
    return std::any_of(Displays.begin(), Displays.end(), [&](const auto& d) {
        return (d->walltype > 5 && d->wallname == name) || (d->imgtype > 1 && d->imgname == name);
    });
}

// --- display types ---

void TTableObjData::SetDisplayType(TTableDisplay& d, std::int32_t type) {
    struct Look {
        std::uint8_t linetype;
        std::uint32_t linecolore;
        std::int32_t linewidth;
        std::uint8_t imgtype;
        std::int32_t imgsize;
        std::uint8_t changecolor1;
        std::uint8_t changecolor2;
    };
    // Indexed by display type, so the order of the rows matters. Type 1, for example, gets line
    // type 1, end colour 255, width 4 and image size 10.
    static constexpr Look kLooks[] = {
        {0, 0, 2, 0, 4, 0, 0}, {1, 255, 4, 1, 10, 0, 1}, {1, 0, 1, 1, 2, 0, 1},
        {1, 0, 1, 1, 2, 0, 1}, {1, 0, 1, 1, 2, 1, 0},    {1, 0, 4, 1, 1, 1, 0},
        {1, 0, 2, 0, 4, 0, 1}, {0, 0, 2, 0, 4, 0, 0},    {0, 0, 2, 0, 4, 0, 0},
    };
    EndCellEdit(true);
    d.disptype = type;
    d.xhidescale = 0;
    d.yhidescale = 0;
    // An unknown type is still stored and its scales are shown, but it keeps the look it had.
    if (type >= 0 && type <= 8) {
        const Look& look = kLooks[type];
        d.linetype = look.linetype;
        d.linecolors = 0;
        d.linecolore = look.linecolore;
        d.linewidth = look.linewidth;
        d.imgtype = look.imgtype;
        d.imgsize = look.imgsize;
        d.changecolor1 = look.changecolor1;
        d.changecolor2 = look.changecolor2;
        // These corrections for one-row and one-column tables must follow the general look, which
        // would overwrite them.
        if (type == 1 && rowcount == 1) d.imgsize = 15;
        if (type >= 1 && type <= 3 && colcount == 1) {
            d.changecolor1 = 1;
            if (type == 1) d.linecolors = d.linecolore = 0;
        }
    }
    // Only type 3 gets an inner scale, on the axis that carries the categories: the vertical one
    // for a horizontal display. The flag of the other axis is left alone.
    const std::uint8_t inner = type == 3 ? 1 : 0;
    if (d.horzdisp) {
        d.yinnerscale = inner;
    } else {
        d.xinnerscale = inner;
    }
}

// Returns the number of all displays, not of those changed.
std::int32_t TTableObjData::ClearTableLineTypes() {
    for (auto& d : Displays) {
        if (d->disptype == 0) d->linetype = 0;
    }
    return static_cast<std::int32_t>(Displays.size());
}

// Does nothing unless there is exactly one display. The row count is derived again from the cell
// list, the look is set, and for the chart types the scale limits are chosen from the data.
void TTableObjData::SetSingleDisplayType(std::int32_t type) {
    if (Displays.size() != 1) return;
    if (Cells.empty()) Cells.emplace_back();
    // The table keeps one row at least, also when the list holds fewer cells than columns.
    if (static_cast<std::int64_t>(Cells.size()) < colcount) Cells.resize(static_cast<std::size_t>(colcount));
    // Only full rows count: 7 cells in 3 columns make 2 rows, and the seventh cell stays in the
    // list.
    const auto rows = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(Cells.size()) / std::max(colcount, 1), 0xFFFF));
    if (rows != rowcount) {
        ResizeKeepingLast(RowHeights, rows, 16);
        rowcount = rows;
    }
    TTableDisplay& d = *Displays.front();
    SetDisplayType(d, type);
    if (type >= 1 && type <= 6) {
        d.xhidescale = 1;
        d.yhidescale = 1;
        double low = 1e100;
        double high = -1e100;
        for (const std::string& cell : Cells) {
            const double v = TextToNumber(cell);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        // Data without negatives runs from 0 to its maximum. One negative value makes the scale
        // symmetric: -3 to 12 becomes -12 to 12, which rounds to -20 and 20. If all values are 0,
        // the upper limit becomes 1 so the range is not empty.
        double lower = 0;
        double upper = high;
        if (low < 0) {
            upper = std::max(std::abs(low), std::abs(high));
            lower = -upper;
        }
        if (lower == upper) upper = lower + 1;
        RoundUpScaleLimit(d.ymin, lower);
        RoundUpScaleLimit(d.ymax, upper);
    } else {
        d.ymin.clear();
        d.ymax.clear();
    }
    ImageStale = true;
}

// Rounds away from zero to one leading digit: 347 becomes 400, -347 becomes -400 and 200 stays. It
// works on the written digits, clearing those after the first and raising the first if any was
// cleared. Magnitudes above 1e10 are cut to that.
void RoundUpScaleLimit(std::string& field, double value) {
    const double magnitude = std::min(std::abs(value), 1e10);
    std::string text = NumberText(magnitude);
    bool raise = false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] >= '1' && text[i] <= '9') {
            text[i] = '0';
            raise = true;
        }
    }
    if (raise && !text.empty()) {
        if (text[0] >= '0' && text[0] <= '8') {
            ++text[0];
        } else if (text[0] == '9') {
            // A leading 9 carries into a new digit: 950 is cleared to 900 and then becomes 1000.
            text[0] = '0';
            text.insert(0, 1, '1');
        }
    }
    if (value < 0) text.insert(0, 1, '-');
    field = FitToCodePageField(NumberText(TextToNumber(text)), kTableNumberField);
}

// `index` counts along SeriesRows, not table rows. An empty cell is filled on a straight line
// between its nearest filled neighbours: with 10 at index 2 and 40 at index 5, index 3 gives 10 +
// 1 * 30 / 3 = 20. Gaps at either end repeat the nearest value, and an entirely empty series or an
// index outside it gives 0.
double TTableObjData::GetSeriesValue(std::int32_t column, std::int32_t index) const {
    const auto count = static_cast<std::int32_t>(SeriesRows.size());
    if (index < 0 || index >= count) return 0;
    auto text = [&](std::int32_t i) { return CellText(column, SeriesRows[static_cast<std::size_t>(i)]); };
    const std::string own = text(index);
    if (!own.empty()) return TextToNumber(own);
    std::int32_t before = -1;
    for (std::int32_t i = index - 1; i >= 0 && before < 0; --i) {
        if (!text(i).empty()) before = i;
    }
    std::int32_t after = -1;
    for (std::int32_t i = index + 1; i < count && after < 0; ++i) {
        if (!text(i).empty()) after = i;
    }
    if (before >= 0 && after >= 0) {
        const double a = TextToNumber(text(before));
        const double b = TextToNumber(text(after));
        return a + (index - before) * (b - a) / (after - before);
    }
    if (before >= 0) return TextToNumber(text(before));
    if (after >= 0) return TextToNumber(text(after));
    return 0;
}

}  // namespace tallisk
