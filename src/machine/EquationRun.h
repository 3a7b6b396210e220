#pragma once
// The machine side of equations: the opcode that hands an equation statement's values to its
// record, which then solves the system the equation belongs to.

namespace tallisk {

class TExecDM;
class TEquationData;

// Installs the handler of the equation opcode (call once at start-up; the table is global).
void RegisterEquationHandlers();

// Hands a gathered record the values of its statement without running it, when the statement's
// code only pushes constants (whole numbers, stored doubles and their negations) and gives them to
// this record, and running it would change nothing else.  False, with nothing touched, leaves the
// statement to the machine.
bool TakeConstantValues(TExecDM& machine, TEquationData& record);

}  // namespace tallisk
