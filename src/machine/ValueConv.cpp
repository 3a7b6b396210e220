/*
 * Converts stack entries between double, int32 and text in place, and formats, compares and tests
 * such values. The coercions read the old value through the entry's Kind, so each one stores the
 * converted value first and changes Kind last. The two-operand forms only chain the single ones.
 * NumberText supplies the text for doubles, both for the coercion to text and for other callers.
 */
#include "machine/ValueConv.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/NumberText.h"

namespace tallisk {

double TextOrNothingNumber(const StackEntry& e) { return e.Kind == SkString ? TextToNumber(e.TextValue) : 0; }

void CoerceToDouble(StackEntry& entry) {
    entry.NumValue = EntryNumber(entry);
    entry.Kind = SkDouble;
}

void CoerceToInt(StackEntry& entry) {
    // An entry that is already an int skips the detour through double; the others are truncated,
    // so a text reading as 2.9 gives 2.
    if (entry.Kind != SkInt) entry.IntValue = TruncateToInt32(EntryNumber(entry));
    entry.Kind = SkInt;
}

void CoerceToText(StackEntry& entry) {
    switch (entry.Kind) {
        case SkString:
            break;
        case SkDouble:
            entry.TextValue = NumberText(entry.NumValue);
            break;
        case SkInt:
            entry.TextValue = std::to_string(entry.IntValue);
            break;
        default:
            // Clears what an earlier use of the entry may have left in TextValue, so an entry
            // without a plain value reads as empty text.
            entry.TextValue.clear();
            break;
    }
    entry.Kind = SkString;
}

void CoerceToDouble(StackEntry& lower, StackEntry& upper) {
    CoerceToDouble(lower);
    CoerceToDouble(upper);
}

void CoerceToInt(StackEntry& lower, StackEntry& upper) {
    CoerceToInt(lower);
    CoerceToInt(upper);
}

void CoerceToText(StackEntry& lower, StackEntry& upper) {
    CoerceToText(lower);
    CoerceToText(upper);
}

void CoerceToTextAndDouble(StackEntry& lower, StackEntry& upper) {
    CoerceToText(lower);
    CoerceToDouble(upper);
}

std::string NumberText(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    // Also catches negative zero, which would otherwise come out with a minus sign.
    if (value == 0) return "0";

    // Fifteen significant digits, correctly rounded: "d.dddddddddddddde[+-]x".
    char buf[40];
    // Rounding here hides binary noise: 0.1 + 0.2 prints as 3.00000000000000e-01, which leaves the
    // digit 3 with exponent -1 and gives 0.3.
    std::snprintf(buf, sizeof buf, "%.14e", value);
    std::string text(buf);
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    const std::size_t ePos = text.find('e');
    const int exponent = std::atoi(text.c_str() + ePos + 1);
    std::string digits = text.substr(0, 1) + text.substr(2, ePos - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    // The notation follows the rounded value, so 9.999999999999999e14 shows as 1E15.
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            out += "0.";
            // For 0.00125 the exponent is -3, so two zeros go between the point and the digits
            // 125.
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            // 1200 has digits 12 and four integer places, so two zeros are appended; 12.5 has
            // digits 125 and two places, so the point goes after 12.
            const auto intDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= intDigits) {
                out += digits;
                out.append(intDigits - digits.size(), '0');
            } else {
                out += digits.substr(0, intDigits);
                out += '.';
                out += digits.substr(intDigits);
            }
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exponent);
    }
    return out;
}

// Tests only how the text begins, so "1abc" counts as numeric while "-" and "abc" do not. The
// digit helper does not check its index; the length tests must stay in front of it.
bool LooksNumeric(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
    const std::string_view t = text.substr(b, e - b);
    auto digit = [&](std::size_t i) { return t[i] >= '0' && t[i] <= '9'; };
    if (t.empty() || digit(0)) return true;
    if (t.size() >= 2 && (t[0] == '.' || t[0] == '+' || t[0] == '-') && digit(1)) return true;
    return t.size() >= 3 && (t[0] == '+' || t[0] == '-') && t[1] == '.' && digit(2);
}

int CompareTexts(std::string_view a, std::string_view b) {
    // char_traits<char> compares as unsigned char.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool IsTrue(double value) { return value >= 1.0; }

// For ints, above 0 is the same as at least 1. Fractions below 1, such as 0.5, negative numbers
// and NaN are false.
bool IsTrue(const StackEntry& entry) {
    switch (entry.Kind) {
        case SkDouble:
            return entry.NumValue >= 1.0;
        case SkInt:
            return entry.IntValue > 0;
        case SkString:
            return TextToNumber(entry.TextValue) >= 1.0;
        default:
            return false;
    }
}

}  // namespace tallisk
