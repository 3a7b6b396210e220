// The operators: unary and binary arithmetic, logic and bits, shifts, comparisons, the text join,
// the comma, the accumulating assignments, the enumerator "@", the range constructor, the trace
// print and the run-control functions.
#include "machine/Operators.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

#include "common/FormServices.h"
#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "expr/Opcode.h"
#include "expr/Prog.h"
#include "machine/ExecInternal.h"
#include "machine/OperatorsInternal.h"
#include "machine/RunCommandServices.h"
#include "parts/Obj.h"

namespace tallisk {

using namespace op_internal;

namespace op_internal {

// Expects a result already found not to be finite: whatever is not NaN is thrown as an overflow.
void ThrowFloatFault(double result) {
    throw MachineFault(std::isnan(result) ? FaultKind::InvalidFloatOperation : FaultKind::FloatOverflow);
}

namespace {
// A second record of the handlers installed through InstallOwn, indexed by opcode and empty at the
// start. IsOwnHandler compares it with the machine's live table.
std::array<TOpHandler, kLastOpcode + 1> ownHandlers{};
}  // namespace

// Writes both tables together so that they agree until someone else calls SetOpHandler. An opcode
// out of range is ignored.
void InstallOwn(std::int32_t op, TOpHandler handler) {
    if (op < 0 || op > kLastOpcode) return;
    ownHandlers[static_cast<std::size_t>(op)] = handler;
    SetOpHandler(op, handler);
}

bool IsOwnHandler(std::int32_t op) {
    // The test for an empty entry comes first, because otherwise an opcode without a handler in
    // either table would count as a match. Once another handler replaces the installed one, the
    // answer is false.
    return op >= 0 && op <= kLastOpcode && ownHandlers[static_cast<std::size_t>(op)] &&
           GetOpHandler(op) == ownHandlers[static_cast<std::size_t>(op)];
}

}  // namespace op_internal

namespace {

constexpr const char* kDivideByZeroText = "ゼロ除算エラー";

// --- unary ---

void UnaryPlus(TExecDM& m) {
    // The conversion is the whole effect: a text operand becomes a number, and a double keeps its
    // value.
    CoerceToDouble(PopOperand(m));
    KeepResult(m);
}

void Negate(TExecDM& m) {
    StackEntry& e = PopOperand(m);
    CoerceToDouble(e);
    e.NumValue = -e.NumValue;
    KeepResult(m);
}

// Treats everything below 1 as false, not just 0: 0.5 and -3 give 1, while 1 and 2 give 0. The
// result is a double, unlike that of the comparisons and of Logical, which is an integer.
void Not(TExecDM& m) {
    StackEntry& e = PopOperand(m);
    bool below;
    if (e.Kind == SkInt) {
        below = e.IntValue < 1;
    } else {
        const double v = EntryNumber(e);
        below = !(v >= 1.0);  // NaN counts as below
    }
    SetDouble(e, below ? 1.0 : 0.0);
    KeepResult(m);
}

void BitNot(TExecDM& m) {
    StackEntry& e = PopOperand(m);
    CoerceToInt(e);
    // Flips all 32 bits, so 5 becomes -6.
    e.IntValue = ~e.IntValue;
    KeepResult(m);
}

// --- arithmetic ---

void Add(TExecDM& m) {
    // The right operand is on top and is popped first. Both numbers are copied out before the sum
    // overwrites the left slot, which KeepResult then puts back on the stack.
    const double b = EntryNumber(PopOperand(m));
    StackEntry& left = PopOperand(m);
    const double a = EntryNumber(left);
    SetDouble(left, Checked(a + b, a, b));
    KeepResult(m);
}

void Subtract(TExecDM& m) {
    const double b = EntryNumber(PopOperand(m));
    StackEntry& left = PopOperand(m);
    const double a = EntryNumber(left);
    SetDouble(left, Checked(a - b, a, b));
    KeepResult(m);
}

void Multiply(TExecDM& m) {
    const double b = EntryNumber(PopOperand(m));
    StackEntry& left = PopOperand(m);
    double a = EntryNumber(left);
    // Only a double on the left is clamped, and only on the positive side.
    if (left.Kind == SkDouble && a > 1e100) a = 1e100;
    SetDouble(left, Checked(a * b, a, b));
    KeepResult(m);
}

void Divide(TExecDM& m) {
    StackEntry& right = PopOperand(m);
    CoerceToDouble(right);
    double b = right.NumValue;
    const double a = EntryNumber(PopOperand(m));
    // The slot is claimed before the report, as the "@error" handlers started by it use the same
    // stack.
    StackEntry& result = KeepResult(m);
    if (b == 0) {
        ReportRuntimeError(&m, m.CurrentPart, 1, kDivideByZeroText);
        // Division continues with a tiny divisor after the report: 5 / 0 gives 5e100 and 0 / 0
        // gives 0. A negative zero is replaced by the same positive number.
        b = 1e-100;
    }
    SetDouble(result, Checked(a / b, a, b));
}

void Remainder(TExecDM& m) {
    StackEntry& right = PopOperand(m);
    StackEntry& left = PopOperand(m);
    CoerceToInt(left, right);
    const std::int32_t a = left.IntValue;
    const std::int32_t b = right.IntValue;
    StackEntry& result = KeepResult(m);
    if (b == 0) {
        // The result is 0 and is stored before the report, so it is in place whether or not one
        // follows.
        SetDouble(result, 0.0);
        // Unlike "/", the remainder is quiet (no report, no "@error") unless the board shows
        // calculation errors.
        if (RunShared().ShowCalcErrors) ReportRuntimeError(&m, m.CurrentPart, 1, kDivideByZeroText);
        return;
    }
    // The one quotient that does not fit: the integer unit faults on it.
    if (a == INT_MIN && b == -1) throw MachineFault(FaultKind::Other, "整数オーバーフロー");
    // The sign follows the left operand, so -7 % 3 gives -1. The integer result is stored as a
    // double.
    SetDouble(result, static_cast<double>(a % b));
}

// --- logic and bits ---

template <bool Or>
void Logical(TExecDM& m) {
    // Both operands were evaluated before this handler runs, so there is no short circuit: the
    // right side's effects happen even when the left side decides the result.
    const bool b = IsTrue(EntryNumber(PopOperand(m)));
    StackEntry& left = PopOperand(m);
    const bool a = IsTrue(EntryNumber(left));
    SetInt(left, (Or ? (a || b) : (a && b)) ? 1 : 0);
    KeepResult(m);
}

enum class BitOp { And, Xor, Or, ShiftLeft, ShiftRight };

template <BitOp Op>
void Bits(TExecDM& m) {
    StackEntry& right = PopOperand(m);
    StackEntry& left = PopOperand(m);
    // Both sides become integers here, which is why storing IntValue alone is enough for the
    // result.
    CoerceToInt(left, right);
    const std::int32_t a = left.IntValue;
    const std::int32_t b = right.IntValue;
    std::int32_t r = 0;
    switch (Op) {
        case BitOp::And:
            r = a & b;
            break;
        case BitOp::Xor:
            r = a ^ b;
            break;
        case BitOp::Or:
            r = a | b;
            break;
        case BitOp::ShiftLeft:
            r = ShiftLeftBy(a, b);
            break;
        case BitOp::ShiftRight:
            r = ShiftRightBy(a, b);
            break;
    }
    left.IntValue = r;
    KeepResult(m);
}

// --- text join ---

void Join(TExecDM& m) {
    StackEntry& right = PopOperand(m);
    StackEntry& left = PopOperand(m);
    CoerceToText(left, right);
    // Appending to the left text keeps the order and reuses its slot: "ab" and "cd" give "abcd".
    left.TextValue += right.TextValue;
    KeepResult(m);
}

// --- comparisons ---

enum class Relation { Equal, NotEqual, Greater, Less, GreaterEqual, LessEqual };

// Serves numbers as well as the sign of a text comparison, which is tested against 0. With a NaN
// operand only NotEqual holds.
template <Relation R, class T>
bool Holds(const T& a, const T& b) {
    switch (R) {
        case Relation::Equal:
            return a == b;
        case Relation::NotEqual:
            return a != b;
        case Relation::Greater:
            return a > b;
        case Relation::Less:
            return a < b;
        case Relation::GreaterEqual:
            return a >= b;
        case Relation::LessEqual:
            return a <= b;
    }
    return false;
}

// One such text on either side makes Compare treat both sides as text. So "10" against 9 is
// compared by number, but "10" against "9a" as texts.
bool IsNonNumericText(const StackEntry& e) { return e.Kind == SkString && !LooksNumeric(e.TextValue); }

// A text operand of a numeric comparison: the partner's value when the text is exactly that
// value's number text (so "0.1" equals 0.1 even where reading it would give a neighbour).
double ComparedNumber(const StackEntry& e, bool partnerIsDouble, double partner) {
    if (e.Kind != SkString) return EntryNumber(e);
    if (partnerIsDouble && e.TextValue == NumberText(partner)) return partner;
    return TextToNumber(e.TextValue);
}

// Picks text or number comparison from both operands before converting either, then overwrites the
// left slot with 1 or 0.
template <Relation R>
void Compare(TExecDM& m) {
    StackEntry& right = PopOperand(m);
    StackEntry& left = PopOperand(m);
    bool holds;
    if (IsNonNumericText(left) || IsNonNumericText(right)) {
        CoerceToText(left, right);
        holds = Holds<R>(CompareTexts(left.TextValue, right.TextValue), 0);
    } else {
        // The right side's NumValue is offered as the partner only when that entry is a double;
        // for other kinds the left text is simply read as a number.
        const double a = ComparedNumber(left, right.Kind == SkDouble, right.NumValue);
        // By now the left side is a number whatever its kind was, so it can always serve as the
        // partner.
        const double b = ComparedNumber(right, true, a);
        holds = Holds<R>(a, b);
    }
    SetInt(left, holds ? 1 : 0);
    KeepResult(m);
}

// --- comma, accumulating assignments ---

void Comma(TExecDM& m) {
    StackEntry& right = PopOperand(m);
    StackEntry& left = PopOperand(m);
    // The swap moves the right value into the lower slot, the one KeepResult retains, so (1, 2)
    // gives 2. The left value ends up in the slot that is given up.
    std::swap(left, right);
    KeepResult(m);
}

// On the first repetition the right value replaces the left one, so an old value does not enter
// the total. Later repetitions apply the operator: when the left side holds the previous result,
// += over 5, 3 and 2 gives 5, 8 and 10.
template <TOpHandler Operator>
void Accumulate(TExecDM& m) {
    if (m.RepetitionIndex != 0) {
        Operator(m);
        return;
    }
    StackEntry& right = PopOperand(m);
    StackEntry& left = PopOperand(m);
    std::swap(left, right);
    KeepResult(m);
}

// --- enumerator and ranges ---

void Enumerator(TExecDM& m) {
    // The operand count comes from the code stream, not from the stack. With zero or less the
    // stack is left as it is.
    const std::int32_t n = m.ReadOperand();
    if (n <= 0) return;
    if (n == 1) {
        StackEntry& e = PopOperand(m);
        // Discards any count reached so far, including one raised while popping the operand,
        // before this operand's own count is applied.
        m.RepetitionCount = 1;
        CoerceToInt(e);
        // Caps the repetitions asked for here at 1000. With an operand of 5 the result is the
        // repetition index, 0 to 4.
        m.RaiseRepetitionCount(std::min(e.IntValue, 1000));
        SetInt(e, m.RepetitionIndex);
        KeepResult(m);
        return;
    }
    m.RaiseRepetitionCount(n);
    // The index wraps when something else in the statement asks for more repetitions: with three
    // values, index 4 selects the value at position 1.
    const std::int32_t chosen = m.RepetitionIndex % n;
    StackEntry value;
    // Pops all n values, last one first, to keep the stack balanced. The chosen value is held
    // aside until the loop reaches the lowest slot, which is the one kept as the result; if the
    // lowest is itself chosen, nothing moves.
    for (std::int32_t i = n - 1; i >= 0; --i) {
        StackEntry& e = PopOperand(m);
        if (i == chosen && i != 0) value = std::move(e);
        if (i == 0 && chosen != 0) {
            e.Kind = value.Kind;
            e.NumValue = value.NumValue;
            e.IntValue = value.IntValue;
            e.TextValue = std::move(value.TextValue);
        }
    }
    KeepResult(m);
}

void Range(TExecDM& m) {
    const StackEntry& right = PopOperand(m);
    const double r = EntryNumber(right);
    // An empty text on the right marks a range without an upper end. It is noted separately
    // because r alone cannot express it.
    const bool openEnd = right.Kind == SkString && right.TextValue.empty();
    // The left entry is taken by lowering the height directly instead of through PopOperand, since
    // its kind as a reference or range must still be visible below. The test keeps the height from
    // going negative.
    if (m.StackHeight > 0) --m.StackHeight;
    if (m.AboveTop().Kind == SkReference) m.ExpandRange();
    StackEntry& left = m.AboveTop();
    // A left side that is already a range is extended as it stands, with 0 passed in place of a
    // number.
    ExtendRange(left, left.Kind == SkRange ? 0 : EntryNumber(left), r, openEnd);
    KeepResult(m);
}

// --- trace print ---

// The code position of the statement that holds the word just executed.
std::int32_t RunningStatement(const TExecDM& m) {
    const auto& code = m.CurrentPart->CodeList;
    // The program counter has already moved past the executed word, so the word itself is one
    // position back.
    const std::int32_t at = m.ProgramCounter - 1;
    std::int32_t position = 0;
    while (position + 1 < static_cast<std::int32_t>(code.size())) {
        // The second word of a statement holds its length in the low 28 bits. With lengths 5 and 7
        // and the executed word at 8, the walk goes from 0 to 5 and stops there, since 8 is below
        // 12. A length of 0 would never advance, so it ends the walk.
        const std::int32_t length = code[static_cast<std::size_t>(position + 1)] & 0x0FFFFFFF;
        if (length <= 0 || at < position + length) return position;
        position += length;
    }
    return position;
}

void Trace(TExecDM& m) {
    // The operand stays on the stack as it is: its value is read without resolving it in place,
    // so a reference or range is resolved again by whatever consumes it.
    std::int32_t bottom = 0;
    const StackEntry value = m.EvaluateOperand(m.StackHeight - 1, bottom);
    TObj* part = m.CurrentPart;
    // Prints only for parts of the board that is open in the run engine. This also guarantees a
    // current part for RunningStatement, which uses it without a test.
    if (!part || !part->Root || part->Root != RunShared().CurrentRoot) return;
    std::string line = part->GetPath();
    // Without ProgF the line still appears, with the part's path and the value but no statement
    // text.
    if (ProgF) line += Trim(ProgF->GetStatementText(*part, RunningStatement(m), false, std::string()));
    line += " > ";
    line += exec_internal::EntryText(value);
    MessageLines().QueueMessageLine(line);
}

// --- run control ---

void SimStop(TExecDM& m) {
    // The engine offers only a toggle, so the state is tested first; a second stop would otherwise
    // resume the run. The pushed 0 is the function's value.
    if (!MachineRunEngine().IsRunPaused()) MachineRunEngine().TogglePause();
    m.PushInt(0);
}

void SimStart(TExecDM& m) {
    if (MachineRunEngine().IsRunPaused()) MachineRunEngine().TogglePause();
    m.PushInt(0);
}

void SimEnd(TExecDM& m) {
    // The result is pushed before the window calls, so the stack is complete when closing begins.
    // The button is released ahead of the close.
    m.PushInt(0);
    CommandMainWindow().ReleaseLeftButton();
    CommandMainWindow().CloseMainWindow();
}

}  // namespace

// Installs through InstallOwn, so IsOwnHandler recognises these opcodes. The templates are
// instantiated here once per operator, and the accumulating forms wrap the same handlers that the
// plain operators use.
void RegisterOperatorHandlers() {
    InstallOwn(OpUnaryPlus, UnaryPlus);
    InstallOwn(OpNegate, Negate);
    InstallOwn(OpNot, Not);
    InstallOwn(OpBitNot, BitNot);
    InstallOwn(OpTrace, Trace);
    InstallOwn(OpMultiply, Multiply);
    InstallOwn(OpDivide, Divide);
    InstallOwn(OpRemainder, Remainder);
    InstallOwn(OpAddAlias, Add);
    InstallOwn(OpAdd, Add);
    InstallOwn(OpSubtract, Subtract);
    InstallOwn(OpLogicalAnd, Logical<false>);
    InstallOwn(OpLogicalOr, Logical<true>);
    InstallOwn(OpBitAnd, Bits<BitOp::And>);
    InstallOwn(OpBitXor, Bits<BitOp::Xor>);
    InstallOwn(OpBitOr, Bits<BitOp::Or>);
    InstallOwn(OpShiftLeft, Bits<BitOp::ShiftLeft>);
    InstallOwn(OpShiftRight, Bits<BitOp::ShiftRight>);
    InstallOwn(OpEqual, Compare<Relation::Equal>);
    InstallOwn(OpNotEqual, Compare<Relation::NotEqual>);
    InstallOwn(OpGreater, Compare<Relation::Greater>);
    InstallOwn(OpLess, Compare<Relation::Less>);
    InstallOwn(OpGreaterEqual, Compare<Relation::GreaterEqual>);
    InstallOwn(OpLessEqual, Compare<Relation::LessEqual>);
    InstallOwn(OpComma, Comma);
    InstallOwn(OpEnumerator, Enumerator);
    InstallOwn(OpAccumulateAdd, Accumulate<Add>);
    InstallOwn(OpAccumulateSubtract, Accumulate<Subtract>);
    InstallOwn(OpAccumulateMultiply, Accumulate<Multiply>);
    InstallOwn(OpAccumulateDivide, Accumulate<Divide>);
    InstallOwn(OpAccumulateRemainder, Accumulate<Remainder>);
    InstallOwn(OpAccumulateBitAnd, Accumulate<Bits<BitOp::And>>);
    InstallOwn(OpAccumulateBitOr, Accumulate<Bits<BitOp::Or>>);
    InstallOwn(OpAccumulateBitXor, Accumulate<Bits<BitOp::Xor>>);
    InstallOwn(OpJoin, Join);
    InstallOwn(OpRange, Range);
    InstallOwn(OpSimStop, SimStop);
    InstallOwn(OpSimStart, SimStart);
    InstallOwn(OpSimEnd, SimEnd);
    RegisterNumericFunctions();
    RegisterStringFunctions();
    RegisterDateFunctions();
}

}  // namespace tallisk
