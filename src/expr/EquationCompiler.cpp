// Linear equations between a part's own double variables, such as "2*x + 3*y = 10;": the
// statement pushes each term's coefficient, the indices of array unknowns and the constant term,
// and hands them to the part's equation record.
#include "expr/CompilerInternal.h"
#include "expr/Opcode.h"
#include "parts/Equation.h"

namespace tallisk {

using namespace compiler;

namespace {

// Or-ed with the index of the statement's first token to form the last word of the statement.
constexpr std::int32_t kEndWord = static_cast<std::int32_t>(0x80000000u);
// Or-ed into the length word of the statement.
constexpr std::int32_t kEquationHeader = 0x20000000;
constexpr int kMaxIndexGroups = 4;

bool IsMinus(std::uint8_t kind) { return kind == TkUnaryMinus || kind == TkBinaryMinus; }

// The "]" closing the "[" at `open`, or -1 when a ";" or the end comes first.
int MatchingBracket(const TokenList& tokens, int open) {
    int depth = 0;
    for (int i = open; i < static_cast<int>(tokens.size()); ++i) {
        const std::uint8_t kind = tokens[static_cast<std::size_t>(i)].Kind();
        if (kind == TkSemicolon) return -1;
        if (kind == TkOpenBracket) ++depth;
        if (kind == TkCloseBracket && --depth == 0) return i;
    }
    return -1;
}

}  // namespace

// Tells an equation from an assignment by an arithmetic operator outside brackets before the "=".
// "2*x + 3*y = 10" and "-x = 5" qualify; "x = 5" does not, nor does "a[i+1] = 5", where the plus
// lies inside the brackets.
bool TProgF::IsEquation(const TokenList& tokens, int start) {
    bool arithmetic = false;
    int depth = 0;
    for (int i = start; i < static_cast<int>(tokens.size()); ++i) {
        const Token& token = tokens[static_cast<std::size_t>(i)];
        const std::uint8_t kind = token.Kind();
        // Tested before the depth check, so these tokens end the search even inside parentheses.
        if (kind == TkSemicolon || kind == TkOpenBrace || kind == TkCloseBrace || kind == TkCompoundAssign) {
            return false;
        }
        if (kind == TkAssign && token.Entry->Opcode == OpStoreDelayed) return false;
        if (kind == TkOpenParen || kind == TkOpenBracket) ++depth;
        if (kind == TkCloseParen || kind == TkCloseBracket) --depth;
        if (depth != 0) continue;
        if (kind == TkAssign) return arithmetic;
        if (kind == TkComma || kind == TkIf || kind == TkQuestion) return false;
        if (kind == TkUnaryPlus || kind == TkUnaryMinus || kind == TkBinaryPlus || kind == TkBinaryMinus ||
            kind == TkMultiply || kind == TkDivide) {
            arithmetic = true;
        }
    }
    return false;
}

// Emits one statement that pushes, term by term, the coefficient and then the array indices, with
// the constant last, and returns how many tokens it used. The result is at least 1, so a caller
// stepping by it moves on even after an error. Without `makeRecord` the code carries equation
// index -1 and no links are stored, but the unknowns still get their flags.
int TProgF::CompileEquation(TObj& part, TokenList& tokens, std::vector<std::int32_t>& dependencies, int start,
                            const std::vector<std::int32_t>* guard, bool makeRecord) {
    auto& code = part.CodeList;
    TEquationData* record = nullptr;
    std::int32_t e = -1;
    if (makeRecord) {
        part.EquationList.push_back(std::make_unique<TEquationData>(&part));
        record = part.EquationList.back().get();
        // This position in EquationList is what both the emitted code and the unknowns store, so
        // the list must keep its order while they are in use.
        e = static_cast<std::int32_t>(part.EquationList.size() - 1);
        record->CodeIndex = static_cast<std::int32_t>(code.size());
    }
    const std::size_t p = code.size();
    code.push_back(OpStatementBegin);
    // Placeholder for the length word, filled in once the statement is complete.
    code.push_back(0);
    // The guard words come ahead of the first coefficient, directly behind the two header words.
    if (guard) code.insert(code.end(), guard->begin(), guard->end());

    const int count = static_cast<int>(tokens.size());
    auto kindAt = [&](int index) -> std::uint8_t {
        return index >= 0 && index < count ? tokens[static_cast<std::size_t>(index)].Kind() : std::uint8_t{0};
    };
    int valueCount = 0;
    // Compiles the expression from `from` up to the token at `end`, which stands in for ";"
    // meanwhile; true when it leaves one value.
    auto compileValue = [&](int from, int end) -> bool {
        Token* stop = end >= 0 && end < count ? &tokens[static_cast<std::size_t>(end)] : nullptr;
        const TokenRecord* saved = stop ? stop->Entry : nullptr;
        // The conversion stops at a semicolon, so the token at `end` is given that entry for a
        // moment. In "2*x" the "*" plays this part and just "2" is compiled. With `end` at -1
        // nothing is swapped and the statement's own terminator applies.
        if (stop) stop->Entry = Shortcuts().Semicolon;
        TokenList postfix;
        ToPostfix(part, tokens, postfix, from);
        const int left = CompileErrorFlag ? 0 : GenerateCode(postfix, part, code, dependencies);
        // Restored before the result is tested, so a failed compile leaves the tokens as they were
        // too.
        if (stop) stop->Entry = saved;
        if (left != 1) return false;
        // Counts values on the stack, not terms: "2*a[1] + y = 10" gives 2, 1, 1 and 10, so 4.
        ++valueCount;
        return true;
    };

    std::string reason;
    int i = start;
    bool negative = false;
    // A leading sign is not part of the term. The minus is remembered for an explicit coefficient;
    // an implied one looks at the token before the term instead.
    if (kindAt(i) == TkUnaryMinus) {
        negative = true;
        ++i;
    } else if (kindAt(i) == TkUnaryPlus) {
        ++i;
    }
    int termStart = i;
    bool hasCoefficient = false;
    int depth = 0;
    int stopped = count - 1;

    // Reads the unknown at the term's start; empty reason on success.
    auto readUnknown = [&]() {
        const int at = termStart;
        int groups = 0;
        if (kindAt(at) == TkArrayName && kindAt(at + 1) == TkOpenBracket) {
            // The break skips the increment, so `groups` counts the index expressions that did
            // compile.
            for (int open = at + 1; groups < kMaxIndexGroups && kindAt(open) == TkOpenBracket; ++groups) {
                const int close = MatchingBracket(tokens, open);
                if (close < 0 || !compileValue(open + 1, close)) break;
                open = close + 1;
            }
        }
        const std::uint8_t kind = kindAt(at);
        const int index = kind == TkIdentifier || kind == TkArrayName
                              ? LookupVariable(part, tokens[static_cast<std::size_t>(at)].Text)
                              : -1;
        if (index < 0) {
            reason = "*変数 が見つかりません";
            return;
        }
        // Pairs that refer to other parts or to properties are refused as unknowns.
        if (!IsOwnVariablePair(part.VarList[static_cast<std::size_t>(index)])) {
            reason = "方程式の変数には、他の部品の変数やｼｽﾃﾑ変数は使用出来ません";
            return;
        }
        TValData* value = part.VarList[static_cast<std::size_t>(index) + 1].Value;
        if (!value) {
            reason = "*変数 が見つかりません";
            return;
        }
        // A variable not yet declared takes the type double from its use here; one declared with
        // another type is an error.
        if (value->ElemType != ValDouble) {
            if (value->Flags & ValDeclared) {
                reason = "方程式の変数がdouble型でありません";
                return;
            }
            value->ConvertType(ValDouble);
        }
        value->Flags |= ValDeclared;
        // A variable cannot be both assigned by a statement and solved for.
        if (value->Flags & ValAssigned) {
            reason = "方程式の変数が既に代入で使用されています";
            return;
        }
        // Each dimension needs its own index: a[0] supplies one group, a bare name none.
        if (groups != value->DimCount) {
            reason = "方程式の変数が配列です。変数名[0]等を使用下さい";
            return;
        }
        value->Flags |= ValEquationUnknown;
        if (record) {
            // Links run both ways: the record lists the variable's position and the variable lists
            // the equation. An unknown named twice, as in "x + x = 4", is entered twice on both
            // sides, which keeps one reference per term.
            record->VarRefs.push_back(index);
            if (!value->Equations) value->Equations.emplace();
            value->Equations->push_back(e);
        }
    };

    for (; i < count; ++i) {
        const Token& token = tokens[static_cast<std::size_t>(i)];
        const std::uint8_t kind = token.Kind();
        if (kind == TkOpenParen || kind == TkOpenBracket) {
            // Bracketed text is passed over here and compiled later as part of the coefficient,
            // index or constant it belongs to.
            ++depth;
            continue;
        }
        if (kind == TkCloseParen || kind == TkCloseBracket) {
            --depth;
            continue;
        }
        if (depth > 0) continue;
        if (kind == TkMultiply) {
            // One "*" is allowed per term outside brackets: "2*3*x" is refused, while "(2*3)*x"
            // has a single coefficient.
            if (hasCoefficient || !compileValue(termStart, i)) {
                reason = "係数が見つかりません";
                break;
            }
            // For "x - 2*y = 1" the code pushes 2 and negates it, since the term starts after its
            // sign.
            if (negative) code.push_back(OpNegate);
            hasCoefficient = true;
            termStart = i + 1;
            continue;
        }
        const bool endsTerm = kind == TkBinaryPlus || kind == TkBinaryMinus || (kind == TkAssign);
        if (endsTerm) {
            if (!hasCoefficient) {
                code.push_back(OpPushInt);
                // A term without a coefficient gets 1 or -1 from the sign before it: "x - y = 1"
                // pushes 1, then -1.
                code.push_back(IsMinus(kindAt(termStart - 1)) ? -1 : 1);
                ++valueCount;
            }
            // Runs after the coefficient is emitted, because index values must follow it on the
            // stack.
            readUnknown();
            if (!reason.empty()) break;
            if (kind != TkAssign) {
                negative = kind == TkBinaryMinus;
                termStart = i + 1;
                hasCoefficient = false;
                continue;
            }
            compileValue(i + 1, -1);
            code.push_back(OpEquation);
            code.push_back(e);
            // The statement ends at its ";" (or a top-level "," or "else").
            int end = i + 1;
            for (int level = 0; end < count; ++end) {
                const std::uint8_t k = kindAt(end);
                if (k == TkOpenParen || k == TkOpenBracket) ++level;
                if (k == TkCloseParen || k == TkCloseBracket) --level;
                if (k == TkOpenBrace || k == TkCloseBrace) {
                    // A brace belongs to the surrounding block, so the statement ends one token
                    // before it.
                    --end;
                    break;
                }
                if (level == 0 && (k == TkSemicolon || k == TkComma || k == TkElse || k == TkIf)) break;
            }
            stopped = std::min(end, count - 1);
            break;
        }
        // Names and constants need no action yet; the operator that follows decides whether they
        // were a coefficient or an unknown.
        if (kind == TkIdentifier || kind == TkArrayName || kind == TkIntConst || kind == TkDoubleConst)
            continue;
        // A "/" outside brackets also lands here, although IsEquation counts it as arithmetic. A
        // fraction has to be written as a bracketed coefficient, as in "(1/2)*x".
        reason = kind == TkSemicolon ? std::string("式が途中で終了しています")
                                     : "\"" + token.Text + "\"が方程式の文法に一致しません。";
        break;
    }
    if (!reason.empty()) {
        // Tokens up to the offending one count as used. The statement is still closed below, so
        // its length word stays valid.
        stopped = i;
        AddCompileError(&part, std::max(termStart, start), "方程式エラー " + reason);
    }
    if (record) {
        // Sized to match the values the statement pushes, with zeros until it has run.
        record->ValueCount = valueCount;
        record->Values.assign(static_cast<std::size_t>(valueCount), 0.0);
    }
    code.push_back(OpStatementEnd);
    code.push_back(kEndWord | start);
    // The length covers the whole statement, from its first header word through the end word.
    code[p + 1] = static_cast<std::int32_t>(code.size() - p) | kEquationHeader;
    return std::max(stopped - start + 1, 1);
}

}  // namespace tallisk
