/*
 * Searches the board's parts by keyword and moves the board to the part picked from the result
 * grid. Search collects the matches, FillGrid sorts them into shown_ and writes one row for each
 * entry, and ClickCell turns a row back into a part through that same order. The current part,
 * current_, is both the marked row and the way to the tree to search, and it follows clicks as
 * well as the run-mode selection. Parts are held as plain pointers that this window does not own,
 * so ForgetPart has to drop them when a part goes.
 */
#include "editors/FindObj.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShowEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/Globals.h"
#include "common/Placement.h"
#include "common/forms/ToolWindows.h"
#include "editors/FindObjRules.h"
#include "editors/HintEditRules.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// The index is the column number that PartColumnText and SortMatches use, so the three must stay
// in step. Column 0 holds only the mark of the current part.
constexpr const char* kTitles[7] = {"", "ﾃｷｽﾄ(@T)", "親部品名", "部品名", "種類", "部品ﾒﾓ", "関係式"};
constexpr int kWidths[7] = {16, 96, 96, 96, 48, 96, 96};

TObj* BoardRoot() { return SimMainF ? SimMainF->Root : nullptr; }

// False for a null part and while there is no board, so callers can pass what they hold without
// checking first.
bool InBoard(const TObj* part) {
    TObj* root = BoardRoot();
    return part && root && root->ContainsPart(part);
}

// Guards ShowPart against being re-entered through the selection it makes.
bool showingPart = false;

}  // namespace

TFindObjF::TFindObjF(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle("部品検索 - \"\"");
    keyword_ = new QComboBox;
    keyword_->setEditable(true);
    keyword_->setInsertPolicy(QComboBox::NoInsert);
    keyword_->setToolTip(
        "検索ｷｰﾜｰﾄﾞ\n検索ｷｰﾜｰﾄﾞ文字列です。検索ﾎﾞﾀﾝかｴﾝﾀｰｷｰで検索します。部品選択時はﾃｷｽﾄか部品名が設定され、"
        "検索"
        "結果をｸﾘｯｸ時はｸﾘｯｸした文字列が設定されます");
    // Keys reach the box, the focus proxy of its text field, which hands them on without filters.
    keyword_->installEventFilter(this);
    keyword_->lineEdit()->installEventFilter(this);
    auto* search = new QToolButton;
    search->setText("検索");
    search->setToolTip(
        "検索\nこのボタンを押すことで左側のｷｰﾜｰﾄﾞの文字列を含む部品を検索ます。ｷｰﾜｰﾄﾞが空の場合は全部品の一覧"
        "が表示"
        "されます。ｷｰﾜｰﾄﾞは直接入力だけでなく部品選択や検索結果のｸﾘｯｸでも設定可能です。");
    connect(search, &QToolButton::clicked, this, &TFindObjF::Search);
    grid_ = new QTableWidget(1, 7);
    grid_->setToolTip(
        "検索結果\n検索結果の一覧です。ｸﾘｯｸで部品の選択を行います。複数ﾍﾟｰｼﾞに同じ部品がある場合はｸﾘｯｸやｽﾍﾟｰｽ"
        "ｷｰで親"
        "のﾍﾟｰｼﾞが変わります。桁名ｸﾘｯｸで表示順が変わります。");
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int c = 0; c < 7; ++c) grid_->setColumnWidth(c, kWidths[c]);
    grid_->installEventFilter(this);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionPressed, this, &TFindObjF::SortBy);
    // Qt counts rows from 0, while ClickCell and marked_ count from 1, which leaves 0 free for "no
    // row".
    connect(grid_, &QTableWidget::cellClicked, this,
            [this](int row, int column) { ClickCell(row + 1, column); });
    auto* top = new QHBoxLayout;
    top->addWidget(keyword_, 1);
    top->addWidget(search);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    FillGrid();
    resize(560, 300);
}

