/*
 * Runs the modal dialog that edits the cells, counts and sizes of one table part and can switch
 * the part between table and chart display. The grid is a working copy: ShowTable and LoadGrid
 * fill it from the part's TTableObjData, and CommitGrid carries edits back and refreshes the
 * board. Because filling the grid raises the same signals as a user's edit, loading_ is set
 * meanwhile to keep the handlers from writing back. Showing the dialog takes a snapshot of the
 * part, and hiding it reports snapshot and part as one undo step, so Table must be set before the
 * dialog is shown.
 */
#include "tables/forms/TableEdit.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QSizeGrip>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/FormScaling.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/forms/QtFormScaling.h"
#include "common/forms/ToolWindows.h"
#include "container/File.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/FileDialogs.h"
#include "platform/qt/QtScreen.h"
#include "tables/TableEditRules.h"
#include "tables/TableLimitLabels.h"
#include "tables/TableObjData.h"

namespace tallisk {

namespace {

constexpr const char* kGridHint =
    "表ﾃﾞｰﾀの編集\n表・ｸﾞﾗﾌで使用するﾃﾞｰﾀを編集します。値は文字列の配列として変数名Dに格納され関係式で参照可"
    "能です。"
    "ｸﾞﾚｰの番号部分をﾄﾞﾗｯｸﾞすることで、幅の変更や、ﾃﾞｰﾀの移動が可能です。右ｸﾘｯｸで全ﾃﾞｰﾀのｸﾘｱや幅高さの初期化"
    "が行えます。";

// Falls back to 100 for a zero or negative DisplayPercent, so the pixel conversions get a positive
// scale.
std::int32_t Percent() { return DisplayPercent > 0 ? DisplayPercent : 100; }

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The upper bound of bounded is exclusive, so the result runs from 0 to 99.
std::int32_t RandomCell() { return static_cast<std::int32_t>(QRandomGenerator::global()->bounded(100)); }

// The size the editor had when it was last closed.
QSize& RememberedSize() {
    // A default QSize is invalid, which is how EditTableData knows that no editor has been closed
    // yet in this run and leaves the initial size alone.
    static QSize size;
    return size;
}

// The data grid, which tells whether a cell is being edited.
class TDataGrid final : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // state() is protected in the Qt view classes, so it takes a subclass to expose it. The event
    // filter needs it to tell an Enter that ends editing from one that just moves.
    bool Editing() const { return state() == EditingState; }
};

// A count box whose arrows stop at `stepMost` while a larger number can still be typed.
class TCountBox final : public QSpinBox {
public:
    // stepMost limits stepping, while the range set on the box limits what can be typed.
    TCountBox(QWidget* parent, int stepMost) : QSpinBox(parent), stepMost_(stepMost) {}
    void stepBy(int steps) override {
        // The upper limit is the larger of stepMost_ and the present value, so stepping up can't
        // pull a typed number down. With stepMost_ 999, 995 plus 10 stops at 999, a typed 1000
        // stays 1000 on a step up, and a step down gives 999.
        setValue(std::clamp(value() + steps, minimum(), std::max(stepMost_, value())));
    }

protected:
    // Greys the up arrow from stepMost_ onwards, in line with the clamp in stepBy; the down arrow
    // keeps the base class's state.
    StepEnabled stepEnabled() const override {
        StepEnabled enabled = QSpinBox::stepEnabled();
        if (value() >= stepMost_) enabled &= ~StepUpEnabled;
        return enabled;
    }

private:
    int stepMost_;
};

}  // namespace

