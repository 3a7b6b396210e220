#pragma once
#include <cstdint>

namespace tallisk {

// The flags word stored with the name line of every variable-list pair.  The pairs are saved with
// the part, so the bit positions never change.
namespace VariableFlags {
constexpr std::int32_t TypeMask = 0xFF;         // own variables: 0 double, 1 int32, 2 string, 9 undeclared
constexpr std::int32_t PropertyMask = 0xFFF00;  // system-variable id of a property reference
constexpr std::int32_t PropertyShift = 8;
constexpr std::int32_t KindMask = 0xF00000;  // reference kind, below
constexpr std::int32_t KindShift = 20;
constexpr std::int32_t ByReference = 0x01000000;  // made on this part by another part's reference
constexpr std::int32_t Assigned = 0x08000000;     // met as the target of an assignment
constexpr std::int32_t InUse = 0x10000000;        // met by the current (or last) compilation
constexpr std::int32_t Changed = 0x20000000;      // stored by the machine, not yet propagated
constexpr std::int32_t Registered = 0x40000000;   // dependencies registered by this compilation
constexpr std::int32_t KeptAcrossCompile = 0x01FFFFFF;
constexpr std::int32_t NewIfVariable = 0x50100001;
constexpr std::int32_t NewByReference = 0x11100000;
}  // namespace VariableFlags

// Reference kinds of a variable-list pair.
enum RefKind : std::int32_t {
    RefOwn = 1,       // a variable of the part itself
    RefProperty = 2,  // a property of the part itself ("@x")
    RefChild = 3,     // "child@name"
    RefParent = 4,    // "@@name"
    RefSibling = 5,   // "@sibling@name"
};

inline std::int32_t MakeVariableFlags(std::int32_t kind, std::int32_t propertyId, std::int32_t typeByte) {
    return (kind << VariableFlags::KindShift) | VariableFlags::InUse |
           ((propertyId << VariableFlags::PropertyShift) & VariableFlags::PropertyMask) | (typeByte & 0xFF);
}
inline std::int32_t FlagsKind(std::int32_t flags) { return (flags >> VariableFlags::KindShift) & 0xF; }
inline std::int32_t FlagsPropertyId(std::int32_t flags) {
    return (flags >> VariableFlags::PropertyShift) & 0xFFF;
}

}  // namespace tallisk
