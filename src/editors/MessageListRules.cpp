/*
 * Builds the lines of a message list and takes such lines apart again into positions, variable
 * names and jump targets. AppendVariableLines puts two characters before each variable, and the
 * functions that read names rely on that width. Captions made by GoToEntries are in the form
 * GoToToken splits, and GoToPlainPlace separates the owner part of a name from the variable.
 * LineAndColumnToByte turns a packed line and column into the byte position that HintEditRules
 * works with.
 */
#include "editors/MessageListRules.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "editors/HintEditRules.h"

namespace tallisk {

std::string HeaderLineText(std::int32_t messages, const std::string& compileTime) {
    if (messages <= 0) return "--文法エラーはありません -- (Ctrl+Enterで構築と実行)";
    return "--エラーが " + std::to_string(messages) + " あります " + compileTime +
           "-- (Ctrl+Enterで構築と実行)";
}

void AppendVariableLines(std::vector<TListLine>& lines, std::vector<TListLine> variables) {
    // The list is a copy, so the caller's order is untouched. Texts that differ only in case
    // compare equal and keep their given order.
    std::stable_sort(variables.begin(), variables.end(), [](const TListLine& a, const TListLine& b) {
        return QString::compare(QString::fromStdString(a.Text), QString::fromStdString(b.Text),
                                Qt::CaseInsensitive) < 0;
    });
    std::vector<TListLine> ifLines;
    for (TListLine& line : variables) {
        if (!line.Text.empty() && line.Text[0] == '(') {
            // "if" is as wide as the two marks, so dropping two characters from any of these lines
            // leaves its original text.
            ifLines.push_back({"if" + line.Text, line.Tag});
            continue;
        }
        std::string marks = "  ";
        // The marks are independent: a tag with both bits set turns "x" into "?=x".
        if (line.Tag & 0x20000) marks[0] = '?';
        if (line.Tag & 0x40000) marks[1] = '=';
        lines.push_back({marks + line.Text, line.Tag});
    }
    lines.insert(lines.end(), ifLines.begin(), ifLines.end());
}

std::optional<std::pair<std::int32_t, std::int32_t>> MessageLinePosition(const std::string& text) {
    const auto open = text.find('(');
    if (open == std::string::npos) return std::nullopt;
    const auto comma = text.find(',', open);
    if (comma == std::string::npos) return std::nullopt;
    // "(12,5)" gives 12 and 5. atoi yields 0 where no digits follow, and ExprPositionSelection
    // turns down a line of 0.
    return std::make_pair(std::atoi(text.c_str() + open + 1), std::atoi(text.c_str() + comma + 1));
}

std::string VariableLineName(const std::string& line) {
    // The marks go first, since the second may itself be "=" and would be taken for the one after
    // the name: "?=a[2]=5" must give "a".
    std::string text = line.size() > 2 ? line.substr(2) : std::string();
    const auto equals = text.find('=');
    if (equals == std::string::npos) return {};
    text = text.substr(0, equals);
    text = text.substr(0, text.find('['));
    text = text.substr(0, text.find('<'));
    return TrimBoth(text);
}

namespace {

std::string WithoutMarks(const std::string& line) { return TrimBoth(line.size() > 2 ? line.substr(2) : ""); }

}  // namespace

std::string GoToReferenceName(const std::string& line) {
    std::string name = WithoutMarks(line);
    // The name ends at whichever stop comes first; a line starting with "if(" therefore gives an
    // empty name.
    for (char stop : {'<', '(', ' '}) name = name.substr(0, name.find(stop));
    return name;
}

// Text directly before an opening bracket is dropped, and a token counts only once a closing
// character, comma or "=" ends it. "  n(a,3)=7" yields just the entry for "(a)": n is dropped at
// the bracket and 3 is a number.
std::vector<std::string> GoToEntries(const std::string& line) {
    const std::string text = WithoutMarks(line);
    std::vector<std::string> entries;
    char bracket = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(' || c == '<') {
            bracket = c;
            start = i + 1;
            continue;
        }
        if (c != ')' && c != ',' && c != '=' && c != '>') continue;
        const std::string token = TrimBoth(text.substr(start, i - start));
        if (!token.empty() && token[0] != '-' && !std::isdigit(static_cast<unsigned char>(token[0]))) {
            if (bracket == '(')
                entries.push_back("(" + token + ") へ移動");
            else if (bracket == '<')
                entries.push_back("<" + token + "> へ移動");
            else
                entries.push_back(token + " へ移動");
        }
        start = i + 1;
        // What follows the first "=" is the value and offers no targets.
        if (c == '=') break;
    }
    return entries;
}

TGoToToken GoToToken(const std::string& caption) {
    TGoToToken token;
    std::size_t at = 0;
    if (!caption.empty() && (caption[0] == '(' || caption[0] == '<')) {
        token.Bracket = caption[0];
        at = 1;
    }
    // The name ends at the closing bracket or at the blank before the caption's wording; without
    // either, the rest of the caption is taken.
    const std::size_t end = caption.find_first_of(" )>", at);
    token.Name = caption.substr(at, end == std::string::npos ? std::string::npos : end - at);
    return token;
}

TGoToPlace GoToPlainPlace(const std::string& name) {
    // Tested before the single "@", which would otherwise split "@@v" into "@" and "v".
    if (name.rfind("@@", 0) == 0) return {"@@", name.substr(2)};
    if (!name.empty() && name[0] == '@') {
        const std::size_t second = name.find('@', 1);
        // "@v" has no owner and stays whole, while "@o@v" gives "@o" and "v"; the owner keeps its
        // leading "@".
        if (second == std::string::npos) return {"", name};
        return {name.substr(0, second), name.substr(second + 1)};
    }
    const std::size_t at = name.find('@');
    if (at == std::string::npos || at == 0) return {"", name};
    return {name.substr(0, at), name.substr(at + 1)};
}

std::string GoToPendingText(std::int32_t relation, const std::string& ownerName,
                            const std::string& variable) {
    // These are the forms GoToPlainPlace splits: for names without "@" of their own, it gives back
    // the owner for 1, "@" and the owner for 2, and "@@" for 3.
    switch (relation) {
        case 1:
            return ownerName + "@" + variable;
        case 2:
            return "@" + ownerName + "@" + variable;
        case 3:
            return "@@" + variable;
        default:
            return variable;
    }
}

std::int32_t LineAndColumnToByte(const std::string& source, std::int32_t lineAndColumn) {
    const std::int32_t line = lineAndColumn >> 16;
    const std::int32_t column = lineAndColumn & 0xFFFF;
    std::size_t at = 0;
    for (std::int32_t l = 1; l < line && at < source.size(); ++l) {
        const auto next = source.find('\n', at);
        // A line beyond the text gives the position just after its last byte.
        if (next == std::string::npos) return static_cast<std::int32_t>(source.size()) + 1;
        at = next + 1;
    }
    return static_cast<std::int32_t>(
               std::min(at + static_cast<std::size_t>(std::max(column, 1)) - 1, source.size())) +
           1;
}

}  // namespace tallisk
