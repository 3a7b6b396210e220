#include "machine/EquationRun.h"

#include <algorithm>
#include <vector>

#include "expr/Opcode.h"
#include "machine/EquationSolver.h"
#include "machine/Exec.h"
#include "machine/ValueConv.h"
#include "parts/Equation.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

// The stack slot the running statement reserved when it began: the highest slot below the top
// that names a run (a finished run clears its slot).
std::int32_t RunBase(const TExecDM& machine) {
    for (std::int32_t h = std::min(machine.StackHeight, TExecDM::kStackSize) - 1; h >= 0; --h) {
        if (machine.RunSlots.Part[static_cast<std::size_t>(h)]) return h;
    }
    return -1;
}

// Operand: the index of the record in the running part's equation list.  Pops the record's
// values (the first pushed is value 0), each resolved and read as a number, and solves.
void EquationOp(TExecDM& machine) {
    const std::int32_t index = machine.ReadOperand();
    TObj* const part = machine.CurrentPart;
    if (!part || index < 0 || index >= static_cast<std::int32_t>(part->EquationList.size())) return;
    TEquationData* record = part->EquationList[static_cast<std::size_t>(index)].get();
    if (!record) return;
    const std::int32_t count = std::clamp(record->ValueCount, 0, TEquationData::MaxStoredCount);
    // A record that asks for more values than the statement pushed reads no entry of an outer run.
    const std::int32_t floor = RunBase(machine) + 1;
    // Solve takes the values before it runs any statement: one buffer serves every equation.
    static std::vector<double> values;
    values.assign(static_cast<std::size_t>(count), 0.0);
    for (std::int32_t i = count - 1; i >= 0 && machine.StackHeight > floor; --i) {
        const std::int32_t top = machine.StackHeight - 1;
        const StackEntry& e = machine.Stack[static_cast<std::size_t>(top)];
        std::int32_t bottom = top;
        // Most values are plain numbers: read them without resolving.
        const double value = e.Kind == SkDouble ? e.NumValue
                             : e.Kind == SkInt  ? e.IntValue
                                                : machine.OperandNumber(top, bottom);
        machine.StackHeight = std::max(bottom, floor);
        values[static_cast<std::size_t>(i)] = value;
    }
    Solve(*record, &values);
}

}  // namespace

void RegisterEquationHandlers() { SetOpHandler(OpEquation, EquationOp); }

}  // namespace tallisk
