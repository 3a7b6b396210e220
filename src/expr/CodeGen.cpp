// Second stage of compiling a statement: the postfix list walked with a compile-time operand
// stack, appending machine code and collecting the variables the statement reads.
#include <cstdlib>

#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "expr/CompilerInternal.h"
#include "expr/Opcode.h"

namespace tallisk {

using namespace compiler;

namespace {

// The check after each token stops at 256, so at most 255 entries can stay on the stack. Open
// markers take up places too.
constexpr std::size_t kMaxSlots = 256;
constexpr std::size_t kMaxConditionals = 256;

// Only SlotVariable and SlotMarker are ever tested. SlotValue and SlotConstant are treated alike:
// neither can be assigned to.
enum SlotKind : std::uint8_t { SlotValue = 0, SlotVariable = 3, SlotConstant = 6, SlotMarker = 7 };

// One entry of the compile-time stack. For a variable or array element, code[Load] is the load
// opcode and code[Load + 1] the variable index. This lets a later token rewrite the load once it
// turns out to be an assignment target or a declaration.
struct Slot {
    int Load = -1;         // code position of the loading opcode; -1 for constants, markers, results
    bool Depends = false;  // the loaded variable was entered in the dependency list
    int Line = 0;          // postfix line of the operand
    SlotKind Kind = SlotValue;
};

// One open "?", kept until its closing token. The sign of Skip tells which branch is being
// compiled. The word always follows a jump opcode, so its position is at least 1 and the negated
// form cannot be mistaken for 0.
struct Conditional {
    std::size_t Depth = 0;  // operand depth after the condition was taken
    int Skip = 0;           // pending skip word; negated while the first branch is open
};

// Reads decimal first and tries base detection only when that gives 0. "0x1F" stops at the "x",
// gives 0 and is read again as 31, while "010" stays 10 and never becomes octal 8. Larger values
// wrap to 32 bits: "4294967295" becomes -1.
std::int32_t IntConstant(const std::string& text) {
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value == 0) value = std::strtoll(text.c_str(), nullptr, 0);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(value)));
}

}  // namespace

