// Values that reach a table from outside: parts laid on it, connectors whose feeding parts learn
// their weights from the table's target value, and the card tables of old boards.
#include <algorithm>
#include <cmath>

#include "common/NumberText.h"
#include "machine/ConnectorFlow.h"
#include "machine/ValueConv.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "tables/TableObjData.h"
#include "tables/TableServices.h"

namespace tallisk {

namespace {

// The lines of a text: split at CR LF, CR or LF.
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            // A moved-from string has no defined content, so it is emptied before it is used
            // again.
            line.clear();
            // Skips the LF of a CR LF pair, which would otherwise add an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // A closing line break adds no empty line, so "a\r\n" is one line, but an empty text still
    // gives one empty line.
    if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
    return lines;
}

// What a part holds as lines: a table's cells, a text part's lines, else those of the first
// table or text part on its current page.
std::vector<std::string> PartLines(TObj& part) {
    if (TTableObjData* table = TableData(part)) return table->Cells;
    if (part.Kind == KindText) return TextLines(part.Text);
    if (part.CurPage >= 0 && part.CurPage < part.PageCount()) {
        for (const auto& placement : part.PageList[static_cast<std::size_t>(part.CurPage)].Placements) {
            TObj* child = placement ? placement->Child : nullptr;
            // The first such child decides, even when it turns out to hold no lines.
            if (child && (child->Kind == KindTable || child->Kind == KindText)) return PartLines(*child);
        }
    }
    return {};
}

// The number of the part's first line; a part without lines counts as 0 in a sum.
double FirstValue(TObj& part) {
    const std::vector<std::string> lines = PartLines(part);
    return lines.empty() ? 0 : TextToNumber(lines.front());
}

// The script put in front of a card table's expression, chosen by its comment.
std::string CardScript(const std::string& comment) {
    // Each script ends in CR LF, so the table's own expression starts on a new line behind it.
    static const std::pair<const char*, const char*> kScripts[] = {
        {"BA_0",
         "if(@r){@@Set(\"Card\",\"Show\");}else{@@Set(\"Card\",\"Hide\");}\r\n"
         "if(@d){@@Set(\"Card\",\"Anser\");}\r\n"},
        {"BA_1", "@@Set(\"Card\",\"Move\"!!@d);\r\n"},
        {"FL_0", "if(@d){@@Set(\"Card\",\"Step0\");}\r\n"},
        {"FL_20", "if(@d){@@Set(\"Card\",\"Step20\");}\r\n"},
        {"FL_40", "if(@d){@@Set(\"Card\",\"Step40\");}\r\n"},
        {"FL_60", "if(@d){@@Set(\"Card\",\"Step60\");}\r\n"},
        {"FL_80", "if(@d){@@Set(\"Card\",\"Step80\");}\r\n"},
        {"FL_100", "if(@d){@@Set(\"Card\",\"Step100\");}\r\n"},
    };
    // An empty comment adds no script, while one that equals none of the names gets the message
    // script at the end.
    if (comment.empty()) return {};
    for (const auto& [name, script] : kScripts) {
        if (comment == name) return script;
    }
    return "if(@d){@@Set(\"Message\",@t);}\r\n";
}

}  // namespace

// Puts a new list into Cells and calls SetCellsFromStrings, with the earlier cells, only when
// something changed. A list of another length also changes the number of cells. An empty list is
// ignored, so clearing the table takes a list of one empty text.
void TTableObjData::ApplyInputStrings(const std::vector<std::string>& list) {
    if (list.empty()) return;
    const std::vector<std::string> before = Cells;
    if (list.size() == Cells.size()) {
        for (std::size_t i = 0; i < Cells.size(); ++i) {
            if (Cells[i] != list[i]) Cells[i] = list[i];
        }
    } else {
        Cells = list;
    }
    if (Cells != before) SetCellsFromStrings(nullptr, &before, nullptr);
}

// Acts only in mouse mode 2. One part on the table hands over its lines, several are reduced to
// the sum of their first values, and no part, or enabled input, leaves a single empty cell.
void TTableObjData::ApplyHoverInput(bool /*over*/, TObj* /*other*/) {
    TObj& owner = Owner();
    if (owner.GetMouseMode() != 2) return;
    if (HasInputEnabled()) {
        ApplyInputStrings({""});
        return;
    }
    const std::vector<TObj*> parts = TableServices().PartsOverPart(owner);
    if (parts.empty()) {
        ApplyInputStrings({""});
    } else if (parts.size() == 1) {
        std::vector<std::string> lines = PartLines(*parts.front());
        // ApplyInputStrings ignores an empty list and would keep the old cells, so a part without
        // lines passes one empty line.
        if (lines.empty()) lines.emplace_back();
        ApplyInputStrings(lines);
    } else {
        double sum = 0;
        for (TObj* part : parts) sum += FirstValue(*part);
        // The sum goes into every existing cell, so their number stays; a sum of 0 becomes an
        // empty text.
        const std::string text = sum == 0 ? std::string() : NumberText(sum);
        if (std::any_of(Cells.begin(), Cells.end(), [&](const std::string& c) { return c != text; }))
            ApplyInputStrings(std::vector<std::string>(Cells.size(), text));
    }
}

