#pragma once
// The page commands of scripts: "@Run", "@Stop", "@Goto" and "@SetPageTime", and the operand
// helpers that every object command shares.
#include <cstdint>
#include <string>

#include "machine/StackEntry.h"

namespace tallisk {

class TObj;
class TExecDM;

// Installs the handlers of the page commands in the machine's opcode table.
void RegisterRunCommandHandlers();

// The part an object command acts on: the running part for -1, else the part held by the
// reference pair whose name line is at `operand` in the running part's variable list; null
// when there is none.
TObj* CommandPart(TExecDM& machine, std::int32_t operand);

// Pops the top argument, a reference or range resolved to its value at the current repetition
// (which may raise the repetition count).
StackEntry PopArgument(TExecDM& machine);
std::string PopText(TExecDM& machine);
double PopNumber(TExecDM& machine);
std::int32_t PopInt(TExecDM& machine);

// Page times are given in seconds and kept in whole milliseconds: trunc(seconds × 1000 + 0.5),
// held to the int32 range (NaN gives 0).
std::int32_t PageTimeMs(double seconds);

}  // namespace tallisk
