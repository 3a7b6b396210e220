// The statements pass.  Blocks compile to no jumps: each "if" condition is a statement of its own
// that stores its truth in a hidden If-variable, and each statement inside the block carries a
// guard naming the If-variables it depends on, so a change of a condition runs it again.
#include "common/TextHelpers.h"
#include "expr/CompilerInternal.h"
#include "expr/NameCompare.h"
#include "expr/Opcode.h"

namespace tallisk {

using namespace compiler;

namespace {

// Entries of the block stack: -1 is the fixed bottom, this value an open "{", and zero or more the
// VarList index of an If-variable. Negative entries never reach a guard.
constexpr std::int32_t kOpenBlock = -2;
// Set above the index in the same word, so an If-variable's index must stay below 0x10000 for the
// 0xFFFF mask to recover it.
constexpr std::int32_t kElseBranch = 0x10000;
constexpr std::int32_t kEndWord = static_cast<std::int32_t>(0x80000000u);

// The ")" that closes the "(" at `open`; -1 when there is none.
int MatchingParen(const TokenList& tokens, int open) {
    int depth = 0;
    for (int i = open; i < static_cast<int>(tokens.size()); ++i) {
        const std::uint8_t kind = tokens[static_cast<std::size_t>(i)].Kind();
        if (kind == TkOpenParen) ++depth;
        if (kind == TkCloseParen && --depth == 0) return i;
    }
    return -1;
}

}  // namespace

// Joins the tokens from "(" to its matching ")" without the blanks between them, so "if( a > 1 )"
// and "if(a>1)" both give "(a>1)". CompileStatements uses this text as the name of the
// If-variable.
std::string TProgF::ConditionText(const TokenList& tokens, int open) {
    std::string text;
    int depth = 0;
    for (int i = open; i < static_cast<int>(tokens.size()); ++i) {
        const Token& token = tokens[static_cast<std::size_t>(i)];
        if (token.Kind() == TkStringConst) {
            // A string token holds its content without quotes; putting them back keeps (a=="b")
            // apart from (a==b).
            text += "\"" + EscapeText(token.Text) + "\"";
        } else {
            text += token.Text;
        }
        if (token.Kind() == TkOpenParen) ++depth;
        if (token.Kind() == TkCloseParen && --depth == 0) break;
    }
    return text;
}

// Appends one framed statement: begin word, length, optional guard, body, end word, and the start
// token's index with the high bit set. Returns the number of tokens ToPostfix consumed, which the
// caller uses to advance.
int TProgF::CompileStatement(TObj& part, TokenList& tokens, std::vector<std::int32_t>& dependencies,
                             int start, const std::vector<std::int32_t>* guard) {
    auto& code = part.CodeList;
    const std::size_t p = code.size();
    code.push_back(OpStatementBegin);
    code.push_back(0);
    if (guard) code.insert(code.end(), guard->begin(), guard->end());
    TokenList postfix;
    const int consumed = ToPostfix(part, tokens, postfix, start);
    // After an error no body is generated, but the frame is still completed so that its length
    // word stays valid.
    if (!CompileErrorFlag) {
        const int left = GenerateCode(postfix, part, code, dependencies);
        if (left > 0) {
            code.push_back(OpDiscard);
            code.push_back(left);
        }
    }
    code.push_back(OpStatementEnd);
    code.push_back(kEndWord | start);
    // The length is known only now and covers the whole frame: a three-word body without guard or
    // discard gives 2 + 3 + 2 = 7. An index is used because the vector may have moved while
    // growing.
    code[p + 1] = static_cast<std::int32_t>(code.size() - p);
    return consumed;
}

// Walks the tokens once with a stack of open blocks. For "if(a){b}else{c}" the If-variable v is
// pushed, "{" and "}" come and go above it, and "else" adds its bit. So b is guarded by v and c by
// v | 0x10000, and the last "}" drops v.
void TProgF::CompileStatements(TObj& part, TokenList& tokens) {
    std::vector<std::int32_t> blocks{-1};
    const int count = static_cast<int>(tokens.size());
    // Gives 0 outside the list, so looking ahead past the last token needs no separate test.
    auto kindAt = [&](int index) -> std::uint8_t {
        return index >= 0 && index < count ? tokens[static_cast<std::size_t>(index)].Kind() : std::uint8_t{0};
    };
    // After a "}" or a statement an If-variable entry waits only for its "else".
    auto closeIf = [&](int next) {
        if (blocks.size() > 1 && blocks.back() >= 0 && kindAt(next) != TkElse) blocks.pop_back();
    };

    int i = 0;
    while (i < count) {
        const std::uint8_t kind = kindAt(i);
        if (kind == TkOpenBrace) {
            blocks.push_back(kOpenBlock);
            ++i;
            continue;
        }
        if (kind == TkCloseBrace) {
            // The bottom entry must never be popped: `blocks.back()` is read without a test, and a
            // size of 1 is what counts as balanced at the end.
            if (blocks.size() == 1 || blocks.back() != kOpenBlock) {
                AddCompileError(&part, i, "{} の数が一致していません。");
            } else {
                blocks.pop_back();
            }
            ++i;
            closeIf(i);
            continue;
        }
        if (kind == TkIf) {
            const int open = i + 1;
            const int close =
                kindAt(open) == TkOpenParen && open + 1 < count ? MatchingParen(tokens, open) : -1;
            // A token must follow the ")" because its entry is about to be replaced.
            if (close < 0 || close + 1 >= count) {
                AddCompileError(&part, i, "if()内の式が正しくありません。");
                ++i;
                continue;
            }
            // The condition ends at its ")": the token after it stands in for ";" meanwhile.
            Token& after = tokens[static_cast<std::size_t>(close) + 1];
            const TokenRecord* saved = after.Entry;
            after.Entry = Shortcuts().Semicolon;

            const std::string condition = ConditionText(tokens, open);
            const std::string lower = LowerAscii(condition);
            int variable = -1;
            // VarList holds pairs, the name at k and the value at k + 1. Conditions with the same
            // text share one If-variable.
            for (std::size_t k = 0; k + 1 < part.VarList.size(); k += 2) {
                if (LowerAscii(part.VarList[k].Text) == lower) {
                    variable = static_cast<int>(k);
                    break;
                }
            }
            if (variable < 0) {
                auto value = std::make_unique<TValData>();
                value->Owner = &part;
                value->ConvertType(ValInt);
                value->SetDimensionCount(1);
                value->Dynamic = false;
                variable = AddPair(part, condition, VariableFlags::NewIfVariable, "");
                // The value passes into the ownership of the slot after the name; `value` is empty
                // from here on.
                part.VarList[static_cast<std::size_t>(variable) + 1].SetOwned(std::move(value));
            }
            // Pushed before the condition is compiled, so a faulty condition still leaves the
            // block after it with an entry to pair with.
            blocks.push_back(variable);

            std::vector<std::int32_t> dependencies;
            const std::size_t p = part.CodeList.size();
            // No guard is passed: a nested condition is evaluated whatever the outer ones hold,
            // and statements inside name both If-variables. An empty "()" counts as nothing
            // consumed.
            const int consumed =
                close == open + 1 ? 0 : CompileStatement(part, tokens, dependencies, open, nullptr);
            if (consumed > 0) {
                auto& code = part.CodeList;
                // The two closing words are cut off and four are written in their place, so the
                // store falls inside the frame and a length of 7 becomes 9.
                code[p + 1] += 2;
                code.resize(code.size() - 2);
                code.push_back(OpIfStore);
                code.push_back(variable);
                code.push_back(OpStatementEnd);
                code.push_back(kEndWord | open);
                RegisterDependencies(dependencies, part, static_cast<std::int32_t>(p));
            } else {
                AddCompileError(&part, i, "if()内の式が正しくありません。");
            }
            // Must come before the next kind test, which reads this very token and would otherwise
            // see a ";" instead of "{".
            after.Entry = saved;
            i = close + 1;
            if (kindAt(i) != TkOpenBrace) AddCompileError(&part, i, "if()の後には、{文} が必要です。");
            continue;
        }
        if (kind == TkElse) {
            // closeIf leaves an If-variable on top only when "else" comes next, so a negative top
            // means that no "if" is waiting.
            if (blocks.back() < 0) {
                AddCompileError(&part, i, "else に対応するifが見つかりません。");
            } else {
                blocks.back() |= kElseBranch;
            }
            ++i;
            if (kindAt(i) != TkOpenBrace) AddCompileError(&part, i, "else の後には、{文} が必要です。");
            continue;
        }

        std::vector<std::int32_t> guard;
        std::vector<std::int32_t> dependencies;
        for (const std::int32_t entry : blocks) {
            if (entry < 0) continue;
            guard.push_back(entry);
            // Both branches depend on the same variable, so the else bit is masked off: 0x10004
            // registers as 4.
            dependencies.push_back(entry & 0xFFFF);
        }
        if (!guard.empty()) {
            // The count is taken before the insertion. Inside the "if" block of variable 4 and the
            // "else" block of variable 8 the guard is OpGuard, 2, 4, 0x10008.
            guard.insert(guard.begin(), {OpGuard, static_cast<std::int32_t>(guard.size())});
        }
        const std::vector<std::int32_t>* guardBlock = guard.empty() ? nullptr : &guard;
        const auto p = static_cast<std::int32_t>(part.CodeList.size());
        const int consumed = IsEquation(tokens, i)
                                 ? CompileEquation(part, tokens, dependencies, i, guardBlock, true)
                                 : CompileStatement(part, tokens, dependencies, i, guardBlock);
        RegisterDependencies(dependencies, part, p);
        // At least one token is passed even when nothing was consumed, or a faulty statement would
        // keep the loop in place.
        i += std::max(consumed, 1);
        closeIf(i);
    }
    // A script ending in a bare "else" still has its If-variable on the stack; dropping it here
    // avoids a second message about braces.
    closeIf(count);
    // What is left now is a "{" without its "}", reported at the last token.
    if (blocks.size() != 1) AddCompileError(&part, count - 1, "{} の数が一致していません。");
}

}  // namespace tallisk
