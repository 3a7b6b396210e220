#pragma once
// The hints' own rules: which hints a hint level shows, where a hint is cut, how its lines wrap,
// where its window goes beside the pointer and when a pointer move closes it.  Plain data in and
// out, so that the hint window only measures text and paints.
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tallisk {

// The first character of a hint classifies it: 7 and 9 untitled tool hints, 8 and 11 titled tool
// hints (a title line, then the explanation), 12 never shown, anything else a plain hint.
enum class THintKind { Plain, Tool, TitledTool, Never };
THintKind ClassifyHint(const std::string& hint);

// The text a hint level shows of a hint (blanks and control characters trimmed from both ends),
// or nothing.  Levels above 7 count as 0, which shows nothing.
std::optional<std::string> HintTextForLevel(const std::string& hint, std::int32_t level);

// The text before its first empty line (a line of blanks counts as empty), trailing blanks gone.
// A line break is a line feed or a backslash followed by "n".
std::string CutAtEmptyLine(const std::string& text);

// The lines of a hint: line breaks as above, tabs as blanks, and a line that would grow wider than
// `wrap` pixels ends before the character that crosses it.  `Width` is the widest line, at most
// `wrap`.
struct THintLines {
    std::vector<std::string> Lines;
    std::int32_t Width = 0;
};
using TTextWidth = std::function<std::int32_t(const std::string&)>;
inline constexpr std::int32_t kHintWrap = 320;
THintLines LayOutHint(const std::string& text, const TTextWidth& width, std::int32_t wrap = kHintWrap);

// The hint window's size for its lines at the editor font size and display scale.
QSize HintWindowSize(const THintLines& lines, std::int32_t fontSize, std::int32_t scalePercent);
// The y of line `k` inside the hint window.
std::int32_t HintLineTop(std::int32_t k, std::int32_t fontSize, std::int32_t scalePercent);

// Where the hint window goes: below the pointer, moved into the monitor's work area; when it then
// lies over the pointer it goes to the pointer's left.  Last, it keeps inside the main window
// shrunk by 64 pixels on every side.
QRect PlaceHint(QSize size, QPoint pointer, const QRect& work, const QRect& mainWindow);

// When a shown hint closes.  A pointer resting where the hint was laid out keeps it; a move of
// 5 pixels or more closes it; a smaller move keeps it once, so that the next move closes it.
class THintTracker {
public:
    // The hint was laid out at this pointer position; false when it already was for this one.
    bool LaidOutAt(QPoint pointer);
    // The pointer moved here: true closes the hint.
    bool PointerMoved(QPoint pointer);
    // A button or a key went down: the hint closes.
    void Forget() { last_.reset(); }
    bool Laid() const { return last_.has_value(); }

private:
    std::optional<QPoint> last_;
};

}  // namespace tallisk
