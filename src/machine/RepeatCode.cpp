#include "machine/RepeatCode.h"

#include <algorithm>
#include <climits>
#include <cmath>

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

// The step that reads a variable through a range of constants (no opcode has this value).
constexpr std::int32_t kRangeElement = -1;

// How an opcode changes the height of the steps' stack, and how many entries it reads.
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

// Whether a step's opcode is one of the operators or numeric functions (not a push, a target or
// a store).
bool IsOperatorStep(std::int32_t op) {
    StackUse use;
    return OperatorUse(op, use);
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

double Number(const NumberEntry& e) { return e.Kind == SkDouble ? e.NumValue : e.IntValue; }
std::int32_t WholeNumber(const NumberEntry& e) {
    return e.Kind == SkInt ? e.IntValue : TruncateToInt32(e.NumValue);
}

// An operand as an operator reads it: a range gives its value at this repetition.  False for a
// reference (no operator of the steps reads one).
bool Resolve(TExecDM& m, NumberEntry& e) {
    if (e.Kind == SkRange) {
        const RangeWalk w = WalkOf(e, e.RangeEnd);
        if (w.count > 1) m.RaiseRepetitionCount(w.count);
        e.SetDouble(RangeValueAt(w, m.RepetitionIndex));
        return true;
    }
    return e.Kind == SkDouble || e.Kind == SkInt;
}

bool Finite(NumberEntry& e, double v) {
    if (!std::isfinite(v)) return false;
    e.SetDouble(v);
    return true;
}

// One operand's operators, as their handlers compute them.
void Unary(std::int32_t op, NumberEntry& e) {
    switch (op) {
        case OpUnaryPlus:
            e.SetDouble(Number(e));
            return;
        case OpNegate:
            e.SetDouble(-Number(e));
            return;
        case OpNot:
            e.SetDouble((e.Kind == SkInt ? e.IntValue < 1 : !(e.NumValue >= 1.0)) ? 1.0 : 0.0);
            return;
        default:
            e.SetInt(~WholeNumber(e));
            return;
    }
}

// Two operands' operators, the result in `left`.  False where the handler would report an error
// or raise a fault (a result that is not finite: the handler decides whether it faults).
bool Binary(std::int32_t op, NumberEntry& left, const NumberEntry& right) {
    switch (op) {
        case OpAdd:
            return Finite(left, Number(left) + Number(right));
        case OpSubtract:
            return Finite(left, Number(left) - Number(right));
        case OpMultiply: {
            double a = Number(left);
            if (left.Kind == SkDouble && a > 1e100) a = 1e100;
            return Finite(left, a * Number(right));
        }
        case OpDivide: {
            const double b = Number(right);
            return b != 0 && Finite(left, Number(left) / b);
        }
        case OpRemainder: {
            const std::int32_t a = WholeNumber(left);
            const std::int32_t b = WholeNumber(right);
            if (b == 0 || (a == INT_MIN && b == -1)) return false;
            left.SetDouble(static_cast<double>(a % b));
            return true;
        }
        case OpLogicalAnd:
            left.SetInt(IsTrue(Number(left)) && IsTrue(Number(right)) ? 1 : 0);
            return true;
        case OpLogicalOr:
            left.SetInt(IsTrue(Number(left)) || IsTrue(Number(right)) ? 1 : 0);
            return true;
        case OpBitAnd:
            left.SetInt(WholeNumber(left) & WholeNumber(right));
            return true;
        case OpBitXor:
            left.SetInt(WholeNumber(left) ^ WholeNumber(right));
            return true;
        case OpBitOr:
            left.SetInt(WholeNumber(left) | WholeNumber(right));
            return true;
        case OpShiftLeft:
            left.SetInt(ShiftLeftBy(WholeNumber(left), WholeNumber(right)));
            return true;
        case OpShiftRight:
            left.SetInt(ShiftRightBy(WholeNumber(left), WholeNumber(right)));
            return true;
        case OpEqual:
            left.SetInt(Number(left) == Number(right) ? 1 : 0);
            return true;
        case OpNotEqual:
            left.SetInt(Number(left) != Number(right) ? 1 : 0);
            return true;
        case OpGreater:
            left.SetInt(Number(left) > Number(right) ? 1 : 0);
            return true;
        case OpLess:
            left.SetInt(Number(left) < Number(right) ? 1 : 0);
            return true;
        case OpGreaterEqual:
            left.SetInt(Number(left) >= Number(right) ? 1 : 0);
            return true;
        case OpLessEqual:
            left.SetInt(Number(left) <= Number(right) ? 1 : 0);
            return true;
        case OpComma:
            left = right;
            return true;
        default: {
            double r = 0;
            if (!QuietNumberFunction(op, Number(left), Number(right), r)) return false;
            left.SetDouble(r);
            return true;
        }
    }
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

    steps_.clear();
    storeAt_ = -1;
    int height = 0;
    std::int32_t at = position + 2;
    auto word = [&]() { return code[static_cast<std::size_t>(at++)]; };
    // A variable of the part's own list: its value, or none.
    auto variableAt = [&](std::int32_t index) -> TValData* {
        const TVarItem* name = m.NameLine(index);
        return name && VarPropertyIdOf(name->Code) == 0 ? name[1].Value : nullptr;
    };
    std::int32_t previous = -1;
    int targets = 0;
    int targetIndices = 0;
    depth_ = 0;
    while (at < end) {
        const std::int32_t op = word();
        Step step;
        step.op = op;
        StackUse use;
        if (storeAt_ >= 0) {
            // After the store only its discard, then the end.
            if (op != OpDiscard || at >= end) return false;
            discard_ = word();
            if (discard_ != height || at != end) return false;
            return true;
        }
        switch (op) {
            case OpPushInt:
                step.constant.SetInt(word());
                use = {0, 1};
                break;
            case OpPushZero:
                word();
                step.op = OpPushInt;
                step.constant.SetInt(0);
                use = {0, 1};
                break;
            case OpPushDouble: {
                const std::int32_t record = word();
                step.op = OpPushInt;
                step.constant.SetDouble(static_cast<std::size_t>(record) < part.CodeRecords.size()
                                            ? part.CodeRecords[static_cast<std::size_t>(record)]
                                            : 0.0);
                use = {0, 1};
                break;
            }
            case OpPushVariable: {
                step.variable = word();
                const TVarItem* name = m.NameLine(step.variable);
                if (!name) return false;
                if (VarPropertyIdOf(name->Code) == sysvar::Repetition) {
                    if (!name[1].Part) return false;
                } else {
                    step.value = variableAt(step.variable);
                    if (!step.value || step.value->DimCount > 1) return false;
                }
                use = {0, 1};
                break;
            }
            case OpPushElement:
            case OpCompoundElementTarget:
            case OpAssignElementTarget:
                step.variable = word();
                step.indexCount = word();
                if (op != OpPushElement) {
                    if (height != step.indexCount) return false;
                    ++targets;
                    targetIndices = step.indexCount;
                }
                step.value = variableAt(step.variable);
                if (!step.value || step.indexCount < 0 || step.indexCount > 4) return false;
                // Reads cover at most one dimension and one index.
                if (op != OpAssignElementTarget && (step.indexCount > 1 || step.value->DimCount > 1))
                    return false;
                use = op == OpPushElement             ? StackUse{step.indexCount, 1 - step.indexCount}
                      : op == OpCompoundElementTarget ? StackUse{step.indexCount, 2}
                                                      : StackUse{step.indexCount, 1};
                break;
            case OpAssignTarget:
            case OpCompoundTarget:
                if (height != 0) return false;
                ++targets;
                step.variable = word();
                step.value = variableAt(step.variable);
                if (!step.value || (op == OpCompoundTarget && step.value->DimCount > 1)) return false;
                use = {0, op == OpCompoundTarget ? 2 : 1};
                break;
            case OpStore:
            case OpStoreDelayed:
            case OpStoreCompound:
            case OpStoreElement:
            case OpStoreElementDelayed:
                // One target, below everything else, and the stored value a computed number or a
                // constant, never a reference or a range: those the general store treats apart.
                if (targets != 1 || height != targetIndices + 2 || previous == OpRange ||
                    (previous >= OpPushVariable && previous <= OpCompoundElementTarget))
                    return false;
                storeAt_ = at - 1;
                use = {height, 1 - height};
                break;
            default:
                if (!OperatorUse(op, use)) return false;
                step.op = AccumulatedOperator(op);
                step.indexCount = use.reads;
                break;
        }
        if (height < use.reads) return false;
        height += use.change;
        if (height > kMaxDepth) return false;
        depth_ = std::max(depth_, height + 1);
        steps_.push_back(step);
        Fold();
        previous = op;
    }
    return false;
}

void TRepeatCode::Fold() {
    const std::size_t n = steps_.size();
    if (n >= 3 && steps_[n - 1].op == OpRange && steps_[n - 2].op == OpPushInt &&
        steps_[n - 3].op == OpPushInt) {
        // A range of constants is the same at every repetition: it becomes one constant.
        NumberEntry& left = steps_[n - 3].constant;
        const NumberEntry& right = steps_[n - 2].constant;
        if (right.Kind != SkDouble && right.Kind != SkInt) return;
        ExtendRange(left, Number(left), Number(right), false);
        steps_.resize(n - 2);
        return;
    }
    if (n >= 2 && steps_[n - 1].op == OpPushElement && steps_[n - 1].indexCount == 1 &&
        steps_[n - 2].op == OpPushInt && steps_[n - 2].constant.Kind == SkRange &&
        steps_[n - 2].constant.IntValue == 0) {
        // A variable read through a range of constants: the range's walk is worked out once.
        Step& step = steps_[n - 2];
        step.walk = WalkOf(step.constant, step.constant.RangeEnd);
        step.op = kRangeElement;
        step.variable = steps_[n - 1].variable;
        step.value = steps_[n - 1].value;
        step.indexCount = 0;
        steps_.pop_back();
        return;
    }
    if (n >= 2 && steps_[n - 1].indexCount == 2 && steps_[n - 1].op != OpRange &&
        steps_[n - 1].right == Step::Right::Stack && IsOperatorStep(steps_[n - 1].op)) {
        // An operator on a constant number, or on a variable read, takes it from the step
        // instead of the stack.
        Step& step = steps_[n - 2];
        if (step.op == OpPushInt && (step.constant.Kind == SkDouble || step.constant.Kind == SkInt)) {
            step.right = Step::Right::Constant;
        } else if (step.op == OpPushVariable || step.op == kRangeElement) {
            step.right = Step::Right::Read;
            step.readOp = step.op;
        } else {
            return;
        }
        step.op = steps_[n - 1].op;
        step.indexCount = 2;
        steps_.pop_back();
    }
}

bool TRepeatCode::ReadStep(TExecDM& m, std::int32_t readOp, const Step& step, NumberEntry& out) {
    return readOp == kRangeElement ? ReadAt(*step.value, m.RangeElement(*step.value, step.walk), out)
                                   : Read(m, step, 0, nullptr, out);
}

bool TRepeatCode::Read(TExecDM& m, const Step& step, int indexCount, const NumberEntry* index,
                       NumberEntry& out) {
    if (!step.value) {
        out.SetInt(m.RepetitionIndex);
        return true;
    }
    return ReadAt(*step.value, m.DirectElement(*step.value, indexCount, index), out);
}

bool TRepeatCode::ReadAt(const TValData& v, std::int64_t i, NumberEntry& out) {
    if (i < 0) return false;
    const auto at = static_cast<std::size_t>(i);
    switch (v.ElemType) {
        case ValDouble:
            out.SetDouble(at < v.Current.Doubles.size() ? v.Current.Doubles[at] : 0.0);
            return true;
        case ValInt:
            out.SetInt(at < v.Current.Ints.size() ? v.Current.Ints[at] : 0);
            return true;
        default:
            return false;
    }
}

TRepeatCode::Outcome TRepeatCode::Run(TExecDM& m) {
    const std::int32_t base = m.StackHeight;
    if (base < 0 || base + depth_ >= TExecDM::kStackSize) return Outcome::General;
    NumberEntry* const s = stack_.data();
    int h = 0;
    for (const Step& step : steps_) {
        switch (step.op) {
            case OpPushInt:
                s[h++] = step.constant;
                break;
            case OpPushVariable:
            case kRangeElement:
                if (!ReadStep(m, step.op, step, s[h])) return Outcome::General;
                ++h;
                break;
            case OpPushElement: {
                NumberEntry value;
                if (!Read(m, step, step.indexCount, step.indexCount ? &s[h - 1] : nullptr, value))
                    return Outcome::General;
                h -= step.indexCount;
                s[h++] = value;
                break;
            }
            case OpAssignTarget:
            case OpAssignElementTarget:
            case OpCompoundTarget:
            case OpCompoundElementTarget: {
                NumberEntry& ref = s[h];
                ref.Kind = SkReference;
                ref.IntValue = step.variable;
                ref.IndexCount = static_cast<std::uint8_t>(step.indexCount);
                if (step.op == OpCompoundTarget || step.op == OpCompoundElementTarget) {
                    if (!Read(m, step, step.indexCount, step.indexCount ? &s[h - 1] : nullptr, s[h + 1]))
                        return Outcome::General;
                    ++h;
                }
                ++h;
                break;
            }
            case OpUnaryPlus:
            case OpNegate:
            case OpNot:
            case OpBitNot:
                if (!Resolve(m, s[h - 1])) return Outcome::General;
                Unary(step.op, s[h - 1]);
                break;
            case OpRange: {
                NumberEntry& right = s[h - 1];
                if (!Resolve(m, right)) return Outcome::General;
                const double r = Number(right);
                NumberEntry& left = s[h - 2];
                if (left.Kind != SkRange && left.Kind != SkDouble && left.Kind != SkInt)
                    return Outcome::General;
                ExtendRange(left, Number(left), r, false);
                --h;
                break;
            }
            case OpStore:
            case OpStoreDelayed:
            case OpStoreCompound:
            case OpStoreElement:
            case OpStoreElementDelayed: {
                // The general store works on the machine's stack: the entries go there as the
                // general loop would have left them.
                for (int i = 0; i < h; ++i)
                    static_cast<NumberEntry&>(m.Stack[static_cast<std::size_t>(base + i)]) = s[i];
                m.StackHeight = base + h;
                const std::uint32_t runs = m.RunsStarted;
                m.ProgramCounter = storeAt_ + 1;
                if (step.op == OpStoreElement || step.op == OpStoreElementDelayed) {
                    m.AssignElement(step.op == OpStoreElementDelayed);
                } else {
                    m.AssignValue(step.op);
                }
                m.ProgramCounter = storeAt_ + 3;
                m.PopValues(discard_);
                return m.RunsStarted == runs ? Outcome::Ran : Outcome::RanNested;
            }
            default:
                if (step.indexCount == 1) {
                    // A numeric function of one argument.
                    double r = 0;
                    if (!Resolve(m, s[h - 1]) || !QuietNumberFunction(step.op, Number(s[h - 1]), 0, r))
                        return Outcome::General;
                    s[h - 1].SetDouble(r);
                    break;
                }
                if (step.right != Step::Right::Stack) {
                    NumberEntry right = step.constant;
                    if (step.right == Step::Right::Read && !ReadStep(m, step.readOp, step, right))
                        return Outcome::General;
                    if (!Resolve(m, s[h - 1]) || !Binary(step.op, s[h - 1], right)) return Outcome::General;
                    break;
                }
                if (!Resolve(m, s[h - 2]) || !Resolve(m, s[h - 1]) || !Binary(step.op, s[h - 2], s[h - 1]))
                    return Outcome::General;
                --h;
                break;
        }
    }
    return Outcome::General;
}

}  // namespace tallisk
