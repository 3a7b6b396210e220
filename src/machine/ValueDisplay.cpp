/*
 * Builds one display line for a variable or a part property. GetValStr reads the property id and
 * reference kind from the flags, writes the qualified name, adds who refers to the item, and then
 * lists the values. Referrers are found by scanning the VarList of the parent, siblings and
 * children, where items lie in pairs: a name item carrying the code, then the target item.
 * Building a line is not purely reading, since an out-of-range connector index is reset in the
 * value on the way.
 */
#include "machine/ValueDisplay.h"

#include <cmath>
#include <vector>

#include "common/TextHelpers.h"
#include "machine/Exec.h"
#include "machine/ExecServices.h"
#include "machine/ValueConv.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"

namespace tallisk {

namespace {

// Measured over the whole text built so far, name and annotation included, and only after an item
// has been added, so a line can pass it by the length of one item.
constexpr std::size_t kTextLimit = 256;
constexpr std::int32_t kChildReference = 3;
constexpr std::int32_t kParentReference = 4;
constexpr std::int32_t kSiblingReference = 5;

std::string Quoted(const std::string& text) { return "\"" + EscapeText(text) + "\""; }

// Characters as the window counts them: UTF-16 units.
std::size_t CharacterCount(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char b : text) {
        if ((b & 0xC0) != 0x80) ++n;
        // A lead byte from 0xF0 on starts a four-byte character, which takes a surrogate pair in
        // UTF-16 and so counts twice; continuation bytes were not counted above.
        if (b >= 0xF0) ++n;
    }
    return n;
}

// Appends the items separated by " ,"; a text that grows beyond the limit gets ",,," after the
// separator and the list stops there.
template <class ItemText>
void AppendList(std::string& out, std::size_t count, ItemText item) {
    for (std::size_t i = 0; i < count; ++i) {
        out += item(i);
        // Leaves before the separator and the limit test, so a list that ends here never gets the
        // cut-off mark, however long it is.
        if (i + 1 == count) break;
        out += " ,";
        if (CharacterCount(out) > kTextLimit) {
            out += ",,,";
            break;
        }
    }
}

// An index past the end gives empty text. This matters for queued values, where the count comes
// from the current buffer but the element may be read from the next one.
std::string ElementText(std::uint8_t type, const TValBuffer& buffer, std::size_t i) {
    switch (type) {
        case ValDouble:
            return i < buffer.Doubles.size() ? FormatNumberWithPoint(buffer.Doubles[i]) : std::string();
        case ValInt:
            return i < buffer.Ints.size() ? std::to_string(buffer.Ints[i]) : std::string();
        case ValString:
            return i < buffer.Strings.size() ? Quoted(buffer.Strings[i]) : std::string();
        default:
            return {};
    }
}

std::size_t ElementCount(const TValData& v) {
    switch (v.ElemType) {
        case ValDouble:
            return v.Current.Doubles.size();
        case ValInt:
            return v.Current.Ints.size();
        case ValString:
            return v.Current.Strings.size();
        default:
            return 0;
    }
}

// Lists the connectors of the owner that share the VarIndex of the one at ConnectorIndex, starting
// from that position. With x 12.7, y 3.9 and a link to connector 0 of part B, connector 2 reads
// (Connector#2(12,-3)(B#0)): the y sign is flipped and both numbers are truncated.
std::string ConnectorBlock(TValData& value) {
    TObj* owner = value.Owner;
    if (value.ConnectorIndex == -1) return {};
    if (!owner || value.ConnectorIndex < 0 ||
        value.ConnectorIndex >= static_cast<std::int32_t>(owner->Connectors.size())) {
        // Forgets an index that no longer fits the owner's connectors, so later calls return at
        // the first test.
        value.ConnectorIndex = -1;
        return {};
    }
    const TConnector* first = owner->Connectors[static_cast<std::size_t>(value.ConnectorIndex)].get();
    const std::int32_t key = first ? first->VarIndex : -1;
    std::string out;
    for (std::size_t i = static_cast<std::size_t>(value.ConnectorIndex); i < owner->Connectors.size(); ++i) {
        const TConnector* c = owner->Connectors[i].get();
        if (!c || c->VarIndex != key) continue;
        out += "(Connector#" + std::to_string(i) + "(" + std::to_string(TruncateToInt32(c->RelX)) + "," +
               std::to_string(TruncateToInt32(-c->RelY)) + ")";
        for (const TConnector* linked : c->Links) {
            if (!linked) continue;
            out += "(" + (linked->Owner ? linked->Owner->Name : std::string()) + "#" +
                   std::to_string(linked->IndexInOwner()) + ")";
        }
        out += ")";
    }
    return out;
}

// The parts that refer to the property (or variable), and a variable's connectors.
std::string ReferrerAnnotation(TObj& part, std::int32_t id, TValData* value) {
    // The prefix tells the relation: @@ is the parent, @Name a sibling, a bare Name a child. A
    // parent, sibling B and child C together give "@@,@B,C". For a property the value is null and
    // the id decides; for a variable the id is 0 and the value pointer decides.
    std::string out;
    TObj* parent = part.Parent;
    if (parent && RefersTo(*parent, part, id, value)) out += "@@";
    if (parent) {
        for (const auto& sibling : parent->Children) {
            if (!sibling || sibling.get() == &part || !RefersTo(*sibling, part, id, value)) continue;
            out += (out.empty() ? "@" : ",@") + sibling->Name;
        }
    }
    for (const auto& child : part.Children) {
        if (!child || !RefersTo(*child, part, id, value)) continue;
        out += (out.empty() ? "" : ",") + child->Name;
    }
    if (value && value->ConnectorIndex != -1) {
        const bool hadItems = !out.empty();
        const std::string block = ConnectorBlock(*value);
        if (hadItems) out += ",";
        out += block;
    }
    return out;
}

std::string PropertyValueText(TObj& part, std::int32_t id) {
    switch (id) {
        case 1:
            return FormatNumberWithPoint(part.PagePos);
        case 2:
            return FormatNumberWithPoint(part.X);
        case 3:
            return FormatNumberWithPoint(part.Y);
        case 5:
            return FormatNumberWithPoint(part.Angle);
        case 6:
            return FormatNumberWithPoint(part.ScaleX);
        case 8:
            return FormatNumberWithPoint(part.ScaleY);
        case 4:
            return std::to_string(part.Alpha);
        case 7:
            return std::to_string(part.Width);
        case 9:
            return std::to_string(part.Height);
        case 11:
            return std::to_string(part.PageCount());
        case 13:
            return std::to_string(part.GetNameNumber());
        case 10:
            return Quoted(part.Text);
        case 15:
            return Quoted(part.GetPageName(part.CurPage));
        case 12:
            return "?";
        case 14: {
            std::string out;
            // Only a table part has cells to list; another kind, or a table for which the service
            // returns no cells, yields empty text.
            if (part.Kind != KindTable) return out;
            if (const std::vector<std::string>* cells = MachineTables().TableCells(part)) {
                AppendList(out, cells->size(), [&](std::size_t i) { return Quoted((*cells)[i]); });
            }
            return out;
        }
        default:
            return " = ...";
    }
}

}  // namespace

