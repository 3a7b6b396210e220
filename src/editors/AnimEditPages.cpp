// The animation window's page list: page names and times, the selected and total time with their
// scroll bars, and the page commands.
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/TextHelpers.h"
#include "editors/AnimEdit.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/RunNeighbours.h"

namespace tallisk {

namespace {

// Page names and dialog texts are held as UTF-8 std::string, and this is the one way they reach
// the widgets here.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Or-ed into the part's DirtyFlags after a page change, a rename or a move, so flags that are
// already set stay set.
constexpr std::uint8_t kChangedFlags = 0x73;

// QLineEdit::setText moves the cursor to the end and drops the selection and the edit's own undo
// history even for the same text, so equal text is left alone. The modified flag then stays as it
// was, which is why callers clear it themselves.
void SetTextIfDiffers(QLineEdit* edit, const std::string& text) {
    if (edit->text() != Q(text)) edit->setText(Q(text));
}

QScrollBar* TimeBar(QWidget* parent) {
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    // The top position does not stand for a length: ScrollPosToTime turns it into the stop time.
    bar->setRange(0, kTimeScrollStop);
    bar->setPageStep(10);
    // The bars are for the mouse: Tab walks from the page list to the time edits.
    bar->setFocusPolicy(Qt::ClickFocus);
    return bar;
}

// Goes to a page as the user's choice: the animation counts as running meanwhile, so that the
// page change is not taken for the end of a run.
void GoToPage(TObj& part, std::int32_t page) {
    std::uint8_t& running = part.Settings.AnimRunning();
    // The old value is put back afterwards, so choosing a page neither starts nor ends a run that
    // was going on.
    const std::uint8_t was = running;
    running = 1;
    part.SetPagePos(page);
    part.Settings.AnimRunning() = was;
}

}  // namespace

// Creates the list, the two time edits with their bars and the page buttons, and connects them.
// The handlers test busy_ and shown_, since selection and bar signals also fire when the code
// itself changes the widgets.
void TAnimEditF::BuildPageList(QWidget* parent) {
    auto* column = new QVBoxLayout(parent);
    column->setContentsMargins(0, 0, 0, 0);
    grid_ = new QTableWidget(0, 2, parent);
    grid_->setObjectName(QStringLiteral("PageTimeGrid"));
    grid_->setColumnWidth(0, 121);
    grid_->setColumnWidth(1, 50);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setMinimumWidth(240);
    // Tab leaves the list for the time edits instead of walking its cells.
    grid_->setTabKeyNavigation(false);
    grid_->horizontalHeader()->setVisible(false);
    grid_->verticalHeader()->setVisible(false);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // SelectionRows reads just the first selected range, which is enough because the selection is
    // one unbroken block of rows.
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // The cells hold composed text, number and id before the name, so they are not edited in
    // place; a double click opens the name dialog through RenamePage.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->installEventFilter(this);
    column->addWidget(grid_);

    auto* times = new QGridLayout;
    pageTime_ = new QLineEdit(parent);
    pageTime_->setObjectName(QStringLiteral("PageTimeEdit"));
    timeBar_ = TimeBar(parent);
    totalTime_ = new QLineEdit(parent);
    totalTime_->setObjectName(QStringLiteral("TotalPageTimeEdit"));
    totalBar_ = TimeBar(parent);
    times->addWidget(new QLabel(QStringLiteral("ﾍﾟｰｼﾞ時間"), parent), 0, 0);
    times->addWidget(pageTime_, 0, 1);
    times->addWidget(timeBar_, 1, 0, 1, 2);
    times->addWidget(new QLabel(QStringLiteral("合計時間"), parent), 2, 0);
    times->addWidget(totalTime_, 2, 1);
    times->addWidget(totalBar_, 3, 0, 1, 2);
    column->addLayout(times);

    auto* buttons = new QHBoxLayout;
    addPage_ = new QPushButton(QStringLiteral("新規"), parent);
    copyPage_ = new QPushButton(QStringLiteral("複写"), parent);
    deletePage_ = new QPushButton(QStringLiteral("削除"), parent);
    movePrev_ = new QPushButton(QStringLiteral("前へ"), parent);
    moveNext_ = new QPushButton(QStringLiteral("後へ"), parent);
    for (QPushButton* button : {addPage_, copyPage_, deletePage_, movePrev_, moveNext_})
        buttons->addWidget(button);
    column->addLayout(buttons);

    connect(grid_, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!busy_ && shown_) GridClicked();
    });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { RenamePage(); });
    for (QLineEdit* edit : {pageTime_, totalTime_}) edit->installEventFilter(this);
    // valueChanged also fires for setValue from code, so code that moves a bar has to hold busy_
    // or TimeBarMoved takes it for the user's drag.
    for (QScrollBar* bar : {timeBar_, totalBar_})
        connect(bar, &QScrollBar::valueChanged, this,
                [this, bar](int position) { TimeBarMoved(bar, position); });
    connect(addPage_, &QPushButton::clicked, this, [this] { AddPage(false); });
    connect(copyPage_, &QPushButton::clicked, this, [this] { AddPage(true); });
    // The delete runs later from the main window's queue, outside this click.
    connect(deletePage_, &QPushButton::clicked, this, [this] {
        if (!busy_ && shown_) RunMainWindow().PostCommand(23, shown_, 0);
    });
    connect(movePrev_, &QPushButton::clicked, this, [this] { MovePages(false); });
    connect(moveNext_, &QPushButton::clicked, this, [this] { MovePages(true); });
}

