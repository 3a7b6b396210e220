/*
 * Runs the handler registrations of the machine in one fixed sequence, the operators first. That
 * first call also brings in the numeric, string and date functions, which therefore have no call
 * here.
 */
#include "machine/MachineStartup.h"

#include "machine/DrawCommands.h"
#include "machine/EquationRun.h"
#include "machine/Operators.h"
#include "machine/RunCommands.h"
#include "machine/SetGet.h"
#include "machine/ToolCommands.h"
#include "machine/UserFunctions.h"

namespace tallisk {

void StartMachineHandlers() {
    RegisterOperatorHandlers();
    RegisterSetGetHandlers();
    RegisterUserFunctionHandlers();
    RegisterRunCommandHandlers();
    RegisterDrawCommandHandlers();
    RegisterToolCommandHandlers();
    RegisterEquationHandlers();
}

}  // namespace tallisk
