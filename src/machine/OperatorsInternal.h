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

// The range operator ":" on a number or range `left` and the number `r` after it: a number starts
// a range that ends at `r` (open at its end when `openEnd`), a range takes `r` into its step.
inline void ExtendRange(NumberEntry& left, double leftNumber, double r, bool openEnd) {
    if (left.Kind == SkRange) {
        left.RangeStep = left.RangeStep == 0 ? r : left.RangeStep * r;
        return;
    }
    left.NumValue = leftNumber;
    left.RangeEnd = r;
    left.RangeStep = 0;
    left.IntValue = openEnd ? 1 : 0;
    left.Kind = SkRange;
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

// Shifts by a count that may be negative (a shift the other way) or beyond the width (0).
inline std::int32_t ShiftLeftBy(std::int32_t v, std::int32_t c);
inline std::int32_t ShiftRightBy(std::int32_t v, std::int32_t c) {
    if (c < 0) return c < -31 ? 0 : ShiftLeftBy(v, -c);
    return c > 31 ? 0 : (v >> c);
}
inline std::int32_t ShiftLeftBy(std::int32_t v, std::int32_t c) {
    if (c < 0) return c < -31 ? 0 : ShiftRightBy(v, -c);
    return c > 31 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << c);
}

// Installs one of this unit's handlers and remembers it as the unit's own.
void InstallOwn(std::int32_t op, TOpHandler handler);
// Whether the handler installed for `op` is the one this unit installed: only then do the
// number forms below give what the handler gives.
bool IsOwnHandler(std::int32_t op);

// The value of a numeric function (one or two arguments; `y` is unused by one) when it computes
// without the machine.  False when the handler would do more: report a math error, raise a
// fault, draw a random number, or give a value that is not finite.
bool QuietNumberFunction(std::int32_t op, double x, double y, double& out);

void RegisterNumericFunctions();
void RegisterStringFunctions();
void RegisterDateFunctions();

}  // namespace tallisk::op_internal
