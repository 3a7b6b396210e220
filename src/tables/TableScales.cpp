// The ranges and steps of a chart's axes, chosen from the display record and the cells, and the
// mapping of categories and values to pixels.
#include <algorithm>
#include <cmath>

#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "parts/Obj.h"
#include "tables/TableObjData.h"

namespace tallisk {

namespace {

// A range text counts when it is not blank.
bool Given(const std::string& text) { return !Trim(text).empty(); }

// How many labels of the font fit along `extent` pixels, at least 1.
std::int32_t LabelCount(double extent, float fontSize) {
    return std::max(TruncToInt32(extent / (static_cast<double>(fontSize) * 3 + 1)), 1);
}

// The step cut to one significant digit (3.7 gives 3, 0.37 gives 0.3).
double OneDigit(double step) {
    const double p = std::pow(10.0, std::ceil(std::log10(std::abs(step))) - 1);
    return std::isfinite(p) && p > 0 ? step - std::fmod(step, p) : step;
}

// A range from the cells' extremes (`low` above `high` when no cell counted), the given texts
// taking their places, widened by 5 % on the sides that were not given.
void ChooseRange(double low, double high, const std::string& minText, const std::string& maxText, double& min,
                 double& max) {
    const bool minGiven = Given(minText);
    const bool maxGiven = Given(maxText);
    if (minGiven && maxGiven) {
        min = TextToNumber(minText);
        max = TextToNumber(maxText);
        return;
    }
    if (low > high) low = high = 0;
    if (minGiven) low = TextToNumber(minText);
    if (maxGiven) high = TextToNumber(maxText);
    const double range = high - low;
    min = minGiven ? low : (low >= 0 ? 0 : low - range * 0.05);
    max = maxGiven ? high : (high <= 0 ? 0 : high + range * 0.05);
}

// The step of a range: the given text (a hundredth of the range when that would make more than
// 100 steps), else one significant digit of the range over the labels that fit.
double ChooseStep(double range, const std::string& stepText, double extent, float fontSize) {
    if (Given(stepText)) {
        double step = TextToNumber(stepText);
        if (step == 0) step = 1;
        if (TruncToInt32(range / step) > 100) step = range * 0.01;
        return step;
    }
    return OneDigit(range / LabelCount(extent, fontSize));
}

// The value axis rounded out to its step, unless given; a reversed scale steps downward.
void ChooseValueScale(double& min, double& max, double& step, const std::string& minText,
                      const std::string& maxText, const std::string& stepText, double extent,
                      float fontSize) {
    const double range = std::abs(max - min);
    if (range == 0) {
        max += 1;
        step = 1;
        return;
    }
    step = ChooseStep(range, stepText, extent, fontSize);
    if (step == 0 || !std::isfinite(step)) step = 1;
    if (min < max) {
        if (!Given(minText)) min = std::floor(min / step) * step;
        if (!Given(maxText)) max = std::ceil(max / step) * step;
    } else {
        if (!Given(minText)) min = std::ceil(min / step) * step;
        if (!Given(maxText)) max = std::floor(max / step) * step;
        step = -step;
    }
}

}  // namespace

TTableObjData::ShownRange TTableObjData::ComputeShownRange(const TTableDisplay& d) const {
    ShownRange r;
    // The stored last row, last column and select column count from 1; 0, below or past the grid
    // stands for the default.  Taken one down in 64 bits: the least word too is below.
    auto fromOne = [](std::int32_t stored, std::int32_t count, std::int32_t none) {
        const std::int64_t at = std::int64_t{stored} - 1;
        return at < 0 || at >= count ? none : static_cast<std::int32_t>(at);
    };
    r.firstRow = d.rows;
    r.lastRow = fromOne(d.rowe, rowcount, rowcount - 1);
    const double p = Owner().PagePos;
    if (std::int64_t{r.lastRow} - r.firstRow < std::int64_t{rowcount} - 1 && p != 0) {
        const std::int64_t n = std::int64_t{r.lastRow} - r.firstRow + 1;
        r.firstRow = TruncToInt32(static_cast<double>(n) * p + 0.5);
        r.lastRow =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(r.firstRow + n - 1, INT32_MIN, INT32_MAX));
        if (r.firstRow >= rowcount) r.firstRow = rowcount - 1;
        if (r.lastRow >= rowcount) r.lastRow = rowcount - 1;
    }
    r.firstCol = d.cols;
    r.lastCol = fromOne(d.cole, colcount, colcount - 1);
    r.selectColumn = fromOne(d.selectcol, colcount, -1);
    return r;
}

bool TTableObjData::RowPasses(std::int32_t selectColumn, std::int32_t row) const {
    return selectColumn < 0 || CellNumber(selectColumn, row) > 0;
}

