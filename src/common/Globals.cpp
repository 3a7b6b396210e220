#include "common/Globals.h"

#include "platform/Files.h"

namespace tallisk {

std::string ProgramTempFolder = platform::DefaultProgramTempFolder();
std::string BaseFolder;
std::int32_t DisplayPercent = 100;
std::int32_t FontProbePercent = 100;
bool FastDraw = false;
bool DrawingToolsOn = false;
bool StandaloneProgramMode = false;
std::int32_t WorkNesting = 0;
std::uint8_t BoardRunning = 0;
bool BoardUpdatePending = false;
bool RunInProgress = false;

}  // namespace tallisk
