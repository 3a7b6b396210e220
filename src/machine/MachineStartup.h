#pragma once

namespace tallisk {

// Installs every opcode handler of the operators, functions and commands.  Called once at
// start-up after the script machine exists.
void StartMachineHandlers();

}  // namespace tallisk
