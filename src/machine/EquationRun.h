#pragma once
// The machine side of equations: the opcode that hands an equation statement's values to its
// record, which then solves the system the equation belongs to.

namespace tallisk {

// Installs the handler of the equation opcode (call once at start-up; the table is global).
void RegisterEquationHandlers();

}  // namespace tallisk
