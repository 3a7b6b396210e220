#pragma once
// The page commands of scripts: "@Run", "@Stop", "@Goto" and "@SetPageTime".
#include <cstdint>
#include <string>

#include "machine/CommandArguments.h"

namespace tallisk {

class TObj;
class TExecDM;

// Installs the handlers of the page commands in the machine's opcode table.
void RegisterRunCommandHandlers();

// Page times are given in seconds and kept in whole milliseconds: trunc(seconds × 1000 + 0.5),
// held to the int32 range (NaN gives 0).
std::int32_t PageTimeMs(double seconds);

}  // namespace tallisk
