#include "machine/RepeatCode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

#include "expr/Opcode.h"
#include "expr/SystemVariables.h"
#include "machine/Exec.h"
#include "machine/ExecInternal.h"
#include "machine/OperatorsInternal.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"

namespace tallisk {

using namespace exec_internal;
using namespace op_internal;

namespace {

// How an opcode changes the height of the stack, and how many entries it reads.
struct StackUse {
    int reads = 0;
    int change = 0;
};

bool IsNumberFunction2(std::int32_t op) {
    return op == OpATan2 || op == OpHypot || op == OpLogN || op == OpPow;
}

// The operators (and numeric functions) whose handlers the steps compute, with their stack use.
bool OperatorUse(std::int32_t op, StackUse& use) {
    switch (op) {
        case OpUnaryPlus:
        case OpNegate:
        case OpNot:
        case OpBitNot:
            use = {1, 0};
            return IsOwnHandler(op);
        case OpMultiply:
        case OpDivide:
        case OpRemainder:
        case OpAddAlias:
        case OpSubtract:
        case OpLogicalAnd:
        case OpLogicalOr:
        case OpBitAnd:
        case OpBitXor:
        case OpBitOr:
        case OpShiftLeft:
        case OpShiftRight:
        case OpEqual:
        case OpNotEqual:
        case OpGreater:
        case OpLess:
        case OpGreaterEqual:
        case OpLessEqual:
        case OpComma:
        case OpAccumulateAdd:
        case OpAccumulateSubtract:
        case OpAccumulateMultiply:
        case OpAccumulateDivide:
        case OpAccumulateRemainder:
        case OpAccumulateBitAnd:
        case OpAccumulateBitOr:
        case OpAccumulateBitXor:
        case OpAdd:
        case OpRange:
            use = {2, -1};
            return IsOwnHandler(op);
        default:
            break;
    }
    if (op < OpAbs || op > OpTanh || op == OpFact || op == OpRandG || op == OpRand1 || op == OpRand0)
        return false;
    use = IsNumberFunction2(op) ? StackUse{2, -1} : StackUse{1, 0};
    return IsOwnHandler(op);
}

// The operator that an accumulating assignment applies from its second repetition on.
std::int32_t AccumulatedOperator(std::int32_t op) {
    switch (op) {
        case OpAccumulateAdd:
            return OpAdd;
        case OpAccumulateSubtract:
            return OpSubtract;
        case OpAccumulateMultiply:
            return OpMultiply;
        case OpAccumulateDivide:
            return OpDivide;
        case OpAccumulateRemainder:
            return OpRemainder;
        case OpAccumulateBitAnd:
            return OpBitAnd;
        case OpAccumulateBitOr:
            return OpBitOr;
        case OpAccumulateBitXor:
            return OpBitXor;
        case OpAddAlias:
            return OpAdd;
        default:
            return op;
    }
}

// The kind of an operator's result: ints from logic, bits, shifts and comparisons (the opcodes
// from "&&" to "<="), the right operand's from the comma, doubles from everything else.
std::uint8_t ResultKind(std::int32_t op, std::uint8_t right) {
    if (op == OpComma) return right;
    return op >= OpLogicalAnd && op <= OpLessEqual ? SkInt : SkDouble;
}

bool IsNumberKind(std::uint8_t kind) { return kind == SkDouble || kind == SkInt; }

// A number as an int operand takes it (an int's number is exact).
std::int32_t Whole(double x) { return TruncateToInt32(x); }

// The operators without a step of their own, as their handlers compute them, the result in `a`.
// False where the handler would report an error or raise a fault.
bool Binary(std::int32_t op, double& a, double b) {
    switch (op) {
        case OpLogicalAnd:
            a = IsTrue(a) && IsTrue(b) ? 1 : 0;
            return true;
        case OpLogicalOr:
            a = IsTrue(a) || IsTrue(b) ? 1 : 0;
            return true;
        case OpBitAnd:
            a = Whole(a) & Whole(b);
            return true;
        case OpBitXor:
            a = Whole(a) ^ Whole(b);
            return true;
        case OpBitOr:
            a = Whole(a) | Whole(b);
            return true;
        case OpShiftLeft:
            a = ShiftLeftBy(Whole(a), Whole(b));
            return true;
        case OpShiftRight:
            a = ShiftRightBy(Whole(a), Whole(b));
            return true;
        case OpEqual:
            a = a == b ? 1 : 0;
            return true;
        case OpNotEqual:
            a = a != b ? 1 : 0;
            return true;
        case OpGreater:
            a = a > b ? 1 : 0;
            return true;
        case OpLess:
            a = a < b ? 1 : 0;
            return true;
        case OpGreaterEqual:
            a = a >= b ? 1 : 0;
            return true;
        case OpLessEqual:
            a = a <= b ? 1 : 0;
            return true;
        case OpComma:
            a = b;
            return true;
        default:
            return QuietNumberFunction(op, a, b, a);
    }
}

// A finite sum, difference, product or quotient; the handler decides about the others.
bool Finite(double& a, double r) {
    a = r;
    return std::isfinite(r);
}

bool Remainder(double& a, double b) {
    const std::int32_t x = Whole(a);
    const std::int32_t y = Whole(b);
    if (y == 0 || (x == INT_MIN && y == -1)) return false;
    a = static_cast<double>(x % y);
    return true;
}

// The element `i` of a variable of numbers of the type the steps were prepared for.
bool ReadNumber(const TValData& v, std::uint8_t type, std::int64_t i, double& out) {
    if (i < 0 || v.ElemType != type) return false;
    const auto at = static_cast<std::size_t>(i);
    if (type == ValDouble) {
        out = at < v.Current.Doubles.size() ? v.Current.Doubles[at] : 0.0;
    } else {
        out = at < v.Current.Ints.size() ? v.Current.Ints[at] : 0;
    }
    return true;
}

// The kind of the entries that reading a variable of numbers gives; 0xFF for other variables.
std::uint8_t ReadKind(const TValData& v) {
    return v.ElemType == ValDouble ? SkDouble : v.ElemType == ValInt ? SkInt : 0xFF;
}

// A constant as a slot holds it: ints carry their number in NumValue too.
NumberEntry Constant(std::uint8_t kind, std::int32_t whole, double number) {
    NumberEntry e;
    if (kind == SkInt) {
        e.SetInt(whole);
        e.NumValue = whole;
    } else {
        e.SetDouble(number);
    }
    return e;
}

}  // namespace

bool TRepeatCode::Build(TExecDM& m, const TObj& part, std::int32_t position) {
    const std::vector<std::int32_t>& code = part.CodeList;
    if (position < 0 || static_cast<std::size_t>(position) + 2 > code.size() ||
        code[static_cast<std::size_t>(position)] != OpStatementBegin)
        return false;
    const std::int32_t length = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(code[static_cast<std::size_t>(position) + 1]) & HeaderLengthMask);
    const std::int32_t end = position + length - 2;  // the statement's end opcode
    if (length < 4 || static_cast<std::size_t>(end) + 2 > code.size() ||
        code[static_cast<std::size_t>(end)] != OpStatementEnd)
        return false;

