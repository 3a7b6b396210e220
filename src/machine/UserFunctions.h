#pragma once
// Calls of the functions that a part's script defines out of its own variables: a function
// variable F and its parameter variables F_1, F_2, ... .  A call assigns the arguments to the
// parameters, lets the ordinary change propagation recompute F and yields F's value.
#include <cstdint>

namespace tallisk {

class TExecDM;
class TValData;

// Installs the handler of the call opcode in the machine's opcode table.
void RegisterUserFunctionHandlers();

// The call: function variable, argument count n and the n parameter variables follow the
// opcode; the n arguments lie on the stack, the last on top.  Pushes F's value.
void CallUserFunction(TExecDM& machine);

// Copies the whole block that the reference at stack position `position` names (a variable or
// a part's "@d" list, with its index entries below it) into the parameter, and pops the
// reference with its index entries.  True when the parameter changed.
bool CopyArrayArgument(TExecDM& machine, TValData& parameter, std::int32_t position);

}  // namespace tallisk