// Gathers the part's page times into a set that the rule functions can change; nothing reaches the
// part until StoreTimes. shown_ must be set, as it is not tested here.
TPageTimeSet TAnimEditF::LoadTimes() const {
    TPageTimeSet set;
    set.Default = shown_->Settings.DefaultPageTime();
    set.List = shown_->PageTimes;
    set.Pages = shown_->PageCount();
    // A list shorter than the page count gets one second for each page it lacks, so the rows all
    // have an entry.
    if (set.List && set.List->size() < static_cast<std::size_t>(set.Pages))
        set.List->resize(static_cast<std::size_t>(set.Pages), 1000);
    return set;
}

// Writes both halves of the set back. Callers run NormalizePageTimes first, so that a time shared
// by all pages is stored as the default without a list.
void TAnimEditF::StoreTimes(const TPageTimeSet& set) {
    shown_->Settings.SetDefaultPageTime(set.Default);
    shown_->PageTimes = set.List;
}

// Without a selection the current row counts, or row 0 if there is none.
void TAnimEditF::SelectionRows(std::int32_t& top, std::int32_t& bottom) const {
    const auto ranges = grid_->selectedRanges();
    if (ranges.isEmpty()) {
        top = bottom = std::max(grid_->currentRow(), 0);
    } else {
        top = ranges.front().topRow();
        bottom = ranges.front().bottomRow();
    }
    // The grid can still have rows for pages that are gone, so the rows are held to the real
    // pages: with 3 pages, rows 4 to 5 become 2 to 2. Without pages both are 0.
    const std::int32_t last = shown_ ? std::max(shown_->PageCount() - 1, 0) : 0;
    top = std::min(top, last);
    bottom = std::clamp(bottom, top, last);
}

// Selects rows on behalf of the code. busy_ keeps the selection signal from reaching GridClicked,
// which would change the page; the old value is restored so that an outer busy_ section stays in
// force.
void TAnimEditF::SelectPages(std::int32_t top, std::int32_t bottom) {
    const bool was = busy_;
    busy_ = true;
    grid_->clearSelection();
    grid_->setRangeSelected(QTableWidgetSelectionRange(top, 0, bottom, 1), true);
    // NoUpdate moves the current cell without touching the selection, which would otherwise shrink
    // to this one row.
    grid_->setCurrentCell(top, 0, QItemSelectionModel::NoUpdate);
    busy_ = was;
}

