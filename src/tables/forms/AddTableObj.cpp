/*
 * Shows a grid on which the user marks a range, and makes a table or graph part from it. Each
 * change of the selection refreshes the headers and the caption, and a kind button or Enter leads
 * to Create, which turns the range, the cell sizes and the two check boxes into one request. The
 * new part is left in CreatedPart before the dialog closes, where AddTableByDialog picks it up and
 * announces it.
 */
#include "tables/forms/AddTableObj.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/forms/ToolWindows.h"
#include "common/forms/QtFormScaling.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "tables/AddTable.h"

namespace tallisk {

namespace {

constexpr int kDataColumns = 9;
constexpr int kDataRows = 100;

}  // namespace

TAddTableObjF::TAddTableObjF(QWidget* owner) : QDialog(owner) {
    setObjectName("AddTableObjF");
    setWindowTitle("表グラフ作成 - ");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    auto* hint =
        new QLabel("ｸﾘｯｸかﾄﾞﾗｯｸﾞで範囲を指定して種類ﾎﾞﾀﾝを押して下さい。枠ｻｲｽﾞも変更出来ます。", this);
    hint->setObjectName("Label1");
    layout->addWidget(hint);
    grid_ = new QTableWidget(kDataRows, kDataColumns, this);
    grid_->setObjectName("TableStrGrid");
    // Cells serve only for marking, so a typed key must not open an editor in them.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // A percentage that is not positive counts as 100. At 150, columns are 67 wide (67.5 cut down)
    // and rows 30 high.
    const int p = DisplayPercent > 0 ? DisplayPercent : 100;
    for (int x = 0; x < kDataColumns; ++x) grid_->setColumnWidth(x, 45 * p / 100);
    for (int y = 0; y < kDataRows; ++y) grid_->setRowHeight(y, 20 * p / 100);
    // The grid holds the focus, so its key presses have to be caught here before it handles them.
    grid_->installEventFilter(this);
    grid_->setMinimumSize(480, 240);
    layout->addWidget(grid_, 1);
    connect(grid_, &QTableWidget::itemSelectionChanged, this, [this] { UpdateLabels(); });
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // A click on one cell marks the range from the first cell to it.
        const auto ranges = grid_->selectedRanges();
        // A dragged range of several cells stays as marked. A click on row 3, column 2, counted
        // from 0, marks four rows by three columns.
        if (ranges.size() == 1 && ranges[0].rowCount() == 1 && ranges[0].columnCount() == 1) {
            grid_->clearSelection();
            grid_->setRangeSelected(QTableWidgetSelectionRange(0, 0, row, column), true);
        }
        UpdateLabels();
    });

    auto* buttons = new QGridLayout;
    layout->addLayout(buttons);
    // The position in this list is cast to TNewTableKind below, so the order must match the
    // enumerators.
    const std::pair<const char*, const char*> names[] = {
        {"TableObjBtn2", "表 [  ]"},    {"TableObjBtn3", "表 [0]"},    {"GraphObjBtn2", "折れ線"},
        {"AreaGraphObjBtn2", "面ｸﾞﾗﾌ"}, {"BarGraphObjBtn2", "棒ｸﾞﾗﾌ"}, {"CircleGraphObjBtn2", "円ｸﾞﾗﾌ"},
    };
    for (int i = 0; i < 6; ++i) {
        auto* b = new QPushButton(names[i].second, this);
        b->setObjectName(names[i].first);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // press one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { Create(static_cast<TNewTableKind>(i)); });
        buttons->addWidget(b, 0, i);
    }
    inputEnabled_ = new QCheckBox("ドラッグやキー入力での値の入力有効", this);
    inputEnabled_->setObjectName("InputEnableCBox");
    inputEnabled_->setChecked(true);
    minLabel_ = new QCheckBox("グラフの最小値を表示", this);
    minLabel_->setObjectName("MinLabelCBox");
    minLabel_->setChecked(true);
    buttons->addWidget(inputEnabled_, 1, 0, 1, 3);
    buttons->addWidget(minLabel_, 1, 3, 1, 2);
    auto* cancel = new QPushButton("キャンセル", this);
    cancel->setObjectName("CancelBtn");
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel, 1, 5);
    // Comes last, when all the widgets to be scaled exist.
    ScaleQtFormToScreen(*this);
}

