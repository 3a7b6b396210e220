/*
 * Builds the one-cell table parts that stand at a chart's left edge as its axis limits and takes
 * them off again by name; "Min" and "Max" tie both halves together and also complete the property
 * name in each label's script.
 */
#include "tables/TableLimitLabels.h"

#include <vector>

#include "parts/Obj.h"
#include "parts/Services.h"
#include "tables/TableObjData.h"

namespace tallisk {

void AddLimitLabel(TObj& chart, const std::string& name, const std::string& text) {
    auto* label = new TObj(&chart, name, KindTable, chart.CurPage);
    auto* data = dynamic_cast<TTableObjData*>(label->KindData.get());
    if (!data) return;
    data->SetSize(1, 1, false);
    data->SetProperty("fontsize", -1, "20", false);
    data->SetProperty("framelinetype", -1, "0", false);
    data->SetProperty("WallType", -1, "0", true);
    data->SetProperty("YScaleAlign", -1, "2", true);
    label->SetSize(100, 40, nullptr);
    data->Cells.assign(1, text);
    // A chart 400 wide and a label 100 wide give -200 - 50 = -250.
    label->SetX(-(chart.Width / 2) - (label->Width / 2));
    // Y grows upward: the minimum at the chart's bottom edge, the maximum at its top.
    label->SetY(name == "Min" ? -(chart.Height / 2) : chart.Height / 2);
    // A value typed into the label becomes the chart's axis limit.
    label->ExprSource = "@@Set(\"Y" + name + "\",@D[0][0]);\r\n";
    ProgServices().CompileObject(*label, true);
    ProgServices().RecompileReferrers(*label);
    if ((label->Settings.DragByte() & 0x0F) == 0) label->Settings.DragByte() |= 4;
    label->PlaceOnAllPages();
    data->Save(false);
    TObj::SetLockFlag(*label, true);
}

void RemoveLimitLabels(TObj& chart) {
    // Gathered first, because taking a label off its parent alters the child list that the loop
    // walks.
    std::vector<TObj*> labels;
    for (const auto& child : chart.Children)
        if (child->Name == "Max" || child->Name == "Min") labels.push_back(child.get());
    for (TObj* label : labels) label->RemoveFromParent(-1, nullptr);
}

}  // namespace tallisk
