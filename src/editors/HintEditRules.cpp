/*
 * Formats values for the fields and the page combo, reads typed text back into numbers and page
 * requests, and maps positions between the expression memo and its stored source. The functions
 * share no state. Compiler positions count UTF-8 bytes with carriage returns, memo positions count
 * UTF-16 units without them, so a memo text goes through MemoTextAsSource before a line and column
 * is looked up in it. Both directions of the mapping rest on MemoWidth and must keep agreeing with
 * it.
 */
#include "editors/HintEditRules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "editors/MessageListRules.h"

namespace tallisk {

namespace {

// The format must take exactly one double. A text longer than 63 characters is cut, not written
// past the buffer.
std::string Printf(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The unsigned argument keeps the bytes of multi-byte UTF-8 characters, 128 and up, from counting
// as blank, so trimming cannot cut a character apart.
bool IsBlank(unsigned char c) { return c <= 32; }

// Characters of a UTF-8 byte range as the memo counts them: carriage returns are not there, and a
// character beyond the basic plane takes two places.
std::int32_t MemoWidth(unsigned char lead) {
    // Continuation bytes (10xxxxxx) give 0, so a sum over bytes counts a character once, at its
    // lead byte: a three-byte kana gives 1 + 0 + 0.
    if (lead == '\r' || (lead & 0xC0) == 0x80) return 0;
    return lead >= 0xF0 ? 2 : 1;
}

bool IsWordChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '@';
}

}  // namespace

std::string PageItemText(std::int32_t index, std::int32_t id, std::int32_t count, const std::string& name) {
    return std::to_string(index) + "(" + std::to_string(id) + ")/" + std::to_string(count) + ":" + name;
}

std::string PageComboText(double pagePos, std::int32_t page, std::int32_t id, std::int32_t count,
                          const std::string& name) {
    // A whole position shows `page`, not `pagePos`, as the index; position 2.5 puts "2.50" there
    // instead.
    if (pagePos == std::floor(pagePos)) return PageItemText(page, id, count, name);
    return Printf("%.2f", pagePos) + "(" + std::to_string(id) + ")/" + std::to_string(count) + ":" + name;
}

std::string FormatField(THintField field, double value, bool radians) {
    switch (field) {
        case THintField::Layer:
        case THintField::Alpha: {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%4d", static_cast<int>(value));
            return buffer;
        }
        case THintField::ScaleX:
        case THintField::ScaleY:
            return Printf("%4.1f", value);
        case THintField::Angle: {
            // The limit is tested in radians for both units: up to one full turn either way gets
            // one decimal more. In degrees, pi shows 180.0 and 6 pi shows 1080.
            const bool small = std::fabs(value) <= 2 * std::numbers::pi;
            if (radians) return Printf(small ? "%6.3f" : "%6.2f", value + 1e-8);
            // The small addend comes after the conversion to degrees; it also makes an angle of
            // -1e-10 print as 0.0 rather than -0.0.
            return Printf(small ? "%6.1f" : "%6.0f", value * 180 / std::numbers::pi + 1e-8);
        }
        case THintField::X:
        case THintField::Y:
        case THintField::Width:
        case THintField::Height:
            return Printf("%7.1f", value);
    }
    return {};
}

// The prefix is scanned by hand and only that part goes to strtod, which by itself would also
// accept hexadecimal, "inf" and "nan". "0x10" therefore reads as 0 and "1.5e" as 1.5.
double ReadFieldNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    if (digits == 0) return 0;
    // An exponent counts only when digits follow it.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            i = j;
        }
    }
    const double v = std::strtod(text.substr(start, i - start).c_str(), nullptr);
    // An exponent too large for a double, as in "1e999", makes strtod return infinity, which
    // becomes 0 here.
    return std::isfinite(v) ? v : 0;
}

