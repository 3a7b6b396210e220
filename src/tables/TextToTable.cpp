#include "tables/TextToTable.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/Globals.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/SimMain.h"
#include "tables/TableObjData.h"
#include "tables/ValueObj.h"

namespace tallisk {

namespace {

// The table's caption: "@D" (the table's data name) in the text's look, just left of the table.
void AddLabel(TObj& table, std::int32_t fontSize, std::int32_t colour) {
    auto* label = new TObj(&table, "Label", KindText, -1);
    // "mousedragmode" and "mouseoveranim" share the drag byte.
    label->Settings.DragByte() = 0;
    auto* data = dynamic_cast<TTextObjData*>(label->KindData.get());
    if (!data) return;
    data->SetText(u"@D", fontSize, nullptr);
    data->SetTextColor(colour, nullptr);
    const IntRect r = data->MeasureText(0);
    label->FitSizeToRect(r.left, r.top, r.right, r.bottom, nullptr);
    data->Save(nullptr);
    label->SetX(-(table.Width / 2) - label->Width * label->ScaleX / 2);
    label->SetXFrom(nullptr, nullptr);
}

std::vector<TObj*> SiblingsOf(const TObj& part) {
    std::vector<TObj*> siblings;
    if (part.Parent)
        for (const auto& child : part.Parent->Children) siblings.push_back(child.get());
    return siblings;
}

}  // namespace

std::int32_t CountTableLines(const std::string& text) {
    std::int32_t breaks = 0;
    for (const char c : text) {
        if (c == '=' || c == '(') return 0;
        if (c == '\n') ++breaks;
    }
    return breaks;
}

void TTextToTable::TextPartToTable(TObj& part) {
    auto* text = dynamic_cast<TTextObjData*>(part.KindData.get());
    if (!text) return;
    const std::string typed = text->GetPlainText();
    // A line ends with its break: "1 2 3" Enter "4 5 6" Enter is two lines of a table, so the
    // breaks are counted before the trailing ones go.
    const std::int32_t lines = CountTableLines(typed);
    std::string content = typed;
    while (!content.empty() && (content.back() == '\r' || content.back() == '\n')) content.pop_back();
    // The part as it was, for the undo history; the conversion is one step of its own.
    const auto before = std::make_unique<TObj>(nullptr, part, false, -1);
    ChangeHub().EndUndoStep();
    const bool wasVertical = text->Vertical;
    if (wasVertical) {
        text->Vertical = false;
        const IntRect r = text->MeasureText(0);
        part.FitSizeToRect(r.left, r.top, r.right, r.bottom, nullptr);
    }
    const bool inTable = part.Parent && part.Parent->Kind == KindTable;
    const std::vector<TObj*> siblingsBefore = SiblingsOf(part);
    const std::int32_t kindBefore = part.Kind;
    // Two finished lines or more are a table; a label line and its text without a closing break
    // are a button.
    if (!inTable && lines > 1) {
        ToTable(part, content);
    } else {
        // A single line or a calculation comes alive as a value part.
        TValueObjF worker;
        worker.ConvertTextPart(part);
    }
    // What the conversion made lives from now on, as a part made any other way does.
    if (BoardRunning && SimMainF) {
        if (part.Kind != kindBefore) SimMainF->TakeIntoRun(part);
        for (TObj* sibling : SiblingsOf(part))
            if (std::find(siblingsBefore.begin(), siblingsBefore.end(), sibling) == siblingsBefore.end())
                SimMainF->TakeIntoRun(*sibling);
    }
    // The selection held the text while it was typed; kept on the new part it would take the next
    // click on an input or a box as a click that selects, not one that types or ticks.
    if (part.Kind != kindBefore && SimMainServices().FocusPart() == &part)
        SimMainServices().SelectRunObject(nullptr);
    ChangeHub().NotifyObjReplaced(before.get(), &part, -1, nullptr);
}

void TTextToTable::RetargetValuePart(TObj& moved, TObj& source) {
    TValueObjF worker;
    worker.RetargetValuePart(moved, source);
}

void TTextToTable::ToTable(TObj& part, const std::string& content) {
    std::int32_t fontSize = 0, colour = 0;
    const std::string font = DefaultTextFont(&part, part.Parent, fontSize, colour);
    const std::string oldName = part.Name;
    part.Rename("Table", false);
    ChangeHub().NotifyObjRenamed(oldName, part, nullptr);
    // The part itself as the sender: the conversion reports the whole replacement at its end.
    part.ChangeKind(KindTable, &part);
    auto* table = dynamic_cast<TTableObjData*>(part.KindData.get());
    if (!table) return;
    // Fields are separated by commas or blanks: "1 2 3" is three cells.
    table->ImportText(content, fontSize * 80 / 100, static_cast<std::uint32_t>(colour), font);
    AddLabel(part, fontSize, colour);
}

}  // namespace tallisk
