/*
 * Converts between what the record editor shows and what it stores: speeds to angles, speed text
 * to numbers and back, and the position named in a build warning to a character offset, for which
 * WarningPosition supplies the line and column that TextOffsetOf takes.
 */
#include "recording/RecEditRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace tallisk {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

}  // namespace

double AngleForSpeed(std::int32_t percent, double angle) {
    if (percent == 100) return std::clamp(angle, -kTwoPi, kTwoPi);
    // Other speeds lie outside -2π..2π, fast ones below and slow ones above: 200 gives -3π and 50
    // gives 3π.
    if (percent > 100) return -((percent * 0.01 - 1) * std::numbers::pi) - kTwoPi;
    if (percent > 0) return (100.0 / percent - 1) * std::numbers::pi + kTwoPi;
    return -10000000000.0;
}

std::int32_t SpeedFromText(const std::string& text) {
    // Text without a leading number gives 0.
    const long v = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long>(v, 0, 99999));
}

std::string SpeedText(std::int32_t percent) {
    const char* word = percent == 100 ? ":標準" : percent < 100 ? ":低速" : ":高速";
    return std::to_string(percent) + word;
}

std::int32_t TextOffsetOf(const std::string& text, std::int32_t line, std::int32_t column) {
    std::int32_t l = 1, c = 1, offset = 0;
    for (const char ch : text) {
        if (l > line || (l == line && c >= column)) break;
        const auto byte = static_cast<unsigned char>(ch);
        // Carriage returns and the continuation bytes of a character take no place; a character
        // beyond the basic plane takes two, as the text box counts.
        if (ch == '\r' || (byte & 0xC0) == 0x80) continue;
        offset += byte >= 0xF0 ? 2 : 1;
        if (ch == '\n') {
            ++l;
            c = 1;
        } else {
            ++c;
        }
    }
    return offset;
}

bool WarningPosition(const std::string& warning, std::int32_t& line, std::int32_t& column) {
    const std::size_t open = warning.find('(');
    if (open == std::string::npos) return false;
    const std::size_t comma = warning.find(',', open);
    if (comma == std::string::npos) return false;
    char* end = nullptr;
    // `line` is written before the column is checked, so it may have changed even when the result
    // is false. "(12,5)" gives 12 and 5.
    line = static_cast<std::int32_t>(std::strtol(warning.c_str() + open + 1, &end, 10));
    if (end == warning.c_str() + open + 1) return false;
    column = static_cast<std::int32_t>(std::strtol(warning.c_str() + comma + 1, &end, 10));
    return end != warning.c_str() + comma + 1;
}

}  // namespace tallisk
