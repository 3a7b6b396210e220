#pragma once
// Helpers that the table part's units share among themselves.
#include <string>

namespace tallisk {

class TObj;

// The part stops holding the program's one table selection (it is being destroyed).
void ForgetSelectedTable(const TObj& part);

// The decimal number at the start of a text (blanks skipped, sign, fraction, exponent); 0 when
// the text does not begin with one.  Unlike TextToNumber it takes no "," and no hexadecimal.
double LeadingDecimal(const std::string& text);
// True when the whole text (blanks at both ends allowed) is one decimal number.
bool WholeDecimal(const std::string& text, double& value);

}  // namespace tallisk
