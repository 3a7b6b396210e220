// Reading a relation-expression text into tokens.  Everything works on the UTF-8 bytes; positions
// are 1-based byte offsets.
#include <algorithm>
#include <cstddef>
#include <utility>

#include "common/NumberText.h"
#include "expr/Prog.h"
#include "parts/Obj.h"

namespace tallisk {
namespace {

const char kUnterminatedString[] = "文字列が\"で閉じていません。";

bool IsDigit(unsigned char b) { return b >= '0' && b <= '9'; }

// The -1 lets the "\x" escape recognise a byte that is not a hex digit.
int HexDigit(unsigned char b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

// A length check first: the token is compared for every token read.
bool Is(const std::string& t, std::string_view text) { return std::string_view(t) == text; }

// The loop stops at the terminating zero, so the 0 that stands for a byte past the end never
// matches.
bool OneOf(unsigned char b, const char* chars) {
    for (const char* c = chars; *c; ++c) {
        if (static_cast<unsigned char>(*c) == b) return true;
    }
    return false;
}

// Kinds that stand for a value when they come before an operator.
bool IsOperandBeforeSign(std::uint8_t k) {
    return k == TkIdentifier || k == TkArrayName || k == TkOperand7 ||
           (k >= TkIntConst && k <= TkStringConst) || k == TkCloseParen || k == TkCloseBracket;
}

// The same set without TkArrayName; used to see whether a range colon has a start value before it.
bool IsOperandBeforeRange(std::uint8_t k) {
    return k == TkIdentifier || k == TkOperand7 || (k >= TkIntConst && k <= TkStringConst) ||
           k == TkCloseParen || k == TkCloseBracket;
}

// Used for the token after a range colon. Signs have been resolved by then, so a negative end such
// as the one in "x[1:-1]" appears as a unary minus.
bool StartsOperand(std::uint8_t k) {
    return (k >= TkIdentifier && k <= 8) || (k >= TkIntConst && k <= TkStringConst) ||
           (k >= TkUnaryPlus && k <= TkTrace) || k == TkOpenParen || k == TkNoDependency;
}

// Whether the byte after the current token text is glued to it instead of ending it.
bool GluesNext(const std::string& t, unsigned char next, unsigned char afterNext, bool lastWasOperand) {
    if (next == '=' && t.size() == 1 && OneOf(static_cast<unsigned char>(t[0]), "=!><+-*/&^|%#")) return true;
    if (t.size() == 1 && OneOf(static_cast<unsigned char>(t[0]), "&|?<>") &&
        next == static_cast<unsigned char>(t[0])) {
        return true;
    }
    // "!!" joins texts only after a value; at the start of an operand it is two negations.
    if (Is(t, "!") && next == '!' && lastWasOperand) return true;
    if ((Is(t, "<<") || Is(t, ">>")) && next == '=') return true;
    // The third byte must be "=" too, so "a=+=b" begins one operator while "a=-1" keeps "=" and
    // "-" as separate tokens.
    if (Is(t, "=") && OneOf(next, "+-*/%&|^") && afterNext == '=') return true;
    // Completes what the line above began, "=+" to "=+=". The test of the second byte keeps "=="
    // from taking in a third "=".
    if (t.size() == 2 && t[0] == '=' && t[1] != '=' && next == '=') return true;
    return false;
}

}  // namespace

// Works in two stages: a loop cuts the bytes into tokens and gives each a first entry by its own
// text, then passes over the list correct the entries that depend on neighbours. Results are
// appended to the caller's lists at the very end. An empty `text` selects the part's own script
// and reports faults as compile errors; otherwise they become warnings. A blank text returns 0 and
// appends nothing.
int TProgF::Tokenize(TObj* part, TokenList& tokens, PositionList* positions, std::string_view text) {
    const bool forScript = text.empty();
    std::string s = forScript ? (part ? part->ExprSource : std::string()) : std::string(text);
    // The cast matters: with a signed char, the bytes of multi-byte characters would be negative
    // and count as blanks.
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; }))
        return 0;
    s.append("   ");
    const std::size_t n = s.size();
    // Reads 0 past the end, so the look-ahead to the next bytes needs no bounds test of its own.
    auto byteAt = [&](std::size_t i) -> unsigned char {
        return i < n ? static_cast<unsigned char>(s[i]) : 0;
    };

    TokenList out;
    PositionList pos;
    std::string t;        // the token being read
    std::string content;  // a string constant's content
    bool isString = false;
    std::size_t start = 1;  // 1-based position of the token's first byte
    std::string pendingError;

    // Picks the entry for the finished token; `last` is the index of its last byte, from where the
    // "(" of a call is looked for.
    auto classify = [&](std::size_t last) -> const TokenRecord* {
        if (isString) return shortcuts_.StringConst;
        // For a name such as "@p@x" the part from the second "@" is looked up, here "@x", and its
        // entry is used while the token keeps the whole text.
        if (t[0] == '@') {
            const std::size_t second = t.find('@', 1);
            if (second != std::string::npos && second + 1 < t.size()) {
                const int found = FindToken(std::string_view(t).substr(second));
                if (found >= 0) return &tokens_[found].second;
            }
        }
        const int found = FindToken(t);
        if (found >= 0) {
            const TokenRecord* entry = &tokens_[found].second;
            if (entry->Kind != TkFunction) return entry;
            // A function name is one only when "(" follows; blanks and bytes of multi-byte
            // characters in between are passed over.
            std::size_t i = last + 1;
            while (i < n && (byteAt(i) <= 0x20 || byteAt(i) >= 0x80)) ++i;
            if (byteAt(i) == '(') return entry;
        }
        const auto first = static_cast<unsigned char>(t[0]);
        if (IsDigit(first) || first == '.') {
            if (t.find('@') != std::string::npos) return shortcuts_.Identifier;
            // Tested before the exponent letters, since the hex constant 0x1E contains an "E" and
            // would otherwise be taken for a double.
            if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) return shortcuts_.IntConst;
            if (t.find_first_of(".eE") != std::string::npos) return shortcuts_.DoubleConst;
            const double v = TextToNumber(t);
            // An integer too large for 32 bits becomes a double: 2147483647 is still an integer
            // constant, 2147483648 is not.
            return (v >= -2147483647.0 && v <= 2147483647.0) ? shortcuts_.IntConst : shortcuts_.DoubleConst;
        }
        return shortcuts_.Identifier;
    };

    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = byteAt(i);
        if (t.empty() && b <= 0x20) {
            // i is 0-based and positions are 1-based, so the byte after this blank has position i
            // + 2.
            start = i + 2;
            continue;
        }
        if (!t.empty() && b < 0x20) continue;
        if (IsDelimiter(b)) {
            t.push_back(static_cast<char>(b));
        } else {
            std::size_t j = i;
            while (j < n && byteAt(j) > 0x20 && !IsDelimiter(byteAt(j))) ++j;
            t.append(s, i, j - i);
            i = j - 1;
        }

        // The opening quote is the whole token so far. The content is gathered separately up to
        // the first quote that is not escaped.
        if (Is(t, "\"")) {
            isString = true;
            content.clear();
            bool closed = false;
            std::size_t j = i + 1;
            while (j < n) {
                const unsigned char c = byteAt(j);
                if (c == '"') {
                    closed = true;
                    ++j;
                    break;
                }
                if (c != '\\' || j + 1 >= n) {
                    content.push_back(static_cast<char>(c));
                    ++j;
                    continue;
                }
                const unsigned char e = byteAt(j + 1);
                switch (e) {
                    case 'n':
                        content.push_back('\n');
                        break;
                    case 'r':
                        content.push_back('\r');
                        break;
                    case 't':
                        content.push_back('\t');
                        break;
                    case 'x':
                        // Two hex digits and at least one byte after them.
                        if (j + 4 < n) {
                            const int hi = HexDigit(byteAt(j + 2));
                            const int lo = HexDigit(byteAt(j + 3));
                            // "\x41" gives 4 * 16 + 1 = 65, the letter A. When either digit is
                            // invalid nothing is added, though the four bytes of the escape are
                            // still passed over.
                            if (hi >= 0 && lo >= 0) content.push_back(static_cast<char>(hi * 16 + lo));
                            j += 2;
                        } else {
                            content.push_back('x');
                        }
                        break;
                    default:
                        // Other escapes stand for the byte itself, which is how a quote or a
                        // backslash gets into a string.
                        content.push_back(static_cast<char>(e));
                        break;
                }
                j += 2;
            }
            if (!closed) pendingError = kUnterminatedString;
            // Leaves i on the last byte read, because the loop's own increment moves to the next
            // one.
            i = j - 1;
        } else if (Is(t, "/") && (byteAt(i + 1) == '*' || byteAt(i + 1) == '/')) {
            std::size_t j = i + 2;
            if (byteAt(i + 1) == '*') {
                int level = 1;
                while (j < n) {
                    if (byteAt(j) == '/' && byteAt(j + 1) == '*') {
                        ++level;
                        j += 2;
                    } else if (byteAt(j) == '*' && byteAt(j + 1) == '/') {
                        j += 2;
                        if (--level == 0) break;
                    } else {
                        ++j;
                    }
                }
            } else {
                while (j < n && byteAt(j) != '\n') ++j;
                if (j < n) ++j;
            }
            // A comment yields no token, so the text is dropped and the next token may begin right
            // after it.
            t.clear();
            i = j - 1;
            start = j + 1;
            continue;
        } else {
            const bool lastWasOperand =
                !out.empty() && out.back().Kind() >= TkIdentifier && out.back().Kind() <= TkTypeString;
            const bool lastClosed =
                !out.empty() && (out.back().Kind() == TkCloseParen || out.back().Kind() == TkCloseBracket);
            // Going on without clearing t or moving `start` lets the next byte join this token: in
            // "a+=1" the token "+=" has position 2.
            if (GluesNext(t, byteAt(i + 1), byteAt(i + 2), lastWasOperand || lastClosed)) continue;
            const auto first = static_cast<unsigned char>(t[0]);
            const char lastByte = t.back();
            // The sign ended the run of bytes, so "1e+5" arrives as "1e" and gets its exponent
            // here. Hex constants are left out: "0x1E+5" is a sum.
            if ((IsDigit(first) || first == '.') && (lastByte == 'e' || lastByte == 'E') &&
                (byteAt(i + 1) == '+' || byteAt(i + 1) == '-') && IsDigit(byteAt(i + 2)) &&
                t.find_first_of("xX") == std::string::npos) {
                std::size_t j = i + 1;
                t.push_back(static_cast<char>(byteAt(j++)));
                while (j < n && IsDigit(byteAt(j))) t.push_back(static_cast<char>(byteAt(j++)));
                i = j - 1;
            }
        }

        const TokenRecord* entry = classify(i);
        // A string token stores its decoded content, while its position is that of the opening
        // quote.
        out.push_back(Token{isString ? content : t, entry});
        pos.push_back(static_cast<std::int32_t>(start));
        // Reported after the token has been added, because the message refers to it by its index.
        if (!pendingError.empty()) {
            const int index = static_cast<int>(out.size()) - 1;
            if (forScript) {
                AddCompileError(part, index, pendingError);
            } else {
                AddRecordWarning(part, std::string(text), index, pendingError,
                                 static_cast<int>(out.back().Text.size()));
            }
            pendingError.clear();
        }
        start = i + 2;
        t.clear();
        isString = false;
    }

    // Brackets, signs, calls and demotions, each by the token before.
    std::vector<int> pendingQuestions{0};
    bool hasPrev = false;
    std::uint8_t prevKind = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        Token& tok = out[i];
        std::uint8_t k = tok.Kind();
        if (k == TkOpenParen || k == TkOpenBracket) {
            pendingQuestions.push_back(0);
        } else if (k == TkCloseParen || k == TkCloseBracket) {
            if (pendingQuestions.size() > 1) pendingQuestions.pop_back();
        } else if (k == TkQuestion) {
            ++pendingQuestions.back();
        } else if (k == TkColon) {
            if (pendingQuestions.back() == 0) {
                tok.Entry = shortcuts_.RangeColon;
            } else {
                --pendingQuestions.back();
            }
        }

        if (k == TkUnaryPlus || k == TkBinaryPlus || k == TkUnaryMinus || k == TkBinaryMinus) {
            // In "a - -b" the first minus follows an identifier and is binary; the second follows
            // a binary minus and is unary.
            const bool binary = hasPrev && IsOperandBeforeSign(prevKind);
            const bool plus = k == TkUnaryPlus || k == TkBinaryPlus;
            tok.Entry = plus ? (binary ? shortcuts_.BinaryPlus : shortcuts_.UnaryPlus)
                             : (binary ? shortcuts_.BinaryMinus : shortcuts_.UnaryMinus);
        }
        // Taken before the swap below can put another token in this slot, so the next round
        // compares with the kind that was read here.
        const std::uint8_t readKind = tok.Kind();
        if (k != TkUnaryPlus && k != TkBinaryPlus && k != TkUnaryMinus && k != TkBinaryMinus && hasPrev) {
            Token& prev = out[i - 1];
            if (prevKind == TkIdentifier && k == TkOpenParen) {
                prev.Entry = shortcuts_.PartFunction;
                // "part@Draw(" calls the object function on that part, "part@(" the enumerator.
                const std::size_t at = prev.Text.find('@', 1);
                if (at != std::string::npos) {
                    const int found = FindToken(std::string_view(prev.Text).substr(at));
                    if (found >= 0) prev.Entry = &tokens_[found].second;
                }
            } else if (prevKind == TkTrace && k == TkQuestion) {
                std::swap(out[i - 1], out[i]);
                // The positions are exchanged together with the tokens, or the two lists would no
                // longer match by index.
                std::swap(pos[i - 1], pos[i]);
            } else if ((prevKind == TkPartFunction || prevKind == TkFunction ||
                        prevKind == TkObjectFunction) &&
                       k != TkOpenParen) {
                // Without a "(" a function name is no call: it becomes an array name before "["
                // and an identifier otherwise.
                prev.Entry = k == TkOpenBracket ? shortcuts_.ArrayName : shortcuts_.Identifier;
            }
        }
        hasPrev = true;
        prevKind = readKind;
    }

    // A range colon belongs directly inside square brackets; elsewhere it is a plain ":".
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].Kind() != TkRangeColon) continue;
        int depth = 0;
        std::uint8_t enclosing = 0;
        // Walks back to the nearest bracket still open, using `depth` to skip closed pairs. In
        // "f(x[1]:2)" the pair around 1 is skipped and the "(" found, so that colon becomes a
        // plain one.
        for (std::size_t j = i; j-- > 0;) {
            const std::uint8_t k = out[j].Kind();
            if (k == TkCloseParen || k == TkCloseBracket) {
                ++depth;
            } else if (k == TkOpenParen || k == TkOpenBracket) {
                if (depth == 0) {
                    enclosing = k;
                    break;
                }
                --depth;
            }
        }
        if (enclosing != TkOpenBracket) out[i].Entry = shortcuts_.Colon;
    }
    // An open end of a range reads as an empty string constant.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].Kind() != TkRangeColon) continue;
        const std::int32_t colonPos = pos[i];
        // "x[:3]" becomes x, [, an empty string, :, 3, ]. The inserted token takes the colon's
        // position, which keeps positions in step with tokens and in ascending order here.
        if (i == 0 || !IsOperandBeforeRange(out[i - 1].Kind())) {
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(i),
                       Token{std::string(), shortcuts_.StringConst});
            pos.insert(pos.begin() + static_cast<std::ptrdiff_t>(i), colonPos);
            // The insertion moved the colon up by one; i follows it so that the token after the
            // colon is the one tested next.
            ++i;
        }
        if (i + 1 >= out.size()) break;
        if (!StartsOperand(out[i + 1].Kind())) {
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(i + 1),
                       Token{std::string(), shortcuts_.StringConst});
            pos.insert(pos.begin() + static_cast<std::ptrdiff_t>(i + 1), colonPos);
            ++i;
        }
    }

    for (auto& tok : out) tokens.push_back(std::move(tok));
    // Callers that need no positions pass null.
    if (positions) positions->insert(positions->end(), pos.begin(), pos.end());
    // The length includes the three blanks appended above, so "a+b" returns 6.
    return static_cast<int>(n);
}

// Keeps the tokens of one text, the latest, and compares by the text alone: `part` only matters
// for reporting while tokenizing. A repeated call with the same text therefore reports no warning
// again.
const TokenCache& TProgF::TokenizeCached(TObj* part, const std::string& source) {
    if (source != cache_.Source) {
        TokenCache fresh;
        Tokenize(part, fresh.Tokens, &fresh.Positions, source);
        // Names before "[" get the array entry in this cached list, as a lookup of names by kind
        // expects. Written as i + 1 < size() because size() - 1 would wrap around for an empty
        // list.
        for (std::size_t i = 0; i + 1 < fresh.Tokens.size(); ++i) {
            if (fresh.Tokens[i + 1].Kind() == TkOpenBracket) fresh.Tokens[i].Entry = shortcuts_.ArrayName;
        }
        fresh.Source = source;
        // Replaced only once the new list is complete, so the old entry stays whole while Tokenize
        // runs.
        cache_ = std::move(fresh);
    }
    return cache_;
}

}  // namespace tallisk
