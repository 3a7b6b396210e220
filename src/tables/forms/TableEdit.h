#pragma once
// The table data editor: the cells of one table/graph part as a spreadsheet grid, with the column
// and row counts, quick fills, a one-click table, line or bar chart, and data files.  Every edit
// goes into the part at once; closing reports the whole editing to the change hub as one
// replacement, so that one undo takes it back.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QSpinBox;
class QHeaderView;
class QTableWidget;

namespace tallisk {

class TObj;
class TTableObjData;

class TTableEditF : public QDialog {
    Q_OBJECT
public:
    explicit TTableEditF(QWidget* owner);
    ~TTableEditF() override;

    // The part the next showing edits.
    TObj* Table = nullptr;
    // The display settings dialog of the part ("表示設定").
    std::function<void(TObj&)> OpenDisplaySettings;

    QTableWidget* Grid() const { return grid_; }
    QSpinBox* ColumnCount() const { return columns_; }
    QSpinBox* RowCount() const { return rows_; }
    QMenu* PopupMenu() const { return popup_; }

    // The grid into the table when they differ.
    void CommitGrid();
    // The column or row count of the count boxes applied to the grid and the table.
    void ApplyCounts(bool columns);
    // The one-click display types: 0 table, 1 line chart, 3 bar chart.
    void ChooseChartType(std::int32_t type);
    void ReadDataFile(const std::string& path);
    void WriteDataFile(const std::string& path);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TTableObjData* Data() const;
    void ShowTable();
    void LoadGrid();
    void SetGridCells(const std::vector<std::string>& cells, std::int32_t columns, std::int32_t rows);
    std::vector<std::string> GridCells() const;
    void Fill(std::int32_t fill);
    void ResetSizes();
    void ResizeGrid(std::int32_t columns, std::int32_t rows);
    void AddLimitLabels();
    void UpdateBoard();
    // Enter in the grid: the next row, or the top of the next column after the last row.
    void EnterMove();
    // A column or row dragged by its number to another place takes its data along.
    void TakeHeaderMove(QHeaderView& header);

    QTableWidget* grid_ = nullptr;
    QSpinBox* columns_ = nullptr;
    QSpinBox* rows_ = nullptr;
    QMenu* popup_ = nullptr;
    std::unique_ptr<TObj> snapshot_;
    bool loading_ = false;
};

// Opens the editor for a table/graph part, modally; the editor keeps its size between openings.
void EditTableData(TObj& part, const std::function<void(TObj&)>& openDisplaySettings);

}  // namespace tallisk
