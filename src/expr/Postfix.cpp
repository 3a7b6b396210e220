// First stage of compiling a statement: its tokens rearranged into evaluation order by operator
// precedence.  Besides the source tokens the postfix list carries open markers before the
// arguments of a call or the indices of an element, "#" start lines, and the end lines of
// conditionals.
#include "expr/CompilerInternal.h"

namespace tallisk {

namespace {

// Limits the parentheses open at the same time, not their total, since each matched ")" shrinks
// parenIsCall.
constexpr std::size_t kMaxOpenParens = 1024;
constexpr int kQuestionLevel = 15;

// A line waiting on the operator stack. Text and Entry are kept apart because they can disagree:
// an open conditional is "?" with the "(" entry, and its end is ")" with the colon entry.
struct OpLine {
    std::string Text;
    const TokenRecord* Entry = nullptr;
    int Source = 0;
};

bool IsParenLine(const OpLine& line) { return line.Entry->Kind == TkOpenParen && line.Text != "?"; }
bool IsQuestionLine(const OpLine& line) { return line.Entry->Kind == TkOpenParen && line.Text == "?"; }
bool IsBracketLine(const OpLine& line) { return line.Entry->Kind == TkOpenBracket; }

bool IsCall(std::uint8_t kind) {
    return kind == TkPartFunction || kind == TkFunction || kind == TkObjectFunction;
}

// Relies on the numeric order of TokenKind, as the range test for binary operators below does; a
// new kind numbered inside either range joins that group.
bool IsUnary(std::uint8_t kind) { return kind >= TkUnaryPlus && kind <= TkTrace; }

bool IsBinaryOrAssignment(std::uint8_t kind) {
    return kind == TkAssign || kind == TkCompoundAssign || (kind >= TkBinaryPlus && kind <= TkLessEqual) ||
           kind == TkRangeColon || kind == TkComma;
}

}  // namespace

// Operands go straight to `postfix` while operators wait in `ops` until a weaker operator, a
// closer or the end of the statement releases them. Returns how many tokens were used from
// `start`. Errors are reported and the walk goes on, so one call can report several.
int TProgF::ToPostfix(TObj& part, const TokenList& tokens, TokenList& postfix, int start) {
    postfix.clear();
    PostfixSources.clear();
    const TokenShortcuts& sc = Shortcuts();
    std::vector<OpLine> ops;
    std::vector<bool> parenIsCall;

    // The sole writer of both lists, which keeps PostfixSources parallel to `postfix`, so that a
    // postfix line can be traced to its source token.
    auto emit = [&](const std::string& text, const TokenRecord* entry, int source) {
        postfix.push_back(Token{text, entry});
        PostfixSources.push_back(source);
    };
    auto moveTop = [&] {
        OpLine line = std::move(ops.back());
        ops.pop_back();
        // A "?" that never met its ":" ends its conditional where its group ends.
        if (IsQuestionLine(line)) {
            line.Text = ")";
            line.Entry = sc.Colon;
        }
        emit(line.Text, line.Entry, line.Source);
    };
    // Gives kind 0 outside the list, so callers may look one token ahead at the end without a test
    // of their own.
    auto kindAt = [&](int index) -> std::uint8_t {
        return index >= 0 && index < static_cast<int>(tokens.size())
                   ? tokens[static_cast<std::size_t>(index)].Kind()
                   : std::uint8_t{0};
    };

    const int count = static_cast<int>(tokens.size());
    int i = start;
    int next = count;         // first token after the statement
    int flushAt = count - 1;  // token the end-of-statement messages name
    for (; i < count; ++i) {
        const Token& token = tokens[static_cast<std::size_t>(i)];
        const std::uint8_t kind = token.Kind();
        // These terminators count as used: for "a=1;" from 0 the semicolon is token 3 and the
        // result is 4.
        if (kind == TkSemicolon || kind == TkIf || kind == TkElse) {
            next = i + 1;
            flushAt = i;
            break;
        }
        // A brace is left for the caller, so one standing at `start` gives 0.
        if (kind == TkOpenBrace || kind == TkCloseBrace) {
            next = i;
            flushAt = i;
            break;
        }
        // The name waits beneath its brackets while a single marker goes out ahead of all the
        // indices: a[1][2] becomes [ 1 2 a.
        if (kind == TkArrayName && kindAt(i + 1) == TkOpenBracket) {
            ops.push_back({token.Text, token.Entry, i});
            emit("[", sc.OpenBracket, i);
        } else if (IsCall(kind)) {
            ops.push_back({token.Text, token.Entry, i});
            if (kindAt(i + 1) == TkOpenParen) emit("(", sc.OpenParen, i);
        } else if (kind == TkOpenParen) {
            if (parenIsCall.size() >= kMaxOpenParens) {
                AddCompileError(&part, i, "'('の数が多すぎます。");
                continue;
            }
            // Remembers whether this parenthesis holds call arguments; a comma directly inside
            // such a one separates arguments and emits no line of its own.
            parenIsCall.push_back(i > 0 && IsCall(kindAt(i - 1)));
            ops.push_back({token.Text, token.Entry, i});
        } else if (kind == TkOpenBracket || IsUnary(kind)) {
            // Nothing is released here, because a prefix operator's operand is still to come; in
            // !~a the ~ therefore leaves the stack before the !.
            ops.push_back({token.Text, token.Entry, i});
        } else if (kind == TkNoDependency) {
            ops.push_back({token.Text, token.Entry, i});
            // The start line has empty text but the same entry as the operator left on the stack,
            // so only the text tells the two apart.
            emit("", token.Entry, i);
        } else if (kind == TkCloseParen) {
            // Tested before the stack is touched, so a stray ")" doesn't release operators that
            // are still waiting.
            if (parenIsCall.empty()) {
                AddCompileError(&part, i, "対応する'('がありません。");
                continue;
            }
            parenIsCall.pop_back();
            while (!ops.empty() && !IsParenLine(ops.back())) moveTop();
            // Possible although parenIsCall had an entry: in "(a])" the unmatched "]" has already
            // moved the "(" out of `ops`.
            if (ops.empty()) {
                AddCompileError(&part, i, "対応する'('がありません。");
            } else {
                ops.pop_back();
            }
        } else if (kind == TkCloseBracket) {
            while (!ops.empty() && !IsBracketLine(ops.back())) moveTop();
            if (ops.empty()) {
                AddCompileError(&part, i, "対応する'['がありません。");
                continue;
            }
            ops.pop_back();
            // The element is complete unless a further index of it follows.
            if (kindAt(i + 1) != TkOpenBracket && !ops.empty() && ops.back().Entry->Kind == TkArrayName)
                moveTop();
        } else if (kind == TkComma && !parenIsCall.empty() && parenIsCall.back()) {
            while (!ops.empty() && !IsParenLine(ops.back())) moveTop();
        } else if (kind == TkQuestion) {
            // Releases the operators that bind tighter than the conditional, so the condition is
            // complete before the "?" line.
            while (!ops.empty() && !IsQuestionLine(ops.back()) &&
                   ops.back().Entry->Precedence < kQuestionLevel) {
                moveTop();
            }
            emit(token.Text, token.Entry, i);
            ops.push_back({"?", sc.OpenParen, i});
        } else if (kind == TkColon) {
            while (!ops.empty() && !IsQuestionLine(ops.back()) && !IsParenLine(ops.back()) &&
                   !IsBracketLine(ops.back())) {
                moveTop();
            }
            if (ops.empty() || !IsQuestionLine(ops.back())) {
                AddCompileError(&part, i, "'：'に対応する'？'がありません。");
                continue;
            }
            ops.pop_back();
            // The end line takes the place of the "?" and comes out after the second branch: b?c:d
            // becomes b ? c : d ).
            ops.push_back({")", sc.Colon, i});
            emit(token.Text, token.Entry, i);
        } else if (IsBinaryOrAssignment(kind)) {
            const int level = token.Entry->Precedence;
            const bool assignment = kind == TkAssign || kind == TkCompoundAssign;
            // The operator just waits when it binds tighter than the top, or when it is an
            // assignment meeting one of its own level, which makes assignments group from the
            // right: a=b=c gives a b c = =. Otherwise operators of equal or tighter level leave
            // first, so a-b-c gives a b - c -.
            if (ops.empty() || IsParenLine(ops.back()) || IsQuestionLine(ops.back()) ||
                (assignment && ops.back().Entry->Precedence >= level) ||
                level < ops.back().Entry->Precedence) {
                ops.push_back({token.Text, token.Entry, i});
            } else {
                while (!ops.empty() && ops.back().Entry->Precedence <= level) moveTop();
                ops.push_back({token.Text, token.Entry, i});
            }
        } else {
            // Names, constants and type words.
            emit(token.Text, token.Entry, i);
        }
    }

    // Whatever is still open is reported against the token that ended the statement, then moved
    // out all the same, so the stack is always emptied.
    while (!ops.empty()) {
        if (IsParenLine(ops.back())) AddCompileError(&part, flushAt, "対応する')'がありません。");
        if (IsBracketLine(ops.back())) AddCompileError(&part, flushAt, "対応する']'がありません。");
        moveTop();
    }
    return next - start;
}

}  // namespace tallisk