// Brings rows, total, selection and selected time in line with the part. Unless forced, a widget
// that has the focus is left alone, so that a refresh does not disturb what the user is typing or
// selecting.
void TAnimEditF::ShowPageList(bool force) {
    TObj& p = *shown_;
    const std::int32_t pages = p.PageCount();
    if (grid_->rowCount() != pages) grid_->setRowCount(pages);
    const TPageTimeSet set = LoadTimes();
    for (std::int32_t i = 0; i < pages; ++i) {
        const QString texts[2] = {
            Q(std::to_string(i) + "(" + std::to_string(p.GetPageId(i)) + "):" + p.GetPageName(i)),
            Q(PageTimeText(set.TimeOf(i), false))};
        for (int c = 0; c < 2; ++c) {
            // Cells are created once and then reused, and the grid owns them. Text is set just
            // where it differs, which spares needless repaints.
            QTableWidgetItem* item = grid_->item(i, c);
            if (!item) grid_->setItem(i, c, item = new QTableWidgetItem);
            if (item->text() != texts[c]) item->setText(texts[c]);
        }
    }
    // Stop pages do not count towards the total. If no page runs, the total itself shows as stop;
    // otherwise the 64-bit sum is capped to fit the 32-bit time.
    std::int32_t running = 0;
    const std::int64_t sum = set.RunningSum(running);
    const std::int32_t total =
        running == 0 ? kStopPageTime : static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
    if (force || !totalTime_->hasFocus()) {
        SetTextIfDiffers(totalTime_, PageTimeText(total, false));
        totalTime_->setModified(false);
        totalBar_->setValue(TimeToScrollPos(total));
    }
    if (force || !grid_->hasFocus()) {
        std::int32_t top = 0, bottom = 0;
        SelectionRows(top, bottom);
        const std::int32_t page = std::clamp(p.CurPage, 0, std::max(pages - 1, 0));
        const auto ranges = grid_->selectedRanges();
        // A selected block that begins at the part's page is kept, so a refresh does not cut a
        // multi-page selection down. Otherwise the selection falls back to the part's one page.
        const bool keep = !ranges.isEmpty() && top == static_cast<std::int32_t>(p.PagePos) &&
                          ranges.front().bottomRow() < pages;
        if (!keep && pages > 0) {
            const std::int32_t row = std::clamp(static_cast<std::int32_t>(p.PagePos), 0, pages - 1);
            SelectPages(row, row);
        }
        if (top != page && pages > 0) grid_->scrollToItem(grid_->item(page, 0));
    }
    UpdateSelectedTime(force);
}

// Shows the summed time of the selected rows in the edit and on the bar, each skipped while it has
// the focus unless forced.
void TAnimEditF::UpdateSelectedTime(bool force) {
    if (!shown_) return;
    std::int32_t top = 0, bottom = 0;
    SelectionRows(top, bottom);
    const std::int32_t sum = LoadTimes().SumOf(top, bottom);
    if (force || !pageTime_->hasFocus()) {
        SetTextIfDiffers(pageTime_, PageTimeText(sum, true));
        pageTime_->setModified(false);
    }
    if (force || !timeBar_->hasFocus()) {
        const bool was = busy_;
        // Without this, setting the bar would enter TimeBarMoved and begin a change to the part.
        busy_ = true;
        timeBar_->setValue(TimeToScrollPos(sum));
        busy_ = was;
    }
}

// The first selected row decides the page. Extending the selection downwards leaves that row as it
// is, so the page stays and just the summed time is renewed.
void TAnimEditF::GridClicked() {
    TObj& p = *shown_;
    std::int32_t top = 0, bottom = 0;
    SelectionRows(top, bottom);
    if (top != p.CurPage) {
        GoToPage(p, top);
        TObj::SetDirtyFlags(p, p.DirtyFlags | kChangedFlags);
        // If the part did not end up on the clicked page, the list must show where it really is.
        // The refresh is forced because the grid has the focus after a click and would otherwise
        // keep its selection.
        if (static_cast<std::int32_t>(p.PagePos) != top) Refresh(shown_, true);
    }
    UpdateSelectedTime(false);
}

// Asks for a new name for the part's current page. The caption counts pages from 0, so the third
// of five reads (2/5).
void TAnimEditF::RenamePage() {
    if (busy_ || !shown_ || shown_->PageCount() == 0) return;
    TObj& p = *shown_;
    const std::int32_t page = std::clamp(p.CurPage, 0, p.PageCount() - 1);
    const std::string old = p.GetPageName(page);
    const std::string caption =
        "ﾍﾟｰｼﾞ名の入力 - " + p.Name + " (" + std::to_string(page) + "/" + std::to_string(p.PageCount()) + ")";
    const std::string name = InputNameDialog(caption, old, 0);
    // An unchanged name makes no undo step. shown_ is tested again because the window may have let
    // go of the part while the dialog was open.
    if (name == old || !shown_) return;
    p.SetPageName(page, name);
    // The old name goes along with the notice, so it has to be read before SetPageName overwrites
    // it.
    ChangeHub().NotifyPropertyChanged(p, 102, nullptr, &old, -1);
    ChangeHub().EndUndoStep();
    TObj::SetDirtyFlags(p, p.DirtyFlags | kChangedFlags);
    Refresh(shown_, false);
}

