/*
 * Turns loosely typed text into script code and builds the scripts of parts around such code.
 * TokenizeTyped cuts the text into slices that keep the bytes between tokens, and
 * NormalizeTypedText puts the slices together again, adding operators, separators and empty
 * branches on the way. JoinedBody and RangeTemplate work from the bare token texts instead, so
 * string constants have to be quoted again there. Tokenizing depends on the global ProgF; while it
 * is null there are no tokens and the results built from them are empty.
 */
#include "machine/TypedText.h"

#include <algorithm>

#include "common/TextHelpers.h"
#include "expr/Prog.h"

namespace tallisk {

namespace {

// A slice runs on to the next token, so a break behind a token is found in that token's own slice.
bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Token kinds after which a following operand needs a joiner. 0, the previous kind before the
// first token, is not among them, so nothing is put in front of the text.
bool EndsOperand(std::uint8_t kind) {
    switch (kind) {
        case 2:
        case 3:
        case 7:
        case 8:
        case 10:
        case 11:
        case 12:
        case 19:
        case 21:
            return true;
        default:
            return false;
    }
}

// Token kinds that need a joiner when they follow an operand. Kinds 19 and 21 end an operand but
// do not start one. A statement group gets its ";" across lines only if its kind is listed here.
bool StartsOperand(std::uint8_t kind) {
    switch (kind) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 10:
        case 11:
        case 12:
        case 18:
        case 26:
        case 27:
        case 28:
        case 29:
        case 30:
        case 51:
            return true;
        default:
            return false;
    }
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool StartsStatementGroup(std::uint8_t kind) {
    return kind == TkIf || kind == TkOpenBrace || kind == TkCloseBrace;
}

// Length in bytes of the UTF-8 character that starts with `lead` (1 for a stray byte).
std::size_t CharLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    // Only 0xF8 to 0xFF give 1 here, because the line above has taken 0xF0 to 0xF7.
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The second branch a conditional without ":" still needs before the token at `current`: walks
// back to the "?" that opens the conditional, then on to where its statement ends.
bool ConditionalStaysOpen(const std::vector<TTypedToken>& tokens, std::size_t current,
                          std::vector<std::size_t>& answered) {
    bool open = false;
    int depth = 0;
    // Walking backwards, a closing bracket opens a nested group that is skipped, and an unmatched
    // opening one ends the search. A ";" does not end it, so an earlier conditional can be reached
    // again.
    for (std::size_t j = current; j-- > 0;) {
        const std::uint8_t kind = tokens[j].Kind;
        if (kind == TkCloseParen || kind == TkCloseBracket) {
            ++depth;
        } else if (kind == TkOpenParen || kind == TkOpenBracket) {
            if (--depth < 0) break;
        } else if (depth == 0 && kind == TkColon) {
            break;
        } else if (depth == 0 && kind == TkQuestion) {
            // `answered` holds the "?" positions already dealt with, so one conditional gets at
            // most one branch. In "x?1;y;" the first ";" closes the conditional; the second walks
            // back to the same "?" and adds nothing.
            if (std::find(answered.begin(), answered.end(), j) == answered.end()) {
                answered.push_back(j);
                open = true;
            }
            break;
        }
    }
    if (!open) return false;
    depth = 0;
    // Looks ahead for a ":" that is still to come, perhaps on a later line. A ";", an "if",
    // another "?" or an unmatched closing bracket ends the statement first, and then the branch is
    // missing.
    for (std::size_t j = current; j < tokens.size(); ++j) {
        const std::uint8_t kind = tokens[j].Kind;
        if (kind == TkOpenParen || kind == TkOpenBracket) {
            ++depth;
        } else if (kind == TkCloseParen || kind == TkCloseBracket) {
            if (--depth < 0) break;
        } else if (depth == 0 && (kind == TkSemicolon || kind == TkIf || kind == TkQuestion)) {
            break;
        } else if (depth == 0 && kind == TkColon) {
            return false;
        }
    }
    return true;
}

// The empty second branch goes before the line break that ends the output, if any.
void InsertEmptyBranch(std::string& out) {
    std::size_t at = out.size();
    // Steps back over at most two control bytes, enough for "\r\n": "a?b\r\n" becomes
    // "a?b:\"\"\r\n".
    if (at >= 1 && static_cast<unsigned char>(out[at - 1]) < 32) {
        --at;
        if (at >= 1 && static_cast<unsigned char>(out[at - 1]) < 32) --at;
    }
    out.insert(at, ":\"\"");
}

std::string BareText(const Token& token) {
    if (token.Kind() == TkStringConst) return "\"" + EscapeText(token.Text) + "\"";
    return token.Text;
}

}  // namespace

std::vector<TTypedToken> TokenizeTyped(TObj* part, const std::string& text) {
    TokenList tokens;
    PositionList positions;
    std::vector<TTypedToken> out;
    if (!ProgF) return out;
    ProgF->Tokenize(part, tokens, &positions, text);
    // The two lists are read side by side, so only the entries that both have are used.
    const std::size_t n = std::min(tokens.size(), positions.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Positions count from 1. For "  ab+c" with positions 3, 5 and 6 the slices are "  ab",
        // "+" and "c": the first one takes the leading blanks, although its Start is 2. Clamping
        // to the text size keeps substr from throwing.
        const std::size_t start = i == 0 ? 0 : std::min<std::size_t>(positions[i] - 1, text.size());
        const std::size_t end =
            i + 1 < n ? std::min<std::size_t>(std::max(positions[i + 1] - 1, 0), text.size()) : text.size();
        TTypedToken t;
        t.Text = tokens[i].Text;
        t.Kind = tokens[i].Kind();
        t.Start = static_cast<std::int32_t>(std::max(positions[i] - 1, 0));
        t.Slice = end > start ? text.substr(start, end - start) : std::string();
        out.push_back(std::move(t));
    }
    return out;
}

// "12a" and "e5" pass, "1a2" does not, and a single character passes whatever it is. Callers that
// need a real number must therefore test further.
bool TypedLooksNumeric(std::string_view text) {
    if (text.empty()) return false;
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        const std::size_t length = CharLength(static_cast<unsigned char>(text[at]));
        // A multi-byte character cut short at the end also counts as the last one.
        if (at + length >= text.size()) return true;  // the last character may be anything
        const char c = text[at];
        const bool numeric = length == 1 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' ||
                                             (first && (c == 'e' || c == 'E')));
        if (!numeric) return false;
        at += length;
        first = false;
    }
    return true;
}

