/*
 * Answers the formula editor's position questions from the host's cached token list, in which the
 * tokens and their 1-based byte positions run side by side. Each lookup first fetches that list
 * through one helper, then scans it forward by index. Two of the lookups turn the byte position
 * they find into a packed line and column by walking the script text again. No state is kept here;
 * the cache and the compile error flag belong to the host.
 */
#include "expr/ScriptPositions.h"

#include <algorithm>

#include "expr/NameCompare.h"
#include "expr/Prog.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

// Tokenizing for the editor must not disturb a compile or run under way.
const TokenCache& Tokens(TProgF& host, TObj& part) {
    // Tokenizing can report an unterminated string, so the flag is put back afterwards. The
    // returned reference is to the host's single cache entry, whose contents are replaced when a
    // different text is tokenized.
    const bool errorBefore = host.CompileErrorFlag;
    const TokenCache& cache = host.TokenizeCached(&part, part.ExprSource);
    host.CompileErrorFlag = errorBefore;
    return cache;
}

// Control bytes are dropped outside strings, so a carriage return can occur here only in the
// content of a string constant.
int SelectionLength(const Token& token) {
    return static_cast<int>(token.Text.size() -
                            static_cast<std::size_t>(std::count(token.Text.begin(), token.Text.end(), '\r')));
}

bool IsNameKind(std::uint8_t kind) {
    return kind == TkIdentifier || kind == TkArrayName || kind == TkPartFunction || kind == TkObjectFunction;
}

}  // namespace

int LineAndColumnOf(const std::string& text, int position) {
    int line = 1;
    int column = 1;
    const auto end =
        std::min<std::size_t>(position > 1 ? static_cast<std::size_t>(position - 1) : 0, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    // Past the end the column goes on counting: position 6 in "abc" walks to column 4 and adds 6 -
    // 1 - 3 = 2, giving column 6.
    if (position - 1 > static_cast<int>(text.size())) column += position - 1 - static_cast<int>(text.size());
    return (line << 16) + column;
}

int TokenLengthAt(TProgF& host, TObj& part, int position) {
    const TokenCache& cache = Tokens(host, part);
    const int length = static_cast<int>(part.ExprSource.size());
    for (std::size_t i = 0; i < cache.Tokens.size() && i < cache.Positions.size(); ++i) {
        // In "ab + cd", position 2 lies inside "ab" and so selects the "+" at 4. Empty tokens,
        // such as those Tokenize inserts for the open end of a range, have nothing to select.
        if (cache.Positions[i] >= position && !cache.Tokens[i].Text.empty())
            return SelectionLength(cache.Tokens[i]);
    }
    // Without tokens the whole script is the length; past the last token it is the rest of the
    // script from that token's start.
    if (cache.Tokens.empty() || cache.Positions.empty()) return length;
    return length - cache.Positions.back();
}

int FindNameInScript(TProgF& host, TObj& part, const std::string& name, int position, int& length) {
    const TokenCache& cache = Tokens(host, part);
    int first = -1;
    for (std::size_t i = 0; i < cache.Tokens.size() && i < cache.Positions.size(); ++i) {
        const Token& token = cache.Tokens[i];
        if (!IsNameKind(token.Kind()) || !SameTextNoCase(token.Text, name)) continue;
        if (first < 0) first = static_cast<int>(i);
        // Strictly greater, so repeating the search from the match just found moves on to the next
        // one. The first match is kept in case the search has to wrap.
        if (cache.Positions[i] > position) {
            length = SelectionLength(token);
            return LineAndColumnOf(part.ExprSource, cache.Positions[i]);
        }
    }
    if (first < 0) return -1;
    length = SelectionLength(cache.Tokens[static_cast<std::size_t>(first)]);
    return LineAndColumnOf(part.ExprSource, cache.Positions[static_cast<std::size_t>(first)]);
}

int FindIfStatement(TProgF& host, TObj& part, int n, int& length) {
    const TokenCache& cache = Tokens(host, part);
    const std::size_t count = std::min(cache.Tokens.size(), cache.Positions.size());
    int seen = -1;
    for (std::size_t i = 0; i < count; ++i) {
        // `seen` advances only on an "if" because the kind is tested first; a negative n matches
        // none.
        if (cache.Tokens[i].Kind() != TkIf || ++seen != n) continue;
        int depth = 0;
        std::size_t j = i + 1;
        for (; j < count; ++j) {
            const std::uint8_t kind = cache.Tokens[j].Kind();
            if (kind == TkOpenParen) ++depth;
            if (kind == TkCloseParen && --depth == 0) {
                ++j;
                break;
            }
        }
        // In "if(a){b;}" the "{" is at 6 and the "if" at 1, so the length is 5. Blanks between the
        // ")" and the next token are included.
        const int end = j < count ? cache.Positions[j] : static_cast<int>(part.ExprSource.size()) - 1;
        length = end - cache.Positions[i];
        return LineAndColumnOf(part.ExprSource, cache.Positions[i]);
    }
    return (1 << 16) + 1;
}

}  // namespace tallisk
