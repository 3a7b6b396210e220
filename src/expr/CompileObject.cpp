// The compile driver: one part's compiled state brought up to date with its script, whole trees
// compiled and run, and the recompiles and value copies that keep other parts in step.
#include <cstdio>

#include "common/TextHelpers.h"
#include "expr/CompilerInternal.h"
#include "expr/CompilerServices.h"
#include "expr/NameCompare.h"
#include "parts/Connector.h"
#include "parts/Equation.h"
#include "parts/Services.h"
#include "platform/Clock.h"

namespace tallisk {

using namespace compiler;

namespace {

// Keeps the low 28 bits of a statement's second word, which are its length in words. The top four
// bits must not count towards the step to the next statement.
constexpr std::int32_t kLengthMask = 0x0FFFFFFF;
constexpr std::int32_t kCauseExpressionUpdate = 200;

// Relies on the order of the token kinds: everything from TkIdentifier to TkStringConst must be an
// operand.
bool IsOperandKind(std::uint8_t kind) { return kind >= TkIdentifier && kind <= TkStringConst; }

// Control characters count as blank, and so does the empty text. The cast keeps bytes from 0x80
// up, as in Japanese text, from turning negative and passing as blanks.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// 3723000 ms are 3723 s and give " 1:02:03".
std::string TimeStamp() {
    const std::int32_t ms = platform::MsOfDay();
    const int seconds = ms / 1000;
    char text[16];
    std::snprintf(text, sizeof text, "%2d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// Assigns each own variable of `destination` from the same-named own variables of `source`.
void AssignSameNamed(TObj& destination, TObj& source, const std::vector<TVarItem>* exclusion) {
    // Both lists are walked in pairs of name line and value line. The inner loop does not stop at
    // a match, so with several matching names the last one's value remains.
    for (std::size_t i = 0; i + 1 < destination.VarList.size(); i += 2) {
        if (!IsOwnVariablePair(destination.VarList[i]) || !destination.VarList[i + 1].Value) continue;
        const std::string& name = destination.VarList[i].Text;
        if (exclusion) {
            bool excluded = false;
            for (std::size_t x = 0; x + 1 < exclusion->size() && !excluded; x += 2) {
                excluded =
                    IsOwnVariablePair((*exclusion)[x]) && EqualsIgnoringCase((*exclusion)[x].Text, name);
            }
            if (excluded) continue;
        }
        for (std::size_t j = 0; j + 1 < source.VarList.size(); j += 2) {
            if (!IsOwnVariablePair(source.VarList[j]) || !source.VarList[j + 1].Value) continue;
            if (!EqualsIgnoringCase(source.VarList[j].Text, name)) continue;
            destination.VarList[i + 1].Value->AssignFrom(*source.VarList[j + 1].Value,
                                                         kCauseExpressionUpdate);
        }
    }
}

}  // namespace

// Rebuilds the part in a fixed order: old messages and dependencies go first, then declarations,
// statements and new dependencies are made, connectors are bound again, and only then may the code
// run. Each step relies on the lists left by the one before.
void TProgF::CompileObject(TObj& part, bool runAfterwards) {
    TokenList tokens;
    compiling_.push_back(&part);
    // Takes the part off the list on every way out, exceptions included. AddCompileError counts
    // the entries to notice a part compiled again within its own compile.
    struct Done {
        std::vector<const TObj*>& list;
        ~Done() { list.pop_back(); }
    } done{compiling_};
    try {
        CompileErrorFlag = false;
        CompileTimeText = TimeStamp();
        // The names are saved before the declarations are compiled, so each connector can find its
        // variable again by name afterwards. An empty connector still gets an entry, which keeps
        // the two lists in step.
        std::vector<std::string> boundNames;
        for (const auto& connector : part.Connectors)
            boundNames.push_back(connector ? connector->GetVariableName() : "");
        ClearObjectMessages(&part, false);
        UnregisterDependencies(part);
        Tokenize(&part, tokens, nullptr, {});
        CheckAdjacency(part, tokens);
        {
            std::vector<std::string> conditions;
            CollectIfConditionTexts(part, tokens, conditions);
            CompileDeclarations(part, tokens, conditions);
        }
        // The code refers to numbers and texts by their index in these pools, so all of them must
        // be emptied together. This happens even when the script is blank or has errors, so no old
        // code stays behind.
        part.CodeList.clear();
        part.CodeRecords.clear();
        part.StringConsts.clear();
        part.EquationList.clear();
        if (!CompileErrorFlag && !IsBlank(part.ExprSource)) CompileStatements(part, tokens);
        if (!part.VarList.empty()) {
            std::vector<std::int32_t> lines;
            for (std::size_t i = 0; i + 1 < part.VarList.size(); i += 2) {
                // Leaves out lines that are already registered or passed by reference.
                if (!(part.VarList[i].Code & (VariableFlags::Registered | VariableFlags::ByReference))) {
                    lines.push_back(static_cast<std::int32_t>(i));
                }
            }
            RegisterDependencies(lines, part, -1);
        }
        for (std::size_t c = 0; c < part.Connectors.size() && c < boundNames.size(); ++c) {
            if (part.Connectors[c]) part.Connectors[c]->BindVariableByName(boundNames[c]);
        }
        if (!CompileErrorFlag && runAfterwards && !part.CodeList.empty()) RunAllStatements(part, false);
        if (part.Kind == KindExe) CompilerKinds().UpdateExeMode(part);
    } catch (...) {
        // A failed list operation ends this compile; the error flag keeps its value.
    }
}

// Children are compiled before their parent and without running. The run starts once, at the
// outermost call, when the whole subtree has been compiled.
void TProgF::CompileTree(TObj& part, bool run) {
    for (std::size_t i = 0; i < part.Children.size(); ++i) CompileTree(*part.Children[i], false);
    CompileObject(part, false);
    if (run) RunAllStatements(part, true);
}

void TProgF::RunAllStatements(TObj& part, bool recursive) {
    if (recursive) {
        for (std::size_t i = 0; i < part.Children.size() && !CompileErrorFlag; ++i) {
            RunAllStatements(*part.Children[i], true);
        }
    }
    // Statements may recompile the part while they run: every step reads the list afresh.
    std::size_t at = 0;
    while (!CompileErrorFlag && at + 1 < part.CodeList.size()) {
        // The length is read before the statement runs, because running may replace CodeList. The
        // next statement starts that many words on: one at 0 with length 12 is followed by one at
        // 12.
        const std::int32_t length = part.CodeList[at + 1] & kLengthMask;
        MachineServices().RunCode(part, static_cast<std::int32_t>(at), nullptr, kCauseExpressionUpdate);
        // Without this a length of 0 would run the same statement forever.
        if (length <= 0) break;
        at += static_cast<std::size_t>(length);
    }
}

void TProgF::CheckAdjacency(TObj& part, const TokenList& tokens) {
    // Starts at the second token because each one is compared with its predecessor. "a b" and "3
    // x" fail as two operands in a row, while in "a[1][2]" the second bracket passes because it
    // follows "]".
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const std::uint8_t before = tokens[i - 1].Kind();
        const std::uint8_t kind = tokens[i].Kind();
        if (kind == TkOpenBracket && before != TkCloseBracket && before != TkIdentifier) {
            AddCompileError(&part, static_cast<int>(i), "\"[\"は、\"]\"か変数の後にしか書けません。");
        } else if (IsOperandKind(kind) && IsOperandKind(before)) {
            AddCompileError(&part, static_cast<int>(i), "変数、定数や関数が演算子なしで連続しています。");
        }
    }
}

void TProgF::CollectIfConditionTexts(TObj& /*part*/, const TokenList& tokens, std::vector<std::string>& out) {
    // Stopping one short of the end keeps the look at the next token in range when the script ends
    // in "if".
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].Kind() == TkIf && tokens[i + 1].Kind() == TkOpenParen) {
            out.push_back(ConditionText(tokens, static_cast<int>(i) + 1));
        }
    }
}

