// Calls of user functions: the arguments become the values of the parameter variables, the
// statements that read them run, and the function variable's value is the call's value.
#include "machine/UserFunctions.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "expr/Opcode.h"
#include "machine/Exec.h"
#include "machine/ExecInternal.h"
#include "machine/RunCommands.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"

namespace tallisk {

using namespace exec_internal;

namespace {

// The element type a plain argument gives a parameter.
std::uint8_t ElementTypeOf(const StackEntry& e) {
    switch (e.Kind) {
        case SkDouble:
            return ValDouble;
        case SkInt:
            return ValInt;
        case SkString:
            return ValString;
        default:
            return ValUnset;
    }
}

// Whether the reference names something whose whole block an argument passes: a plain variable
// or the "@d" list of a part.
bool NamesBlock(TExecDM& m, std::int32_t variable) {
    const TVarItem* name = m.NameLine(variable);
    const TVarItem* target = m.TargetLine(variable);
    if (!name || !target) return false;
    const std::int32_t id = VarPropertyIdOf(name->Code);
    return (id == 0 && target->Value) || (id == 14 && target->Part);
}

// One argument (the top operand) into the parameter at the current repetition; true when the
// parameter changed.
bool PassArgument(TExecDM& m, TValData& p) {
    const std::int32_t top = m.StackHeight - 1;
    const StackEntry& entry = m.EntryAt(top);
    if (entry.Kind == SkReference && m.RepetitionIndex == 0 && NamesBlock(m, entry.IntValue))
        return CopyArrayArgument(m, p, top);

    const StackEntry argument = PopArgument(m);
    const std::uint8_t type = ElementTypeOf(argument);
    // Only a change between text and number converts; a numeric parameter keeps its own type.
    if (type != ValUnset && (type == ValString) != (p.ElemType == ValString)) p.ConvertType(type);
    if (p.Count != m.RepetitionCount) p.SetElementCount(m.RepetitionCount, &m);

    bool changed = false;
    if (m.RepetitionIndex == 0) {
        const StackEntry reset = p.ElemType == ValString ? StackEntry::Text({}) : StackEntry::Int(0);
        for (std::int32_t i = 1; i < p.Count; ++i) changed |= StoreElement(p.ElemType, p.Current, i, reset);
    }
    if (m.RepetitionIndex < p.Count)
        changed |= StoreElement(p.ElemType, p.Current, m.RepetitionIndex, argument);
    return changed;
}

}  // namespace

bool CopyArrayArgument(TExecDM& m, TValData& parameter, std::int32_t position) {
    const StackEntry ref = m.EntryAt(position);
    const std::int32_t bottom = m.OperandBottom(position);
    const TVarItem* name = m.NameLine(ref.IntValue);
    const TVarItem* target = m.TargetLine(ref.IntValue);
    if (!name || !target) {
        m.StackHeight = bottom;
        return false;
    }

    // The shape of the source.
    const int k = ref.IndexCount;
    ReferenceShape shape;
    if (!ShapeOfReference(*name, *target, k, shape)) {
        m.StackHeight = bottom;
        return false;
    }
    const std::uint8_t type = shape.Type;
    const int dims = shape.Dims;
    const std::int64_t* sizes = shape.Sizes;
    const TValBuffer* buffer = shape.Buffer;
    const std::vector<std::string>* lines = shape.Lines;

    const int used = std::min(k, dims);
    std::int64_t d = 1;
    for (int j = used; j < dims; ++j) d = SaturatingProduct(d, sizes[j]);

    // The indices, from the last (on top) down; an index beyond the dimensions is ignored, a
    // range gives its first value (the block is copied in the first repetition only).
    double index[4] = {0, 0, 0, 0};
    std::int32_t p = position - 1;
    for (int j = k - 1; j >= 0; --j) {
        const StackEntry ie = m.EntryAt(p);
        if (j >= used) {
            p = m.OperandBottom(p) - 1;
            continue;
        }
        if (ie.Kind == SkRange) {
            index[j] = ie.NumValue;
            --p;
        } else if (ie.Kind == SkReference) {
            // Resolving an index must not make the statement repeat.
            const std::int32_t count = m.RepetitionCount;
            std::int32_t b = p;
            index[j] = EntryNumber(m.EvaluateOperand(p, b));
            m.RepetitionCount = count;
            p = b - 1;
        } else {
            index[j] = EntryNumber(ie);
            --p;
        }
    }
    std::int64_t h = 0;
    for (int j = 0; j < used; ++j) {
        double x = std::isnan(index[j]) ? 0 : index[j];
        x = std::clamp(x, 0.0, static_cast<double>(sizes[j] - 1));
        h = h * sizes[j] + static_cast<std::int64_t>(std::floor(x));
    }
    m.StackHeight = bottom;

    if (parameter.ElemType != type) parameter.ConvertType(type);
    if (parameter.Count != d)
        parameter.SetElementCount(static_cast<int>(std::min<std::int64_t>(d, 0x7FFFFFFF)), &m);
    bool changed = false;
    const std::int64_t start = h * d;
    const std::int64_t n = std::min<std::int64_t>(d, parameter.Count);
    for (std::int64_t i = 0; i < n; ++i) {
        StackEntry element;
        if (lines) {
            const std::int64_t at = start + i;
            element = StackEntry::Text(at < static_cast<std::int64_t>(lines->size())
                                           ? (*lines)[static_cast<std::size_t>(at)]
                                           : std::string());
        } else {
            element = ElementEntry(type, *buffer, start + i);
        }
        changed |= StoreElement(parameter.ElemType, parameter.Current, i, element);
    }
    return changed;
}

void CallUserFunction(TExecDM& m) {
    const std::int32_t function = m.ReadOperand();
    const std::int32_t n = m.ReadOperand();
    if (m.ProgramCounter < 0) return;
    // The compiler never lets a call pass more arguments than there are scratch slots.
    if (n < 0 || n > TExecDM::kArgumentSlots) throw MachineFault(FaultKind::ArgumentOutOfRange);
    std::array<std::int32_t, TExecDM::kArgumentSlots> parameters{};
    for (std::int32_t a = 0; a < n; ++a) parameters[static_cast<std::size_t>(a)] = m.ReadOperand();
    if (m.ProgramCounter < 0) return;
    // The rest of the statement counts as repeating once.
    if (m.RepetitionCount == 0) m.RepetitionCount = 1;

    for (std::int32_t a = n - 1; a >= 0; --a) {
        TValData*& slot = m.ArgumentScratch[static_cast<std::size_t>(a)];
        slot = nullptr;
        const std::int32_t index = parameters[static_cast<std::size_t>(a)];
        const TVarItem* name = m.NameLine(index);
        TValData* parameter = name && VarPropertyIdOf(name->Code) == 0 ? m.TargetLine(index)->Value : nullptr;
        if (!parameter) {
            PopArgument(m);
            continue;
        }
        if (PassArgument(m, *parameter)) slot = parameter;
    }

    // Calls made by the statements that run below reuse the scratch slots: work from a copy.
    std::array<TValData*, TExecDM::kArgumentSlots> changed{};
    std::copy_n(m.ArgumentScratch.begin(), n, changed.begin());
    for (std::int32_t a = 0; a < n; ++a) {
        if (TValData* parameter = changed[static_cast<std::size_t>(a)])
            parameter->NotifyChanged(CauseFunctionArgument);
    }
    if (const TVarItem* target = m.TargetLine(function); target && target->Value)
        target->Value->NotifyChanged(CauseFunctionCall);

    m.PushReference(function, 0);
    --m.StackHeight;
    m.ExpandRange();
    ++m.StackHeight;
}

void RegisterUserFunctionHandlers() { SetOpHandler(OpCallFunction, CallUserFunction); }

}  // namespace tallisk