// Takes the typed time as the sum for all selected pages, and SetSelectedTotal shares it out among
// them.
void TAnimEditF::ApplyPageTime() {
    if (busy_ || !shown_) return;
    pageTime_->setModified(false);
    std::int32_t t = ParsePageTime(pageTime_->text().toStdString());
    // The stop text parses to some negative number, not necessarily the stop value itself, so
    // every negative result is brought to that one value.
    if (t < 0) t = kStopPageTime;
    std::int32_t top = 0, bottom = 0;
    SelectionRows(top, bottom);
    TPageTimeSet set = LoadTimes();
    const bool undoable = InBoard();
    // Leaving the edit without a real change must not open an undo step, so this test stands
    // before BeginChange.
    if (t == set.SumOf(top, bottom)) return;
    BeginChange(undoable);
    SetSelectedTotal(set, top, bottom, t);
    NormalizePageTimes(set);
    StoreTimes(set);
    UpdateSelectedTime(true);
    Refresh(shown_, true);
    EndChange(undoable);
}

// Steps the time in the edit. Unlike a typed time, which is shared out, the stepped value is given
// to each selected page as it is.
void TAnimEditF::StepPageTimeEdit(bool up, Qt::KeyboardModifiers modifiers) {
    if (busy_ || !shown_) return;
    const std::int32_t t =
        StepPageTime(ParsePageTime(pageTime_->text().toStdString()), up,
                     modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::ShiftModifier));
    std::int32_t top = 0, bottom = 0;
    SelectionRows(top, bottom);
    const bool undoable = InBoard();
    BeginChange(undoable);
    TPageTimeSet set = LoadTimes();
    SetEachSelected(set, top, bottom, t);
    NormalizePageTimes(set);
    StoreTimes(set);
    busy_ = false;
    Refresh(shown_, true);
    pageTime_->selectAll();
    EndChange(undoable);
}

// Takes the typed time as the total for all pages; SetTotalTime shares the difference in
// proportion and a negative time stops them all.
void TAnimEditF::ApplyTotalTime() {
    if (busy_ || !shown_) return;
    totalTime_->setModified(false);
    const bool undoable = InBoard();
    BeginChange(undoable);
    TPageTimeSet set = LoadTimes();
    SetTotalTime(set, ParsePageTime(totalTime_->text().toStdString()));
    NormalizePageTimes(set);
    StoreTimes(set);
    UpdateSelectedTime(true);
    Refresh(shown_, true);
    EndChange(undoable);
}

// Serves both bars: one sets the time of the selected pages, the other the total of all pages.
void TAnimEditF::TimeBarMoved(QScrollBar* bar, int position) {
    if (busy_ || !shown_) return;
    const std::int32_t t = ScrollPosToTime(position);
    const bool undoable = InBoard();
    BeginChange(undoable);
    TPageTimeSet set = LoadTimes();
    if (bar == timeBar_) {
        std::int32_t top = 0, bottom = 0;
        SelectionRows(top, bottom);
        // Compares positions, not times, because a position covers a span of times. A sum of 1234
        // ms sits at position 38, which reads back as 1200; without the test, reporting 38 would
        // round the pages' time.
        if (TimeToScrollPos(set.SumOf(top, bottom)) != position) SetSelectedTotal(set, top, bottom, t);
    } else {
        if (position == 0 && set.List) std::fill(set.List->begin(), set.List->end(), 0);
        SetTotalTime(set, t);
    }
    NormalizePageTimes(set);
    StoreTimes(set);
    busy_ = false;
    Refresh(shown_, bar == totalBar_);
    UpdateSelectedTime(bar == totalBar_);
    EndChange(undoable);
}