// Finds the parts whose references should now lead to a variable of `part`, cuts those references
// and compiles the parts again. Compiling comes last because it changes the variable lists that
// are searched here.
void TProgF::RecompileReferrers(TObj& part) {
    std::vector<TObj*> set;
    if (TObj* root = part.Root) {
        // The part of the first message that names one is compiled again too, since its error may
        // be gone now that the new variables exist.
        for (const TMessage& message : root->MessageList) {
            if (message.Part) {
                set.push_back(message.Part);
                break;
            }
        }
    }
    // Cuts the first line of `reader` that matches and notes the reader.
    auto cutFirst = [&](TObj* reader, auto&& matches) {
        if (!reader) return;
        for (std::size_t k = 0; k + 1 < reader->VarList.size(); k += 2) {
            if (matches(reader->VarList[k], reader->VarList[k + 1])) {
                CutTarget(reader->VarList[k + 1]);
                AddOnce(set, reader);
                return;
            }
        }
    };
    for (std::size_t i = 0; i + 1 < part.VarList.size(); i += 2) {
        if (FlagsKind(part.VarList[i].Code) != RefOwn || !part.VarList[i + 1].Value) continue;
        const std::string name = part.VarList[i].Text;
        if (const SystemVariableId id = UserSystemVariableId(name, true)) {
            // Walks a copy, so a change to the list while lines are being cut cannot upset the
            // loop. The dependents below are copied for the same reason.
            const std::vector<THandler> referrers = part.Referrers;
            for (const THandler& h : referrers) {
                if (h.Event != id) continue;
                cutFirst(h.Target, [&](const TVarItem& line, const TVarItem& target) {
                    return FlagsPropertyId(line.Code) == id && target.Part == &part;
                });
            }
            // System variables are reached through the referrers alone and skip the search by
            // name.
            continue;
        }
        // A new variable shadows the parent's or a same-named part's variable of that name.
        auto shadow = [&](TObj& holder, RefKind kind, const TObj& below) {
            for (std::size_t k = 0; k + 1 < holder.VarList.size(); k += 2) {
                if (!IsOwnVariablePair(holder.VarList[k]) || !SameTextNoCase(holder.VarList[k].Text, name))
                    continue;
                TValData* value = holder.VarList[k + 1].Value;
                if (!value || !value->Dependents) continue;
                const std::vector<TValDependent> dependents = *value->Dependents;
                for (const TValDependent& d : dependents) {
                    // Only readers below the given part are affected by the new variable. Others
                    // keep their link to the old one.
                    if (!d.Part || !IsBelow(*d.Part, below)) continue;
                    cutFirst(d.Part, [&](const TVarItem& line, const TVarItem& target) {
                        // The line must lead to this very value by the expected kind of reference.
                        // The same name alone is not enough.
                        return FlagsKind(line.Code) == kind && FlagsPropertyId(line.Code) == 0 &&
                               target.Value == value;
                    });
                }
            }
        };
        if (TObj* parent = part.Parent) {
            shadow(*parent, RefParent, part);
            // A reader below the parent may have reached a part of this name among the
            // grandparent's children. `part` now stands nearer with the same variable, so those
            // sibling links are cut as well.
            if (TObj* grandparent = parent->Parent) {
                for (std::size_t c = 0; c < grandparent->Children.size(); ++c) {
                    TObj& same = *grandparent->Children[c];
                    if (same.Name == part.Name) shadow(same, RefSibling, *parent);
                }
            }
        }
    }
    for (TObj* other : set) CompileKeepingFlag(*this, *other);
}

