#pragma once
// A new table/graph part made from a range marked on the create-table dialog's type grid: the
// table's size, the range its display shows, the display type of the pressed button, the comment,
// the "Label" child and, for line, area and bar charts, the "Min" and "Max" labels.
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

class TObj;

// The type buttons, and Enter in the grid, which makes an empty table as the first button does.
enum class TNewTableKind { Table, NumberedTable, Line, Area, Bar, Pie };

struct TNewTableRequest {
    TNewTableKind Kind = TNewTableKind::Table;
    // The marked range in grid cells: column 1 is D0, row 1 is row 0.
    std::int32_t Left = 1, Top = 1, Right = 1, Bottom = 1;
    // The grid's column widths and row heights in pixels, fixed column and row first.
    std::vector<std::int32_t> ColumnWidths;
    std::vector<std::int32_t> RowHeights;
    // The display scale in percent the grid sizes were shown at.
    std::int32_t Percent = 100;
    bool InputEnabled = true;
    bool MinLabel = true;
};

// "表グラフ作成 - 5 x 10 (表示範囲 D2-D4,3-9)", or "表グラフ作成 - 1 x 1" for a range from the first cell.
std::string CreateTableCaption(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
// "D3" for a column inside the table of `columns`, "(D3)" outside; rows " 3" and " (3)".
std::string TypeGridColumnHeader(std::int32_t column, std::int32_t columns);
std::string TypeGridRowHeader(std::int32_t row, std::int32_t rows);

// Makes the part in `parent` (whose board is `board`, for the fit into the board) and returns it.
TObj& CreateTablePart(TObj& parent, const TObj* board, const TNewTableRequest& request);

}  // namespace tallisk