double StepFieldValue(const std::string& text, bool up, bool ctrl, bool shift, bool scaleField,
                      bool keyboard) {
    const double v = ReadFieldNumber(text);
    // The step is 10 to the power `e`; kept as an exponent so that the result is the double
    // nearest to the decimal grid point, not a product of inexact tenths.
    std::int32_t e = 0;
    // The step is one place coarser than the last typed decimal: "1.50" has two decimals and gives
    // e = -1, a step of 0.1, while "1.5" and "12" step by 1.
    if (const auto dot = text.find('.'); dot != std::string::npos)
        e = -(static_cast<std::int32_t>(text.size() - dot - 1) - 1);
    if (keyboard && ctrl) --e;
    // This replaces what the decimals and Ctrl gave, and Shift is applied after it, so a scale
    // field steps by 0.1, or by 1 with Shift.
    if (scaleField) e = -1;
    if (keyboard && shift) ++e;
    const double s = std::pow(10.0, std::abs(e));
    // `k` counts whole steps, halves rounded up. For "1.25" going up, s is 10, k = floor(13.0) =
    // 13, n = 14 and the result is 1.4.
    const double k = e >= 0 ? std::floor(v / s + 0.5) : std::floor(v * s + 0.5);
    const double n = k + (up ? 1 : -1);
    return e >= 0 ? n * s : n / s;
}

std::string ShortestDecimal(double value) {
    char buffer[40];
    // Seventeen significant digits identify any finite double, so the last round matches at the
    // latest. The %g form may use an exponent: 100 matches at one digit and becomes "1e+02", which
    // ReadFieldNumber can read.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    return buffer;
}

std::int32_t ClampAlpha(double value) {
    // Written as a negation so that NaN, which fails every comparison, gives 0 before the cast is
    // reached.
    if (!(value >= 0)) return 0;
    if (value > 255) return 255;
    return static_cast<std::int32_t>(value);
}

// The combo's own text reads back: "3(7)/12:Intro" gives page 3 and name "Intro". "3" gives a page
// alone. Anything else, "-1" and the empty text included, is taken whole as a name.
TPageEntryRequest ReadPageEntry(const std::string& text) {
    TPageEntryRequest request;
    std::string t = TrimBoth(text);
    if (!t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '.')) {
        request.Page = ReadFieldNumber(t);
        const auto colon = t.find(':');
        if (colon == std::string::npos) return request;
        t = t.substr(colon + 1);
    }
    request.Name = t;
    return request;
}

