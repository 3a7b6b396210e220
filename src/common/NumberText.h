#pragma once
#include <cstdint>
#include <string>

namespace tallisk {

// Truncation toward zero held to the int32 range; NaN gives 0.  Pixel positions, sizes and times
// computed in doubles become whole numbers through it, so far-off values never wrap around.
std::int32_t TruncToInt32(double value);

// The program's own number reading and writing, independent of the user's locale: "." is the
// decimal point and "," is only skipped.

// The number at the start of the text: blanks, one sign, "0x" hexadecimal (unsigned only), ","
// skipped in the integer part, a fraction, an exponent capped at 200; trailing text is ignored and
// a text without a number gives 0.
double TextToNumber(const std::string& text);

// The whole decimal number at the start of `text` (after blanks, with a sign), held to the int32
// range; 0 when there is none.
std::int32_t LeadingNumber(const std::string& text);

// The value with up to n optional decimals ("0.##"), or exactly n decimals ("0.00"); n ≤ 30.
std::string FormatWithOptionalDecimals(double value, int n);
std::string FormatWithFixedDecimals(double value, int n);

// The value laid out by a mask of "0" and "#" digit places, ".", and an "E0"/"e0" exponent part;
// at least one integer digit is always written.  An empty mask gives FormatNumberToWidth(value, 8, 255).
std::string FormatNumberByMask(const std::string& mask, double value);

// The value in at most |width| characters (width limited to -32..32), with at most `decimals`
// decimal places (255: no limit), in "E" notation when the integer part does not fit, "?" when
// nothing fits.  A negative width right-aligns with blanks.
std::string FormatNumberToWidth(double value, int width, int decimals);

}  // namespace tallisk