// Takes the first cell as the target for the sum of the connected sources and spreads the
// difference over their weights. Returns false when the table is already training or has no
// sources, and true otherwise, also when the target is already met. The Training flag ends the
// recursion when feeding tables form a ring.
bool TTableObjData::ReadConnectorInputs() {
    if (Training) return false;
    TObj& owner = Owner();
    std::vector<TConnector*> links;
    // Searches the table's own connectors, then those of its parents, and stops at the first
    // connector with sources. A parent that has no parent itself is not searched.
    for (TObj* part = &owner; part && links.empty();
         part = part->Parent && part->Parent->Parent ? part->Parent : nullptr) {
        for (const auto& connector : part->Connectors) {
            if (connector->FindTargetPart(*part) != &owner) continue;
            links = CollectSources(*connector, &owner, false);
            if (!links.empty()) break;
        }
    }
    if (links.empty()) return false;
    const double sum = SumSources(links);
    const double target = TextToNumber(Cells.empty() ? std::string() : Cells.front());
    const double diff = target - sum;
    if (std::abs(diff) < 1e-8) return true;
    const std::vector<TSourceTriple> triples = BuildSourceTriples(links);
    double squares = 0;
    for (const TSourceTriple& t : triples) {
        const double in = t.W && t.In ? t.In->GetFirstNumber() : 0;
        squares += in * in;
    }
    Training = true;
    // With all inputs practically 0 no weight could move the sum, and the shares would divide by
    // almost nothing.
    if (squares >= 1e-8) {
        for (const TSourceTriple& t : triples) {
            if (!t.W || !t.In) continue;
            const double w = t.W->GetFirstNumber();
            const double in = t.In->GetFirstNumber();
            // Each input takes a share of the difference by its square. Weights 1 and 1 on inputs
            // 1 and 2 give 3; for a target of 8 the difference 5 splits into 1 and 4, so the
            // weights become 2 and 3, and 2 * 1 + 3 * 2 = 8.
            const double share = in * in / squares;
            // Besides skipping inputs without influence, this keeps the divisions by the input
            // below away from 0.
            if (share < 1e-8) continue;
            const double delta = share * diff;
            const double product = w * in;
            const double goal = product + delta;
            double weight = goal / in;
            TTableObjData* feeder = t.Table ? TableData(*t.Table) : nullptr;
            if (feeder) {
                // Half the change goes to the weight, half to the table that feeds "in".
                const double half = (product + delta / 2) / in;
                if (std::abs(half) >= 1e-8) {
                    if (feeder->Cells.empty()) feeder->Cells.emplace_back();
                    const std::string old = feeder->Cells.front();
                    // The feeder's target is what the half-changed weight needs to reach the goal:
                    // weight 2, input 3 and a change of 6 give goal 12, half weight 3 and feeder
                    // target 4.
                    feeder->Cells.front() = NumberText(goal / half);
                    // The feeder trains its own sources in turn. If it returns false, its old cell
                    // comes back and the weight computed above carries the whole change.
                    if (feeder->ReadConnectorInputs()) {
                        weight = half;
                    } else {
                        feeder->Cells.front() = old;
                    }
                }
            }
            t.W->SetNumber(weight);
        }
        // Summed again after training, so the table shows what its sources now give rather than
        // the typed target.
        const std::vector<std::string> list{NumberText(SumSources(links))};
        SetCellsFromStrings(&list, nullptr, &owner);
    }
    Training = false;
    return true;
}

// Adds the script for the part's comment in front of its expression and compiles it, for format 8
// with a button display only. Other formats are just cleared.
void TTableObjData::ConvertLegacyCardScripts() {
    if (!LegacyCardFormat) return;
    TObj& owner = Owner();
    if (LegacyCardFormat == 8 && HasButtonDisplay()) {
        const std::string script = CardScript(owner.Memo);
        if (!script.empty()) {
            owner.ExprSource = script + owner.ExprSource;
            ProgServices().CompileObject(owner, false);
        }
    }
    // Cleared in every case, so a second call cannot put the script in front again.
    LegacyCardFormat = 0;
}

void TTableObjData::CompleteAfterRead() { ConvertLegacyCardScripts(); }

}  // namespace tallisk