    // The stack as the steps leave it: each entry's kind, the constant step that wrote it (or
    // -1), the entry itself for constants and targets, and whether a step reads it as an index.
    struct Slot {
        NumberEntry entry;
        std::int32_t writer = -1;
        bool readAsIndex = false;
    };
    std::vector<Slot> stack;
    steps_.clear();
    storeAt_ = -1;
    start_ = position + 2;
    std::int32_t at = start_;
    auto word = [&]() { return code[static_cast<std::size_t>(at++)]; };
    // A variable of the part's own list: its value, or none.
    auto variableAt = [&](std::int32_t index) -> TValData* {
        const TVarItem* name = m.NameLine(index);
        return name && VarPropertyIdOf(name->Code) == 0 ? name[1].Value : nullptr;
    };
    auto height = [&]() { return static_cast<std::uint8_t>(stack.size()); };
    auto emit = [&](Step step) { steps_.push_back(step); };
    auto push = [&](std::uint8_t kind, std::int32_t writer = -1) {
        Slot slot;
        slot.entry.Kind = kind;
        slot.writer = writer;
        stack.push_back(slot);
    };
    // A read of a variable of numbers into slot `d`.
    auto read = [&](Code what, TValData* v, std::uint8_t d, std::uint8_t b) {
        Step step;
        step.code = what;
        step.d = d;
        step.b = b;
        step.value = v;
        step.type = v->ElemType;
        emit(step);
    };
    // The constant number that the last step wrote into the top slot, taken off as a step: the
    // step that reads it takes it instead.
    auto takeConstant = [&](NumberEntry& out) {
        const Slot& top = stack.back();
        if (top.writer < 0 || top.writer + 1 != static_cast<std::int32_t>(steps_.size()) ||
            !IsNumberKind(top.entry.Kind))
            return false;
        out = steps_.back().constant;
        steps_.pop_back();
        return true;
    };
    // An operand as operators read it: a range gives its value at the repetition.  False for a
    // target, which no operator of the steps reads.
    auto resolve = [&](std::size_t i) {
        Slot& slot = stack[i];
        if (slot.entry.Kind == SkRange) {
            Step step;
            step.code = Code::RangeValue;
            step.d = static_cast<std::uint8_t>(i);
            emit(step);
            slot.entry.Kind = SkDouble;
            slot.writer = -1;
        }
        return IsNumberKind(slot.entry.Kind);
    };

