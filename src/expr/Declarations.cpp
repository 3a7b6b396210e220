// The declarations pass: keeps a part's variable list in step with its script, and the lookups
// that turn a qualified name into a pair of that list.
#include <cstdlib>

#include "common/TextHelpers.h"
#include "expr/CompilerInternal.h"
#include "expr/NameCompare.h"

namespace tallisk {

using namespace compiler;

namespace {

// The range test needs the type-word kinds to be consecutive, with TkTypeInt first and
// TkTypeString last; a kind added between them would count as a type word.
bool IsTypeWord(std::uint8_t kind) { return kind >= TkTypeInt && kind <= TkTypeString; }

// Expects a kind that passed IsTypeWord; whatever is neither the int nor the string word comes out
// as ValDouble.
std::uint8_t TypeOfWord(std::uint8_t kind) {
    if (kind == TkTypeInt) return ValInt;
    if (kind == TkTypeString) return ValString;
    return ValDouble;
}

// Makes the value hold `type` elements and `dims` dimensions.
void Shape(TValData& value, std::uint8_t type, int dims, bool dynamic) {
    // Conversion is asked for only when the type differs, so recompiling an unchanged declaration
    // skips it.
    if (value.ElemType != type) value.ConvertType(type);
    value.SetDimensionCount(dims);
    value.Dynamic = dynamic;
}

// The property type byte written for an argument that names a property.
std::int32_t PropertyArgumentType(SystemVariableId id) {
    // Used only when a resolved argument has no value object to take an element type from.
    if (id == sysvar::T || id == sysvar::D) return ValString;
    if (id == sysvar::Repetition) return ValInt;
    return ValDouble;
}

}  // namespace

// Splits a name by its '@' signs: "x" is own, "Box@x" child, "@x" property, "@@x" parent and
// "@Box@x" sibling. PartText stays empty unless a part is named. Nothing is trimmed or checked
// here, so "Box@x@y" comes out as part "Box" and name "x@y", which CompileDeclarations rejects
// because of the '@' left in the name.
TProgF::QualifiedName TProgF::ParseQualifiedName(const TObj& part, std::string_view text) {
    QualifiedName q;
    if (text.empty() || text[0] != '@') {
        const std::size_t at = text.find('@');
        if (at == std::string_view::npos) {
            q.Kind = RefOwn;
            q.Name = std::string(text);
        } else {
            q.Kind = RefChild;
            q.PartText = std::string(text.substr(0, at));
            q.Name = std::string(text.substr(at + 1));
        }
        return q;
    }
    // Tested before the search for a second '@', which would otherwise read "@@x" as a sibling
    // with an empty part text.
    if (text.size() >= 2 && text[1] == '@') {
        // The root has no parent: its "@@name" is a variable of its own.
        q.Kind = part.Parent ? RefParent : RefOwn;
        q.Name = std::string(text.substr(2));
        return q;
    }
    const std::size_t second = text.find('@', 1);
    if (second == std::string_view::npos) {
        q.Kind = RefProperty;
        q.Name = std::string(text.substr(1));
    } else {
        q.Kind = RefSibling;
        // For "@Box@x" the second '@' is at 4, so the part text is the 3 characters from 1 and the
        // name starts at 5.
        q.PartText = std::string(text.substr(1, second - 1));
        q.Name = std::string(text.substr(second + 1));
    }
    return q;
}

// Returns the index of the name line of the first pair that matches in kind, part text and name,
// or -1; the target line is at that index plus 1. The part text must match exactly, while the name
// ignores case.
int TProgF::LookupVariable(const TObj& part, std::string_view text) {
    if (part.VarList.empty()) return -1;
    const QualifiedName q = ParseQualifiedName(part, text);
    for (std::size_t i = 0; i + 1 < part.VarList.size(); i += 2) {
        const TVarItem& line = part.VarList[i];
        if (FlagsKind(line.Code) == q.Kind && part.VarList[i + 1].Text == q.PartText &&
            SameTextNoCase(line.Text, q.Name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Unlike LookupVariable this ignores the reference kind, so "Box@x" and "@Box@x" search for the
// same pair, as do "x" and "@@x"; the first in list order wins. It trims the name and finds
// variables only, passing over property pairs.
int TProgF::FindVariableEntry(const TObj& part, std::string_view text) {
    if (text.empty() || part.VarList.empty()) return -1;
    std::string partText;
    std::string name;
    if (text[0] == '@') {
        if (text.size() == 1) return -1;
        if (text[1] == '@') {
            name = std::string(text.substr(2));
        } else {
            const std::size_t second = text.find('@', 1);
            // A single leading '@' names a property, which this lookup does not return.
            if (second == std::string_view::npos) return -1;
            partText = std::string(text.substr(1, second - 1));
            name = std::string(text.substr(second + 1));
        }
    } else if (const std::size_t at = text.find('@'); at != std::string_view::npos) {
        partText = std::string(text.substr(0, at));
        name = std::string(text.substr(at + 1));
    } else {
        name = std::string(text);
    }
    name = Trim(name);
    for (std::size_t i = 0; i + 1 < part.VarList.size(); i += 2) {
        if (FlagsPropertyId(part.VarList[i].Code) != 0) continue;
        if (part.VarList[i + 1].Text != partText) continue;
        if (SameTextNoCase(part.VarList[i].Text, name)) return static_cast<int>(i);
    }
    return -1;
}

// Expects start to be the index of the first '['. Returns the number of dimensions, negated when
// the last one is empty: "[3][4]" gives 2 and "[3][]" gives -2. An error also gives -1, the same
// as a lone "[]", so a caller must look at CompileErrorFlag to tell the two apart.
int TProgF::CountArrayDimensions(TObj& part, const TokenList& tokens, int start) {
    int dims = 0;
    int depth = 0;
    int emptyAt = 0;
    for (int i = start; i < static_cast<int>(tokens.size()); ++i) {
        const std::uint8_t kind = tokens[static_cast<std::size_t>(i)].Kind();
        if (kind == TkOpenBracket) {
            // Only a '[' outside the others opens a dimension, so in "[a[1]][2]" the inner pair
            // adds nothing and the count is 2. The fifth one is refused.
            if (depth == 0 && ++dims == 5) {
                AddCompileError(&part, start, "配列宣言は、４次元までしか使用出来ません。");
                return -1;
            }
            ++depth;
        } else if (kind == TkCloseBracket) {
            // A ']' straight after '[' is an empty dimension. Only the first is recorded, so
            // "[][]" leaves emptyAt at 1 with dims at 2 and ends in the error below.
            if (i > start && tokens[static_cast<std::size_t>(i) - 1].Kind() == TkOpenBracket &&
                emptyAt == 0) {
                emptyAt = dims;
            }
            --depth;
        } else if (depth == 0) {
            break;
        }
    }
    if (emptyAt == 0) return dims;
    if (emptyAt == dims) return -dims;
    AddCompileError(&part, start, "要素なし宣言の[]は、最後の次元にしか使用出来ません。");
    return -1;
}

// Reads the tokens twice, first for names and then for function calls, adding pairs and marking
// InUse what the text names. Step 4 then removes unmarked pairs, apart from own ones in keepNames
// or still referred to from elsewhere. The parts collected there are recompiled next, and the
// removed values are destroyed last. Token entries are rewritten on the way, for array names and
// part functions.
void TProgF::CompileDeclarations(TObj& part, TokenList& tokens, const std::vector<std::string>& keepNames) {
    namespace VF = VariableFlags;
    // AddPair can reallocate this vector, so the code below keeps indexes across it and takes
    // element references anew.
    auto& list = part.VarList;

    // Step 0: pairs whose reference was cut go; every pair is unmarked.
    for (std::size_t k = PairCount(part); k-- > 0;) {
        // Going from the back keeps the indexes of the pairs still to visit valid after an erase.
        if (!HasTarget(list[2 * k + 1])) RemovePair(part, 2 * k);
    }
    for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
        list[i].Code &= VF::KeptAcrossCompile;
        if (FlagsKind(list[i].Code) == RefOwn && list[i + 1].Value) {
            // An own value stays from one compile to the next, so its equations and flags are
            // cleared here; ValDeclared returns only when the scan meets a declaration again.
            list[i + 1].Value->Equations.reset();
            list[i + 1].Value->Flags = 0;
        }
    }

    // The pair a token names, passing over references to variables that a nested compile dropped.
    auto findPair = [&](const QualifiedName& q) -> int {
        for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
            if (FlagsKind(list[i].Code) != q.Kind || list[i + 1].Text != q.PartText ||
                !SameTextNoCase(list[i].Text, q.Name)) {
                continue;
            }
            const TValData* v = list[i + 1].Value;
            // Step 4 sets ValDropped on a value that lost its pair, and removedValues keeps that
            // value alive until step 8, so the flag can still be read here. Passing over the pair
            // makes the caller resolve the name afresh.
            if (FlagsKind(list[i].Code) != RefOwn && v && (v->Flags & ValDropped)) continue;
            return static_cast<int>(i);
        }
        return -1;
    };

    std::vector<SystemVariableId> hiddenProperties;
    bool madeOwnVariable = false;

    // Step 1: declarations scan.
    std::int32_t type = ValUnset;
    // declaring says whether a name met now is being declared; statementDeclares remembers that
    // the statement has had a type word, so a comma can turn declaring back on. In "int a[n], b"
    // it goes off at '[', which makes n a plain use, and on again at the comma for b.
    bool declaring = false;
    bool statementDeclares = false;
    int position = 0;
    int brackets = 0;
    bool suppressNext = false;
    const int count = static_cast<int>(tokens.size());
    for (int i = 0; i < count; ++i) {
        Token& token = tokens[static_cast<std::size_t>(i)];
        const std::uint8_t kind = token.Kind();
        // position counts the tokens since the last ';', '{' or '}', so only 0 is the start of a
        // statement. After a misplaced type word the next name may not add a pair.
        if (IsTypeWord(kind) && position != 0) {
            AddCompileError(&part, i, "変数定義は行の先頭にしか書けません。");
            suppressNext = true;
        }
        const std::int32_t effective = declaring ? type : ValUnset;
        ++position;
        if (IsTypeWord(kind)) {
            type = TypeOfWord(kind);
            declaring = statementDeclares = true;
        } else if (kind == TkComma) {
            declaring = statementDeclares;
        } else if (kind == TkSemicolon || kind == TkOpenBrace || kind == TkCloseBrace) {
            type = ValUnset;
            declaring = statementDeclares = false;
            position = 0;
        } else if (kind == TkOpenBracket) {
            declaring = false;
            ++brackets;
        } else if (kind == TkCloseBracket) {
            declaring = false;
            --brackets;
        } else if (kind == TkAssign || kind == TkCompoundAssign) {
            declaring = false;
        }
        if (kind != TkIdentifier && kind != TkPartFunction) continue;

        bool tokenError = false;
        int dims = 0;
        if (i + 1 < count && tokens[static_cast<std::size_t>(i) + 1].Kind() == TkOpenBracket) {
            // The flag is cleared for the call so that an error in this declarator can be told
            // from an earlier one, then merged back. The return value alone will not do, as -1
            // also stands for "a[]".
            const bool before = CompileErrorFlag;
            CompileErrorFlag = false;
            dims = CountArrayDimensions(part, tokens, i + 1);
            tokenError = CompileErrorFlag;
            CompileErrorFlag = CompileErrorFlag || before;
            token.Entry = Shortcuts().ArrayName;
        }
        // Brackets after a name that is not being declared are an index, not dimensions.
        if (!declaring) dims = 0;

        QualifiedName q = ParseQualifiedName(part, token.Text);
        q.Name = Trim(q.Name);
        auto fail = [&](const std::string& message) {
            AddCompileError(&part, i, message);
            tokenError = true;
        };
        // A lone "@" parses as a property with an empty name and is let through.
        if (q.Name.empty() && token.Text != "@") {
            fail("変数名がありません。");
        } else if (q.Name.find('@') != std::string::npos) {
            fail("変数名部分に@が含まれています。");
        } else if (q.Name.find('.') != std::string::npos) {
            fail("変数名部分に.が含まれています。");
        }
        if (declaring && q.Kind == RefProperty) fail("ｼｽﾃﾑ変数に対して変数定義は出来ません。");
        if (declaring && q.Kind >= RefChild) fail("自分自身以外の変数に対して変数定義は出来ません。");
        // An error or a misplaced type word bars only new pairs. A pair that exists is still
        // marked below, so step 4 does not remove it and its value because of a mistake in the
        // text.
        const bool mayAdd = !tokenError && !suppressNext;
        suppressNext = false;

        if (const int found = findPair(q); found >= 0) {
            TVarItem& nameLine = list[static_cast<std::size_t>(found)];
            TVarItem& target = list[static_cast<std::size_t>(found) + 1];
            if (nameLine.Code & VF::InUse) {
                // Both "int a; int a;" and "a = 1; int a;" end here at the second a. Names inside
                // brackets are exempt, as a comma there turns declaring on again.
                if (declaring && brackets == 0) fail("変数が２回以上か使用後に定義されています。");
            } else if (IsOwnVariablePair(nameLine) && target.Value) {
                TValData& value = *target.Value;
                // First use without a type word: the variable gets one dynamic dimension, and no
                // conversion of its element type is asked for.
                if (effective == ValUnset) {
                    value.SetDimensionCount(1);
                    value.Dynamic = true;
                } else {
                    // dims is negative for an open last dimension: "int a[3][]" gives -2, shaped
                    // as 2 dimensions with Dynamic set.
                    Shape(value, static_cast<std::uint8_t>(effective), std::abs(dims), dims < 0);
                    value.Flags |= ValDeclared;
                }
                nameLine.Code = (nameLine.Code & ~VF::TypeMask) | VF::InUse | effective;
            } else {
                nameLine.Code |= VF::InUse;
            }
            continue;
        }
        if (!mayAdd) continue;

        if (q.Kind == RefOwn) {
            auto value = std::make_unique<TValData>();
            value->Owner = &part;
            std::int32_t typeByte = effective;
            // A new name used without a declaration becomes a double variable with one dynamic
            // dimension and does not get ValDeclared.
            if (effective == ValUnset) {
                Shape(*value, ValDouble, 1, true);
                typeByte = ValDouble;
            } else {
                Shape(*value, static_cast<std::uint8_t>(effective), std::abs(dims), dims < 0);
                value->Flags = ValDeclared;
            }
            // A nonzero id means a property has the same name; step 3 works through the ids
            // collected here.
            if (const SystemVariableId hidden = UserSystemVariableId(q.Name, false)) {
                hiddenProperties.push_back(hidden);
            }
            const std::int32_t line =
                AddPair(part, q.Name, MakeVariableFlags(RefOwn, 0, typeByte), q.PartText);
            list[static_cast<std::size_t>(line) + 1].SetOwned(std::move(value));
            madeOwnVariable = true;
        } else if (q.Kind == RefProperty) {
            const SystemVariableId id = UserSystemVariableId(q.Name, false);
            if (id == 0) {
                fail("変数が見つかりません。");
                continue;
            }
            const std::int32_t line =
                AddPair(part, q.Name, MakeVariableFlags(RefProperty, id, ValUnset), q.PartText);
            // Only Part is set for a property; that is enough for HasTarget, so step 0 of the next
            // compile keeps the pair.
            list[static_cast<std::size_t>(line) + 1].Part = &part;
        } else {
            SystemVariableId id = UserSystemVariableId(q.Name, false);
            const RefTarget target = ResolvePartReference(q.Kind, part, q.PartText, q.Name, id);
            if (target.Empty()) {
                fail("変数が見つかりません。" + ReferenceReason);
                continue;
            }
            // target.Value is read only when id is 0; a property pair gets no element type.
            const std::int32_t typeByte =
                id != 0 ? std::int32_t{ValUnset} : std::int32_t{target.Value->ElemType};
            const std::int32_t line =
                AddPair(part, q.Name, MakeVariableFlags(q.Kind, id, typeByte), q.PartText);
            list[static_cast<std::size_t>(line) + 1].Part = target.Part;
            list[static_cast<std::size_t>(line) + 1].Value = target.Value;
        }
    }

    // Step 2: calls of part functions and object functions.
    for (int i = 0; i < count; ++i) {
        Token& token = tokens[static_cast<std::size_t>(i)];
        const std::uint8_t kind = token.Kind();
        // Part functions already went through step 1, while object functions are first looked up
        // here.
        if ((kind != TkPartFunction && kind != TkObjectFunction) || token.Text == "@") continue;
        QualifiedName q = ParseQualifiedName(part, token.Text);
        int found = findPair(q);
        SystemVariableId id = 0;
        if (found >= 0) {
            list[static_cast<std::size_t>(found)].Code |= VF::InUse;
            id = FlagsPropertyId(list[static_cast<std::size_t>(found)].Code);
        } else if (q.Kind >= RefChild) {
            id = UserSystemVariableId(q.Name, true);
            const RefTarget target = ResolvePartReference(q.Kind, part, q.PartText, q.Name, id);
            if (target.Empty()) {
                AddCompileError(&part, i, "関数が見つかりません。" + ReferenceReason);
            } else {
                const std::int32_t typeByte = id != 0 ? 0 : target.Value->ElemType;
                found = AddPair(part, q.Name, MakeVariableFlags(q.Kind, id, typeByte), q.PartText);
                list[static_cast<std::size_t>(found) + 1].Part = target.Part;
                list[static_cast<std::size_t>(found) + 1].Value = target.Value;
            }
        }
        // A part's own function hides the object function of the same name.
        if (kind == TkObjectFunction && found >= 0 && id == 0) token.Entry = Shortcuts().PartFunction;
        // The kind is read again because the line above may have turned an object function into a
        // part function.
        if (token.Kind() != TkPartFunction) continue;
        // Ids 1 to 29 and Error cannot be called. Any other nonzero id is accepted without an
        // argument check.
        if ((id >= 1 && id <= 29) || id == sysvar::Error) {
            AddCompileError(&part, i, "ｼｽﾃﾑ変数は、関数としての使用は出来ません。");
            continue;
        }
        if (id != 0) continue;
        // The scan goes on after this error, so the arguments are still looked up.
        if (found < 0) AddCompileError(&part, i, "関数が見つかりません。");

        // Counts arguments by the commas at depth 1; a token inside the parentheses makes it at
        // least 1. "f()" gives 0, "f(a, b)" gives 2, and "f(g(x, y), z)" also gives 2 because the
        // inner comma is at depth 2. A name with no '(' after it gives 0.
        int arguments = 0;
        int depth = 0;
        for (int j = i + 1; j < count; ++j) {
            const std::uint8_t k = tokens[static_cast<std::size_t>(j)].Kind();
            if (k == TkOpenParen) {
                if (depth > 0) arguments = std::max(arguments, 1);
                ++depth;
                continue;
            }
            if (k == TkCloseParen) {
                if (--depth <= 0) break;
                arguments = std::max(arguments, 1);
                continue;
            }
            if (depth <= 0) break;
            if (k == TkComma && depth == 1) ++arguments;
            arguments = std::max(arguments, 1);
        }
        // Arguments are variables named after the function: two arguments to f need f_1 and f_2.
        // The copy of q keeps kind and part text, so they are sought where the function is.
        for (int a = 1; a <= arguments; ++a) {
            QualifiedName argument = q;
            argument.Name = q.Name + "_" + std::to_string(a);
            const std::string missing = "引数 " + argument.Name + " が見つかりません。";
            if (const int at = findPair(argument); at >= 0) {
                list[static_cast<std::size_t>(at)].Code |= VF::InUse;
                continue;
            }
            // For kinds below RefChild nothing is resolved, so an argument without a pair is an
            // error at once.
            if (q.Kind < RefChild) {
                AddCompileError(&part, i, missing);
                continue;
            }
            SystemVariableId argId = UserSystemVariableId(argument.Name, false);
            const RefTarget target = ResolvePartReference(q.Kind, part, q.PartText, argument.Name, argId);
            if (target.Empty()) {
                AddCompileError(&part, i, missing + ReferenceReason);
                continue;
            }
            // The target may come without a value, in which case the type follows from the
            // property id.
            const std::int32_t typeByte = target.Value ? target.Value->ElemType : PropertyArgumentType(argId);
            const std::int32_t line =
                AddPair(part, argument.Name, MakeVariableFlags(q.Kind, argId, typeByte), q.PartText);
            list[static_cast<std::size_t>(line) + 1].Part = target.Part;
            list[static_cast<std::size_t>(line) + 1].Value = target.Value;
        }
    }

    // Step 3: a new own variable hides the property of the same name from other parts.
    for (const SystemVariableId id : hiddenProperties) DropPropertyReferrers(part, id);

    // Step 4: pairs the text no longer names go.
    std::vector<TObj*> recompile;
    std::vector<TValData*> droppedTargets;
    // Holds removed values until step 8, since other parts may still point at them during steps 5
    // to 7.
    std::vector<std::unique_ptr<TValData>> removedValues;
    for (std::size_t k = PairCount(part); k-- > 0;) {
        const std::size_t line = 2 * k;
        const std::int32_t flags = list[line].Code;
        // The mark is cleared here while flags keeps the old bits; an own pair gets ByReference
        // back only if the text does not name it and its value still has dependents.
        list[line].Code &= ~VF::ByReference;
        if (flags & VF::InUse) continue;
        TValData* value = list[line + 1].Value;
        if (FlagsKind(flags) == RefOwn) {
            if ((flags & VF::ByReference) && value && value->Dependents && !value->Dependents->empty()) {
                list[line].Code |= VF::ByReference;
                continue;
            }
            const bool kept = std::any_of(keepNames.begin(), keepNames.end(), [&](const std::string& n) {
                return SameTextNoCase(n, list[line].Text);
            });
            if (kept) continue;
            // Copied because RemovePair destroys the line it comes from, and UnregisterReferrer
            // still needs the name.
            const std::string name = list[line].Text;
            std::unique_ptr<TValData> owned = RemovePair(part, line);
            if (value) {
                // value stays valid although its pair is gone, because owned now holds it. The
                // flag must be set before step 5, where the recompiled parts test it in findPair.
                value->Flags = ValDropped;
                UnregisterReferrer(static_cast<std::int32_t>(line), name, value, &recompile);
            }
            if (owned) removedValues.push_back(std::move(owned));
        } else {
            // Property pairs are left out, as step 7 works on variables only.
            if (FlagsPropertyId(flags) == 0 && value) droppedTargets.push_back(value);
            RemovePair(part, line);
        }
    }

    // Step 5.
    for (TObj* other : recompile) CompileKeepingFlag(*this, *other);
    // Step 6.
    if (madeOwnVariable) RecompileReferrers(part);
    // Step 7.
    if (!droppedTargets.empty()) DropByReferenceVariablesAround(part, droppedTargets);
    // Step 8.  A reference that a nested compile made meanwhile must not outlive the value.
    for (auto& value : removedValues) ClearTargetsOf(part, value.get());
    // Values go last, after the loop above has cut the targets that pointed at them; destroying
    // one earlier could leave a reference line with a dangling pointer.
    removedValues.clear();
}

}  // namespace tallisk
