#pragma once
// The "Min" and "Max" labels of a chart: small table parts at the chart's left edge whose value
// becomes the chart's y-axis limit.
#include <string>

namespace tallisk {

class TObj;

// Adds a label part `name` ("Min" at the bottom, "Max" at the top) showing `text` to the chart.
void AddLimitLabel(TObj& chart, const std::string& name, const std::string& text);
// Takes every "Min" and "Max" child off the chart.
void RemoveLimitLabels(TObj& chart);

}  // namespace tallisk
