// The texts of trace lines and run listings: which statement ran, from which line of its script,
// and why it ran.
#include "expr/CompilerInternal.h"
#include "expr/Opcode.h"

namespace tallisk {

using namespace compiler;

namespace {

constexpr std::int32_t kLengthMask = 0x0FFFFFFF;
// Marks the last word of a statement; its other 31 bits are the index of the statement's first
// token, so 0x80000007 closes a statement that starts at token 7.
constexpr std::uint32_t kEndBit = 0x80000000u;

std::string TrimControl(const std::string& text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

// The statement at `at` and its end word when the layout holds; false otherwise.
bool StatementAt(const std::vector<std::int32_t>& code, std::size_t at, std::size_t& end) {
    if (at + 1 >= code.size() || code[at] != OpStatementBegin) return false;
    // The length counts the words from the begin mark through the end word, so `end` is also where
    // the next statement starts.
    end = at + static_cast<std::size_t>(code[at + 1] & kLengthMask);
    // A length below 2 would put the read at `end - 2` ahead of the statement. `end` is already
    // written here, so it means something only when the result is true.
    if (end < at + 2 || end > code.size()) return false;
    return code[end - 2] == OpStatementEnd && (static_cast<std::uint32_t>(code[end - 1]) & kEndBit);
}

bool IsChildOf(const TObj& part, const TObj& parent) { return part.Parent == &parent; }

}  // namespace

// Token indices stored in the code become byte positions by tokenizing the source again, and the
// line number comes from counting line feeds. The result is empty when no whole statement begins
// at the position.
std::string TProgF::GetStatementText(TObj& part, int codePosition, bool withText, const std::string& prefix) {
    const auto& code = part.CodeList;
    std::size_t end = 0;
    if (codePosition < 0 || !StatementAt(code, static_cast<std::size_t>(codePosition), end)) return {};
    const int startToken = static_cast<int>(static_cast<std::uint32_t>(code[end - 1]) & ~kEndBit);
    int endToken = -1;
    // The text stops before the token that precedes the next statement: with start tokens 0 and 4,
    // it covers tokens 0 to 2. With no next statement endToken stays -1 and the source length is
    // used instead.
    if (std::size_t nextEnd = 0; end + 4 < code.size() && StatementAt(code, end, nextEnd)) {
        endToken = static_cast<int>(static_cast<std::uint32_t>(code[nextEnd - 1]) & ~kEndBit) - 1;
    }

    const std::string& source = part.ExprSource;
    const bool errorBefore = CompileErrorFlag;
    const TokenCache& cache = TokenizeCached(&part, source);
    // Reading the source again must not change the state of the run.
    CompileErrorFlag = errorBefore;
    const auto& positions = cache.Positions;
    const auto length = static_cast<std::int64_t>(source.size());
    const std::int64_t startByte = startToken >= 0 && static_cast<std::size_t>(startToken) < positions.size()
                                       ? positions[startToken]
                                       : length;
    int line = 1;
    // Positions count from 1, so the bytes ahead of the start are 0 to startByte - 2. If "a=1" and
    // a line feed come before "b=2", b stands at 5, bytes 0 to 3 hold one line feed and the line
    // is 2.
    for (std::int64_t b = 0; b < startByte - 1 && b < length - 1; ++b) {
        if (source[static_cast<std::size_t>(b)] == '\n') ++line;
    }
    const std::int64_t endByte =
        endToken >= 0 && static_cast<std::size_t>(endToken) < positions.size() ? positions[endToken] : length;
    std::string text;
    if (startByte >= 1 && startByte <= length && endByte > startByte) {
        text = source.substr(static_cast<std::size_t>(startByte - 1),
                             static_cast<std::size_t>(endByte - startByte));
    }
    text = TrimControl(text);
    if (const std::size_t lf = text.find('\n'); lf != std::string::npos) text.resize(lf);
    int quotes = 0;
    // Braces count only while the number of quotes met is even. An opening brace is cut off with
    // what follows, a closing one is kept: "if(a>0){b=1" gives "if(a>0)", and "b=1}c" gives
    // "b=1}".
    for (std::size_t b = 0; b + 1 < text.size(); ++b) {
        if (text[b] == '"') ++quotes;
        if (quotes % 2 != 0) continue;
        if (text[b] == '{') {
            text.resize(b);
            break;
        }
        if (text[b] == '}') {
            text.resize(b + 1);
            break;
        }
    }
    text = prefix + TrimControl(text);
    const std::string head = "(" + std::to_string(line) + ") ";
    return withText ? head + text : head;
}

std::string TProgF::GetGuardPrefixText(const TObj& part, int codePosition) {
    const auto& code = part.CodeList;
    if (codePosition < 0) return {};
    const auto at = static_cast<std::size_t>(codePosition);
    // A guarded statement has the guard mark after its length, then the number of conditions and
    // one word for each. Anything else gives an empty prefix.
    if (at + 3 >= code.size() || code[at] != OpStatementBegin || code[at + 2] != OpGuard) return {};
    const std::int32_t n = code[at + 3];
    std::string text = "if(";
    for (std::int32_t g = 0; g < n && at + 4 + static_cast<std::size_t>(g) < code.size(); ++g) {
        const std::int32_t word = code[at + 4 + static_cast<std::size_t>(g)];
        // The low 16 bits index the variable list and bit 16 negates: 0x10004 adds "!" and the
        // text of entry 4.
        const auto index = static_cast<std::size_t>(word & 0xFFFF);
        if (g > 0) text += "&&";
        if (word & 0x10000) text += "!";
        if (index < part.VarList.size()) text += part.VarList[index].Text;
    }
    return text + "){";
}

std::string TProgF::GetRunCauseText(const TObj& part, const TValData* value, const TObj* sourcePart,
                                    std::int32_t cause) {
    const auto& list = part.VarList;
    // Variables lie in pairs, the name entry first and the value entry after it. The pair is found
    // by the address of the value, and its kind decides the spelling; a null or unknown value
    // gives an empty name.
    auto variableName = [&]() -> std::string {
        for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
            if (!value || list[i + 1].Value != value) continue;
            const std::string& name = list[i].Text;
            const std::string owner = value->Owner ? value->Owner->Name : std::string();
            switch (FlagsKind(list[i].Code)) {
                case RefChild:
                    return owner + "@" + name;
                case RefParent:
                    return "@@" + name;
                case RefSibling:
                    return "@" + owner + "@" + name;
                default:
                    return name;
            }
        }
        return {};
    };
    switch (cause) {
        case 0:
            return " << 変数 " + variableName() + " による実行";
        case 205:
            return " << 変数 " + variableName() + " (ｺﾈｸﾀ)による実行";
        case 206:
            return " << 変数 " + variableName() + " による遅延実行";
        case 207:
            return " << 変数 " + variableName() + " (関数の引数)による実行";
        case 208:
            return " << 変数 " + variableName() + " (関数の呼出)による実行";
        case 209:
            return " << If変数 " + variableName() + " による実行";
        case 210:
            return " << 記録部品からの変数更新 " + variableName() + " による実行";
        case 200:
            return " << 関係式の更新による実行";
        case 201:
        case 203:
            return " << 方程式による実行";
        default:
            break;
    }
    std::string name;
    bool found = false;
    for (std::size_t i = 0; i + 1 < list.size() && !found; i += 2) {
        // Other causes are system-variable ids. The pair must match both the id and the part the
        // change came from, and the name is then spelled as seen from `part`.
        if (FlagsPropertyId(list[i].Code) != cause || !sourcePart || list[i + 1].Part != sourcePart) continue;
        const std::string& n = list[i].Text;
        if (sourcePart == &part) {
            name = "@" + n;
        } else if (IsChildOf(*sourcePart, part)) {
            name = sourcePart->Name + "@" + n;
        } else if (part.Parent == sourcePart) {
            name = "@@" + n;
        } else {
            name = "@" + sourcePart->Name + "@" + n;
        }
        found = true;
    }
    // With no pair for that source part, the first pair with the same id gives the name. With none
    // at all the whole cause text is empty.
    for (std::size_t i = 0; i + 1 < list.size() && !found; i += 2) {
        if (FlagsPropertyId(list[i].Code) == cause) {
            name = "@" + list[i].Text;
            found = true;
        }
    }
    return found ? " << ｼｽﾃﾑ変数 " + name + " による実行" : std::string();
}

std::string TProgF::QuoteToken(const TokenList& tokens, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= tokens.size()) return {};
    return " \"" + tokens[static_cast<std::size_t>(index)].Text + "\" ";
}

}  // namespace tallisk