std::string TrimBoth(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && IsBlank(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(b, e - b);
}

std::string TrimRight(const std::string& text) {
    std::size_t e = text.size();
    while (e > 0 && IsBlank(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(0, e);
}

TExprCommit DecideExprCommit(const std::string& memoText, const std::string& source) {
    TExprCommit commit;
    commit.Text = TrimRight(memoText);
    // Only the memo side has been trimmed here, so a stored source that ends in blanks is stored
    // anew without them, and the next test then finds nothing to compile.
    if (SameScript(commit.Text, source)) return commit;
    commit.Store = true;
    commit.Compile = !SameScript(TrimBoth(commit.Text), TrimBoth(source));
    return commit;
}

std::string MemoTextAsSource(const QString& memoText) {
    const std::string text = memoText.toStdString();
    std::string source;
    source.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A line feed that already follows a carriage return gets no second one, so text with CR
        // LF breaks passes unchanged.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) source += '\r';
        source += text[i];
    }
    return source;
}

bool SameScript(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (true) {
        while (i < a.size() && a[i] == '\r') ++i;
        while (j < b.size() && b[j] == '\r') ++j;
        // Carriage returns were skipped just before, so one left at the end of either script
        // doesn't make them differ.
        if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
        if (a[i++] != b[j++]) return false;
    }
}

std::optional<TMemoSelection> ExprPositionSelection(const QString& text, std::int32_t line,
                                                    std::int32_t column) {
    if (line < 1 || text.count(QChar('\n')) + 1 < line) return std::nullopt;
    // The compiler counts columns in bytes of the UTF-8 script the memo stands for, so that a
    // message behind Japanese text still points at its token.
    const std::string source = MemoTextAsSource(text);
    // Packed the way LineAndColumnToByte unpacks it: line in the high half, column in the low. The
    // clamp keeps a negative or huge column from altering the line bits.
    const std::int32_t byte = LineAndColumnToByte(source, line << 16 | std::clamp(column, 0, 0xFFFF));
    return SelectToLineEnd(text, MemoPosOfSourceByte(source, byte));
}

TMemoSelection SelectToLineEnd(const QString& text, std::int32_t start) {
    std::int32_t end = start;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    return {start, end - start};
}

std::int32_t MemoPosOfSourceByte(const std::string& source, std::int32_t bytePos) {
    std::int32_t pos = 0;
    // Only the bytes before `bytePos` are summed. In "あ\r\nb" the b is byte 6, and the five bytes
    // before it give 1 + 0 + 0 + 0 + 1 = 2. Positions below 1 count as the start, those past the
    // end as the full length.
    const auto end = std::min<std::size_t>(source.size(), static_cast<std::size_t>(std::max(bytePos - 1, 0)));
    for (std::size_t i = 0; i < end; ++i) pos += MemoWidth(static_cast<unsigned char>(source[i]));
    return pos;
}

std::int32_t MemoLengthOfSourceBytes(const std::string& source, std::int32_t bytePos, std::int32_t bytes) {
    return MemoPosOfSourceByte(source, bytePos + bytes) - MemoPosOfSourceByte(source, bytePos);
}

std::int32_t SourceByteOfMemoPos(const std::string& source, std::int32_t memoPos) {
    std::size_t i = 0;
    std::int32_t pos = 0;
    while (i < source.size()) {
        const std::int32_t width = MemoWidth(static_cast<unsigned char>(source[i]));
        // Bytes of width 0 are passed even once `memoPos` is reached, so the result never falls on
        // a carriage return or inside a character. In "a\r\nb", memo position 1 gives byte 3, the
        // line feed.
        if (width > 0 && pos >= memoPos) break;
        pos += width;
        ++i;
    }
    return static_cast<std::int32_t>(i) + 1;
}

QString WordAtCaret(const QString& text, std::int32_t caret, std::int32_t selectionLength) {
    if (selectionLength > 0) return text.mid(caret, selectionLength).trimmed();
    // Blanks are skipped forward before the search goes back to the word's start, so a caret
    // between "ab" and " cd" finds "cd". At the very end of "ab" it still finds "ab".
    std::int32_t i = std::clamp(caret, 0, static_cast<std::int32_t>(text.size()));
    while (i < text.size() && text[i].unicode() <= 32) ++i;
    while (i > 0 && IsWordChar(text[i - 1])) --i;
    std::int32_t end = i;
    while (end < text.size() && IsWordChar(text[end])) ++end;
    if (end > i) return text.mid(i, end - i);
    // A character outside IsWordChar, such as an operator or a kana, is returned alone.
    return i < text.size() ? QString(text[i]) : QString();
}

std::optional<std::pair<std::int32_t, std::int32_t>> InfoWindowSizeOfWord(std::int32_t word,
                                                                          std::int32_t workWidth,
                                                                          std::int32_t workHeight) {
    if (word == 0) return std::nullopt;
    // The unsigned copy keeps a width of 32768 or more from turning negative in the shift.
    // 19661000 gives 300 by 200.
    const auto bits = static_cast<std::uint32_t>(word);
    return std::pair{std::min(static_cast<std::int32_t>(bits >> 16), workWidth),
                     std::min(static_cast<std::int32_t>(bits & 0xFFFF), workHeight)};
}

std::int32_t InfoMessagePanelHeight(std::int32_t kept, std::int32_t clientHeight) {
    // With a client height of 400, kept heights 33 to 367 are used as they are.
    return kept <= 32 || kept >= clientHeight - 32 ? 110 : kept;
}

}  // namespace tallisk
