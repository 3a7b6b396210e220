#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace tallisk {

// Process-wide values that the main window and the run engine own and set, and that lower folders
// read.  They live here because the lower folders cannot reach the forms that own them.

// The program's own folder under the system's temporary folder.  Start-up sets it (and removes
// files older than a day); containers make their working files there and create it when missing.
extern std::string ProgramTempFolder;
// The program's base folder, set once at start-up; used when a board has no file name yet.
extern std::string BaseFolder;
// Display-scale percentage recorded at start-up (100 without scaling).  Form scaling may replace it
// once by FontProbePercent.
extern std::int32_t DisplayPercent;
// Width of the sharing form's probe edit × 100 / 200, set when that form is created while
// DisplayPercent is 100; read by form scaling.
extern std::int32_t FontProbePercent;
// Transformed drawing takes the nearest pixel instead of a bilinear sample while set.
extern bool FastDraw;
// The open board may be edited with the drawing tools; saves write page layers and board
// settings only while set.
extern bool DrawingToolsOn;
// The board runs as a standalone program; the last saved file name is not stored meanwhile.
extern bool StandaloneProgramMode;
// Long operations in progress (saves, pastes, dialogs); the update cycle repaints only at 0.
extern std::int32_t WorkNesting;
// Set while a board runs (from BeginRun to the end of the run).
extern std::uint8_t BoardRunning;
// The next run tick runs the main window's update cycle.
extern bool BoardUpdatePending;
// The pages of a picture named as the document that was too large to become the board (0: none);
// the add/replace panel that then offers the picture asks the user to choose, once.
extern std::int32_t RefusedPicturePages;
// Set while a run is in progress; ServiceDuringWork yields the processor now and then meanwhile.
extern bool RunInProgress;
// The colour dialog's 256 samples (0x00RRGGBB), the fixed palette at start-up; the user may
// replace them for the run of the program.  They are not stored.
extern std::array<std::uint32_t, 256> ColorSamples;
// The smallest alpha that still shows a pixel on this display: 2 with 32-bit colour, 5 otherwise.
extern std::int32_t MinVisibleAlpha;

}  // namespace tallisk