void TAddTableObjF::showEvent(QShowEvent* event) {
    TPlacedWidget placed(*this);
    PlaceDialog(placed);
    QDialog::showEvent(event);
    // Each showing starts again with the first cell marked. The labels are refreshed explicitly,
    // so they are right even if no selection signal arrives, and the focus goes to the grid so
    // that Enter reaches the event filter.
    grid_->clearSelection();
    grid_->setCurrentCell(0, 0);
    grid_->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 0), true);
    UpdateLabels();
    grid_->setFocus();
}

bool TAddTableObjF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter makes an empty table of the marked range, as "表 [  ]" does.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Create(TNewTableKind::Table);
            // Returning true consumes the key, so neither the grid nor the dialog acts on it as
            // well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

// With nothing marked the first cell stands in, so callers have at least one cell to work with.
// Selection is contiguous, so the first range is the whole of it.
QTableWidgetSelectionRange Marked(const QTableWidget& grid) {
    const auto ranges = grid.selectedRanges();
    return ranges.isEmpty() ? QTableWidgetSelectionRange(0, 0, 0, 0) : ranges.front();
}

}  // namespace

void TAddTableObjF::UpdateLabels() {
    const QTableWidgetSelectionRange r = Marked(*grid_);
    // Qt counts from 0 and the header functions from 1: a range ending in column 4 gives q = 5.
    const int q = std::max(1, r.rightColumn() + 1), rows = std::max(1, r.bottomRow() + 1);
    QStringList heads;
    for (int j = 1; j <= kDataColumns; ++j) heads << QString::fromStdString(TypeGridColumnHeader(j, q));
    grid_->setHorizontalHeaderLabels(heads);
    heads.clear();
    for (int i = 1; i <= kDataRows; ++i) heads << QString::fromStdString(TypeGridRowHeader(i, rows));
    grid_->setVerticalHeaderLabels(heads);
    setWindowTitle(QString::fromStdString(
        CreateTableCaption(r.leftColumn() + 1, r.topRow() + 1, r.rightColumn() + 1, r.bottomRow() + 1)));
}

void TAddTableObjF::Create(TNewTableKind kind) {
    TObj* board = MainWindowServices().OpenBoard();
    // An explicit target goes before the open board. With neither, nothing is made and the dialog
    // stays open.
    TObj* parent = TargetParent ? TargetParent : board;
    if (!parent) return;
    const QTableWidgetSelectionRange r = Marked(*grid_);
    TNewTableRequest request;
    request.Kind = kind;
    // The request counts from 1: rows 0 to 3 and columns 0 to 2 become Top 1, Bottom 4, Left 1,
    // Right 3.
    request.Left = r.leftColumn() + 1;
    request.Top = r.topRow() + 1;
    request.Right = r.rightColumn() + 1;
    request.Bottom = r.bottomRow() + 1;
    request.Percent = DisplayPercent > 0 ? DisplayPercent : 100;
    // Index 0 stands for the fixed column and row, which the table does not take.
    request.ColumnWidths.push_back(0);
    // The present widths are read, so columns the user has resized keep their size in the request.
    // With the leading 0, the index equals the column number counted from 1. Percent goes along
    // because the grid's starting sizes were scaled by it.
    for (int x = 0; x < kDataColumns; ++x) request.ColumnWidths.push_back(grid_->columnWidth(x));
    request.RowHeights.push_back(0);
    for (int y = 0; y < kDataRows; ++y) request.RowHeights.push_back(grid_->rowHeight(y));
    request.InputEnabled = inputEnabled_->isChecked();
    request.MinLabel = minLabel_->isChecked();
    // Set before accept, since the caller reads it once the modal call has returned.
    CreatedPart = &CreateTablePart(*parent, board, request);
    accept();
}

// The dialog lives on the stack and only points to the part, which outlives it. Cancel closes it
// without calling Create, and the hub is told only when a part was made.
TObj* AddTableByDialog(TObj* parent) {
    TAddTableObjF dialog(nullptr);
    dialog.TargetParent = parent;
    ShowModalTracked(static_cast<FormHandle>(static_cast<QWidget*>(&dialog)));
    if (dialog.CreatedPart) ChangeHub().NotifyObjReplaced(nullptr, dialog.CreatedPart, -1, nullptr);
    return dialog.CreatedPart;
}

}  // namespace tallisk
