/*
 * Turns cell lists and typed text into values for a table editor: column-major grids, quick fills,
 * chart limits, clamped counts, fitted sizes and label texts. The functions stand alone, except
 * that the column and row counts share one parser. No state is kept between calls, so their order
 * is free.
 */
#include "tables/TableEditRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/NumberText.h"

namespace tallisk {

std::vector<std::string> LayoutCells(const std::vector<std::string>& cells, std::int32_t columns,
                                     std::int32_t rows) {
    const auto n =
        static_cast<std::size_t>(std::max(columns, 0)) * static_cast<std::size_t>(std::max(rows, 0));
    std::vector<std::string> out(n);
    for (std::size_t i = 0; i < n && i < cells.size(); ++i) out[i] = cells[i];
    return out;
}

std::vector<std::string> FillCells(TCellFill fill, std::int32_t columns, std::int32_t rows,
                                   std::int32_t (*random)()) {
    const std::int32_t n = std::max(columns, 0) * std::max(rows, 0);
    std::vector<std::string> out(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k) {
        std::string& cell = out[static_cast<std::size_t>(k)];
        switch (fill) {
            case TCellFill::Clear:
                break;
            case TCellFill::Random:
                cell = std::to_string(random ? random() % 100 : 0);
                break;
            case TCellFill::ZeroToN:
                cell = std::to_string(k);
                break;
            case TCellFill::OneToN:
                cell = std::to_string(k + 1);
                break;
            case TCellFill::CentredOnZero:
                // The integer half lies below zero: five cells give -2 to 2, four give -2 to 1.
                cell = std::to_string(k - n / 2);
                break;
        }
    }
    return out;
}

std::pair<double, double> LimitLabelValues(const std::vector<std::string>& cells) {
    double lo = 0, hi = 0;
    for (const std::string& text : cells) {
        const double v = TextToNumber(text);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    const auto lead = [](double v) { return std::pow(10.0, std::floor(std::log10(std::fabs(v)))); };
    // lead is the power of ten of the first digit, so 347 becomes 4 * 100 = 400 and, below, -0.23
    // becomes -3 * 0.1 = -0.3. The 1e-8 test keeps log10 away from 0.
    hi = std::fabs(hi) > 1e-8 ? std::ceil(hi / lead(hi)) * lead(hi) : 0;
    lo = std::fabs(lo) > 1e-8 ? std::floor(lo / lead(lo)) * lead(lo) : 0;
    if (lo == 0 && hi == 0) hi = 1;
    return {lo, hi};
}

namespace {

std::int32_t ClampCount(const std::string& text, std::int32_t most) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Text that starts with no number gives 1; whatever follows a number is ignored, so "12x" is
    // 12.
    if (end == text.c_str()) return 1;
    return static_cast<std::int32_t>(std::clamp<long>(v, 1, most));
}

}  // namespace

std::int32_t ClampColumnCount(const std::string& text) { return ClampCount(text, 100); }
std::int32_t ClampRowCount(const std::string& text) { return ClampCount(text, 1000); }

void FitKeepingProportions(std::int64_t& w, std::int64_t& h, std::int64_t limitWidth,
                           std::int64_t limitHeight) {
    if (w > limitWidth && w > 0) {
        h = h * limitWidth / w;
        w = limitWidth;
    }
    // Tests the height left by the width step: 400 x 300 within 200 x 100 becomes 200 x 150, then
    // 133 x 100. Smaller sizes are not enlarged.
    if (h > limitHeight && h > 0) {
        w = w * limitHeight / h;
        h = limitHeight;
    }
}

std::string LabelNumberText(double value) {
    char out[64];
    std::snprintf(out, sizeof out, "%.15g", value);
    return out;
}

}  // namespace tallisk