// Builds all widgets as children of the dialog or its parts, so Qt deletes them with it. No table
// is loaded here; that waits for showEvent.
TTableEditF::TTableEditF(QWidget* owner) : QDialog(owner) {
    setObjectName("TableEditF");
    setWindowTitle("表・ｸﾞﾗﾌ -");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setMinimumSize(500, 200);
    auto* layout = new QVBoxLayout(this);
    // The buttons, then the counts with 閉じる: one row, or two where the screen is too narrow.
    auto* toolRows = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* tools = new QHBoxLayout;
    // Keeps hold of the first row, because tools is pointed at a second one further down and the
    // end of the constructor needs both.
    QHBoxLayout* buttonRow = tools;
    toolRows->addLayout(tools);
    layout->addLayout(toolRows);
    // Captures tools by reference, so a button lands in whichever row tools points to at the time
    // of the call.
    const auto button = [&](const char* name, const char* caption, auto&& onClick) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Push buttons in a QDialog are auto-default, and Enter could then click one; here Enter
        // belongs to the grid.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, onClick);
        tools->addWidget(b);
        return b;
    };
    // Commits first so that the callback sees the store with the latest edits. The callback may be
    // empty, hence the test.
    button("ConfigBtn", "表示設定", [this] {
        CommitGrid();
        if (Table && Table->Kind == KindTable && OpenDisplaySettings) OpenDisplaySettings(*Table);
    });
    button("ReadBtn", "読み込み", [this] {
        CommitGrid();
        platform::FileDialogRequest request{
            "表データを開く", {}, {}, "ﾃｷｽﾄ,CSVﾌｧｲﾙ (*.txt,*csv)|*.txt;*.csv|全てのﾌｧｲﾙ (*.*)|*.*"};
        const auto chosen = platform::FileDialogService().Open(request);
        if (!chosen.empty()) ReadDataFile(chosen.front());
    });
    button("WriteBtn", "保存", [this] {
        CommitGrid();
        if (!Table) return;
        std::int32_t filter = 1;
        platform::FileDialogRequest request{
            "表データを保存", {}, Table->Name, "ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt|CSVﾌｧｲﾙ (*.csv)|*.csv"};
        std::string name = platform::FileDialogService().Save(request, filter);
        if (name.empty()) return;
        // Looks for a dot in the last path part alone: "/a.b/data" has none there and gets an
        // extension, "/a/data.txt" is left as it is. Without a slash, find_last_of returns npos,
        // and adding 1 wraps to 0, so the whole name is searched.
        if (name.find('.', name.find_last_of('/') + 1) == std::string::npos)
            name += filter == 2 ? ".csv" : ".txt";
        WriteDataFile(name);
    });
    button("ChartTypeBtn1", "表形式で表示", [this] { ChooseChartType(0); });
    button("ChartTypeBtn2", "折れ線グラフ表示", [this] { ChooseChartType(1); });
    button("ChartTypeBtn4", "棒グラフ表示", [this] { ChooseChartType(3); });
    const auto count = [&](const char* name, const char* caption, int most, int stepMost, bool isColumns) {
        tools->addWidget(new QLabel(caption, this));
        auto* box = new TCountBox(this, stepMost);
        box->setObjectName(name);
        box->setRange(1, most);
        // Holds back valueChanged until typing is finished. Otherwise typing 120 would resize the
        // table to 1 and then 12 on the way, and a shrink can lose cells.
        box->setKeyboardTracking(false);
        connect(box, &QSpinBox::valueChanged, this, [this, isColumns] {
            // LoadGrid also sets these boxes, and that must not count as a request to resize.
            if (!loading_) ApplyCounts(isColumns);
        });
        tools->addWidget(box);
        return box;
    };
    // From here on the two lambdas fill the second row.
    tools = new QHBoxLayout;
    toolRows->addLayout(tools);
    columns_ = count("ColCountEdit", "列数", 100, 100, true);
    // A thousand rows can be typed, but the arrows stop at 999.
    rows_ = count("RowCountEdit", "行数", 1000, 999, false);
    auto* close = button("CloseBtn", "閉じる", [this] { accept(); });
    // Escape takes the same way out as the button. The edits are stored by hideEvent, not by
    // accept, so closing this way keeps them.
    close->setShortcut(Qt::Key_Escape);

    grid_ = new TDataGrid(this);
    grid_->setObjectName("StringGrid");
    grid_->setToolTip(Q(kGridHint));
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(grid_, 1);
    // The grey numbers drag whole columns and rows of data to another place.
    for (QHeaderView* header : {grid_->horizontalHeader(), grid_->verticalHeader()}) {
        header->setSectionsMovable(true);
        connect(header, &QHeaderView::sectionMoved, this, [this, header] { TakeHeaderMove(*header); });
    }
    // Enter goes down the column, also when it ends a cell's editing.
    grid_->installEventFilter(this);
    // The delegate gives the SubmitModelCache hint when Enter ends an edit. Tab and Escape give
    // other hints, so they don't cause a move down.
    connect(grid_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::SubmitModelCache) EnterMove();
            });
    // This fires for every cell text that changes, also when code sets it, so bulk writers set
    // loading_ and commit once at the end.
    connect(grid_, &QTableWidget::itemChanged, this, [this] { CommitGrid(); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { CommitGrid(); });
    connect(grid_->verticalHeader(), &QHeaderView::sectionResized, this, [this] { CommitGrid(); });

    popup_ = new QMenu(this);
    const auto item = [&](const char* name, const char* caption, auto&& onClick) {
        QAction* action = popup_->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, onClick);
    };
    item("ClaerAllDataMItem", "全ﾃﾞｰﾀｸをﾘｱ(&C)", [this] { Fill(static_cast<int>(TCellFill::Clear)); });
    item("SetRandDataMItem", "0～99の乱数を設定(&R)", [this] { Fill(static_cast<int>(TCellFill::Random)); });
    item("Set0ToNDataMItem", "0～N-1の値を設定(&0)", [this] { Fill(static_cast<int>(TCellFill::ZeroToN)); });
    item("Set1ToNDataMItem", "1～Nの値を設定(&1)", [this] { Fill(static_cast<int>(TCellFill::OneToN)); });
    item("SetN2Data", "-N/2～N/2の値を設定(&2)",
         [this] { Fill(static_cast<int>(TCellFill::CentredOnZero)); });
    popup_->addSeparator();
    item("ResetRowColSizeMItem", "幅と高さを初期化(&I)", [this] { ResetSizes(); });
    // For a scroll area the position arrives in viewport coordinates, so it is mapped from the
    // viewport and not from the grid, whose origin lies outside the headers.
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->popup(grid_->viewport()->mapToGlobal(at)); });

    auto* status = new QStatusBar(this);
    status->setObjectName("StatusBar1");
    status->addWidget(new QLabel(" ⇔", status));
    status->setSizeGripEnabled(true);
    layout->addWidget(status);
    ScaleQtFormToScreen(*this);
    // A new window opens at most two thirds of the screen wide, on a small screen less than the
    // tool row needs: the buttons keep their whole captions and the window is never narrower
    // than its tools.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setMinimumWidth(b->sizeHint().width());
    const QRect room = platform::ScreenRoom(owner);
    // Compares the width the single row would like with the room on the screen. A null rectangle
    // means the room is unknown, and the single row stays.
    if (!room.isNull() && layout->sizeHint().width() > room.width()) {
        toolRows->setDirection(QBoxLayout::TopToBottom);
        // The stretches take up the spare width, so the buttons in both rows stay together at the
        // left.
        buttonRow->addStretch(1);
        tools->addStretch(1);
        // Drops the cached sizes, so that the minimum width taken next is that of the two rows and
        // not of the single one.
        layout->invalidate();
    }
    setMinimumSize(std::max(minimumWidth(), layout->minimumSize().width()), minimumHeight());
}

