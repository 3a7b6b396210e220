#pragma once
#include <cstdint>
#include <string>

#include "machine/StackEntry.h"

namespace tallisk {

class TExecDM;
class TObj;

// The arguments of the object commands and functions, taken off the machine's stack.

// The part that an object command's target word names: -1 the running part, else the target of
// that reference pair of the running part's variable list (none when the pair has no part).
TObj* CommandPart(TExecDM& machine, std::int32_t operand);

// Pops the top argument, a reference or range resolved to its value at the current repetition
// (which may raise the repetition count).
StackEntry PopArgument(TExecDM& machine);
std::string PopText(TExecDM& machine);
double PopNumber(TExecDM& machine);
std::int32_t PopInt(TExecDM& machine);

}  // namespace tallisk
