#include "editors/MessageListRules.h"

#include <QString>
#include <algorithm>
#include <cstdlib>

#include "editors/HintEditRules.h"

namespace tallisk {

std::string HeaderLineText(std::int32_t messages, const std::string& compileTime) {
    if (messages <= 0) return "--文法エラーはありません -- (Ctrl+Enterで構築と実行)";
    return "--エラーが " + std::to_string(messages) + " あります " + compileTime +
           "-- (Ctrl+Enterで構築と実行)";
}

void AppendVariableLines(std::vector<TListLine>& lines, std::vector<TListLine> variables) {
    std::stable_sort(variables.begin(), variables.end(), [](const TListLine& a, const TListLine& b) {
        return QString::compare(QString::fromStdString(a.Text), QString::fromStdString(b.Text),
                                Qt::CaseInsensitive) < 0;
    });
    std::vector<TListLine> ifLines;
    for (TListLine& line : variables) {
        if (!line.Text.empty() && line.Text[0] == '(') {
            ifLines.push_back({"if" + line.Text, line.Tag});
            continue;
        }
        std::string marks = "  ";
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
    return std::make_pair(std::atoi(text.c_str() + open + 1), std::atoi(text.c_str() + comma + 1));
}

std::string VariableLineName(const std::string& line) {
    std::string text = line.size() > 2 ? line.substr(2) : std::string();
    const auto equals = text.find('=');
    if (equals == std::string::npos) return {};
    text = text.substr(0, equals);
    text = text.substr(0, text.find('['));
    text = text.substr(0, text.find('<'));
    return TrimBoth(text);
}

std::int32_t LineAndColumnToByte(const std::string& source, std::int32_t lineAndColumn) {
    const std::int32_t line = lineAndColumn >> 16;
    const std::int32_t column = lineAndColumn & 0xFFFF;
    std::size_t at = 0;
    for (std::int32_t l = 1; l < line && at < source.size(); ++l) {
        const auto next = source.find('\n', at);
        if (next == std::string::npos) return static_cast<std::int32_t>(source.size()) + 1;
        at = next + 1;
    }
    return static_cast<std::int32_t>(
               std::min(at + static_cast<std::size_t>(std::max(column, 1)) - 1, source.size())) +
           1;
}

}  // namespace tallisk
