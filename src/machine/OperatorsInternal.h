#pragma once
// Helpers shared by the operator and function units: popping operands, writing results in place,
// and the floating-point checks that stand in for the floating-point unit's traps.
#include <cmath>
#include <cstdint>

#include "machine/Exec.h"
#include "machine/StackEntry.h"
#include "machine/ValueConv.h"

namespace tallisk::op_internal {

// Pops the top operand and resolves a reference (with its index entries) or a range into its
// value for the current repetition.  The returned entry lies just above the new top; it is the
// place where a handler's result goes when this operand is its first.
inline StackEntry& PopOperand(TExecDM& m) {
    if (m.StackHeight > 0) --m.StackHeight;
    const std::uint8_t kind = m.AboveTop().Kind;
    if (kind == SkReference || kind == SkRange) m.ExpandRange();
    return m.AboveTop();
}

// Takes back the entry of the first operand as the result (the height rises by one).  Handlers
// do this before anything that may run other statements (an error report fires "@error"), so
// that nested runs start above the result.
inline StackEntry& KeepResult(TExecDM& m) {
    ++m.StackHeight;
    return m.Top();
}

inline void SetDouble(StackEntry& e, double v) { e.SetDouble(v); }
inline void SetInt(StackEntry& e, std::int32_t v) { e.SetInt(v); }

// A result the floating-point unit would have trapped: an infinity made from finite operands
// (overflow) or a NaN made from operands that are not NaN (invalid operation).  Such a fault ends
// the statement through the run's fault handler.
[[noreturn]] void ThrowFloatFault(double result);
inline double Checked(double r, double a, double b = 0) {
    if (std::isfinite(r)) return r;
    if (std::isnan(r) ? !std::isnan(a) && !std::isnan(b) : std::isfinite(a) && std::isfinite(b))
        ThrowFloatFault(r);
    return r;
}

// Sets the repetition count to 1 when it is 0 (the random functions do so before drawing).
inline void AtLeastOneRepetition(TExecDM& m) {
    if (m.RepetitionCount == 0) m.RepetitionCount = 1;
}

void RegisterNumericFunctions();
void RegisterStringFunctions();
void RegisterDateFunctions();

}  // namespace tallisk::op_internal