// Returns the number of entries left on the operand stack. Some errors return 0 at once. Others
// only leave the switch, and the flag set by AddCompileError stops the loop at the next token, so
// the count may then be nonzero. Callers must look at CompileErrorFlag, not at the result alone.
// Code, dependencies and the part's constant pools are appended to and not rolled back on an
// error.
int TProgF::GenerateCode(const TokenList& postfix, TObj& part, std::vector<std::int32_t>& code,
                         std::vector<std::int32_t>& dependencies) {
    namespace VF = VariableFlags;
    std::vector<Slot> slots;
    std::vector<Conditional> conditionals;
    int markers = 0;
    int noDependencyDepth = 0;
    bool declaring = false;

    // The base marks the position as a postfix line. AddCompileError needs it to translate the
    // line back to the script's token through PostfixSources.
    auto error = [&](int line, const std::string& message) {
        AddCompileError(&part, kPostfixPositionBase + line, message);
    };
    auto here = [&] { return static_cast<int>(code.size()); };
    // Removes one occurrence only. In "a = a + 1" the list holds a twice; dropping the target's
    // entry leaves the one for the read on the right, so the statement still depends on a.
    auto dropDependency = [&](Slot& slot) {
        if (!slot.Depends) return;
        const std::int32_t index = code[static_cast<std::size_t>(slot.Load) + 1];
        if (auto it = std::find(dependencies.begin(), dependencies.end(), index); it != dependencies.end()) {
            dependencies.erase(it);
        }
        slot.Depends = false;
    };
    // Emits the load and notes the variable as read, except inside a no-dependency region. Depends
    // records which case applied, so that dropDependency never removes an entry that belongs to
    // another load.
    auto pushLoad = [&](MachineOp op, std::int32_t index, int line) {
        Slot slot{here(), false, line, SlotVariable};
        code.push_back(op);
        code.push_back(index);
        if (noDependencyDepth == 0) {
            dependencies.push_back(index);
            slot.Depends = true;
        }
        slots.push_back(slot);
    };
    // Operands above the innermost open marker; -1 when there is no marker.
    auto argumentsAboveMarker = [&]() -> int {
        // Searches from the top down, so nested calls count only their own arguments: with marker,
        // x, marker, y, z on the stack the result is 2.
        for (std::size_t k = slots.size(); k-- > 0;) {
            if (slots[k].Kind == SlotMarker) return static_cast<int>(slots.size() - k - 1);
        }
        return -1;
    };
    // Removes the arguments together with the marker they uncover. The markers count must go down
    // along with it, because a comma and the end of the statement use it to tell a list of
    // declared names from an argument list.
    auto popArguments = [&](int n) {
        slots.resize(slots.size() - static_cast<std::size_t>(n));
        if (!slots.empty() && slots.back().Kind == SlotMarker) slots.pop_back();
        if (markers > 0) --markers;
    };
    // The entry of the function `text` that takes n arguments, or null.
    auto overload = [&](const std::string& text, int n) -> const TokenRecord* {
        // Entries of one name must stand next to each other in the token table: the search starts
        // at the index FindToken gives and ends at the first different text.
        const int first = FindToken(text);
        if (first < 0) return nullptr;
        for (int t = first; t < TokenCount() && TokenText(t) == TokenText(first); ++t) {
            if (TokenEntry(t).ArgCount == n) return &TokenEntry(t);
        }
        return nullptr;
    };
    // VarList is made of pairs: the name line at the index, and the line that holds its value
    // right after it.
    auto value = [&](std::int32_t index) -> TValData* {
        return part.VarList[static_cast<std::size_t>(index) + 1].Value;
    };
    // The assignment to `target` was accepted: mark the target, drop its read and pop the value;
    // the target stays as the result, still assignable.
    auto assigned = [&](Slot& target) {
        // The target lies below the value, so the reference stays valid when the value is popped.
        // In "a = b = 1" the slot of b then serves as the value for a, and since its read was
        // dropped the statement does not depend on b.
        const std::int32_t index = code[static_cast<std::size_t>(target.Load) + 1];
        TVarItem& nameLine = part.VarList[static_cast<std::size_t>(index)];
        if (IsOwnVariablePair(nameLine) && value(index)) value(index)->Flags |= ValAssigned;
        nameLine.Code |= VF::Assigned;
        dropDependency(target);
        slots.pop_back();
    };

    // A branch left out of a conditional yields the empty text.
    auto pushEmptyText = [&](int line) {
        // The operand -1 stands in for an index into StringConsts, so no entry is added to the
        // pool.
        code.push_back(OpPushString);
        code.push_back(-1);
        slots.push_back(Slot{-1, false, line, SlotConstant});
    };
    // The "then" value is complete: the false jump lands after a new jump over the "else" branch.
    auto endThenBranch = [&](Conditional& c) {
        // Only one branch runs, so the "then" slot goes and the "else" value takes its place.
        // Distances count from the word after the skip word. With the skip word at 3 and the
        // branch in 4 and 5, the size is 6 and the distance 6 + 2 - 4 = 4: the false jump lands at
        // 8, behind the new jump in 6 and 7. Skip then becomes 7, positive for the second branch.
        slots.pop_back();
        const auto skip = static_cast<std::size_t>(-c.Skip);
        code[skip] = static_cast<std::int32_t>(code.size() + 2 - (skip + 1));
        code.push_back(OpJump);
        code.push_back(0);
        c.Skip = here() - 1;
    };

    const int lines = static_cast<int>(postfix.size());
    for (int li = 0; li < lines; ++li) {
        if (CompileErrorFlag) break;
        const Token& token = postfix[static_cast<std::size_t>(li)];
        const TokenRecord* entry = token.Entry;
        const std::uint8_t kind = token.Kind();
        switch (kind) {
            case TkIdentifier: {
                const int index = LookupVariable(part, Trim(token.Text));
                if (index < 0) {
                    error(li, "変数が見つかりません。");
                    break;
                }
                pushLoad(OpPushVariable, index, li);
                break;
            }
            case TkArrayName: {
                const int index = LookupVariable(part, Trim(token.Text));
                if (index < 0) {
                    error(li, "変数 " + token.Text + " が見つかりません。");
                    break;
                }
                // The bracketed indexes lie above the marker. Without a marker the search gives
                // -1, which counts as no index.
                const int k = std::max(argumentsAboveMarker(), 0);
                // A system variable takes up to three indexes whatever its value. Any other
                // variable takes one more than its DimCount: with DimCount 2, three pass and a
                // fourth is an error. A variable without a value is not checked here.
                if (FlagsPropertyId(part.VarList[static_cast<std::size_t>(index)].Code) != 0) {
                    if (k > 3) {
                        error(li, "[]の数が多すぎます。");
                        break;
                    }
                } else if (const TValData* v = value(index); v && k > v->DimCount + 1) {
                    error(li, v->DimCount != 0 ? "[]の数が多すぎます。"
                                               : "配列でない変数に[]を２回以上使用しています。");
                    break;
                }
                popArguments(k);
                // The slot is built before the opcode is pushed, so Load points at it. The index
                // follows at Load + 1, as in a plain variable load, and the number of indexes
                // comes third.
                Slot slot{here(), false, li, SlotVariable};
                code.push_back(OpPushElement);
                code.push_back(index);
                code.push_back(k);
                if (noDependencyDepth == 0) {
                    dependencies.push_back(index);
                    slot.Depends = true;
                }
                slots.push_back(slot);
                break;
            }
            case TkPartFunction: {
                const int index = LookupVariable(part, token.Text);
                if (index < 0) {
                    error(li, "関数 " + token.Text + " が見つかりません。");
                    break;
                }
                const int n = std::max(argumentsAboveMarker(), 0);
                const SystemVariableId id =
                    FlagsPropertyId(part.VarList[static_cast<std::size_t>(index)].Code);
                // A call carries the indexes of its parameter variables, found by name. A function
                // f with two arguments gives the opcode, the index of f, 2, and then the indexes
                // of f_1 and f_2.
                if (id == 0) {
                    code.push_back(OpCallFunction);
                    code.push_back(index);
                    code.push_back(n);
                    for (int a = 1; a <= n; ++a) {
                        const std::string name = token.Text + "_" + std::to_string(a);
                        const int argument = LookupVariable(part, name);
                        if (argument < 0) {
                            error(li, "変数 " + name + " が見つかりません。");
                            return 0;
                        }
                        code.push_back(argument);
                    }
                } else if ((id >= 1 && id <= 29) || id == sysvar::Error) {
                    if (n > 0) {
                        error(li, "引数の数が一致しません。");
                        return 0;
                    }
                    code.push_back(OpPushVariable);
                    code.push_back(index);
                } else {
                    // The remaining system ids are looked up in the token table under "@" and the
                    // variable's name, where the argument count picks the entry and with it the
                    // opcode.
                    const TokenRecord* function =
                        overload("@" + part.VarList[static_cast<std::size_t>(index)].Text, n);
                    if (!function) {
                        error(li, "引数の数が一致しません。");
                        return 0;
                    }
                    code.push_back(function->Opcode);
                    code.push_back(index);
                }
                popArguments(n);
                slots.push_back(Slot{-1, false, li, SlotValue});
                break;
            }
            case TkFunction:
            case TkObjectFunction: {
                const int n = std::max(argumentsAboveMarker(), 0);
                const std::string& name = TokenText(entry->Index);
                // "@" accepts any number of arguments, so the count must follow its opcode in the
                // code. For other functions the count has already selected the opcode.
                const TokenRecord* function = name == "@" ? entry : overload(name, n);
                if (!function) {
                    error(li, "引数の数が一致する " + token.Text + " 関数が見つかりません。");
                    return 0;
                }
                popArguments(n);
                code.push_back(function->Opcode);
                if (name == "@") code.push_back(n);
                if (kind == TkObjectFunction) code.push_back(LookupVariable(part, token.Text));
                slots.push_back(Slot{-1, false, li, SlotValue});
                break;
            }
            case TkIntConst:
                code.push_back(OpPushInt);
                code.push_back(IntConstant(token.Text));
                slots.push_back(Slot{-1, false, li, SlotConstant});
                break;
            case TkDoubleConst:
                code.push_back(OpPushDouble);
                // The index is taken before the value is appended and so names the new entry.
                // Equal constants are not merged. Text constants below work the same way, while
                // integers sit in the code itself.
                code.push_back(static_cast<std::int32_t>(part.CodeRecords.size()));
                part.CodeRecords.push_back(TextToNumber(token.Text));
                slots.push_back(Slot{-1, false, li, SlotConstant});
                break;
            case TkStringConst:
                code.push_back(OpPushString);
                code.push_back(static_cast<std::int32_t>(part.StringConsts.size()));
                part.StringConsts.push_back(token.Text);
                slots.push_back(Slot{-1, false, li, SlotConstant});
                break;
            case TkTypeInt:
            case TkTypeDouble:
            case TkTypeString:
                // Stays set for the rest of the statement. From here on an element load means an
                // array declaration, and a comma outside brackets separates declared names.
                declaring = true;
                break;
            case TkOpenParen:
            case TkOpenBracket:
                slots.push_back(Slot{-1, false, li, SlotMarker});
                ++markers;
                break;
            case TkNoDependency:
                // A token without text opens a region and one with text closes it. Counting the
                // depth keeps an outer region in force after an inner one ends, and a surplus
                // closing token changes nothing.
                if (token.Text.empty()) {
                    ++noDependencyDepth;
                } else if (noDependencyDepth > 0) {
                    --noDependencyDepth;
                }
                break;
            case TkAssign: {
                if (slots.size() < 2) {
                    error(li, "式の構文エラーです。");
                    break;
                }
                // The value is on top and its target directly below.
                Slot& target = slots[slots.size() - 2];
                if (target.Kind != SlotVariable) {
                    error(li, "代入先" + QuoteToken(postfix, target.Line) + "が変数ではありません。");
                    break;
                }
                const auto load = static_cast<std::size_t>(target.Load);
                const std::int32_t index = code[load + 1];
                const bool delayed = entry->Opcode == OpStoreDelayed;
                if (delayed && FlagsPropertyId(part.VarList[static_cast<std::size_t>(index)].Code) != 0) {
                    error(li, "ｼｽﾃﾑ変数への#=での値のｾｯﾄは出来ません。");
                    break;
                }
                // The load was emitted before its role was known, so its opcode is changed in
                // place. For "a = 5" the load of a becomes OpAssignTarget, followed by the
                // constant and the store. The code keeps its length up to there, so recorded
                // positions and jump distances stay valid.
                if (code[load] == OpPushVariable) {
                    code[load] = OpAssignTarget;
                    code.push_back(entry->Opcode);
                } else if (code[load] == OpPushElement && declaring) {
                    code[load] = OpDeclareArrayAssign;
                    code.push_back(entry->Opcode);
                } else if (code[load] == OpPushElement) {
                    code[load] = OpAssignElementTarget;
                    // An element store uses the opcode right after the plain one. The assignment
                    // opcodes must therefore stay in such pairs in the opcode list.
                    code.push_back(entry->Opcode + 1);
                } else {
                    // Reached when the load has already been rewritten, for instance by an earlier
                    // assignment to the same slot.
                    error(li, "式の構文エラーです。");
                    break;
                }
                assigned(target);
                break;
            }
            case TkCompoundAssign: {
                // Load is tested before it is used as an index, because results and constants
                // carry -1.
                if (slots.size() < 2 || slots[slots.size() - 2].Load < 0) {
                    error(li, "式の構文エラーです。");
                    break;
                }
                Slot& target = slots[slots.size() - 2];
                const auto load = static_cast<std::size_t>(target.Load);
                if (target.Kind != SlotVariable ||
                    (code[load] != OpPushVariable && code[load] != OpPushElement)) {
                    error(li, "代入先が変数ではありません。");
                    break;
                }
                if (code[load] == OpPushElement && declaring) {
                    error(li, "式の構文エラーです。");
                    break;
                }
                // The operator comes first and the store after it: "a += 2" gives the compound
                // load of a, the constant, the operator and OpStoreCompound. Although the old
                // value is read, assigned() drops the dependency, so the statement does not depend
                // on a through its target.
                code.push_back(entry->Opcode);
                if (code[load] == OpPushVariable) {
                    code[load] = OpCompoundTarget;
                    code.push_back(OpStoreCompound);
                } else {
                    code[load] = OpCompoundElementTarget;
                    code.push_back(OpStoreElement);
                }
                assigned(target);
                break;
            }
            case TkQuestion:
                if (slots.empty()) {
                    error(li, "計算が出来ません。");
                    break;
                }
                if (conditionals.size() >= kMaxConditionals) {
                    error(li, "計算が複雑すぎます。");
                    return 0;
                }
                // The condition is popped before the depth is noted, so a complete "then" branch
                // must bring the stack to exactly Depth + 1. The 0 is a placeholder that
                // endThenBranch fills in.
                slots.pop_back();
                code.push_back(OpJumpIfFalse);
                code.push_back(0);
                conditionals.push_back(Conditional{slots.size(), -(here() - 1)});
                break;
            case TkColon: {
                if (conditionals.empty()) {
                    error(li, "計算が出来ません。");
                    break;
                }
                Conditional& c = conditionals.back();
                // This token kind has two uses: with the text ":" it separates the branches, with
                // any other text it closes the conditional.
                if (token.Text == ":") {
                    // A positive Skip means the "else" branch is already open, so a second ":" is
                    // an error.
                    if (c.Skip >= 0) {
                        error(li, "計算が出来ません。");
                        break;
                    }
                    // An empty "then" branch, as in "x ? : 5", has left the stack at Depth and
                    // gets the empty text as its value.
                    if (slots.size() == c.Depth) pushEmptyText(li);
                    if (slots.size() != c.Depth + 1) {
                        error(li, "計算が出来ません。");
                        break;
                    }
                    endThenBranch(c);
                    break;
                }
                // The end of a conditional; without ":" the missing branch is the empty text.
                if (c.Skip < 0) {
                    if (slots.empty()) {
                        error(li, "式の構文エラーです。");
                        break;
                    }
                    endThenBranch(c);
                    pushEmptyText(li);
                }
                const auto jump = static_cast<std::size_t>(c.Skip);
                // Lets the jump after the "then" branch land behind the "else" branch. With the
                // skip word at 7 and the branch in 8 and 9, the size is 10 and the distance 10 - 8
                // = 2.
                code[jump] = static_cast<std::int32_t>(code.size() - (jump + 1));
                conditionals.pop_back();
                break;
            }
            case TkComma:
                // Ends one declared name, as after a in "int a, b[3]". The slot must come from a
                // load, so a constant or a computed value is refused. Declaring a name does not
                // read it, hence the dropped dependency.
                if (declaring && markers == 0) {
                    if (slots.empty() || slots.back().Load < 0) {
                        error(li, "式の構文エラーです。");
                        break;
                    }
                    Slot& top = slots.back();
                    if (code[static_cast<std::size_t>(top.Load)] == OpPushElement) {
                        code[static_cast<std::size_t>(top.Load)] = OpDeclareArray;
                    }
                    dropDependency(top);
                    slots.pop_back();
                    break;
                }
                [[fallthrough]];
            default: {
                // A token without a table entry adds neither code nor operands.
                if (!entry) break;
                const int arguments = std::max(entry->ArgCount, 0);
                if (static_cast<int>(slots.size()) < arguments) {
                    error(li, "演算子 " + token.Text + " の計算が出来ません。");
                    return 0;
                }
                // The operands give way to one result even when the opcode is 0 and no code is
                // added. With Load at -1 the result cannot become a target, so "a + b = 1" is
                // refused.
                slots.resize(slots.size() - static_cast<std::size_t>(arguments));
                if (entry->Opcode != 0) code.push_back(entry->Opcode);
                slots.push_back(Slot{-1, false, li, SlotValue});
                break;
            }
        }
        if (slots.size() >= kMaxSlots) {
            error(li, "計算が複雑すぎます。");
            return 0;
        }
    }

    // No comma follows the last declared name, so it is finished here in the same way: in "int a,
    // b[3]" this step handles b.
    if (declaring && markers == 0) {
        for (std::size_t k = slots.size(); k-- > 0;) {
            Slot& slot = slots[k];
            if (slot.Load < 0) {
                error(slot.Line, "式の構文エラーです。");
                break;
            }
            if (code[static_cast<std::size_t>(slot.Load)] == OpPushElement) {
                code[static_cast<std::size_t>(slot.Load)] = OpDeclareArray;
            }
            dropDependency(slot);
        }
    }
    // Duplicates may go only now, since dropDependency needs one entry for each load.
    std::sort(dependencies.begin(), dependencies.end());
    dependencies.erase(std::unique(dependencies.begin(), dependencies.end()), dependencies.end());
    return static_cast<int>(slots.size());
}

}  // namespace tallisk