    std::int32_t previous = -1;
    int targets = 0;
    int targetIndices = 0;
    depth_ = 0;
    while (at < end) {
        const std::int32_t op = word();
        if (storeAt_ >= 0) {
            // After the store only its discard, then the end.
            if (op != OpDiscard || at >= end) return false;
            discard_ = word();
            return discard_ == 1 && at == end;
        }
        Step step;
        switch (op) {
            case OpPushInt:
            case OpPushZero:
            case OpPushDouble: {
                const std::int32_t operand = word();
                if (op == OpPushDouble) {
                    const auto record = static_cast<std::size_t>(operand);
                    step.constant = Constant(
                        SkDouble, 0, record < part.CodeRecords.size() ? part.CodeRecords[record] : 0.0);
                } else {
                    step.constant = Constant(SkInt, op == OpPushInt ? operand : 0, 0);
                }
                push(step.constant.Kind, static_cast<std::int32_t>(steps_.size()));
                stack.back().entry = step.constant;
                step.d = static_cast<std::uint8_t>(height() - 1);
                emit(step);
                break;
            }
            case OpPushVariable: {
                const std::int32_t variable = word();
                const TVarItem* name = m.NameLine(variable);
                if (!name) return false;
                if (VarPropertyIdOf(name->Code) == sysvar::Repetition) {
                    if (!name[1].Part) return false;
                    step.code = Code::Repetition;
                    step.d = height();
                    emit(step);
                    push(SkInt);
                    break;
                }
                TValData* v = variableAt(variable);
                if (!v || v->DimCount > 1 || ReadKind(*v) == 0xFF) return false;
                read(Code::Read, v, height(), 0);
                push(ReadKind(*v));
                break;
            }
            case OpPushElement: {
                TValData* v = variableAt(word());
                const std::int32_t k = word();
                // Reads cover one dimension and at most one index.
                if (!v || v->DimCount > 1 || ReadKind(*v) == 0xFF || k < 0 || k > 1 ||
                    stack.size() < static_cast<std::size_t>(k))
                    return false;
                if (k == 0) {
                    read(Code::Read, v, height(), 0);
                    push(ReadKind(*v));
                    break;
                }
                const std::uint8_t i = height() - 1;
                const Slot index = stack.back();
                if (index.entry.Kind == SkRange &&
                    index.writer + 1 == static_cast<std::int32_t>(steps_.size())) {
                    // Through a range of constants: its walk is worked out once.
                    const NumberEntry range = steps_.back().constant;
                    steps_.pop_back();
                    read(Code::RangeRead, v, i, i);
                    steps_.back().walk = WalkOf(range, range.RangeEnd);
                } else if (index.entry.Kind == SkRange || IsNumberKind(index.entry.Kind)) {
                    read(index.entry.Kind == SkRange ? Code::IndexRangeRead : Code::IndexRead, v, i, i);
                } else {
                    return false;
                }
                stack.pop_back();
                push(ReadKind(*v));
                break;
            }
            case OpAssignTarget:
            case OpCompoundTarget:
            case OpAssignElementTarget:
            case OpCompoundElementTarget: {
                const std::int32_t variable = word();
                const bool element = op == OpAssignElementTarget || op == OpCompoundElementTarget;
                const std::int32_t k = element ? word() : 0;
                const bool compound = op == OpCompoundTarget || op == OpCompoundElementTarget;
                TValData* v = variableAt(variable);
                if (!v || k < 0 || k > 4 || static_cast<std::int32_t>(stack.size()) != k) return false;
                // A compound target's value is read through at most one index.
                if (compound && (k > 1 || v->DimCount > 1 || ReadKind(*v) == 0xFF)) return false;
                ++targets;
                targetIndices = k;
                push(SkReference);
                stack.back().entry.IntValue = variable;
                stack.back().entry.IndexCount = static_cast<std::uint8_t>(k);
                if (!compound) break;
                const std::uint8_t d = height();
                if (k == 0) {
                    read(Code::Read, v, d, 0);
                } else if (stack[0].entry.Kind == SkRange && stack[0].writer >= 0) {
                    read(Code::RangeRead, v, d, 0);
                    const NumberEntry& range = stack[0].entry;
                    steps_.back().walk = WalkOf(range, range.RangeEnd);
                } else if (stack[0].entry.Kind == SkRange || IsNumberKind(stack[0].entry.Kind)) {
                    read(stack[0].entry.Kind == SkRange ? Code::IndexRangeRead : Code::IndexRead, v, d, 0);
                    stack[0].readAsIndex = true;
                } else {
                    return false;
                }
                push(ReadKind(*v));
                break;
            }
            case OpStore:
            case OpStoreDelayed:
            case OpStoreCompound:
            case OpStoreElement:
            case OpStoreElementDelayed: {
                // One target, below everything else, and the stored value a computed number or a
                // constant, never a reference or a range: those the general store treats apart.
                if (targets != 1 || static_cast<int>(stack.size()) != targetIndices + 2 ||
                    previous == OpRange ||
                    (previous >= OpPushVariable && previous <= OpCompoundElementTarget))
                    return false;
                const std::uint8_t rhs = height() - 1;
                const Slot& target = stack[rhs - 1u];
                if (!IsNumberKind(stack[rhs].entry.Kind)) return false;
                storeAt_ = at - 1;
                step.d = rhs;
                step.type = stack[rhs].entry.Kind;
                step.op = op;
                step.variable = target.entry.IntValue;
                step.value = variableAt(step.variable);
                const bool element = op == OpStoreElement || op == OpStoreElementDelayed;
                const int k = target.entry.IndexCount;
                step.code = Code::StoreGeneral;
                if (!element && k == 0) {
                    step.code = Code::StoreValue;
                } else if (element && k == 0) {
                    step.code = Code::StoreElement;
                } else if (element && k == 1 &&
                           (stack[0].entry.Kind == SkRange || IsNumberKind(stack[0].entry.Kind))) {
                    step.code = Code::StoreElement;
                    step.indexed = true;
                    Slot& index = stack[0];
                    if (index.writer >= 0 && !index.readAsIndex) {
                        // A constant index that only the store reads: no step writes it.
                        steps_.erase(steps_.begin() + index.writer);
                        index.writer = -1;
                        step.constantIndex = true;
                        if (index.entry.Kind == SkRange)
                            step.walk = WalkOf(index.entry, index.entry.RangeEnd);
                    }
                }
                storeEntries_.clear();
                storeLive_.clear();
                for (std::size_t i = 0; i < stack.size(); ++i) {
                    const bool fixed = stack[i].entry.Kind == SkReference || (i == 0 && step.constantIndex);
                    storeEntries_.push_back(stack[i].entry);
                    storeLive_.push_back(fixed ? 0 : 1);
                }
                emit(step);
                stack.resize(1);
                stack[0].entry.Kind = step.type;
                break;
            }
            default: {
                StackUse use;
                if (!OperatorUse(op, use) || stack.size() < static_cast<std::size_t>(use.reads)) return false;
                const std::int32_t applied = AccumulatedOperator(op);
                step.op = applied;
                if (use.reads == 1) {
                    if (!resolve(stack.size() - 1)) return false;
                    Slot& slot = stack.back();
                    slot.writer = -1;
                    step.d = height() - 1;
                    if (applied == OpUnaryPlus) {
                        // The same number as a double.
                        slot.entry.Kind = SkDouble;
                        break;
                    }
                    step.code = applied == OpNegate   ? Code::Negate
                                : applied == OpNot    ? Code::Not
                                : applied == OpBitNot ? Code::BitNot
                                : applied == OpSqrt   ? Code::Sqrt
                                                      : Code::Function1;
                    slot.entry.Kind = applied == OpBitNot ? SkInt : SkDouble;
                    emit(step);
                    break;
                }
                if (applied == OpRange) {
                    Slot& left = stack[stack.size() - 2];
                    NumberEntry right;
                    if (left.writer >= 0 && left.writer + 2 == static_cast<std::int32_t>(steps_.size()) &&
                        takeConstant(right)) {
                        // A range of constants is the same at every repetition: it becomes one
                        // constant.
                        Step& constant = steps_.back();
                        ExtendRange(constant.constant, constant.constant.NumValue, right.NumValue, false);
                        stack.pop_back();
                        stack.back().entry = constant.constant;
                        break;
                    }
                    if (!resolve(stack.size() - 1) ||
                        (left.entry.Kind != SkRange && !IsNumberKind(left.entry.Kind)))
                        return false;
                    step.code = Code::Range;
                    step.d = height() - 2;
                    step.b = height() - 1;
                    step.type = left.entry.Kind;
                    emit(step);
                    stack.pop_back();
                    stack.back().entry.Kind = SkRange;
                    stack.back().writer = -1;
                    break;
                }
                const bool constantRight = takeConstant(step.constant);
                if (!resolve(stack.size() - 2) || !resolve(stack.size() - 1)) return false;
                const std::uint8_t leftKind = stack[stack.size() - 2].entry.Kind;
                const std::uint8_t rightKind = stack.back().entry.Kind;
                step.d = height() - 2;
                step.b = height() - 1;
                const Code slotCode = applied == OpAdd        ? Code::Add
                                      : applied == OpSubtract ? Code::Subtract
                                      : applied == OpMultiply
                                          ? (leftKind == SkDouble ? Code::Multiply : Code::MultiplyWhole)
                                      : applied == OpDivide    ? Code::Divide
                                      : applied == OpRemainder ? Code::Remainder
                                                               : Code::Binary;
                step.code = static_cast<Code>(static_cast<int>(slotCode) + (constantRight ? 1 : 0));
                emit(step);
                stack.pop_back();
                stack.back().entry.Kind = ResultKind(applied, rightKind);
                stack.back().writer = -1;
                break;
            }
        }
        if (stack.size() > static_cast<std::size_t>(kMaxDepth)) return false;
        depth_ = std::max(depth_, static_cast<int>(stack.size()) + 1);
        previous = op;
    }
    return false;
}