TTableEditF::~TTableEditF() = default;

// Gives the part's own data, which the part keeps owning, or null when there is no table, the part
// is of another kind or the cast fails. Callers that can run without a table must test the result.
TTableObjData* TTableEditF::Data() const {
    return Table && Table->Kind == KindTable ? dynamic_cast<TTableObjData*>(Table->KindData.get()) : nullptr;
}

void TTableEditF::showEvent(QShowEvent* event) {
    TPlacedWidget placed(*this);
    PlaceDialog(placed);
    QDialog::showEvent(event);
    // What the editor does is one operation of its own, apart from what came just before (a text
    // that became this table, say).
    ChangeHub().EndUndoStep();
    // Must come before ShowTable, which may already alter the store: LoadGrid caps oversized
    // widths and heights in place. The copy has to hold the state from before that.
    if (Table) snapshot_ = std::make_unique<TObj>(nullptr, *Table, false, -1);
    ShowTable();
    grid_->setCurrentCell(0, 0);
    grid_->setFocus();
}

// The order matters: the last edits are committed while Table is still set, then the data is
// saved, then snapshot and part are reported as before and after. Clearing Table comes last and
// makes Data() return null for signals that arrive later.
void TTableEditF::hideEvent(QHideEvent* event) {
    CommitGrid();
    if (TTableObjData* store = Data()) store->Save(true);
    if (snapshot_ && Table) {
        // Everything done while the editor was open is one operation for undo and the peers.
        ChangeHub().NotifyObjReplaced(snapshot_.get(), Table, -1, nullptr);
        ChangeHub().EndUndoStep();
    }
    snapshot_.reset();
    Table = nullptr;
    QDialog::hideEvent(event);
}