std::string FormatNumberWithPoint(double value) {
    std::string text = NumberText(value);
    if (text.find('.') == std::string::npos) text += ".";
    return text;
}

// Steps over the pairs two items at a time; the bound i + 1 skips a last name item that has no
// target.
bool RefersTo(const TObj& other, const TObj& part, std::int32_t id, const TValData* value) {
    for (std::size_t i = 0; i + 1 < other.VarList.size(); i += 2) {
        if (VarPropertyIdOf(other.VarList[i].Code) != id) continue;
        const TVarItem& target = other.VarList[i + 1];
        // Properties match by the target part, variables by the identity of the value object, not
        // by equal contents. A null value with id 0 matches nothing.
        if (id != 0 ? target.Part == &part : (value && target.Value == value)) return true;
    }
    return false;
}

// Matches on the part alone, which cannot identify a variable, hence the early return for id 0.
std::string GetReferringName(const TObj& part, std::int32_t id, const TObj& other) {
    if (id == 0) return {};
    for (std::size_t i = 0; i + 1 < other.VarList.size(); i += 2) {
        if (VarPropertyIdOf(other.VarList[i].Code) == id && other.VarList[i + 1].Part == &part)
            return other.VarList[i].Text;
    }
    return {};
}

// The order in which the candidates are collected decides which name wins. A referrer whose name
// is empty is passed over and the search goes on. A part without a parent asks only its children.
std::string FindPropertyReferrerName(TObj& part, std::int32_t id) {
    std::vector<const TObj*> others;
    if (TObj* parent = part.Parent) {
        others.push_back(parent);
        for (const auto& sibling : parent->Children) {
            if (sibling && sibling.get() != &part) others.push_back(sibling.get());
        }
    }
    for (const auto& child : part.Children) {
        if (child) others.push_back(child.get());
    }
    for (const TObj* other : others) {
        std::string name = GetReferringName(part, id, *other);
        if (!name.empty()) return name;
    }
    return {};
}