// Goes through the tokens once and appends each slice after its own rewriting and after whatever
// has to stand before it. The tokens themselves stay unchanged, so ConditionalStaysOpen sees the
// original kinds even where a "," has been written as ";".
std::string NormalizeTypedText(TObj* part, const std::string& text) {
    std::vector<TTypedToken> tokens = TokenizeTyped(part, text);
    std::string out;
    std::uint8_t previousKind = 0;
    std::string previousSlice;
    std::vector<std::size_t> answered;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        std::string slice = tokens[i].Slice;
        const std::uint8_t kind = tokens[i].Kind;
        if (kind == TkIdentifier) {
            const std::size_t at = slice.find('@');
            if (at != std::string::npos) {
                const std::string head = slice.substr(0, at), tail = slice.substr(at + 1);
                // A name right after a leading "@" is the part's own variable ("@x", "@foo"), not
                // a product: only a number there multiplies.
                const bool multiplies =
                    TypedLooksNumeric(tail) && (!head.empty() || !IsAsciiLetter(tail.front()));
                slice = head + (TypedLooksNumeric(head) ? "*@" : "@") + (multiplies ? "*" + tail : tail);
            }
        }
        if (kind == TkComma && i + 1 < tokens.size() && StartsStatementGroup(tokens[i + 1].Kind)) {
            const std::size_t comma = slice.find(',');
            if (comma != std::string::npos) slice[comma] = ';';
        }
        // A comma on either side keeps the conditional open. This has to come before the joiner:
        // the branch goes in front of the break that ends `out`, and a joiner added first would
        // hide that break. "x?1\ny" thus becomes "x?1:\"\"\n,y".
        if ((HasLineBreak(previousSlice) || kind == TkSemicolon) && kind != TkComma &&
            previousKind != TkComma && ConditionalStaysOpen(tokens, i, answered))
            InsertEmptyBranch(out);
        // On one line "a b" becomes "a !!b", since the blank belongs to the first slice.
        if (EndsOperand(previousKind) && StartsOperand(kind)) {
            if (HasLineBreak(previousSlice))
                out += StartsStatementGroup(kind) ? ";" : ",";
            else
                out += "!!";
        }
        out += slice;
        previousKind = kind;
        previousSlice = std::move(slice);
    }
    return out;
}

// Nothing is put between the token texts. Only an identifier that is exactly "@" is replaced: with
// the input "in", "@+1" gives "in+1", while "@x" stays. `input` must not be null.
std::string JoinedBody(TObj* part, const std::string& expression, const char* input) {
    TokenList tokens;
    if (ProgF) ProgF->Tokenize(part, tokens, nullptr, expression);
    std::string body;
    for (const Token& token : tokens)
        body += token.Kind() == TkIdentifier && token.Text == "@" ? std::string(input) : BareText(token);
    return body;
}