void TFindObjF::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        // Where every dialog opens, and above the board it searches.
        KeepAboveMainWindow(*this);
        TPlacedWidget placed(*this);
        PlaceDialog(placed);
    }
    QWidget::showEvent(event);
    raise();
    setWindowTitle(QString::fromStdString("部品検索 - \"" + lastKeyword_ + "\""));
    keyword_->setFocus();
    // Comes after the window is shown, so the keyword box starts with the text or name of the part
    // selected on the board.
    SyncToSelection();
}

void TFindObjF::Search() {
    // The search starts at the root of the current part, so without a current part on the board
    // there is nothing to search.
    if (!isVisible() || !current_ || !InBoard(current_)) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Read before clear() below, which empties the edit text along with the items.
    const QString keyword = keyword_->currentText();
    QStringList history;
    for (int i = 0; i < keyword_->count(); ++i) history << keyword_->itemText(i);
    history = AddToHistory(history, keyword);
    keyword_->clear();
    keyword_->addItems(history);
    // The keyword is the first history item, so choosing index 0 puts it back into the edit field.
    keyword_->setCurrentIndex(0);
    lastKeyword_ = keyword.toStdString();
    setWindowTitle(QString::fromStdString("部品検索 - \"" + lastKeyword_ + "\""));
    matches_ = CollectMatches(*current_->Root, lastKeyword_);
    FillGrid();
    QApplication::restoreOverrideCursor();
}

void TFindObjF::FillGrid() {
    QStringList titles;
    for (int c = 0; c < 7; ++c) titles << QString(kTitles[c]) + (c == sortColumn_ && c > 0 ? " ▲" : "");
    grid_->setHorizontalHeaderLabels(titles);
    shown_ = SortMatches(matches_, sortColumn_);
    // At least one row remains, so an empty result shows a blank row; the cells are filled from a
    // null part there.
    grid_->setRowCount(std::max<int>(static_cast<int>(shown_.size()), 1));
    for (int r = 0; r < grid_->rowCount(); ++r)
        for (int c = 0; c < 7; ++c) {
            const TObj* part =
                r < static_cast<int>(shown_.size()) ? shown_[static_cast<std::size_t>(r)] : nullptr;
            const QString text = part && c > 0 ? QString::fromStdString(PartColumnText(*part, c)) : QString();
            // Cells are reused between searches; only rows added since the last fill need new
            // items.
            if (QTableWidgetItem* item = grid_->item(r, c)) {
                item->setText(text);
            } else {
                grid_->setItem(r, c, new QTableWidgetItem(text));
            }
        }
    // The loop above has blanked column 0 in all rows, so there is no old mark left to remove.
    marked_ = 0;
    MarkCurrentRow();
}

void TFindObjF::MarkCurrentRow() {
    if (marked_ > 0 && marked_ <= grid_->rowCount()) grid_->item(marked_ - 1, 0)->setText(QString());
    marked_ = 0;
    // Entries emptied by ForgetPart are null and must not match a current_ that is null too.
    for (std::size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i] && shown_[i] == current_) marked_ = static_cast<int>(i) + 1;
    if (marked_ == 0) return;
    QTableWidgetItem* marker = grid_->item(marked_ - 1, 0);
    marker->setText("■");
    // A row out of sight comes to the middle of the grid.
    if (!grid_->viewport()->rect().contains(grid_->visualItemRect(marker)))
        grid_->scrollToItem(marker, QAbstractItemView::PositionAtCenter);
}

void TFindObjF::SortBy(int column) {
    // Pressing the sorted column again sets -1, which lists the parts in search order without an
    // arrow; a third press sorts by the column once more.
    sortColumn_ = column == sortColumn_ ? -1 : column;
    FillGrid();
}

void TFindObjF::SetKeywordText(const QString& text) {
    // A text that differs only in case is left as typed, along with its caret.
    if (QString::compare(keyword_->currentText(), text, Qt::CaseInsensitive) != 0)
        keyword_->setEditText(text);
}