std::string GetValStr(TProgF* /*host*/, const std::string& name, std::int32_t flags, TValData* value,
                      TObj* part) {
    const std::int32_t id = VarPropertyIdOf(flags);
    const std::int32_t kind = VarScope(flags);
    // A nonzero id is a property, shown from the part alone; the value argument is ignored.
    if (id != 0) {
        if (!part) return name + " = ???";
        std::string out;
        std::string annotation;
        if (kind == kChildReference) {
            out = part->Name + "@";
        } else if (kind == kParentReference) {
            out = "@@";
        } else if (kind == kSiblingReference) {
            out = "@" + part->Name + "@";
        } else {
            out = "@";
            // Only an item shown without a reference kind lists its referrers; the three reference
            // forms name where the target lies instead.
            annotation = ReferrerAnnotation(*part, id, nullptr);
        }
        std::string shown = name;
        if (id == 14 && part->Kind == KindTable) {
            if (const std::vector<std::string>* cells = MachineTables().TableCells(*part)) {
                // A table with 3 columns, 2 rows and 6 cells is headed D[3][2]:6, replacing the
                // passed name.
                shown = "D[" + std::to_string(MachineTables().TableColumns(*part)) + "][" +
                        std::to_string(MachineTables().TableRows(*part)) +
                        "]:" + std::to_string(cells->size());
            }
        }
        out += annotation.empty() ? shown + " = " : shown + " <" + annotation + "> = ";
        out += PropertyValueText(*part, id);
        out += id < 30 || id == 43 ? " (ｼｽﾃﾑ変数)" : " (部品関数)";
        return out;
    }
    if (!value) return name + " = ???";
    TObj* owner = value->Owner;
    // Four question marks tell a value without an owner from a missing value, which shows three.
    // The owner is needed below for the name and the referrers.
    if (!owner) return name + " = ????";
    std::string out;
    std::string annotation;
    if (kind == kChildReference) {
        out = owner->Name + "@" + name;
    } else if (kind == kParentReference) {
        out = "@@" + name;
    } else if (kind == kSiblingReference) {
        out = "@" + owner->Name + "@" + name;
    } else {
        out = name;
        annotation = ReferrerAnnotation(*owner, 0, value);
    }
    // Shows at most four dimensions, even when DimCount is larger.
    for (int d = 0; d < value->DimCount && d < 4; ++d) out += "[" + std::to_string(value->Sizes[d]) + "]";
    if (!annotation.empty()) out += " <" + annotation + ">";
    out += " = ";
    const std::size_t count = ElementCount(*value);
    AppendList(out, count, [&](std::size_t i) { return ElementText(value->ElemType, value->Current, i); });
    // A value with a queued change gets a second list in parentheses, showing the elements as they
    // would stand afterwards: marked ones from the next buffer, the rest from the current one.
    // Current 1 and 2 with the second marked to become 5 gives "1. ,2. (1. ,5.)". Elements beyond
    // the end of NextMarks count as unmarked. If the first list already passed the limit, this one
    // stops after its first item.
    if (value->Queued) {
        out += " (";
        AppendList(out, count, [&](std::size_t i) {
            const bool next = i < value->NextMarks.size() && value->NextMarks[i];
            return ElementText(value->ElemType, next ? value->Next : value->Current, i);
        });
        out += ")";
    }
    return out;
}

}  // namespace tallisk