void TProgF::CopyVariableValues(TObj& destination, TObj& source) {
    if (!destination.VarList.empty() && !source.VarList.empty()) {
        AssignSameNamed(destination, source, nullptr);
        // All values are in place before any event fires. The first pass fires for variables that
        // belong to other parts, the second for those of the destination itself.
        for (bool own : {false, true}) {
            for (std::size_t i = 0; i + 1 < destination.VarList.size(); i += 2) {
                const SystemVariableId id = FlagsPropertyId(destination.VarList[i].Code);
                TObj* target = destination.VarList[i + 1].Part;
                if (id == 0 || !target || (target == &destination) != own) continue;
                TObj::FireEvent(*target, id);
            }
        }
    }
    // Children are paired by name, and this goes on even when one of the two parts has no
    // variables. Children without a counterpart keep their values.
    for (std::size_t i = 0; i < destination.Children.size(); ++i) {
        for (std::size_t j = 0; j < source.Children.size(); ++j) {
            if (destination.Children[i]->Name == source.Children[j]->Name) {
                CopyVariableValues(*destination.Children[i], *source.Children[j]);
            }
        }
    }
}

// Works on this one part only: it fires no events and does not go down to the children.
void TProgF::CopyVariableValuesExcept(TObj& destination, TObj& source,
                                      const std::vector<TVarItem>* exclusion) {
    AssignSameNamed(destination, source, exclusion);
}

}  // namespace tallisk
