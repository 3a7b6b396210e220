/*
 * Takes command operands off the machine's stack: the height drops first, then the entry just
 * above the new top is read, after a reference or range there has been expanded. The typed pops
 * coerce their own copy of it.
 */
#include "machine/CommandArguments.h"

#include "machine/Exec.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"

namespace tallisk {

TObj* CommandPart(TExecDM& machine, std::int32_t operand) {
    if (operand == -1) return machine.CurrentPart;
    const TVarItem* target = machine.TargetLine(operand);
    return target ? target->Part : nullptr;
}

StackEntry PopArgument(TExecDM& machine) {
    // On an empty stack the height stays 0 and the entry above the top is still returned.
    if (machine.StackHeight > 0) --machine.StackHeight;
    if (machine.AboveTop().Kind == SkReference || machine.AboveTop().Kind == SkRange) machine.ExpandRange();
    return machine.AboveTop();
}

std::string PopText(TExecDM& machine) {
    StackEntry e = PopArgument(machine);
    CoerceToText(e);
    return e.TextValue;
}

double PopNumber(TExecDM& machine) { return EntryNumber(PopArgument(machine)); }

std::int32_t PopInt(TExecDM& machine) {
    StackEntry e = PopArgument(machine);
    CoerceToInt(e);
    return e.IntValue;
}

}  // namespace tallisk
