/*
 * Converts between text and numbers by locale-free rules, and narrows doubles to 32-bit integers.
 * Reading walks the characters once and stops quietly at the first one it can't use, so odd input
 * yields a number rather than an error. Writing first rounds the value here, then hands it with a
 * "0" and "#" picture to FormatByPicture, which lays out the digits. Exponent forms are put
 * together here from a mantissa and an exponent formatted separately. No state is kept between
 * calls.
 */
#include "common/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/PictureFormat.h"

namespace tallisk {

std::int32_t TruncToInt32(double value) {
    // clamp lets NaN through and casting NaN to an integer is undefined, so NaN has to leave
    // first.
    if (std::isnan(value)) return 0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// value × 10^exponent without overflowing the power itself for large exponents.
double Scale10(double value, int exponent) {
    while (exponent > 300) value *= 1e300, exponent -= 300;
    while (exponent < -300) value *= 1e-300, exponent += 300;
    // With 1e-300 and exponent 600 the loop leaves 1 and 300, giving 1e300, where pow(10, 600)
    // alone would be infinite.
    return value * std::pow(10.0, exponent);
}

// floor(value × 10^decimals + 0.5) / 10^decimals: halves round upward, also below zero.
double RoundTo(double value, int decimals) {
    // Negative decimals round left of the point: 1234 with -2 becomes 12.34, then 12, then 1200.
    const double scaled = Scale10(value, decimals);
    // Beyond 2^62 a double has no fraction left to round; the power may also have overflowed.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4.6e18) return value;
    return Scale10(std::floor(scaled + 0.5), -decimals);
}

// The two-picture formatting of the width form: optional places when fewer than the cap.
std::string FormatPlaces(double value, int places, int cap) {
    // For 3.5 with 5 places, a cap of 2 gives "3.50" and a cap of 255 gives "3.5".
    return places < cap ? FormatWithOptionalDecimals(value, places) : FormatWithFixedDecimals(value, cap);
}

}  // namespace

double TextToNumber(const std::string& text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && static_cast<unsigned char>(text[i]) <= 32) ++i;
    double sign = 1;
    bool signGiven = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        sign = text[i] == '-' ? -1 : 1;
        signGiven = true;
        ++i;
    }
    double value = 0;
    // A signed "-0x10" skips this branch, reads its 0 and stops at the "x".
    if (!signGiven && i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        for (i += 2; i < n && HexDigit(text[i]) >= 0; ++i) value = value * 16 + HexDigit(text[i]);
        return value;
    }
    bool readExponent = false;
    while (i < n) {
        const char c = text[i];
        if (IsDigit(c)) {
            value = value * 10 + (c - '0');
            ++i;
        } else if (c == ',') {
            ++i;
        } else if (c == '.') {
            double place = 0.1;
            for (++i; i < n && IsDigit(text[i]); ++i, place *= 0.1) value += (text[i] - '0') * place;
            // The letter starts an exponent only when a character follows it, which keeps the
            // first read of text[i] after it in range.
            readExponent = i + 1 < n && (text[i] == 'e' || text[i] == 'E');
            break;
        } else {
            readExponent = i + 1 < n && (c == 'e' || c == 'E');
            break;
        }
    }
    if (readExponent) {
        ++i;  // the "e"
        bool negative = false;
        int exponent = 0;
        // A first character that is neither "-" nor a digit, such as "+", is stepped over by the
        // loop's opening ++i: "1,234.5e+2" gives 1234.5 and exponent 2, so 123450.
        if (text[i] == '-')
            negative = true;
        else if (IsDigit(text[i]))
            exponent = text[i] - '0';
        // Held at 1000 after each digit so that a long run can't overflow int; the cap of 200
        // follows.
        for (++i; i < n && IsDigit(text[i]); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 1000);
        exponent = std::min(exponent, 200);
        value = Scale10(value, negative ? -exponent : exponent);
    }
    // Zero drops its sign, so "-0" doesn't yield a negative zero.
    return value == 0 ? 0.0 : sign * value;
}

std::string FormatWithOptionalDecimals(double value, int n) {
    std::string picture = "0";
    if (n > 0) picture += "." + std::string(std::min(n, 30), '#');
    return FormatByPicture(picture, value);
}

std::string FormatWithFixedDecimals(double value, int n) {
    std::string picture = "0";
    if (n > 0) picture += "." + std::string(std::min(n, 30), '0');
    return FormatByPicture(picture, value);
}