void TTableObjData::ComputeScales(const TTableSettings& s, const TTableDisplay& d, std::int32_t width,
                                  std::int32_t height) {
    const ShownRange r = ComputeShownRange(d);
    FirstRow = r.firstRow;
    LastRow = r.lastRow;
    FirstCol = r.firstCol;
    LastCol = r.lastCol;
    const bool sideways = Horizontal && d.disptype >= 1 && d.disptype <= 3;
    const std::string& minText = sideways ? d.xmin : d.ymin;
    const std::string& maxText = sideways ? d.xmax : d.ymax;
    const std::string& stepText = sideways ? d.xinc : d.yinc;
    const std::string& categoryStepText = sideways ? d.yinc : d.xinc;

    CatMin = 0;
    if (r.selectColumn < 0) {
        CatMax = static_cast<double>(std::int64_t{LastRow} - FirstRow);
    } else {
        std::int64_t passing = 0;
        for (std::int32_t row = FirstRow; row <= LastRow; ++row) passing += RowPasses(r.selectColumn, row);
        CatMax = static_cast<double>(passing);
    }
    if (d.disptype == 6) CatMax += 1;
    if (CatMax == 0) CatMax = 1;
    if (Given(categoryStepText)) {
        CatStep = TextToNumber(categoryStepText);
        if (CatStep == 0) CatStep = 1;
    } else {
        CatStep = std::ceil(std::abs(CatMax - CatMin) / LabelCount(Horizontal ? height : width, s.fontsize));
    }

    double low = 1e300;
    double high = -1e300;
    if (!Given(minText) || !Given(maxText)) {
        for (std::int32_t row = FirstRow; row <= LastRow; ++row) {
            if (!RowPasses(r.selectColumn, row)) continue;
            double sum = 0;
            for (std::int32_t col = FirstCol; col <= LastCol; ++col) {
                const double v = CellNumber(col, row);
                sum += v;
                if (!d.stack) {
                    low = std::min(low, v);
                    high = std::max(high, v);
                }
            }
            if (d.stack) high = std::max(high, sum);
        }
        // Stacked series start at 0; without a row there is no range at all.
        if (d.stack && high != -1e300) low = 0;
    }
    ChooseRange(low, high, minText, maxText, ValueMin, ValueMax);
    ChooseValueScale(ValueMin, ValueMax, ValueStep, minText, maxText, stepText, sideways ? width : height,
                     s.fontsize);
}

void TTableObjData::ComputeXYScales(const TTableSettings& s, const TTableDisplay& d, std::int32_t width,
                                    std::int32_t height) {
    const ShownRange r = ComputeShownRange(d);
    const std::int32_t xColumn = r.firstCol;
    const std::int32_t yColumn = r.firstCol + 1 <= r.lastCol ? r.firstCol + 1 : r.firstCol;
    auto extremes = [&](std::int32_t column, double& low, double& high) {
        low = 1e300;
        high = -1e300;
        for (std::int32_t row = r.firstRow; row <= r.lastRow; ++row) {
            if (!RowPasses(r.selectColumn, row)) continue;
            const double v = CellNumber(column, row);
            low = std::min(low, v);
            high = std::max(high, v);
        }
    };
    double low = 0;
    double high = 0;
    extremes(xColumn, low, high);
    ChooseRange(low, high, d.xmin, d.xmax, CatMin, CatMax);
    const double range = std::abs(CatMax - CatMin);
    if (range == 0) {
        CatMax += 1;
        CatStep = 1;
    } else {
        CatStep = ChooseStep(range, d.xinc, width, s.fontsize);
        if (CatStep == 0 || !std::isfinite(CatStep)) CatStep = 1;
    }
    extremes(yColumn, low, high);
    ChooseRange(low, high, d.ymin, d.ymax, ValueMin, ValueMax);
    ChooseValueScale(ValueMin, ValueMax, ValueStep, d.ymin, d.ymax, d.yinc, height, s.fontsize);
}

std::int32_t TTableObjData::CategoryPosition(std::int32_t i, std::int32_t n, std::int32_t extent,
                                             std::int32_t origin) const {
    const double at = n > 1 ? static_cast<double>(extent) * i / (n - 1) : extent * 0.5;
    return TruncToInt32(at + origin + 0.5);
}

std::int32_t TTableObjData::ValuePosition(double v, std::int32_t extent, std::int32_t origin) const {
    double range = ValueMax - ValueMin;
    if (std::abs(range) < 1e-8) range = 1;
    const double fraction = (v - ValueMin) / range;
    const double at =
        Horizontal ? extent * fraction + origin + 0.5 : extent - extent * fraction + origin + 0.5;
    return static_cast<std::int32_t>(std::floor(std::clamp(std::isnan(at) ? 0.0 : at, -100000.0, 100000.0)));
}

TTablePoint TTableObjData::XYPosition(double vx, double vy, std::int32_t width, std::int32_t height,
                                      std::int32_t x0, std::int32_t y0) const {
    double xr = CatMax - CatMin;
    if (std::abs(xr) < 1e-8) xr = 1;
    double yr = ValueMax - ValueMin;
    if (std::abs(yr) < 1e-8) yr = 1;
    return {TruncToInt32(width * (vx - CatMin) / xr + x0 + 0.5),
            TruncToInt32(height - height * (vy - ValueMin) / yr + y0 + 0.5)};
}

}  // namespace tallisk