// Reloads title and grid from the store, overwriting what the grid holds, so pending edits must be
// committed first. Without a store the grid is hidden.
void TTableEditF::ShowTable() {
    TTableObjData* store = Data();
    grid_->setVisible(store != nullptr);
    if (!store) {
        setWindowTitle("表ｸﾞﾗﾌ -");
        return;
    }
    // A table D with 3 columns, 2 rows and 6 texts reads "D [3][2]:6". The last figure is the
    // number of stored texts, which need not equal columns times rows.
    setWindowTitle(Q("表ｸﾞﾗﾌ - " + Table->Name + " [" + std::to_string(store->colcount) + "][" +
                     std::to_string(store->rowcount) + "]:" + std::to_string(store->Cells.size())));
    LoadGrid();
}

// Needs a non-null Data(), which ShowTable has checked. loading_ stays set throughout, so that the
// count boxes don't call ApplyCounts and the size changes don't commit a half-filled grid.
void TTableEditF::LoadGrid() {
    TTableObjData& store = *Data();
    loading_ = true;
    columns_->setValue(store.colcount);
    rows_->setValue(store.rowcount);
    const std::int32_t p = Percent();
    // The loop variables are references, so the cap of 500 is written into the store and not just
    // applied to the display.
    for (std::int32_t& w : store.ColWidths) w = std::min(w, 500);
    for (std::int32_t& h : store.RowHeights) h = std::min(h, 500);
    SetGridCells(store.Cells, store.colcount, store.rowcount);
    // The size lists may be shorter than the counts; columns beyond the list keep the width the
    // grid gives them.
    for (std::int32_t i = 0; i < store.colcount && i < static_cast<std::int32_t>(store.ColWidths.size()); ++i)
        grid_->setColumnWidth(i, ToGridPixels(store.ColWidths[static_cast<std::size_t>(i)], p));
    for (std::int32_t i = 0; i < store.rowcount && i < static_cast<std::int32_t>(store.RowHeights.size());
         ++i)
        grid_->setRowHeight(i, ToGridPixels(store.RowHeights[static_cast<std::size_t>(i)], p));
    loading_ = false;
}

