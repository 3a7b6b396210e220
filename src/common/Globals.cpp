/*
 * Defines the shared process-wide values with what they hold until their owners set them; the
 * temporary folder and the colour samples are computed by calls during static initialisation, so
 * static initialisers elsewhere must not count on them.
 */
#include "common/Globals.h"

#include "common/Colors.h"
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
std::int32_t RefusedPicturePages = 0;
bool RunInProgress = false;
std::array<std::uint32_t, 256> ColorSamples = [] {
    std::array<std::uint32_t, 256> samples{};
    for (int i = 0; i < 256; ++i) samples[static_cast<std::size_t>(i)] = FixedPaletteColor(i);
    return samples;
}();
std::int32_t MinVisibleAlpha = 2;

}  // namespace tallisk
