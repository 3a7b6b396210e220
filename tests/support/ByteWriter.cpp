/*
 * Formats bytes as two-digit uppercase hex, separated by single spaces; empty input gives an empty
 * string.
 */
#include "ByteWriter.h"

#include <cstdio>

namespace tallisk::test {

std::string Hex(std::string_view bytes) {
    std::string out;
    char buffer[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Without the cast, a signed char 0xFF would widen to FFFFFFFF and be cut to FFF.
        std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned char>(bytes[i]));
        if (i) out += ' ';
        out += buffer;
    }
    return out;
}

}  // namespace tallisk::test
