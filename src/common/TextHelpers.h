#pragma once
#include <string>
#include <vector>

namespace tallisk {

namespace platform {
class RichDocument;
}

// Sort order of list entries: shorter first (in UTF-16 units), equal lengths case-insensitively
// (ASCII letters folded).  Negative, 0 or positive.
int CompareByLengthThenText(const std::string& a, const std::string& b);

// The text without the blanks and control characters (bytes up to 0x20) at either end.
std::string Trim(const std::string& text);

// ASCII letters in lower case; every other byte (UTF-8 included) stays as it is.
char LowerAscii(char c);
std::string LowerAscii(std::string text);
// Equal texts when ASCII letters are compared without regard to case.
bool EqualsIgnoringCase(const std::string& a, const std::string& b);

// The text made safe between double quotes of a generated script: \n \r \t \" and \\.
std::string EscapeText(const std::string& text);

// The text as it may be shown in a question about what will be opened or run: control characters
// and the characters that turn the direction of text around (which can make "gpj.exe" read as
// "exe.jpg") are shown as <U+XXXX> instead of acting.
std::string ShownSafely(const std::string& text);

// The base of a numbered name: blanks trimmed, trailing ASCII digits removed; "_" when nothing is left.
std::string StripTrailingDigits(const std::string& name);

// The name without the half-width characters that part names may not hold (warning the user when
// asked and something was removed); "_0" for an empty result, "_" before a leading digit.
std::string MakeValidPartName(const std::string& name, bool warn);

// Asks for a name in the input dialog.  Kind 0 page name, 1 part name (made valid, with the
// warning), 2 rename or confirm (a carriage return in front when not closed with OK), other a value.
std::string InputNameDialog(const std::string& caption, const std::string& initial, int kind);

// Tab stops of a rich edit, in points: 40 stops every two "A" widths of its font, from the width of
// 40 letters "A" in pixels and the font's pixels per inch.
std::vector<int> RichEditTabStops(double fortyAWidthPixels, int pixelsPerInch);

// Gives the rich edit those 40 tab stops, measured in its font (its default attributes); nothing
// changes where no fonts can be measured.
void SetRichEditTabs(platform::RichDocument& richEdit);

// Queues a line for the run-mode message window: the part's full path, " >> " and the text; with
// no part, ">>" and the text.
void PrintObjectMessage(const std::string* partPath, const std::string& text);

}  // namespace tallisk
