#pragma once
// The plain decisions of the table data editor: how the cell list lies in a grid of a given row
// count, the quick fills, the limits of the "Min" and "Max" labels of a chart, the count limits
// and the conversion between table units and grid pixels.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tallisk {

// Column-major: grid column x, row y (0-based) holds entry x * rows + y, "" past the list's end.
std::vector<std::string> LayoutCells(const std::vector<std::string>& cells, std::int32_t columns,
                                     std::int32_t rows);

enum class TCellFill { Clear, Random, ZeroToN, OneToN, CentredOnZero };
// The filled cells of a grid of that size, column-major; `random` gives 0..99 for each cell.
std::vector<std::string> FillCells(TCellFill fill, std::int32_t columns, std::int32_t rows,
                                   std::int32_t (*random)() = nullptr);

// The values of the chart labels "Min" and "Max": the least and greatest cell (with 0), rounded
// outward at their leading digit; 0 and 1 when both are 0.
std::pair<double, double> LimitLabelValues(const std::vector<std::string>& cells);

// A typed count held to 1..100 columns or 1..999 rows (a table holds no more); not a number is 1.
std::int32_t ClampColumnCount(const std::string& text);
std::int32_t ClampRowCount(const std::string& text);

// Table sizes are unscaled; the grid shows them at the display scale in percent.
inline std::int32_t ToGridPixels(std::int32_t units, std::int32_t percent) { return units * percent / 100; }
inline std::int32_t ToTableUnits(std::int32_t pixels, std::int32_t percent) {
    return percent > 0 ? pixels * 100 / percent : pixels;
}

// A size of w by h brought within limitWidth by limitHeight keeping its proportions.
void FitKeepingProportions(std::int64_t& w, std::int64_t& h, std::int64_t limitWidth,
                           std::int64_t limitHeight);

// A number as the label cells show it: general format, up to 15 significant digits.
std::string LabelNumberText(double value);

}  // namespace tallisk
