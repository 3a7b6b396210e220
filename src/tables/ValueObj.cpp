/*
 * Builds and rewires the small parts that surround a script variable on the board: labels,
 * one-cell input tables, push buttons, function and store parts, and the text shown when a script
 * does not compile. The value_parts helpers read and set up single parts, and the worker's methods
 * combine them with the compiler. An input part is built in a fixed order: table settings, label,
 * size, position, connector, script, and last the notice to the change hub, since later steps use
 * the sizes set by earlier ones. TextColor is shared by the tables and labels made here, and
 * ResultPart is set here only when a script fails to compile.
 */
#include "tables/ValueObj.h"

#include <cmath>
#include <memory>

#include "common/TextHelpers.h"
#include "expr/Prog.h"
#include "kinds/DrawObjData.h"
#include "kinds/TextObjData.h"
#include "machine/ValuePartServices.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Codec.h"
#include "tables/TableObjData.h"
#include "tables/ValueObjInternal.h"

namespace tallisk {

namespace value_parts {

// Null for a part of another kind, and also for a text part whose data is absent or of another
// class, so callers test the result before using it.
TTextObjData* TextData(TObj& part) {
    return part.Kind == KindText ? dynamic_cast<TTextObjData*>(part.KindData.get()) : nullptr;
}

std::string PartText(TObj& part) {
    if (TTextObjData* text = TextData(part)) return text->GetPlainText();
    return part.Text;
}

void SetPartText(TObj& part, const std::string& text, std::int32_t fontSize) {
    if (TTextObjData* data = TextData(part)) {
        data->SetText(platform::Utf8ToUtf16(text), fontSize, nullptr);
        data->ApplyPendingText(nullptr);
    }
}

void SetupTable(TObj& part, double fontSize, std::int32_t cols, std::int32_t rows, std::int32_t colour) {
    TTableObjData* table = TableData(part);
    if (!table) return;
    table->Settings.fontsize = static_cast<float>(fontSize);
    table->SetSize(cols, rows, false);
    // Set again after SetSize, so the size holds both while the grid is built and afterwards,
    // whatever SetSize does to the settings.
    table->Settings.fontsize = static_cast<float>(fontSize);
    table->Settings.framelinewidth = 2;
    table->Settings.fontcolor = static_cast<std::uint32_t>(colour);
}

void SetDisplays(TObj& part, const char* keyword, const std::string& value) {
    if (TTableObjData* table = TableData(part)) table->SetProperty(keyword, -1, value, false);
}

std::int32_t ButtonEdge(TObj& part) {
    TTableObjData* table = TableData(part);
    return table && !table->Displays.empty() ? table->Displays.front()->imgsize : 10;
}

// A backward search that starts at position 0 can match only at the very front, so the rest of the
// text is not scanned.
bool BeginsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string WithoutPrefix(const std::string& name) {
    std::string label = Trim(name);
    // "@@" is tested first because such a name also contains a single "@" and would otherwise lose
    // only one character.
    if (label.find("@@") != std::string::npos)
        label.erase(0, 2);
    else if (label.find('@') != std::string::npos)
        label.erase(0, 1);
    // The second trim takes blanks that followed the prefix: "@@ x" becomes " x" and then "x".
    return Trim(label);
}

// The result points into the page's own list and must not be freed. It is null when the current
// page index is out of range or the child has no placement there.
TPlacement* PlacementOn(TObj& parent, TObj& child) {
    if (parent.CurPage < 0 || parent.CurPage >= parent.PageCount()) return nullptr;
    for (auto& placement : parent.PageList[static_cast<std::size_t>(parent.CurPage)].Placements)
        if (placement->Child == &child) return placement.get();
    return nullptr;
}

// A snapshot of pointers the caller does not own. Placements without a child are skipped, so each
// entry can be dereferenced; an invalid current page gives an empty list.
std::vector<TObj*> CurrentPageParts(TObj& parent) {
    std::vector<TObj*> parts;
    if (parent.CurPage < 0 || parent.CurPage >= parent.PageCount()) return parts;
    for (auto& placement : parent.PageList[static_cast<std::size_t>(parent.CurPage)].Placements)
        if (placement->Child) parts.push_back(placement->Child);
    return parts;
}

// Counts UTF-8 characters by skipping continuation bytes, whose top bits are 10. "あ" is E3 81 82
// and counts as 1, where size() would say 3.
std::size_t CharCount(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::int32_t SafeFontSize(std::int32_t size, const TObj& part) {
    const TObj* root = part.Root ? part.Root : &part;
    return size < 1 || size > root->Width ? 20 : size;
}

}  // namespace value_parts

using namespace value_parts;

// A shown height of 40 gives scale 1, for a cell of 160 by 40. When the cell would be wider than
// the root, the scale drops to root width / 160 and the caller's font size shrinks in the same
// ratio. A height of 80 gives 2, so 320 wide; on a root 240 wide the scale becomes 1.5 and font
// size 20 becomes 15.
double TValueObjF::TextScale(const TObj& part, std::int32_t& fontSize) {
    double s = part.Height * part.GetScaleY() * 0.025;
    const TObj* root = part.Root ? part.Root : &part;
    if (s * 160 > root->Width && s > 0) {
        const double narrower = root->Width * 0.00625;
        fontSize = static_cast<std::int32_t>(fontSize * narrower / s);
        s = narrower;
    }
    return s;
}

TObj* TValueObjF::MakeLabel(TObj& owner, const std::string& text, std::int32_t fontSize, TObj* style) {
    auto* label = new TObj(&owner, "Label", KindText, 0x8000);
    if (TTextObjData* data = TextData(*label)) {
        data->ImportText("*", style, 1000);
        data->SetText(platform::Utf8ToUtf16(text), fontSize, nullptr);
        // The top byte is forced to FF so the label is opaque: 0x0000FF becomes 0xFF0000FF.
        data->SetTextColor(TextColor | static_cast<std::int32_t>(0xFF000000u), nullptr);
        data->ApplyPendingText(nullptr);
        data->Save(nullptr);
    }
    // "mousedragmode" lives in the drag byte.
    label->Settings.DragByte() = 0;
    return label;
}

// Collects the variable names first, then makes one part for each, stacked downwards from the
// value part (part Y grows upwards). Without tokens or a parent nothing is made.
void TValueObjF::MakeInputParts(TObj& value, const std::string& bound, const std::vector<TTypedToken>& tokens,
                                double scale, std::int32_t fontSize) {
    if (tokens.empty() || !value.Parent) return;
    TObj& parent = *value.Parent;
    std::vector<std::string> names;
    for (const TTypedToken& t : tokens) {
        if ((t.Kind != TkIdentifier && t.Kind != TkArrayName) || t.Text == "@") continue;
        // Names that carry an "@" are left out, and so is the variable the value part is bound to:
        // with bound "@@y", the tokens x, y, x leave only x. Order of first appearance is kept.
        if (t.Text.find('@') != std::string::npos || "@@" + t.Text == bound) continue;
        if (std::find(names.begin(), names.end(), t.Text) == names.end()) names.push_back(t.Text);
    }
    // This is the top edge of the next part. A value part at Y 100 and 40 high gives 75; parts 40
    // high then get their centres at 55 and 10, with gaps of 5.
    double y = std::trunc(value.Y - std::trunc(value.Height / 2) - 5);
    TObj* root = value.Root ? value.Root : &value;
    TObj* style = DrawingModuleServices().FindTextStyleSource(root, 0, nullptr);
    const bool buttons = bound == "*";
    for (const std::string& n : names) {
        const std::string m = "@@" + n;
        // The display takes the variable, the variable takes the display, and the display reads it
        // back, so it ends up showing what the variable holds.
        const std::string binding = "@d=" + m + ";\r\n" + m + "=@d;\r\n" + "@d=" + m + ";\r\n";
        if (!buttons) {
            bool shown = false;
            // An input already on the page is recognised by its exact script text, so a change to
            // how the binding is written makes older inputs go unnoticed and be doubled. A skipped
            // name takes no room in the stack. Buttons are made without this check.
            for (TObj* sibling : CurrentPageParts(parent))
                shown = shown || (sibling->Kind == KindTable && sibling->ExprSource == binding);
            if (shown) continue;
        }
        auto& part = *new TObj(&parent, n, KindTable, 0x8000);
        if (buttons) {
            SetDisplays(part, "disptype", "8");
            part.Settings.MouseByte() = 2;
        }
        SetupTable(part, 18.0, 1, 1, TextColor);
        TObj& label = *MakeLabel(part, buttons ? Trim(n) : WithoutPrefix(n), fontSize, style);
        if (buttons) {
            // The button is fitted round its label, with the edge on both sides: edge 10 and a
            // label of 50 by 24 give 70 by 44.
            const std::int32_t e = ButtonEdge(part);
            part.SetSize(2 * e + label.Width, 2 * e + label.Height, nullptr);
        } else {
            part.SetSize(static_cast<std::int32_t>(scale * 160), static_cast<std::int32_t>(scale * 40),
                         nullptr);
            // Puts the label's right edge on the table's left edge. Widths 50 and 160 give X -105,
            // so the label spans -130 to -80 and the table starts at -80.
            label.SetX(-(std::trunc(label.Width / 2) + std::trunc(part.Width / 2)));
        }
        part.SetX(value.X);
        double partY = y - std::trunc(part.Height / 2);
        // Directly on the board, the centre goes no lower than the bottom edge, so a long stack
        // does not run out of sight.
        if (&parent == root && -std::trunc(root->Height / 2) > partY) partY = -std::trunc(root->Height / 2);
        part.SetY(partY);
        part.SetAlpha(192);
        EnsureValueConnector(part, true);
        y -= part.Height + 5;
        if (buttons) {
            // The button's script only writes the variable and never loads the display from it, so
            // one compile is enough.
            part.ExprSource = "if(@d){\r\n  " + m + "=1,\r\n  " + m + "#=0;\r\n}\r\n";
            ProgF->CompileObject(part, true);
        } else {
            // The one-way script comes first, so the display can take the variable's value before
            // a statement exists that writes back. The full binding stored next is the text
            // searched for above.
            part.ExprSource = "@d=" + m + ";\r\n";
            ProgF->CompileObject(part, true);
            part.ExprSource = binding;
            ProgF->CompileObject(part, true);
            if (&parent != root) part.PlaceOnAllPages();
        }
        ChangeHub().NotifyObjReplaced(nullptr, &part, -1, nullptr);
    }
}

// Can be called again on the same part: an existing first connector keeps its place and only
// changes between input and output. Size the part before the first call, because the connector's
// offset is taken from its height.
void TValueObjF::EnsureValueConnector(TObj& part, bool input) {
    if (!ValuePartBoard().AddConnectorInTable()) return;
    if (part.Connectors.empty()) {
        auto connector = std::make_unique<TConnector>();
        connector->Owner = &part;
        TTableObjData* table = TableData(part);
        // Buttons get the connector at the middle of the bottom edge, other parts at their centre.
        connector->RelY = table && table->HasButtonDisplay() ? -std::trunc(part.Height / 2) : 0;
        connector->Radius = 10;
        part.Connectors.push_back(std::move(connector));
        // The local pointer is empty after the move, so the connector is reached through the list.
        part.Connectors.back()->UpdateAbsolutePosition();
    }
    part.Connectors.front()->Kind = input ? FixInput : FixOutput;
}

void TValueObjF::ShowSyntaxError(TObj& failed, TObj& anchor) {
    std::string text = " syntax error ";
    const TObj* root = failed.Root ? failed.Root : &failed;
    // Goes from the last message to the first and takes only those of the failed part. Text before
    // the first "(" is cut off, so "abc(3) bad" shows as "(3) bad"; a message without a bracket is
    // shown whole.
    for (auto it = root->MessageList.rbegin(); it != root->MessageList.rend(); ++it) {
        if (it->Part != &failed) continue;
        const std::size_t open = it->Text.find('(');
        text += "\r\n" + (open == std::string::npos ? it->Text : it->Text.substr(open));
    }
    // The added line tells the user that an if statement cannot be used inside a repetition and
    // that the ? operator should be used.
    if (RangeForm && IfCount > 0) text += "\r\n繰返し内ではif文は使えません。演算子?を使って下さい。";
    auto& label = *new TObj(&anchor, "Label", KindText, 0x8000);
    SetPartText(label, text, 20);
    label.SetX(0);
    // The label's top edge meets the anchor's bottom edge. The text has to be set before this,
    // since the label's height depends on it.
    label.SetY(-std::trunc(anchor.Height / 2) - std::trunc(label.Height / 2));
    label.Settings.DragByte() = 0;
}

// Makes sure a child of this name is visible on the parent's current page, then selects it. An
// existing child only gets a placement there; a missing one is created as a text part showing its
// own name. If several children share the name, the last one is used.
void TValueObjF::EnsureReferencedPart(TObj& parent, const std::string& name, std::int32_t fontSize) {
    TObj* found = nullptr;
    for (auto& child : parent.Children)
        if (child->Name == name) found = child.get();
    if (found) {
        if (!parent.ShowsAtPagePos(found, parent.CurPage) && parent.CurPage >= 0 &&
            parent.CurPage < parent.PageCount()) {
            // The undo record is taken before the page changes, so it holds the state without the
            // new placement.
            ChangeHub().RecordParentChildUndo(parent, nullptr);
            auto placement = std::make_unique<TPlacement>();
            // The placement starts from the part's own position, scale, angle and alpha, so the
            // part appears here as those values describe it.
            placement->Child = found;
            placement->Alpha = static_cast<std::int16_t>(found->Alpha);
            placement->X = found->X;
            placement->Y = found->Y;
            placement->ScaleX = found->ScaleX;
            placement->ScaleY = found->ScaleY;
            placement->Angle = found->Angle;
            placement->PagePos = found->PagePos;
            parent.PageList[static_cast<std::size_t>(parent.CurPage)].Placements.push_back(
                std::move(placement));
            ChangeHub().NotifyParentChildChanged(parent, nullptr);
        }
    } else {
        found = new TObj(&parent, name, KindText, 0x8000);
        if (TTextObjData* data = TextData(*found)) {
            data->SetText(platform::Utf8ToUtf16(name), fontSize, nullptr);
            data->SetTextColor(TextColor | static_cast<std::int32_t>(0xFF000000u), nullptr);
            data->ApplyPendingText(nullptr);
            data->Save(nullptr);
        }
        found->Text = Trim(name);
        if (parent.Parent) found->SetY(fontSize);
        ChangeHub().NotifyObjReplaced(nullptr, found, -1, nullptr);
    }
    SimMainServices().SelectRunObject(found);
}

// Returns the lowest free name: with children b0 and b2 it gives b1. The search ends because k
// children can block at most k names. The part's own present name counts as taken too.
std::string TValueObjF::FreeSiblingName(const TObj& part) {
    if (!part.Parent || part.Parent->Children.empty()) return "b0";
    // Names stay unique however many siblings the part has: the search goes on past b999.
    for (std::size_t n = 0;; ++n) {
        const std::string name = "b" + std::to_string(n);
        bool taken = false;
        for (const auto& child : part.Parent->Children) taken = taken || child->Name == name;
        if (!taken) return name;
    }
}

// Call after compiling, since the In and Out entries are looked up in the part's variables.
// Connectors left of the centre get In, the others, including one at exactly 0, get Out; those
// that already have a variable keep it.
void TValueObjF::BindFunctionConnectors(TObj& part) {
    const int in = TProgF::FindVariableEntry(part, "In");
    const int out = TProgF::FindVariableEntry(part, "Out");
    for (auto& connector : part.Connectors)
        if (connector->Kind == Deform && connector->VarIndex < 0)
            connector->SetVariableIndex(connector->RelX < 0 ? in : out);
}

bool TValueObjF::CompileAndRun(TObj& part) {
    // The flag belongs to the shared compiler object, so it is cleared first; an error left from
    // an earlier part would otherwise be taken for this one's.
    ProgF->CompileErrorFlag = false;
    ProgF->CompileObject(part, false);
    if (ProgF->CompileErrorFlag) return false;
    if (!part.CodeList.empty()) ProgF->RunAllStatements(part, false);
    return true;
}

void TValueObjF::MakeFunctionPart(TObj& part, const std::string& expression) {
    part.ExprSource = FunctionPartScript(JoinedBody(&part, expression, "In"));
    if (!CompileAndRun(part)) {
        // A failed part is kept with its script, gets the message as a child label and becomes the
        // result.
        ShowSyntaxError(part, part);
        ResultPart = &part;
    }
    BindFunctionConnectors(part);
}

void TValueObjF::MakeStorePart(TObj& part, const std::string& expression) {
    std::string body = Trim(expression).empty() ? std::string() : JoinedBody(&part, expression, "in");
    // A blank expression, or one that yields an empty body, stores 0, so the script is never built
    // round an empty body.
    if (body.empty()) body = "0";
    part.ExprSource = StorePartScript(body);
    if (!CompileAndRun(part)) {
        ShowSyntaxError(part, part);
        ResultPart = &part;
    }
    part.SetMouseMode(1, nullptr);
    part.SetMouseParentMode(0, nullptr);
    BindFunctionConnectors(part);
    if (auto* figure = part.Kind == KindDraw ? dynamic_cast<TDrawObjData*>(part.KindData.get()) : nullptr)
        figure->AddInputOutputFigure();
}

// Rewrites references for a table that has moved up one level, from source's parent to that
// parent's own parent. In a part named P, "@@x" becomes "@P@x". The other tokens are copied slice
// by slice.
void TValueObjF::RetargetValuePart(TObj& moved, TObj& source) {
    if (moved.Kind != KindTable || !source.Parent || !moved.Parent || moved.Parent != source.Parent->Parent)
        return;
    TObj& oldParent = *source.Parent;
    const std::string old = moved.ExprSource;
    std::string script;
    std::int32_t rewritten = 0;
    for (const TTypedToken& t : TokenizeTyped(&moved, old)) {
        std::string slice = t.Slice;
        const bool name = t.Kind == TkIdentifier || t.Kind == TkArrayName || t.Kind == TkPartFunction ||
                          t.Kind == TkObjectFunction;
        if (name && CharCount(slice) > 1) {
            const TReferenceClass c = ClassifyReference(slice);
            // Giving up here is harmless to the part, because the new script is still only a local
            // string.
            if (c == TReferenceClass::Sibling) return;
            if (c == TReferenceClass::Parent) {
                slice = "@" + oldParent.Name + "@" + slice.substr(2);
                ++rewritten;
            }
        }
        script += slice;
    }
    if (rewritten == 0) return;
    moved.ExprSource = script;
    ProgF->CompileErrorFlag = false;
    ProgF->CompileObject(moved, false);
    // If the new text does not compile, the old script is put back and compiled again, so the part
    // does not stay with a failed script.
    if (ProgF->CompileErrorFlag) {
        moved.ExprSource = old;
        ProgF->CompileObject(moved, false);
        return;
    }
    ProgF->CopyVariableValues(moved, source);
    TObj* label = nullptr;
    for (TObj* part : CurrentPageParts(moved))
        if (!label && part->Kind == KindText) label = part;
    if (!label) return;
    const std::string text = PartText(*label);
    if (text.empty()) return;
    std::string relabelled;
    for (const TTypedToken& t : TokenizeTyped(label, text)) {
        const bool name = t.Kind == TkIdentifier || t.Kind == TkArrayName || t.Kind == TkPartFunction ||
                          t.Kind == TkObjectFunction;
        const TReferenceClass c = ClassifyReference(t.Slice);
        // Both branches give the same label: in a part named P, "x" becomes "P@x", and "@@x" loses
        // one "@" and also becomes "P@x".
        if (name && c == TReferenceClass::Plain)
            relabelled += oldParent.Name + "@" + t.Slice;
        else if (name && c == TReferenceClass::Parent)
            relabelled += oldParent.Name + t.Slice.substr(1);
        else
            relabelled += t.Slice;
    }
    if (relabelled == text) return;
    // Read before SetText, which can change the width. For a label at X -100 that grows from 40 to
    // 60 at scale 1, the shift is 10: it moves to -110 and its right edge stays at -80.
    const double oldWidth = label->Width;
    label->SetText(relabelled);
    // The label grows away from the value part: its inner edge stays where it was.
    const double d = std::trunc((label->Width - oldWidth) / 2) * label->GetScaleX();
    label->SetX(label->X < 0 ? label->X - d : label->X + d);
}

}  // namespace tallisk
