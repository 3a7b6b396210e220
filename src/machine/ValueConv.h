#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/StackEntry.h"

namespace tallisk {

// The conversions between the machine's plain values (double, int32, UTF-8 text).  Each converts
// an entry in place and gives it the target kind.  Callers resolve references and ranges first;
// an entry without a plain value (unset, or an unresolved reference or range) converts as 0 or
// the empty text.
// The number an entry holds: doubles and ints as they are, texts read as numbers, others 0.
// Inline for the numbers: every arithmetic operator reads its operands through it.
double TextOrNothingNumber(const StackEntry& entry);
inline double EntryNumber(const StackEntry& entry) {
    if (entry.Kind == SkDouble) return entry.NumValue;
    if (entry.Kind == SkInt) return entry.IntValue;
    return TextOrNothingNumber(entry);
}
void CoerceToDouble(StackEntry& entry);
void CoerceToInt(StackEntry& entry);
void CoerceToText(StackEntry& entry);

// The two-operand forms convert the two top entries, the lower one first.
void CoerceToDouble(StackEntry& lower, StackEntry& upper);
void CoerceToInt(StackEntry& lower, StackEntry& upper);
void CoerceToText(StackEntry& lower, StackEntry& upper);
// For StrF: the lower entry becomes text, the upper one a double.
void CoerceToTextAndDouble(StackEntry& lower, StackEntry& upper);

// Truncation toward zero keeping the low 32 bits of the 64-bit result (2^32 + 1 gives 1); NaN and
// values beyond 64 bits give 0.
// Inline: index and element conversions run it per element.
inline std::int32_t TruncateToInt32(double value) {
    // 2^63 is the first value whose truncation no longer fits in 64 bits.
    constexpr double kLimit = 9223372036854775808.0;
    if (std::isnan(value) || value >= kLimit || value < -kLimit) return 0;
    const auto wide = static_cast<std::int64_t>(value);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

// The text of a double wherever a number is shown: at most 15 significant digits, no trailing
// zeros, fixed notation for 0.0001 <= |x| < 1e15 (and 0), else "1.25E-7"; NAN, INF, -INF.
std::string NumberText(double value);

// Whether a comparison with this text is numeric: after trimming blanks and control characters
// it is empty or begins like a number ("1", ".5", "-5", "+.5").
bool LooksNumeric(std::string_view text);

// Byte order of UTF-8 texts, unsigned, a prefix before the longer text.  Returns <0, 0 or >0.
int CompareTexts(std::string_view a, std::string_view b);

// Truth of a value: a double from 1.0 on, an int above 0, a text whose number is at least 1.0.
bool IsTrue(double value);
bool IsTrue(const StackEntry& entry);

}  // namespace tallisk