// Shapes the grid to the given counts and writes the texts, which are listed column by column.
// Existing items are reused. Nothing is committed from here; that is left to the caller.
void TTableEditF::SetGridCells(const std::vector<std::string>& cells, std::int32_t columns,
                               std::int32_t rows) {
    // LoadGrid calls this with loading_ already set, so the old value is put back at the end.
    // Plain false would let the size changes that follow in LoadGrid commit too early.
    const bool wasLoading = loading_;
    loading_ = true;
    grid_->setColumnCount(columns);
    grid_->setRowCount(rows);
    QStringList heads;
    for (std::int32_t x = 0; x < columns; ++x) heads << QString("D%1").arg(x);
    grid_->setHorizontalHeaderLabels(heads);
    heads.clear();
    for (std::int32_t y = 0; y < rows; ++y) heads << QString(" %1").arg(y);
    grid_->setVerticalHeaderLabels(heads);
    const std::vector<std::string> laid = LayoutCells(cells, columns, rows);
    for (std::int32_t x = 0; x < columns; ++x) {
        for (std::int32_t y = 0; y < rows; ++y) {
            // Whole columns follow one another: with 2 rows, column 2 row 1 is entry 2 * 2 + 1 =
            // 5.
            const QString text = Q(laid[static_cast<std::size_t>(x * rows + y)]);
            QTableWidgetItem* item = grid_->item(y, x);
            if (!item)
                grid_->setItem(y, x, new QTableWidgetItem(text));
            else if (item->text() != text)
                item->setText(text);
        }
    }
    loading_ = wasLoading;
}

// Reads the grid in the column-by-column order that SetGridCells writes. A missing item gives an
// empty string, so later texts keep their index.
std::vector<std::string> TTableEditF::GridCells() const {
    std::vector<std::string> cells;
    for (std::int32_t x = 0; x < grid_->columnCount(); ++x)
        for (std::int32_t y = 0; y < grid_->rowCount(); ++y) {
            const QTableWidgetItem* item = grid_->item(y, x);
            cells.push_back(item ? item->text().toStdString() : std::string());
        }
    return cells;
}

// Copies sizes, counts and texts from grid to store, and notifies the rest of the program when
// something differs. It is called from many signals and before most actions, so a call without
// changes has to end without any event.
void TTableEditF::CommitGrid() {
    TTableObjData* store = Data();
    if (!store || loading_) return;
    const std::int32_t p = Percent();
    std::vector<std::int32_t> widths, heights;
    for (std::int32_t x = 0; x < grid_->columnCount(); ++x)
        widths.push_back(ToTableUnits(grid_->columnWidth(x), p));
    for (std::int32_t y = 0; y < grid_->rowCount(); ++y)
        heights.push_back(ToTableUnits(grid_->rowHeight(y), p));
    const std::vector<std::string> cells = GridCells();
    // The stored texts go through the same LayoutCells step that filled the grid. A list whose
    // length doesn't match the counts is thus compared in grid shape, and showing it isn't taken
    // for an edit of its texts.
    const bool same = grid_->columnCount() == store->colcount && grid_->rowCount() == store->rowcount &&
                      widths == store->ColWidths && heights == store->RowHeights &&
                      cells == LayoutCells(store->Cells, store->colcount, store->rowcount);
    if (same) return;
    // The store is filled completely before the event is fired, so whatever reacts to it finds the
    // new values.
    store->colcount = grid_->columnCount();
    store->rowcount = grid_->rowCount();
    store->ColWidths = widths;
    store->RowHeights = heights;
    store->Cells = cells;
    TObj::FireEvent(*Table, 14);
    store->MarkChanged(nullptr, false);
    store->ApplyMargins();
    TObj::SetDirtyFlags(*Table, 0x73);
    UpdateBoard();
}

void TTableEditF::UpdateBoard() { MainWindowServices().UpdateBoardIfRunning(); }