// The body is inserted unchanged, so it has to be a complete expression: "in*2" gives "Out#=in*2;"
// inside the condition.
std::string FunctionPartScript(const std::string& body) {
    return "if(@p||(@PageCount==1)){ Out#=" + body + "; }\r\n";
}

std::string StorePartScript(const std::string& body) {
    static constexpr const char* kStoreRest =
        ");\r\n@MouseClick?(t1=1);\t\nif(@p||(@PageCount==1)){\r\n  if(t1){\r\n"
        "    in1=#in;c=0;c|=(in1!=0);c?(out=\"\")\r\n  }else{\r\n    c?(in=\"\",out=in1)\r\n  }\r\n}\r\n"
        "t1?(t1#=t1-1);\r\n";
    // kStoreRest begins with the ")" that closes the bracket opened here, so the two pieces have
    // to be changed together.
    return "(in!=\"\")?(t1#=" + body + kStoreRest;
}

// Splits what follows the "=" into start, end and further statements. "x=1,10,y=x*2" with
// assignment 1 gives from "1", to "10" and rest "y=x*2". An assignment of -1 starts at the first
// token.
std::string RangeTemplate(const std::string& target, const std::vector<TTypedToken>& tokens,
                          std::int32_t assignment) {
    std::string from, to, rest;
    int depth = 0, separators = 0;
    for (std::size_t i = static_cast<std::size_t>(std::max(assignment, -1) + 1); i < tokens.size(); ++i) {
        const TTypedToken& t = tokens[i];
        if (t.Kind == TkOpenParen || t.Kind == TkOpenBracket) ++depth;
        if (t.Kind == TkCloseParen || t.Kind == TkCloseBracket) --depth;
        // Only separators outside brackets count, so the comma in "max(1,2)" stays in its part.
        // The first two are dropped; later ones belong to the rest.
        const bool separator = depth == 0 && (t.Kind == TkComma || t.Kind == TkSemicolon || t.Kind == TkIf);
        if (separator && separators < 2) {
            ++separators;
            continue;
        }
        std::string text = t.Kind == TkStringConst ? "\"" + EscapeText(t.Text) + "\"" : t.Text;
        // The rest is appended behind "target=loop,", so its statements are chained with commas:
        // "a=1;b=2" continues that list as two items.
        if (separators >= 2 && t.Kind == TkSemicolon && i + 1 < tokens.size()) text = ",\r\n  ";
        (separators == 0 ? from : separators == 1 ? to : rest) += text;
    }
    std::string script = "if(start){\r\n";
    script += Trim(rest).empty() ? "  " + target + "=loop;\r\n" : "  " + target + "=loop," + rest + ";\r\n";
    // `from` goes in twice, as the first value and as the value to restart from. The brackets
    // around `to` hold a compound expression together as the right side of "<".
    script += "}\r\nif(@d){\r\n  loop=" + from + ",start=1;\r\n  (loop<(" + to +
              "))?loop#=loop+1:\r\n  ((@mx>0)?@d=0:loop#=" + from + ");\r\n}else{\r\n  start=0;\r\n}\r\n";
    return script;
}

std::string MessageButtonScript(const std::string& lines) {
    std::string escaped;
    for (const char c : lines) {
        // The text ends up inside a quoted constant, where a bare quote would end it: a"b becomes
        // a\"b. Going byte by byte is enough, as neither character occurs inside a multi-byte
        // UTF-8 character.
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    const std::string trimmed = Trim(escaped);
    // Lines with nothing but blanks give no script at all.
    if (trimmed.empty()) return {};
    return "if(@d){ @@set(\"Message\",\"" + trimmed + "\"); }\r\n";
}

// The "@@" test has to come before the search for a second "@", which would match it too. "@@x" is
// Parent, "@a@b" Sibling, "@x" and a lone "@" OwnSystem, "a@b" Child, and a name without "@" or an
// empty slice Plain.
TReferenceClass ClassifyReference(std::string_view slice) {
    if (!slice.empty() && slice[0] == '@') {
        if (slice.size() > 1 && slice[1] == '@') return TReferenceClass::Parent;
        if (slice.find('@', 1) != std::string_view::npos) return TReferenceClass::Sibling;
        return TReferenceClass::OwnSystem;
    }
    if (slice.find('@') != std::string_view::npos) return TReferenceClass::Child;
    return TReferenceClass::Plain;
}

}  // namespace tallisk
