#pragma once
// Positions in a part's script for the formula editor: the token to select at a message, the
// next occurrence of a name and the condition of an "if".  Positions are 1-based byte offsets
// of the UTF-8 script; a line and column pair comes as (line << 16) + column, both 1-based, a
// newline byte starting a new line (every other byte, carriage returns too, is one column).
#include <string>

namespace tallisk {

class TObj;
class TProgF;

// The byte length of the token to select at `position`: that of the first non-empty token at or
// after it, carriage returns not counted.
int TokenLengthAt(TProgF& host, TObj& part, int position);
// The next occurrence after `position` of a variable, array, part-function or object-function
// name (letters compared without regard to case), wrapping to the first; -1 when there is none
// (`length` is then left as it is).
int FindNameInScript(TProgF& host, TObj& part, const std::string& name, int position, int& length);
// The n-th "if" (from 0) and, in `length`, the bytes up to the token after its condition; line 1,
// column 1 and `length` unchanged when there is no such "if".
int FindIfStatement(TProgF& host, TObj& part, int n, int& length);

// (line << 16) + column of a byte position of the text.
int LineAndColumnOf(const std::string& text, int position);

}  // namespace tallisk
