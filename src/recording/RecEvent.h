#pragma once
// The words of a recorder's event list: every event is three int32 words (target, code word,
// value word), and every value either sits in the value word itself or names an entry of one of
// the recorder's pools.  Recordings, the undo history and the network queue share this layout,
// and it is stored as it is, so none of these numbers may change.
#include <cstdint>

#include "expr/SystemVariables.h"

namespace tallisk {

// One event as its three words.
struct TRecEvent {
    std::int32_t target = 0;
    std::int32_t code = 0;
    std::int32_t value = 0;
};

// Target words that are no table index.
inline constexpr std::int32_t RecWaitTarget = -2;   // a wait: the value word holds the ticks
inline constexpr std::int32_t RecBoardTarget = -1;  // the board root, in the undo history

// Change codes that are no system variable of the language.
namespace reccode {
inline constexpr std::int32_t Drawing = 50;       // a pen-layer change held in a blob
inline constexpr std::int32_t ClickRelease = 51;  // never stored: becomes 17 with the value 2
}  // namespace reccode

// --- the code word ---
// Bits 0..7 the change code (for a variable 0 "=" and 1 "#="); bits 24..30 the ticks since the
// previous event in recordings; bits 8..27 a page id in the history and the network queue;
// bit 31 a variable target.
inline constexpr std::uint32_t RecVariableBit = 0x80000000u;
inline constexpr std::int32_t RecMaxEventTicks = 127;
// Bits 8..23 of the code words of a recording's start-state header.
inline constexpr std::int32_t RecHeaderMark = 0xFFFF00;

inline std::int32_t RecCode(std::int32_t codeWord) { return codeWord & 0xFF; }
inline std::int32_t RecTicks(std::int32_t codeWord) { return (codeWord >> 24) & 0x7F; }
inline bool RecIsVariable(std::int32_t codeWord) {
    return (static_cast<std::uint32_t>(codeWord) & RecVariableBit) != 0;
}
inline std::int32_t RecPageId(std::int32_t codeWord) { return (codeWord >> 8) & 0xFFFFF; }

// --- the value word ---
// `TRecValueKind` in bits 24..31, an immediate value or a pool index in bits 0..23.
enum TRecValueKind : std::uint8_t {
    RecNoValue = 0,  // also the tick count of a wait
    RecInt = 1,      // immediate integer v, stored as v + 0x10000
    RecDouble = 2,   // one double of the value pool
    RecString = 3,   // one string of the string pool
    RecBlob = 4,     // one value blob
    RecFourDoubles = 5,
    RecThreeDoubles = 6,
    RecTwoDoubles = 7,
    RecFiveDoubles = 8,
    RecPoint = 0x40,  // record text only: a point packed into the word (kinds 0x40..0x7F)
};

inline constexpr std::int32_t RecImmediateBias = 0x10000;
inline constexpr std::int32_t RecPayloadMask = 0xFFFFFF;
// Words from here on name no pool entry (the packed pointer position and words with bit 30).
inline constexpr std::int32_t RecFirstUnpooledWord = 0x09000000;

inline std::int32_t RecValueKind(std::int32_t valueWord) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(valueWord) >> 24);
}
inline std::int32_t RecPayload(std::int32_t valueWord) { return valueWord & RecPayloadMask; }
inline std::int32_t RecValueWord(std::int32_t kind, std::int32_t payload) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(kind) << 24 |
                                     (static_cast<std::uint32_t>(payload) & RecPayloadMask));
}
// Integers of a magnitude below this are stored in the value word.
inline bool RecFitsImmediate(double v) {
    return v > -RecImmediateBias && v < RecImmediateBias && v == static_cast<std::int32_t>(v);
}
inline std::int32_t RecImmediateWord(std::int32_t v) { return RecValueWord(RecInt, v + RecImmediateBias); }
inline std::int32_t RecImmediateValue(std::int32_t valueWord) {
    return RecPayload(valueWord) - RecImmediateBias;
}
// How many pool doubles the value kinds 2 and 5..8 take; 0 for every other kind.
inline std::int32_t RecPoolDoubleCount(std::int32_t kind) {
    switch (kind) {
        case RecDouble:
            return 1;
        case RecFourDoubles:
            return 4;
        case RecThreeDoubles:
            return 3;
        case RecTwoDoubles:
            return 2;
        case RecFiveDoubles:
            return 5;
        default:
            return 0;
    }
}
// The value kind of a list of n pool doubles (1..5).
inline std::int32_t RecDoublesKind(std::int32_t n) {
    static constexpr std::int32_t kKinds[] = {RecNoValue,      RecDouble,      RecTwoDoubles,
                                              RecThreeDoubles, RecFourDoubles, RecFiveDoubles};
    return n >= 1 && n <= 5 ? kKinds[n] : RecNoValue;
}

// The pointer position of code 55: 0x40000000 + (x + 16384) * 32768 + (y + 16384), x and y cut to
// 15-bit signed values.
inline std::int32_t RecPointWord(std::int32_t x, std::int32_t y) {
    const auto cut = [](std::int32_t v) {
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(v) + 16384u) & 0x7FFF);
    };
    return 0x40000000 + cut(x) * 32768 + cut(y);
}
inline std::int32_t RecPointX(std::int32_t word) { return ((word >> 15) & 0x7FFF) - 16384; }
inline std::int32_t RecPointY(std::int32_t word) { return (word & 0x7FFF) - 16384; }
inline bool RecIsPointKind(std::int32_t kind) { return kind >= 0x40 && kind <= 0x7F; }

}  // namespace tallisk