void TFindObjF::ClickCell(int row, int column) {
    const bool valid = row >= 1 && row <= static_cast<int>(shown_.size()) && column >= 0 && column < 7;
    TObj* part = valid ? shown_[static_cast<std::size_t>(row - 1)] : nullptr;
    // A click outside the result, such as on the blank row of an empty one, just clears the
    // keyword.
    if (!valid || !grid_->item(row - 1, column)) {
        SetKeywordText(QString());
        return;
    }
    SetKeywordText(grid_->item(row - 1, column)->text());
    // The row of a deleted part still gives its text as keyword, but there is nothing to select.
    if (!part || !InBoard(part)) return;
    std::int32_t page = part->CurPage;
    // Repeated clicks walk through the pages that show the part. With the parent on page 1 and the
    // part on pages 1 and 3, the first click stays on 1, the second searches from 2 and gives 3,
    // and the third finds nothing from 4 on and wraps to 1.
    if (part->Parent) page = NextPageShowing(*part->Parent, *part, part == current_);
    // Set before TurnPagesTo selects the part, so a SyncToSelection caused by that selection finds
    // nothing new and keeps the clicked text as keyword.
    current_ = part;
    MarkCurrentRow();
    if (BoardRunning) TurnPagesTo(*part, page);
}

void TFindObjF::TurnPagesTo(TObj& part, std::int32_t page) {
    // A page of -1, from a part that no page shows, leaves the parent where it is.
    if (part.Parent && page >= 0 && page != part.Parent->CurPage) part.Parent->SetPagePos(page);
    // Each ancestor must itself be on its parent's visible page, or the part would stay hidden;
    // those already in view are not turned.
    for (TObj* p = part.Parent; p && p->Parent; p = p->Parent)
        if (!p->Parent->ShowsOnCurrentPage(p)) p->Parent->GoToPageShowing(p);
    // The board itself has no parent and is not selected as a part: picking it passes null.
    SimMainServices().SelectRunObject(part.Parent ? &part : nullptr);
}

void TFindObjF::ShowPart(TObj& part) {
    if (showingPart || !InBoard(&part)) return;
    showingPart = true;
    try {
        // Unlike a click, this does not step on: a page that already shows the part is kept.
        const std::int32_t page = part.Parent ? NextPageShowing(*part.Parent, part, false) : part.CurPage;
        if (BoardRunning) TurnPagesTo(part, page);
    } catch (...) {
        // A failed navigation leaves the board as it is.
    }
    // Reached after a failure too, since the catch above swallows it; otherwise later calls would
    // be turned away by the guard.
    showingPart = false;
}

void TFindObjF::SyncToSelection() {
    TObj* selected = SimMainServices().FocusPart();
    if (!selected) selected = BoardRoot();
    // An unchanged selection returns early, so a keyword being typed is not overwritten.
    if (!selected || selected == current_) return;
    current_ = selected;
    MarkCurrentRow();
    const std::string text = TrimBoth(selected->Text);
    SetKeywordText(QString::fromStdString(text.empty() ? selected->Name : text));
}

void TFindObjF::ForgetPart(TObj& part) {
    if (part.ContainsPart(current_)) current_ = nullptr;
    std::erase_if(matches_, [&part](TObj* entry) { return part.ContainsPart(entry); });
    // Rows are emptied rather than removed, because ClickCell finds the part by row number and the
    // grid keeps its rows until the next FillGrid.
    for (TObj*& entry : shown_)
        if (part.ContainsPart(entry)) entry = nullptr;
}

bool TFindObjF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+F hides the window from the keyword box as well as from the grid.
    if ((key->modifiers() & Qt::ControlModifier) && key->key() == Qt::Key_F) {
        hide();
        return true;
    }
    // The filter also sits on the grid, so Enter there repeats the search with the keyword box's
    // text.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        Search();
        return true;
    }
    if (watched == grid_ && key->key() == Qt::Key_Space) {
        ClickCell(grid_->currentRow() + 1, grid_->currentColumn());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tallisk