std::string FormatNumberByMask(const std::string& maskIn, double value) {
    if (maskIn.empty()) return FormatNumberToWidth(value, 8, 255);
    std::string mask = maskIn;
    const std::size_t point = mask.find('.');
    int decimals = 0;
    if (point != std::string::npos) {
        for (std::size_t i = point + 1; i < mask.size() && (mask[i] == '0' || mask[i] == '#'); ++i)
            ++decimals;
        // At least one integer digit: the nearest placeholder left of the point becomes "0".
        std::size_t i = point;
        bool done = false;
        while (i > 0 && !done) {
            --i;
            if (mask[i] == '0')
                done = true;
            else if (mask[i] == '#')
                mask[i] = '0', done = true;
        }
        if (!done) mask.insert(mask.begin(), '0');
    } else if (mask.find('0') == std::string::npos) {
        // The rightmost "#" is the units place: "###" becomes "##0", and zero then prints as "0".
        const std::size_t hash = mask.rfind('#');
        if (hash != std::string::npos)
            mask[hash] = '0';
        else
            mask.insert(mask.begin(), '0');
    }

    std::size_t letter = mask.find("E0");
    if (letter == std::string::npos) letter = mask.find("e0");
    if (letter != std::string::npos && std::isfinite(value)) {
        // For 1234.5 and "0.00E0" the exponent is 3 and the mantissa 1.2345 rounds to 1.23, giving
        // "1.23E3".
        int exponent = value == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(value))));
        double mantissa = RoundTo(Scale10(value, -exponent), decimals);
        // Rounding can reach the next power of ten: 9.999 at two decimals becomes 10, which is
        // turned into 1 with the exponent one higher.
        if (std::fabs(mantissa) >= 10) {
            mantissa *= 0.1;
            ++exponent;
        }
        return FormatByPicture(mask.substr(0, letter), mantissa) + mask[letter] +
               FormatByPicture(mask.substr(letter + 1), exponent);
    }
    // Rounding before the picture decides the halves: -0.125 with "0.00" gives "-0.12", while the
    // picture alone would round away from zero to "-0.13".
    return FormatByPicture(mask, RoundTo(value, decimals));
}

std::string FormatNumberToWidth(double value, int width, int decimals) {
    width = std::clamp(width, -32, 32);
    if (width == 0 || !std::isfinite(value)) return "?";
    int room = std::abs(width);
    // The minus sign takes one of the columns.
    if (value < 0) --room;

    const double magnitude = std::fabs(value);
    int digits;
    if (magnitude <= 1e-300) {
        digits = 0;
    } else if (std::log10(magnitude) >= 0) {
        // Counts the digits of the rounded value, since 999.5 is written as 1000 and needs four
        // columns.
        digits = static_cast<int>(std::floor(std::log10(std::fabs(std::floor(value + 0.5))))) + 1;
    } else {
        digits = static_cast<int>(std::floor(std::log10(magnitude)));
    }

    std::string text;
    bool done = false;
    if (digits > room) {
        int exponent = digits - 1;
        const int mantissaRoom = room - static_cast<int>(("E" + std::to_string(exponent)).size());
        if (mantissaRoom < 1) {
            // No column is left for a mantissa digit: 12345 in width 2 would need both columns for
            // "E4".
            if (exponent > 0) return "?";
        } else {
            // For 123456789 in width 8, "E8" leaves 6 columns; the digit and the point take 2, so
            // 4 places remain and the result is "1.2346E8".
            double mantissa = Scale10(value, -exponent);
            int places = static_cast<int>(std::ceil(std::log10(std::fabs(mantissa))));
            if (places < mantissaRoom) ++places;
            places = mantissaRoom - places;
            mantissa = RoundTo(mantissa, places);
            if (std::fabs(mantissa) >= 10) {
                mantissa *= 0.1;
                ++places;
                ++exponent;
            }
            text = FormatPlaces(mantissa, places, decimals) + "E" + std::to_string(exponent);
            done = true;
        }
    }
    if (!done) {
        int places;
        // A value below 1 gives up two columns to "0.", a larger one gives up its digits and the
        // point: 12.345 in width 4 keeps one place, "12.3".
        if (digits < 0)
            places = room - 2;
        else if (digits < room)
            places = room - digits - 1;
        else
            places = room - digits;
        text = FormatPlaces(RoundTo(value, places), places, decimals);
    }
    if (width < 0) {
        const std::size_t target = static_cast<std::size_t>(-width);
        if (text.size() < target) text.insert(0, target - text.size(), ' ');
        // Text longer than the field keeps its right end.
        if (text.size() > target) text = text.substr(text.size() - target);
    }
    return text;
}

std::int32_t LeadingNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Limiting the value after each digit keeps the next value * 10 well inside 64 bits, however
    // long the digit run is.
    std::int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
    return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace tallisk
