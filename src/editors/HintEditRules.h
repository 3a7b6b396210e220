#pragma once
// The rules of the part information window that need no widgets: how its fields and lists read,
// how typed numbers are read and stepped, how the expression is committed and where a position in
// it lies.  Texts of the expression memo are UTF-16 (QString), as the memo holds them.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tallisk {

// The nine numeric fields, in the order the refresh writes them.
enum class THintField : std::int8_t { Layer, Alpha, ScaleX, ScaleY, Angle, X, Y, Width, Height };

// One page combo item: index "(" id ")" "/" count ":" name.
std::string PageItemText(std::int32_t index, std::int32_t id, std::int32_t count, const std::string& name);
// The page combo's text: the current item, or for a fractional page position its "%.2f" in front of
// the current integer page's id, count and name.
std::string PageComboText(double pagePos, std::int32_t page, std::int32_t id, std::int32_t count,
                          const std::string& name);

// A field's text for a value (the angle in radians, shown in degrees unless `radians`).
std::string FormatField(THintField field, double value, bool radians);

// The number at the start of a typed text: leading blanks skipped, the longest decimal prefix
// taken, 0 when there is none.
double ReadFieldNumber(const std::string& text);

// The value an arrow key or step button makes of a field's text: the step follows the typed
// decimals (Ctrl a tenth, Shift ten times; the scale fields always 0.1 before Shift), and the
// value is put on the step's grid before the step.
double StepFieldValue(const std::string& text, bool up, bool ctrl, bool shift, bool scaleField,
                      bool keyboard);
// The shortest decimal text that reads back as the same double.
std::string ShortestDecimal(double value);
// A typed alpha: clamped to 0..255, then truncated.
std::int32_t ClampAlpha(double value);

// What Enter in the page combo asks: the page to go to (when the text starts with a digit or "."),
// and the page name (when the text holds a ":", or starts with no number).
struct TPageEntryRequest {
    std::optional<double> Page;
    std::optional<std::string> Name;
};
TPageEntryRequest ReadPageEntry(const std::string& text);

// The text trimmed at both ends / at the end only (blanks and control characters).
std::string TrimBoth(const std::string& text);
std::string TrimRight(const std::string& text);

// What leaving the expression memo does with its text: nothing when it equals the stored source;
// store it; and compile it when it differs in more than leading and trailing blanks.
struct TExprCommit {
    std::string Text;  // the memo text right-trimmed, as stored
    bool Store = false;
    bool Compile = false;
};
TExprCommit DecideExprCommit(const std::string& memoText, const std::string& source);
// The memo's text as a part keeps it: its line breaks are CR LF.
std::string MemoTextAsSource(const QString& memoText);
// Whether two scripts read the same when line breaks of either style count alike.
bool SameScript(const std::string& a, const std::string& b);

// The memo selection that shows line `line`, column `column` (both from 1, the column in bytes of
// the UTF-8 script as compile messages count it): from that character to the end of its line.
// None when the line is below 1 or beyond the text.
struct TMemoSelection {
    std::int32_t Start = 0;
    std::int32_t Length = 0;
};
std::optional<TMemoSelection> ExprPositionSelection(const QString& text, std::int32_t line,
                                                    std::int32_t column);
// The selection from a memo position to the end of its line.
TMemoSelection SelectToLineEnd(const QString& text, std::int32_t start);
// A compiler position (1-based byte offset of the UTF-8 source, carriage returns counted) as a memo
// character position (carriage returns not counted), and a byte length from there in characters.
std::int32_t MemoPosOfSourceByte(const std::string& source, std::int32_t bytePos);
std::int32_t MemoLengthOfSourceBytes(const std::string& source, std::int32_t bytePos, std::int32_t bytes);
// A memo character position as the compiler counts it in the stored source: a 1-based byte offset,
// carriage returns included.
std::int32_t SourceByteOfMemoPos(const std::string& source, std::int32_t memoPos);

// The window size a kept size word ((width << 16) + height) gives, each side limited to the work
// area; none when no size is kept.
std::optional<std::pair<std::int32_t, std::int32_t>> InfoWindowSizeOfWord(std::int32_t word,
                                                                          std::int32_t workWidth,
                                                                          std::int32_t workHeight);
// The message panel's height: the kept one, or 110 when that is 32 or less or leaves the
// expression less than 32 of the client height.
std::int32_t InfoMessagePanelHeight(std::int32_t kept, std::int32_t clientHeight);

// The word for the help at the caret (or the trimmed selection).
QString WordAtCaret(const QString& text, std::int32_t caret, std::int32_t selectionLength);

}  // namespace tallisk