TRepeatCode::Outcome TRepeatCode::Run(TExecDM& m, std::uint64_t& ran) {
    ran = 0;
    const std::int32_t base = m.StackHeight;
    if (base < 0 || base + depth_ >= TExecDM::kStackSize) return Outcome::General;
    for (;;) {
        const Outcome outcome = RunOnce(m, base);
        if (outcome == Outcome::General) return outcome;
        ++ran;
        if (outcome == Outcome::RanNested || m.ProgramCounter < 0) return outcome;
        // The general loop ends the statement after its last repetition and looks at the time
        // the run took at every hundredth: those it does itself.
        const std::int32_t next = m.RepetitionIndex + 1;
        if (next >= m.RepetitionCount || next % 100 == 0) return Outcome::Ran;
        m.RepetitionIndex = next;
        m.ProgramCounter = start_;
    }
}

TRepeatCode::Outcome TRepeatCode::RunOnce(TExecDM& m, std::int32_t base) {
    NumberEntry* const s = slots_.data();
    const Step* step = steps_.data();
    // Threaded: every step ends with a jump of its own to the next step's code, which predicts far
    // better than one shared jump.  The last step is the store, which ends the repetition.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
    // In the order of Code.
    static const void* const kCode[] = {
        &&Const,      &&Repetition,    &&Read,           &&RangeRead, &&IndexRead, &&IndexRangeRead,
        &&RangeValue, &&Range,         &&Negate,         &&Not,       &&BitNot,    &&Function1,
        &&Sqrt,       &&Add,           &&AddK,           &&Subtract,  &&SubtractK, &&Multiply,
        &&MultiplyK,  &&MultiplyWhole, &&MultiplyWholeK, &&Divide,    &&DivideK,   &&Remainder,
        &&RemainderK, &&Binary,        &&BinaryK,        &&Store,     &&Store,     &&Store,
    };
    static_assert(std::size(kCode) == static_cast<std::size_t>(Code::StoreGeneral) + 1);
#define TALLISK_NEXT goto* kCode[static_cast<std::size_t>((++step)->code)]
// The step's result and left operand, its right operand, its constant.
#define TALLISK_A s[step->d].NumValue
#define TALLISK_B s[step->b].NumValue
#define TALLISK_K step->constant.NumValue
// Goes on when `ok`, else hands the repetition to the general loop.
#define TALLISK_NEXT_IF(ok)             \
    if (!(ok)) return Outcome::General; \
    TALLISK_NEXT
    goto* kCode[static_cast<std::size_t>(step->code)];
Const:
    s[step->d] = step->constant;
    TALLISK_NEXT;
Repetition:
    TALLISK_A = m.RepetitionIndex;
    TALLISK_NEXT;
Read:
    TALLISK_NEXT_IF(ReadNumber(*step->value, step->type, WholeElement(m, *step->value), TALLISK_A));
RangeRead:
    TALLISK_NEXT_IF(
        ReadNumber(*step->value, step->type, RangeElement(m, *step->value, step->walk), TALLISK_A));
IndexRead : {
    const TValData& v = *step->value;
    TALLISK_NEXT_IF(
        ReadNumber(v, step->type, v.DimCount == 1 ? ElementAtIndex(v, TALLISK_B) : -1, TALLISK_A));
}
IndexRangeRead : {
    const NumberEntry& range = s[step->b];
    TALLISK_NEXT_IF(ReadNumber(*step->value, step->type,
                               RangeElement(m, *step->value, WalkOf(range, range.RangeEnd)), TALLISK_A));
}
RangeValue : {
    const RangeWalk w = WalkOf(s[step->d], s[step->d].RangeEnd);
    if (w.count > 1) m.RaiseRepetitionCount(w.count);
    TALLISK_A = RangeValueAt(w, m.RepetitionIndex);
    TALLISK_NEXT;
}
Range:
    s[step->d].Kind = step->type;
    ExtendRange(s[step->d], TALLISK_A, TALLISK_B, false);
    TALLISK_NEXT;
Negate:
    TALLISK_A = -TALLISK_A;
    TALLISK_NEXT;
Not:
    TALLISK_A = TALLISK_A >= 1.0 ? 0.0 : 1.0;
    TALLISK_NEXT;
BitNot:
    TALLISK_A = ~Whole(TALLISK_A);
    TALLISK_NEXT;
Function1:
    TALLISK_NEXT_IF(QuietNumberFunction(step->op, TALLISK_A, 0, TALLISK_A));
Sqrt:
    // A negative number is the handler's math error.
    if (TALLISK_A < 0) return Outcome::General;
    TALLISK_A = std::sqrt(TALLISK_A);
    TALLISK_NEXT;
Add:
    TALLISK_NEXT_IF(Finite(TALLISK_A, TALLISK_A + TALLISK_B));
AddK:
    TALLISK_NEXT_IF(Finite(TALLISK_A, TALLISK_A + TALLISK_K));
Subtract:
    TALLISK_NEXT_IF(Finite(TALLISK_A, TALLISK_A - TALLISK_B));
SubtractK:
    TALLISK_NEXT_IF(Finite(TALLISK_A, TALLISK_A - TALLISK_K));
Multiply:
    TALLISK_NEXT_IF(Finite(TALLISK_A, std::min(TALLISK_A, 1e100) * TALLISK_B));
MultiplyK:
    TALLISK_NEXT_IF(Finite(TALLISK_A, std::min(TALLISK_A, 1e100) * TALLISK_K));
MultiplyWhole:
    TALLISK_NEXT_IF(Finite(TALLISK_A, TALLISK_A * TALLISK_B));
MultiplyWholeK:
    TALLISK_NEXT_IF(Finite(TALLISK_A, TALLISK_A * TALLISK_K));
Divide:
    TALLISK_NEXT_IF(TALLISK_B != 0 && Finite(TALLISK_A, TALLISK_A / TALLISK_B));
DivideK:
    TALLISK_NEXT_IF(TALLISK_K != 0 && Finite(TALLISK_A, TALLISK_A / TALLISK_K));
Remainder:
    TALLISK_NEXT_IF(Remainder(TALLISK_A, TALLISK_B));
RemainderK:
    TALLISK_NEXT_IF(Remainder(TALLISK_A, TALLISK_K));
Binary:
    TALLISK_NEXT_IF(Binary(step->op, TALLISK_A, TALLISK_B));
BinaryK:
    TALLISK_NEXT_IF(Binary(step->op, TALLISK_A, TALLISK_K));
Store:
    return Store(m, *step, base);
#undef TALLISK_NEXT_IF
#undef TALLISK_K
#undef TALLISK_B
#undef TALLISK_A
#undef TALLISK_NEXT
#pragma GCC diagnostic pop
}

