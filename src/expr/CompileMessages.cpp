// Compile errors go to the board's message list, tokenizer warnings about recorded texts to the
// record part's own list; both name the part, the line and column of the token and the token.
#include <algorithm>
#include <unordered_set>

#include "common/FormServices.h"
#include "expr/Prog.h"
#include "parts/Obj.h"

namespace tallisk {
namespace {

// While this is null, AddRecordWarning still sets the error flag but stores no text.
RecordWarningListAccess g_recordWarningAccess = nullptr;

// The hundredth warning is still stored in full. The next one is replaced by the notice below,
// which makes 101 lines, and later ones are dropped.
constexpr std::size_t kMaxWarnings = 100;
const char kWarningCap[] = "ﾒｯｾｰｼﾞが100を超えたためﾒｯｾｰｼﾞの追加を中断しました。";

// Keeps a re-entry counter raised for the duration of a message call.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    // A copy would lower the counter a second time, so copying is ruled out.
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

std::string FormatMessage(const char* head, const TObj& part, int line, int column, const TokenList& tokens,
                          int tokenIndex, const std::string& message) {
    std::string text = head;
    text += part.GetPath();
    text += " (" + std::to_string(line) + "," + std::to_string(column) + ") ";
    if (!tokens.empty()) text += "\"" + tokens[static_cast<std::size_t>(tokenIndex)].Text + "\" ";
    text += "<< " + message + " >>";
    return text;
}

}  // namespace

void SetRecordWarningListAccess(RecordWarningListAccess access) { g_recordWarningAccess = access; }

// Clamps `tokenIndex` to the token list and finds the line and column of its token.
void TProgF::LineAndColumn(const std::string& source, const PositionList& positions, int tokenCount,
                           int tokenIndex, int& line, int& column) const {
    std::int64_t position;  // 1-based
    if (tokenIndex < tokenCount && tokenIndex < static_cast<int>(positions.size())) {
        position = positions[static_cast<std::size_t>(tokenIndex)];
    } else {
        position = static_cast<std::int64_t>(source.size()) - 1;
    }
    line = 1;
    column = 1;
    const std::int64_t end = std::min<std::int64_t>(position - 1, static_cast<std::int64_t>(source.size()));
    for (std::int64_t i = 0; i < end; ++i) {
        const char c = source[static_cast<std::size_t>(i)];
        if (c == '\n') {
            ++line;
            column = 1;
        } else if (c != '\r') {
            ++column;
        }
    }
}

// The flag is set before any early return, so a nested report or one without a part still stops
// the compile even though no text is stored.
void TProgF::AddCompileError(TObj* part, int position, const std::string& message) {
    CompileErrorFlag = true;
    // Formatting tokenizes the script, and the tokenizer may report in turn.
    if (errorDepth_ != 0 || part == nullptr) return;
    DepthGuard guard(errorDepth_);
    TObj* root = part->Root ? part->Root : part;

    int tokenIndex = position;
    // From the base on, the position is a postfix line and is mapped to its script token. Smaller
    // values are token indexes already.
    if (position >= kPostfixPositionBase) {
        const int line = position - kPostfixPositionBase;
        tokenIndex = line < static_cast<int>(PostfixSources.size())
                         ? PostfixSources[static_cast<std::size_t>(line)]
                         : line;
    }
    // Several errors in one script tokenize it only once. The new list is built apart and moved in
    // whole, so tokens and Source still match if tokenizing throws.
    if (errorTokens_.Source != part->ExprSource) {
        TokenCache fresh;
        Tokenize(part, fresh.Tokens, &fresh.Positions, {});
        fresh.Source = part->ExprSource;
        errorTokens_ = std::move(fresh);
    }
    const TokenList& tokens = errorTokens_.Tokens;
    const int count = static_cast<int>(tokens.size());
    tokenIndex = std::max(tokenIndex, 0);
    int line = 1;
    int column = 1;
    LineAndColumn(part->ExprSource, errorTokens_.Positions, count, tokenIndex, line, column);
    // Becomes -1 for an empty token list, which FormatMessage does not look at.
    const int shown = std::min(tokenIndex, count - 1);
    std::string text = FormatMessage("** ｴﾗｰ ** ", *part, line, column, tokens, shown, message);
    // The message window shows it too: a part whose script does not compile must not go unnoticed.
    if (std::count(compiling_.begin(), compiling_.end(), part) < 2) MessageLines().QueueMessageLine(text);
    // Moves the text away, so it must come after the line has been queued.
    root->MessageList.push_back(TMessage{std::move(text), part});
}

// The flag is raised for a mere warning as well, and before the checks, whichever part it
// concerns. The text itself is kept only for parts of the recording kind.
void TProgF::AddRecordWarning(TObj* part, const std::string& source, int tokenIndex,
                              const std::string& message, int tokenLength) {
    CompileErrorFlag = true;
    if (warningDepth_ != 0 || part == nullptr || part->Kind != KindRecording) return;
    DepthGuard guard(warningDepth_);
    RecordWarningList* list = g_recordWarningAccess ? g_recordWarningAccess(*part) : nullptr;
    if (list == nullptr || list->size() > kMaxWarnings) return;
    const std::string text = list->size() == kMaxWarnings ? std::string(kWarningCap) : message;

    const TokenCache& cached = TokenizeCached(part, source + " ");
    const int count = static_cast<int>(cached.Tokens.size());
    tokenIndex = std::max(tokenIndex, 0);
    int line = 1;
    int column = 1;
    LineAndColumn(source, cached.Positions, count, tokenIndex, line, column);
    const int shown = std::min(tokenIndex, count - 1);
    list->push_back(RecordWarningLine{
        FormatMessage("** 警告 ** ", *part, line, column, cached.Tokens, shown, text), tokenLength});
}

// Gathers the parts with an explicit stack first and then filters the root's list in one pass.
// Without `recursive` the set holds just the given part.
void TProgF::ClearObjectMessages(TObj* part, bool recursive) {
    if (part == nullptr || part->Root == nullptr || part->Root->MessageList.empty()) return;
    std::unordered_set<const TObj*> parts;
    std::vector<const TObj*> pending{part};
    while (!pending.empty()) {
        const TObj* p = pending.back();
        pending.pop_back();
        parts.insert(p);
        if (!recursive) break;
        for (const auto& child : p->Children) pending.push_back(child.get());
    }
    std::erase_if(part->Root->MessageList, [&](const TMessage& m) { return parts.count(m.Part) != 0; });
}

}  // namespace tallisk
