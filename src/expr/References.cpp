// References to other parts' variables and properties, the variables such references create on
// their targets, and the one-time upgrades of scripts written by older versions.
#include <cctype>

#include "common/MsgBox.h"
#include "expr/CompilerInternal.h"
#include "expr/CompilerServices.h"
#include "expr/NameCompare.h"
#include "parts/Services.h"

namespace tallisk {

using namespace compiler;

namespace {

// The value of the part's own variable of that name, or null.
TValData* OwnVariable(TObj& part, const std::string& name) {
    // VarList holds pairs: the name cell at an even index and its value cell right after it. The
    // bound i + 1 keeps an unpaired last cell from being read past. The first match wins, and
    // names are compared without regard to case.
    for (std::size_t i = 0; i + 1 < part.VarList.size(); i += 2) {
        if (IsOwnVariablePair(part.VarList[i]) && SameTextNoCase(part.VarList[i].Text, name)) {
            return part.VarList[i + 1].Value;
        }
    }
    return nullptr;
}

// Unlike variable names, part names must match exactly, case included. With duplicate names the
// first child is returned.
TObj* ChildNamed(TObj& parent, const std::string& name) {
    for (const auto& child : parent.Children) {
        if (child->Name == name) return child.get();
    }
    return nullptr;
}

// Changes bytes in place and keeps the length, so an offset found in the result also fits the
// original text. The cast to unsigned char is needed because std::toupper is undefined for
// negative values other than EOF.
std::string UpperAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Visits a part before its children. The child count is read again on each round.
template <class F>
void ForEachPart(TObj& part, F&& f) {
    f(part);
    for (std::size_t i = 0; i < part.Children.size(); ++i) ForEachPart(*part.Children[i], f);
}

}  // namespace

// Yields a part when the name is a system property, a value when it is a variable, and an empty
// target when unresolved. A variable of the same name takes priority over the property, and id is
// then set to 0 to tell the caller so. A non-empty ReferenceReason explains a failure.
TProgF::RefTarget TProgF::ResolvePartReference(std::int32_t kind, TObj& part, const std::string& partText,
                                               const std::string& name, SystemVariableId& id) {
    ReferenceReason.clear();
    // A part reached by a child or sibling reference: its variable, its property, or a new variable.
    auto onTarget = [&](TObj& target) -> RefTarget {
        ReferenceReason.clear();
        if (TValData* value = OwnVariable(target, name)) {
            id = 0;
            return {nullptr, value};
        }
        if (id != 0) return {&target, nullptr};
        return {nullptr, AddByReferenceVariable(target, name)};
    };
    switch (kind) {
        case RefOwn:
            // An own reference never creates a variable: an unknown name with id 0 ends
            // unresolved, with no reason text.
            if (TValData* value = OwnVariable(part, name)) {
                id = 0;
                return {nullptr, value};
            }
            if (id != 0) return {&part, nullptr};
            return {};
        case RefChild: {
            // Set before the search, so it remains if the child is missing; onTarget clears it
            // once a part is found.
            ReferenceReason = "子部品 " + partText + " が見つかりません。";
            TObj* child = ChildNamed(part, partText);
            return child ? onTarget(*child) : RefTarget{};
        }
        case RefParent: {
            if (!part.Parent) {
                ReferenceReason = "親部品が見つかりません。";
                return {};
            }
            TObj& parent = *part.Parent;
            if (TValData* value = OwnVariable(parent, name)) {
                id = 0;
                return {nullptr, value};
            }
            if (id == 0) return {nullptr, AddByReferenceVariable(parent, name)};
            // Position properties of the running or recorded board are plain variables there.
            const bool position = (id >= sysvar::X && id <= sysvar::Mx) || id == sysvar::My;
            TObj* running = CompilerRunEngine().CurrentRoot();
            TObj* recording = BoardRecording().RecordingBoard();
            if (position && ((running && &parent == running) || (recording && &parent == recording))) {
                id = 0;
                return {nullptr, AddByReferenceVariable(parent, name)};
            }
            return {&parent, nullptr};
        }
        case RefSibling: {
            ReferenceReason = "兄弟部品 " + partText + " が見つかりません。";
            if (!part.Parent) return {};
            // The parent's children include the part itself, so its own name can resolve here too.
            if (TObj* sibling = ChildNamed(*part.Parent, partText)) return onTarget(*sibling);
            // The request does not change this call's result: the reference stays unresolved and
            // the reason text is kept.
            CompilerMainWindow().RequestReferencedTextPart(*part.Parent, partText);
            return {};
        }
        default:
            return {};
    }
}

TValData* TProgF::AddByReferenceVariable(TObj& target, const std::string& name) {
    auto value = std::make_unique<TValData>();
    value->Owner = &target;
    value->ConvertType(ValString);
    value->SetDimensionCount(1);
    value->Dynamic = true;
    value->Flags = 0;
    // Taken before the move below, which hands ownership to the target's value cell. The caller
    // receives a pointer it must not delete.
    TValData* made = value.get();
    const std::int32_t line = AddPair(target, name, VariableFlags::NewByReference, "");
    target.VarList[static_cast<std::size_t>(line) + 1].SetOwned(std::move(value));
    return made;
}

// Looks only at the part's children, parent and siblings. The value is compared by address and
// never read. The sibling loop includes the part itself.
void TProgF::ClearTargetsOf(TObj& part, const TValData* value) {
    auto clear = [value](TObj& holder) {
        for (std::size_t i = 1; i < holder.VarList.size(); i += 2) {
            if (holder.VarList[i].Value == value) CutTarget(holder.VarList[i]);
        }
    };
    for (const auto& child : part.Children) clear(*child);
    if (part.Parent) {
        clear(*part.Parent);
        for (const auto& sibling : part.Parent->Children) clear(*sibling);
    }
}

void TProgF::DropByReferenceVariables(TObj& target, const std::vector<TValData*>& values) {
    bool shifted = false;
    // Runs from the last pair to the first, so removing one does not move the pairs still to be
    // visited.
    for (std::size_t k = PairCount(target); k-- > 0;) {
        const std::size_t line = 2 * k;
        TValData* value = target.VarList[line + 1].Value;
        // A pair goes only if it was created by reference, has no dependents left and is among the
        // given values.
        if (!(target.VarList[line].Code & VariableFlags::ByReference) || !value) continue;
        if (value->Dependents && !value->Dependents->empty()) continue;
        if (std::find(values.begin(), values.end(), value) == values.end()) continue;
        if (line + 2 < target.VarList.size()) shifted = true;
        // Copied because the name cell is gone after RemovePair, while UnregisterReferrer still
        // needs the text.
        const std::string name = target.VarList[line].Text;
        // Holds the removed value until the end of this round, so the pointer stays valid for the
        // two calls below.
        std::unique_ptr<TValData> owned = RemovePair(target, line);
        UnregisterReferrer(static_cast<std::int32_t>(line), name, value, nullptr);
        ClearTargetsOf(target, value);
    }
    if (shifted) {
        // Later pairs moved down: references into the list are looked up again.
        DetachObject(target);
        RecompileReferrers(target);
        TObj::SetDirtyFlags(target, static_cast<std::uint8_t>(target.DirtyFlags | DirtyAll));
    }
}

// Covers the places where ResolvePartReference can create variables for this part: parent,
// siblings and children.
void TProgF::DropByReferenceVariablesAround(TObj& part, const std::vector<TValData*>& values) {
    if (TObj* parent = part.Parent) {
        DropByReferenceVariables(*parent, values);
        for (std::size_t i = 0; i < parent->Children.size(); ++i) {
            TObj* sibling = parent->Children[i].get();
            if (sibling != &part) DropByReferenceVariables(*sibling, values);
        }
    }
    for (std::size_t i = 0; i < part.Children.size(); ++i)
        DropByReferenceVariables(*part.Children[i], values);
}

void TProgF::UpgradePropertyNames(TObj& root) {
    // Entry n here is replaced by entry n of kNew, so both arrays must keep the same length and
    // order.
    static const char* const kOld[] = {"@PAGENO", "@POSX",   "@POSY",     "@MAGX",  "@MAGY",
                                       "@WIDTH",  "@HEIGHT", "@DRAWRATE", "@ANGLE", "@TEXT"};
    // The names of the displayed width and height are "@width" and "@height"; no "@W" or "@H" exists.
    static const char* const kNew[] = {"@P", "@X", "@Y", "@MX", "@MY", "@width", "@height", "@R", "@A", "@T"};
    ForEachPart(root, [&](TObj& part) {
        if (part.ExprSource.empty()) return;
        std::string upper = UpperAscii(part.ExprSource);
        // Each pass replaces at most one occurrence of each name, and passes repeat until one
        // finds nothing.
        for (bool found = true; found;) {
            found = false;
            for (std::size_t n = 0; n < std::size(kOld); ++n) {
                const std::size_t at = upper.find(kOld[n]);
                if (at == std::string::npos) continue;
                const std::size_t length = std::char_traits<char>::length(kOld[n]);
                // The same edit goes into both texts to keep offsets aligned: "@PosX+1" becomes
                // "@X+1" in each. Lower-case "@width" and "@height" must go in unchanged here; in
                // upper case they would match the old names again and the loop would not end.
                upper.replace(at, length, kNew[n]);
                part.ExprSource.replace(at, length, kNew[n]);
                found = true;
            }
        }
    });
}

// Turns the whole word GET, in any case, into "#", and then ":=" into "#=", so "a:=1" becomes
// "a#=1".
void TProgF::UpgradeOldOperators(TObj& root) {
    ForEachPart(root, [&](TObj& part) {
        if (part.ExprSource.empty()) return;
        std::string upper = UpperAscii(part.ExprSource);
        std::string& source = part.ExprSource;
        for (std::size_t at = upper.find("GET"); at != std::string::npos; at = upper.find("GET", at + 1)) {
            const bool startsWord = at == 0 || IsDelimiter(static_cast<unsigned char>(upper[at - 1]));
            // The end of the text counts as a word end, just as offset 0 counts as a word start.
            const bool endsWord =
                at + 3 >= upper.size() || IsDelimiter(static_cast<unsigned char>(upper[at + 3]));
            if (!startsWord || !endsWord) continue;
            upper.replace(at, 3, "#");
            source.replace(at, 3, "#");
        }
        for (std::size_t at = upper.find(":="); at != std::string::npos; at = upper.find(":=", at + 2)) {
            upper[at] = '#';
            source[at] = '#';
        }
    });
}

// Returns -1 if the user declined and 1 otherwise, even when nothing needed changing. The question
// comes at most once, before the first replacement, so declining leaves every part as it was.
int TProgF::UpgradeStringPlus(TObj& root, bool ask) {
    const std::string question =
        root.Name +
        " 部品の古いバージョンの関係式において\r文字列定数の文字列加算に＋の演算子が使"
        "われている可能性があります。\r+をカットした現バージョンの文字列加算の式に変換"
        "しますか？";
    bool asking = ask;
    bool declined = false;
    // Takes itself as a parameter because a lambda has no name by which to call itself.
    auto upgrade = [&](auto& self, TObj& part) -> void {
        TokenList tokens;
        PositionList positions;
        Tokenize(&part, tokens, &positions, {});
        // These bounds ensure that both neighbours exist; with fewer than three tokens the loop
        // does nothing.
        for (std::size_t i = 1; i + 1 < tokens.size(); ++i) {
            if (tokens[i].Kind() != TkBinaryPlus) continue;
            if (tokens[i - 1].Kind() != TkStringConst && tokens[i + 1].Kind() != TkStringConst) continue;
            if (asking && !AskYesNo(question)) {
                declined = true;
                return;
            }
            const std::int32_t at = i < positions.size() ? positions[i] : 0;
            if (at >= 1 && static_cast<std::size_t>(at) <= part.ExprSource.size()) {
                // Positions count from 1: in "a"+b the plus is at 4, so index 3 becomes a space.
                // Overwriting instead of erasing keeps later positions valid.
                part.ExprSource[static_cast<std::size_t>(at) - 1] = ' ';
            }
            asking = false;
        }
        for (std::size_t c = 0; c < part.Children.size() && !declined; ++c) self(self, *part.Children[c]);
    };
    upgrade(upgrade, root);
    return declined ? -1 : 1;
}

}  // namespace tallisk