TRepeatCode::Outcome TRepeatCode::Store(TExecDM& m, const Step& step, std::int32_t base) {
    const NumberEntry* const s = slots_.data();
    // The entry that the general loop would have at slot `i`.
    auto entryAt = [&](std::size_t i) {
        NumberEntry e = storeLive_[i] ? s[i] : storeEntries_[i];
        e.Kind = storeEntries_[i].Kind;
        if (e.Kind == SkInt) e.IntValue = static_cast<std::int32_t>(e.NumValue);
        return e;
    };
    const NumberEntry value = entryAt(step.d);
    bool stored = false;
    if (step.code == Code::StoreValue) {
        stored = m.StoreValueQuickly(step.variable, *step.value, step.op, value);
    } else if (step.code == Code::StoreElement) {
        const NumberEntry index = step.indexed ? entryAt(0) : NumberEntry{};
        stored = m.StoreElementQuickly(step.variable, *step.value, step.op == OpStoreElementDelayed,
                                       step.indexed ? &index : nullptr,
                                       step.constantIndex ? &step.walk : nullptr, value);
    }
    if (stored) {
        // The value of the assignment, popped by the discard, stays just above the top.
        static_cast<NumberEntry&>(m.Stack[static_cast<std::size_t>(base)]) = value;
        m.ProgramCounter = storeAt_ + 3;
        return Outcome::Ran;
    }
    // The general store works on the machine's stack: the entries go there as the general loop
    // would have left them.
    const std::size_t n = storeEntries_.size();
    for (std::size_t i = 0; i < n; ++i)
        static_cast<NumberEntry&>(m.Stack[static_cast<std::size_t>(base) + i]) = entryAt(i);
    m.StackHeight = base + static_cast<std::int32_t>(n);
    const std::uint32_t runs = m.RunsStarted;
    m.ProgramCounter = storeAt_ + 1;
    if (step.op == OpStoreElement || step.op == OpStoreElementDelayed) {
        m.AssignElement(step.op == OpStoreElementDelayed);
    } else {
        m.AssignValue(step.op);
    }
    if (m.ProgramCounter >= 0) {
        m.ProgramCounter = storeAt_ + 3;
        m.PopValues(discard_);
    }
    return m.RunsStarted == runs ? Outcome::Ran : Outcome::RanNested;
}

}  // namespace tallisk