// Takes Enter from the grid while no cell is being edited; returning true stops the grid from
// handling the key as well. The cast holds because the constructor creates grid_ as a TDataGrid.
bool TTableEditF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The Enter of a cell being edited moves once the editing has ended.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !static_cast<TDataGrid*>(grid_)->Editing()) {
            EnterMove();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// With 3 columns and 2 rows, Enter in row 1 of column 0 goes to row 0 of column 1. In the very
// last cell there is no next column, so it goes to the top of the same column.
void TTableEditF::EnterMove() {
    std::int32_t row = grid_->currentRow(), column = grid_->currentColumn();
    if (row < 0 || column < 0) return;
    // Down the column; from its last row to the top of the next column, when there is one.
    if (row + 1 < grid_->rowCount()) {
        ++row;
    } else {
        row = 0;
        if (column + 1 < grid_->columnCount()) ++column;
    }
    grid_->setCurrentCell(row, column);
    CommitGrid();
}

// Turns a dragged header section into a real move of data: it reads everything in the displayed
// order, straightens the header, writes everything back by position and commits once.
void TTableEditF::TakeHeaderMove(QHeaderView& header) {
    // The header only shows the sections in a new order: the texts and sizes themselves move, and
    // the header goes back to its plain order.
    const bool columns = header.orientation() == Qt::Horizontal;
    const std::int32_t count = header.count();
    std::vector<std::int32_t> order(static_cast<std::size_t>(count));
    // Entry v is the section now shown at place v. Dragging column 0 of three to the end gives 1,
    // 2, 0.
    for (std::int32_t v = 0; v < count; ++v) order[static_cast<std::size_t>(v)] = header.logicalIndex(v);
    const std::int32_t across = columns ? grid_->rowCount() : grid_->columnCount();
    std::vector<QString> texts;
    std::vector<std::int32_t> sizes;
    // All texts and sizes are copied out before any is written, since the places read and written
    // are the same cells.
    for (const std::int32_t from : order) {
        sizes.push_back(header.sectionSize(from));
        for (std::int32_t i = 0; i < across; ++i) {
            const QTableWidgetItem* item = columns ? grid_->item(i, from) : grid_->item(from, i);
            texts.push_back(item ? item->text() : QString());
        }
    }
    loading_ = true;
    {
        // moveSection emits sectionMoved, which would call this method again in the middle of its
        // work.
        const QSignalBlocker blocker(header);
        // Places before v are already settled, so section v sits at v or later, and moving it to v
        // leaves the earlier ones alone.
        for (std::int32_t v = 0; v < count; ++v) header.moveSection(header.visualIndex(v), v);
    }
    for (std::int32_t to = 0; to < count; ++to) {
        header.resizeSection(to, sizes[static_cast<std::size_t>(to)]);
        for (std::int32_t i = 0; i < across; ++i) {
            const QString& text = texts[static_cast<std::size_t>(to * across + i)];
            QTableWidgetItem* item = columns ? grid_->item(i, to) : grid_->item(to, i);
            if (item) item->setText(text);
        }
    }
    // Must be cleared before the commit, which returns at once while loading_ is set.
    loading_ = false;
    CommitGrid();
}

// Changes the grid's counts, with added columns and rows taking the size of the last old one. The
// sizes are read first because that last column or row may be gone afterwards. The defaults of 64
// and 20 serve an empty grid.
void TTableEditF::ResizeGrid(std::int32_t columns, std::int32_t rows) {
    const std::int32_t p = Percent();
    const std::int32_t oldColumns = grid_->columnCount(), oldRows = grid_->rowCount();
    const std::int32_t newWidth = oldColumns > 0 ? grid_->columnWidth(oldColumns - 1) : ToGridPixels(64, p);
    const std::int32_t newHeight = oldRows > 0 ? grid_->rowHeight(oldRows - 1) : ToGridPixels(20, p);
    // The texts go over as one flat list with the new counts but without the old ones. A different
    // row count therefore changes which column and row an entry of the list stands for.
    SetGridCells(GridCells(), columns, rows);
    for (std::int32_t x = oldColumns; x < columns; ++x) grid_->setColumnWidth(x, newWidth);
    for (std::int32_t y = oldRows; y < rows; ++y) grid_->setRowHeight(y, newHeight);
}

// Follows a count box: resizes the grid and, in table display, scales the part by the same ratio
// so that the cells keep their drawn size.
void TTableEditF::ApplyCounts(bool columns) {
    TTableObjData* store = Data();
    if (!store) return;
    const std::int32_t n = columns ? columns_->value() : rows_->value();
    // Nothing to do when the grid already has this count.
    if ((columns ? grid_->columnCount() : grid_->rowCount()) == n) return;
    store->SetProperty("ColS", -1, "0", true);
    store->SetProperty("RowS", -1, "0", true);
    const auto sum = [this, columns] {
        std::int64_t total = 0;
        const std::int32_t count = columns ? grid_->columnCount() : grid_->rowCount();
        for (std::int32_t i = 0; i < count; ++i)
            total += ToTableUnits(columns ? grid_->columnWidth(i) : grid_->rowHeight(i), Percent());
        // At least 1, because the total before the change is used as a divisor.
        return std::max<std::int64_t>(total, 1);
    };
    const std::int64_t before = sum();
    if (columns)
        ResizeGrid(n, grid_->rowCount());
    else
        ResizeGrid(grid_->columnCount(), n);
    const std::int64_t after = sum();
    if (store->FirstDisplayType() == 0 && after != before) {
        TObj& part = *Table;
        if (columns) {
            // Three columns of 64 make 192 and four make 256, so a part 300 wide becomes 300 * 256
            // / 192 = 400, at most its parent's width. The totals are 64-bit, which keeps the
            // product from overflowing.
            std::int32_t width = static_cast<std::int32_t>(part.Width * after / before);
            if (part.Parent) width = std::min(width, part.Parent->Width);
            // Taken from the old size, so the left edge stays: growing from 300 to 400 gives -150
            // to 250.
            const std::int32_t left = -(part.Width / 2), top = -(part.Height / 2);
            part.SetBoundsRect(left, top, left + width, top + part.Height, nullptr);
        } else {
            std::int32_t height = static_cast<std::int32_t>(part.Height * after / before);
            if (part.Parent) height = std::min(height, part.Parent->Height);
            part.SetSize(part.Width, height, nullptr);
        }
    }
    // The commit has to come before ShowTable, which reloads the grid from the store and would
    // bring back the old counts.
    CommitGrid();
    ShowTable();
}

// Fits the row count to the stored texts, then sets display type, bounds and limit labels. Type 0
// is the table; the other buttons pass 1 and 3 for charts.
void TTableEditF::ChooseChartType(std::int32_t type) {
    CommitGrid();
    TTableObjData* store = Data();
    if (!store) return;
    const std::int32_t r0 = store->rowcount;
    const std::int32_t k = std::max(store->colcount, 1);
    const auto texts = static_cast<std::int32_t>(store->Cells.size());
    // Rounds up so that every text finds a place: 7 texts in 3 columns need (7 + 2) / 3 = 3 rows.
    // The limits match those of the row count box, and k is at least 1, so the division is valid.
    const std::int32_t needed = std::clamp((texts + k - 1) / k, 1, 1000);
    if (needed != r0) {
        ResizeGrid(grid_->columnCount(), needed);
        CommitGrid();
        ShowTable();
    }
    store->SetProperty("ColS", -1, "0", true);
    store->SetProperty("RowS", -1, "0", true);
    TObj& part = *Table;
    // A part without a parent is limited by its own present size.
    const TObj& limit = part.Parent ? *part.Parent : part;
    // Kept so that X can be put back after SetBoundsRect, whose rectangle need not be centred on
    // zero.
    const double x = part.X;
    if (type == 0) {
        store->SetSingleDisplayType(0);
        store->SetProperty("fontsize", -1, "20", true);
        for (const char* width : {"framelinewidth", "axislinewidth", "hlinewidth", "vlinewidth"})
            store->SetProperty(width, -1, "2", true);
        std::int64_t w = 0, h = 0;
        // Four units of part size per unit of cell size: three columns of 64 ask for a width of
        // 768 before the fit to the limit.
        for (std::int32_t c : store->ColWidths) w += 4 * c;
        for (std::int32_t r : store->RowHeights) h += 4 * r;
        FitKeepingProportions(w, h, limit.Width, limit.Height);
        const std::int32_t left = -(part.Width / 2), top = -static_cast<std::int32_t>(h / 2);
        part.SetBoundsRect(left, top, left + static_cast<std::int32_t>(w), top + static_cast<std::int32_t>(h),
                           nullptr);
        part.SetX(x);
        RemoveLimitLabels(*Table);
    } else {
        store->SetSingleDisplayType(type);
        const std::int32_t left = -(part.Width / 2);
        // A chart gets a fixed height of 480 and 40 of width per row, counted by the rows held on
        // entry; 12 rows give a width of 480.
        part.SetBoundsRect(left, -240, left + 40 * r0, 240, nullptr);
        part.SetX(x);
        AddLimitLabels();
    }
    UpdateBoard();
}

// Removes existing labels first, so choosing a chart again doesn't pile them up. Data() must not
// be null, which ChooseChartType has checked.
void TTableEditF::AddLimitLabels() {
    RemoveLimitLabels(*Table);
    const auto [lo, hi] = LimitLabelValues(Data()->Cells);
    AddLimitLabel(*Table, "Min", LabelNumberText(lo));
    AddLimitLabel(*Table, "Max", LabelNumberText(hi));
}

// SetGridCells writes with loading_ set, so the whole fill reaches the store in the one commit
// that follows.
void TTableEditF::Fill(std::int32_t fill) {
    const std::vector<std::string> cells =
        FillCells(static_cast<TCellFill>(fill), grid_->columnCount(), grid_->rowCount(), RandomCell);
    SetGridCells(cells, grid_->columnCount(), grid_->rowCount());
    CommitGrid();
}

// The standard sizes are in table units and are converted to pixels at the current display scale;
// CommitGrid converts them back.
void TTableEditF::ResetSizes() {
    const std::int32_t p = Percent();
    for (std::int32_t x = 0; x < grid_->columnCount(); ++x) grid_->setColumnWidth(x, ToGridPixels(64, p));
    for (std::int32_t y = 0; y < grid_->rowCount(); ++y) grid_->setRowHeight(y, ToGridPixels(16, p));
    CommitGrid();
}

// The import goes straight into the store, and the grid is then reloaded from it. Edits still
// waiting in the grid would be lost, which is why the button commits first.
void TTableEditF::ReadDataFile(const std::string& path) {
    if (TTableObjData* store = Data()) {
        store->ImportCsvFile(path, 0, 0, {});
        ShowTable();
        UpdateBoard();
    }
}

// Exports the store and not the grid, so the caller commits beforehand.
void TTableEditF::WriteDataFile(const std::string& path) {
    TTableObjData* store = Data();
    if (!store) return;
    store->ExportCsv(path);
    UpdateBoard();
    // Opened in the program the desktop associates with it.
    if (FileM) FileM->QueueLaunch(path, "");
}

// Runs the editor on the stack until it is closed. Table is set before showing because showEvent
// takes its snapshot from it, and the size is read afterwards while the editor still exists.
void EditTableData(TObj& part, const std::function<void(TObj&)>& openDisplaySettings) {
    TTableEditF editor(nullptr);
    editor.OpenDisplaySettings = openDisplaySettings;
    if (RememberedSize().isValid()) editor.resize(RememberedSize());
    editor.Table = &part;
    ShowModalTracked(static_cast<FormHandle>(static_cast<QWidget*>(&editor)));
    RememberedSize() = editor.size();
}

}  // namespace tallisk
