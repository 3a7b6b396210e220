#include "machine/EquationRun.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "expr/Opcode.h"
#include "machine/EquationSolver.h"
#include "machine/Exec.h"
#include "machine/ExecServices.h"
#include "machine/OperatorsInternal.h"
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

// The numbers of the steps from `words` on, up to `most` of them, while they push whole numbers,
// four steps at a time on vectors; the rest is left to the caller.  Returns how many it took.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
std::size_t
TakeWholeNumbers(const std::int32_t* words, std::size_t most, double* out) {
    using Words = std::int32_t __attribute__((vector_size(32)));
    using Numbers = double __attribute__((vector_size(32)));
    // Opcodes in the even words, operands in the odd ones.
    const Words pushes = {OpPushInt, 0, OpPushInt, 0, OpPushInt, 0, OpPushInt, 0};
    const Words opcodes = {-1, 0, -1, 0, -1, 0, -1, 0};
    std::size_t n = 0;
    for (; n + 4 <= most; n += 4) {
        Words steps;
        std::memcpy(&steps, words + 2 * n, sizeof steps);
        const Words other = (steps ^ pushes) & opcodes;
        std::uint64_t lanes[4];
        std::memcpy(lanes, &other, sizeof lanes);
        if (lanes[0] | lanes[1] | lanes[2] | lanes[3]) break;
        const Numbers numbers =
            __builtin_convertvector(__builtin_shufflevector(steps, steps, 1, 3, 5, 7), Numbers);
        std::memcpy(out + n, &numbers, sizeof numbers);
    }
    return n;
}

}  // namespace

void RegisterEquationHandlers() { op_internal::InstallOwn(OpEquation, EquationOp); }

bool TakeConstantValues(TExecDM& machine, TEquationData& record) {
    TObj* const part = record.Owner;
    if (!EquationShortcuts().Enabled || !record.Gathered || !part || RunShared().TraceSwitch ||
        !op_internal::IsOwnHandler(OpEquation))
        return false;
    const std::int32_t count = record.ValueCount;
    // A run takes a slot and `count` entries, starts the run clock at height 0 and refuses to
    // propagate above the limit at its end: those runs are left to the machine.
    const std::int32_t height = machine.StackHeight;
    if (count < 0 || height <= 0 || height + 1 + count > TExecDM::kStackSize ||
        height + 1 > TExecDM::kPropagationLimit)
        return false;
    const std::vector<std::int32_t>& code = part->CodeList;
    const std::size_t size = code.size();
    auto pc = static_cast<std::size_t>(record.CodeIndex);
    if (record.CodeIndex < 0 || pc + 2 >= size || code[pc] != OpStatementBegin ||
        (static_cast<std::uint32_t>(code[pc + 1]) & HeaderRunning))
        return false;
    pc += 2;
    const std::int32_t* const words = code.data();
    const std::vector<double>& doubles = part->CodeRecords;
    const bool ownNegate = op_internal::IsOwnHandler(OpNegate);
    // Solve takes the values before anything else runs: one buffer serves every record.
    static std::vector<double> values;
    values.resize(static_cast<std::size_t>(count));
    double* const out = values.data();
    std::size_t n = 0;
    const auto limit = static_cast<std::size_t>(count);
    // Every step is an opcode with one operand word, except a negation.
    while (pc + 1 < size) {
        // Most steps push whole numbers: a run of them takes the short loops.
        const std::size_t taken = TakeWholeNumbers(words + pc, std::min(limit - n, (size - pc) / 2), out + n);
        n += taken;
        pc += 2 * taken;
        while (n < limit && pc + 1 < size && words[pc] == OpPushInt) {
            out[n++] = words[pc + 1];
            pc += 2;
        }
        if (pc + 1 >= size) break;
        const std::int32_t op = words[pc];
        const std::int32_t operand = words[pc + 1];
        if (op == OpPushInt || op == OpPushDouble) {
            if (n == limit) return false;
            const auto at = static_cast<std::size_t>(operand);
            out[n++] = op == OpPushInt ? operand : at < doubles.size() ? doubles[at] : 0.0;
            pc += 2;
            continue;
        }
        if (op == OpNegate && ownNegate && n > 0) {
            out[n - 1] = -out[n - 1];
            ++pc;
            continue;
        }
        pc += 2;
        // The statement must end by handing exactly its values to this record.
        if (op != OpEquation || pc >= size || words[pc] != OpStatementEnd || n != limit || operand < 0 ||
            static_cast<std::size_t>(operand) >= part->EquationList.size() ||
            part->EquationList[static_cast<std::size_t>(operand)].get() != &record)
            return false;
        // What the run leaves behind: its slot cleared, one more run begun.
        const auto slot = static_cast<std::size_t>(height);
        machine.RunSlots.Part[slot] = nullptr;
        machine.RunSlots.Position[slot] = 0;
        machine.RunSlots.Source[slot] = RunSource{};
        machine.RunSlots.Cause[slot] = CauseEquation;
        ++machine.RunsStarted;
        ++EquationShortcuts().StatementsTaken;
        Solve(record, &values);
        return true;
    }
    return false;
}

}  // namespace tallisk
