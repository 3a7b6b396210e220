/*
 * Tells whether a trimmed text is one decimal number by measuring the number at its start and
 * comparing that length with the whole, and converts it only after that test has passed.
 */
#include <charconv>
#include <cmath>
#include <system_error>

#include "common/TextHelpers.h"
#include "tables/TableInternal.h"

namespace tallisk {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the decimal number at the start of `text` (0 when there is none).
std::size_t DecimalLength(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent counts only with a digit: "12e+" measures 2 and is turned down as a whole.
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) ++j;
            i = j;
        }
    }
    return i;
}

// Independent of the user's locale, whose decimal point may not be ".".
double Parse(const std::string& number) {
    std::size_t at = 0;
    double sign = 1;
    // from_chars takes no leading plus, so the sign is read here.
    if (at < number.size() && (number[at] == '+' || number[at] == '-')) sign = number[at++] == '-' ? -1 : 1;
    double v = 0;
    const auto [end, error] = std::from_chars(number.data() + at, number.data() + number.size(), v);
    (void)end;
    // A number out of range, such as "1e999", reads as 0.
    return error == std::errc() && std::isfinite(v) ? sign * v : 0;
}

}  // namespace

bool WholeDecimal(const std::string& text, double& value) {
    const std::string t = Trim(text);
    // On false the caller's value stays untouched.
    if (t.empty() || DecimalLength(t) != t.size()) return false;
    value = Parse(t);
    return true;
}

}  // namespace tallisk
