#pragma once
#include <cstdint>
#include <string>
#include <type_traits>

namespace tallisk {

// Kinds of value-stack entries.
enum StackKind : std::uint8_t {
    SkDouble = 0,
    SkInt = 1,
    SkString = 2,
    SkReference = 3,  // a variable or element; its index entries lie directly below it
    SkRange = 4,
    SkUnset = 9,  // a variable whose element type was never set; carries no value
};

// The part of a stack entry that holds everything but text: numbers, ranges and references.
// Trivially copyable, so that the repetitions of a statement can run on a small stack of these
// without touching any text.
struct NumberEntry {
    std::uint8_t Kind = SkInt;
    std::uint8_t IndexCount = 0;  // reference: number of index entries below it
    std::int32_t IntValue = 0;    // int: the value; reference: variable index; range: 1 = open end
    double NumValue = 0;          // double: the value; range: the start
    double RangeEnd = 0;          // range: the end
    double RangeStep = 0;         // range: the step, 0 = 1 or -1 towards the end

    // Make the entry a number in place.  A text the entry held stays behind unread (every reader
    // of TextValue looks at the kind first): keeping it spares freeing and remaking its storage.
    void SetDouble(double v) {
        Kind = SkDouble;
        NumValue = v;
    }
    void SetInt(std::int32_t v) {
        Kind = SkInt;
        IntValue = v;
    }
};
static_assert(std::is_trivially_copyable_v<NumberEntry>);

// One entry of the machine's value stack.  Which fields count depends on the kind.
struct StackEntry : NumberEntry {
    std::string TextValue;  // string: the value

    static StackEntry Double(double v) {
        StackEntry e;
        e.Kind = SkDouble;
        e.NumValue = v;
        return e;
    }
    static StackEntry Int(std::int32_t v) {
        StackEntry e;
        e.Kind = SkInt;
        e.IntValue = v;
        return e;
    }
    static StackEntry Text(std::string v) {
        StackEntry e;
        e.Kind = SkString;
        e.TextValue = std::move(v);
        return e;
    }
};

}  // namespace tallisk
