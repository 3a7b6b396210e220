#pragma once
// Helpers that the table part's units share among themselves.
#include <string>

namespace tallisk {

class TObj;

// The part stops holding the program's one table selection (it is being destroyed).
void ForgetSelectedTable(const TObj& part);

// True when the whole text (blanks at both ends allowed) is one decimal number, as the platform's
// text-to-float conversion takes it.
bool WholeDecimal(const std::string& text, double& value);

}  // namespace tallisk
