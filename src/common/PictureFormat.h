#pragma once
#include <string>

namespace tallisk {

// Formats a number by a picture: "0" a digit, "#" an optional digit, "." the decimal point, ","
// anywhere in the picture groups the integer digits by thousands, "E+", "E-", "e+", "e-" followed
// by up to four "0" an exponent, text in single or double quotes as it stands, and up to three
// sections separated by ";" for positive, negative and zero values.  Other characters are copied.
// Halves round away from zero on the number's 18 significant digits.  An empty picture gives the
// shortest general form of up to 15 significant digits.
std::string FormatByPicture(const std::string& picture, double value);

}  // namespace tallisk