// The window does not insert the page itself; QzExeDM does it for the shown part, and the undo
// step is closed here once the page is in.
void TAnimEditF::AddPage(bool copy) {
    if (busy_ || !shown_ || !QzExeDM) return;
    QzExeDM->InsertBoardPage(shown_, copy, true);
    ChangeHub().EndUndoStep();
    Refresh(shown_, true);
}

// Moves the selected block one place by carrying its neighbour across to the other side, so a
// single page move is enough however large the block is. At either end of the list PageMoveOf
// returns false and nothing happens.
void TAnimEditF::MovePages(bool later) {
    if (busy_ || !shown_ || !InBoard()) return;
    TObj& p = *shown_;
    std::int32_t top = 0, bottom = 0, from = 0, to = 0;
    SelectionRows(top, bottom);
    if (!PageMoveOf(top, bottom, p.PageCount(), later, from, to)) return;
    if (QzExeDM && QzExeDM->Board == &p && !p.Parent) {
        // The board's drawing layers are stored per page: their streams move with the page.
        QzExeDM->FlushLayers();
        QzExeDM->DropLayerCaches(false);
        QzExeDM->MovePageRange(from, from, to);
    } else {
        p.MovePage(from, to, nullptr);
    }
    const std::int32_t step = later ? 1 : -1;
    // The part goes to the first page of the block in its new place, so page and selection keep
    // matching.
    p.ChangePagePos(nullptr, -1, top + step);
    if (QzExeDM) QzExeDM->SelectPageLayer();
    TObj::SetDirtyFlags(p, p.DirtyFlags | kChangedFlags);
    ChangeHub().EndUndoStep();
    Refresh(shown_, true);
    // Must come after the refresh: the old rows no longer begin at the part's page, so
    // ShowPageList would leave one row selected. This selects the whole block again.
    SelectPages(top + step, bottom + step);
    UpdateSelectedTime(true);
}

// Deletes the selected pages but leaves at least one. deleting_ turns away a second call while
// this one runs, and the window stays disabled until the end.
void TAnimEditF::DeleteSelectedPages() {
    if (deleting_ || !shown_) return;
    deleting_ = true;
    setEnabled(false);
    deletePage_->setEnabled(false);
    SuppressMessagePump();
    BeginProgress("ﾍﾟｰｼﾞ削除中", false);
    TObj& p = *shown_;
    std::int32_t top = 0, bottom = 0;
    SelectionRows(top, bottom);
    // The pages come in falling order, so deleting one does not shift the numbers of those still
    // to go.
    const std::vector<std::int32_t> pages = PagesToDelete(top, bottom, p.PageCount());
    const bool board = QzExeDM && QzExeDM->Board == &p;
    // At least 1, so that the progress division holds for an empty list. With 4 pages the steps
    // are 0, 25, 50 and 75 percent.
    const auto count = static_cast<std::int32_t>(std::max<std::size_t>(pages.size(), 1));
    std::int32_t done = 0;
    for (std::int32_t i : pages) {
        UpdateProgressQuiet("", done++ * 100 / count);
        // The count is read anew each time, as it shrinks with the deletions, and the last
        // remaining page is never removed.
        if (i >= p.PageCount() || p.PageCount() < 2) continue;
        if (board) {
            // RemoveBoardPage is given no page number, so the board is first taken to the page
            // that is to go.
            GoToPage(p, i);
            QzExeDM->RemoveBoardPage();
        } else {
            p.DeletePage(i, nullptr);
        }
    }
    // A part other than the board has all its deletions closed as one undo step here.
    if (!board) ChangeHub().EndUndoStep();
    deletePage_->setEnabled(!StandaloneProgramMode && p.PageCount() >= 2);
    // A single page has nothing to click on to.
    if (p.PageCount() == 1 && (p.GetMouseMode() == 1 || p.GetMouseMode() == 3))
        p.Settings.MouseByte() = static_cast<std::uint8_t>(p.Settings.MouseByte() & 0xF0);
    EndProgressFor(false);
    // Cleared before the refresh, so that the list is rebuilt with the window enabled and ready
    // for the next command.
    deleting_ = false;
    setEnabled(true);
    ResumeMessagePump();
    MainWindowServices().UpdateBoardIfRunning();
    Refresh(shown_, true);
}

}  // namespace tallisk
