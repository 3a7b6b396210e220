#pragma once
// The main window's module-wide state: the view transform, the repaint counters and the paths of
// the open board.  The flags that lower folders read as well (BoardRunning, BoardUpdatePending,
// DrawingToolsOn, DisplayPercent, FastDraw, StandaloneProgramMode) live in common/Globals.
#include <cstdint>
#include <string>

namespace tallisk {

// Repaint branches of the update cycle in progress; both branches are refused while above 0.
extern std::int32_t UpdateNesting;
// The part tree renders outside the window (printing, exports): paint requests repaint at once.
extern bool OffscreenRendering;
// The board runs without its drawing tools.
extern bool RuntimeOnlyBoard;

// Board coordinate = client coordinate + origin; a point of the shown part's frame times the
// scales is a board coordinate.
extern double ViewScaleX;
extern double ViewScaleY;
extern std::int32_t ViewOriginX;
extern std::int32_t ViewOriginY;
// The drawing engine shows a zoomed part of the page, magnified by these factors.
extern bool ViewZoomed;
extern double ZoomScaleX;
extern double ZoomScaleY;

// Folder of the program file, with a trailing separator.
extern std::string ProgramFolder;
extern std::string TempFolder;
// The open board's file; empty for a new board that was never saved.
extern std::string DocumentPath;
extern std::string DocumentsFolder;
extern std::string SettingsFilePath;
// A document the command line named that does not exist; start-up tells the user.
extern std::string MissingDocumentPath;
// The whole command line as start-up reads it (the "*****" new-board request lives there).
extern std::string StartCommandLine;
// "--open-menu" was among the arguments: the program starts with the board list.
extern bool OpenMenuAtStart;

// Handle sizes and pointer tolerances at the display scale: 24 x percent / 100.
std::int32_t HandleSize();
// The display scale measured at start (ignored unless positive).
void SetDisplayScalePercent(std::int32_t percent);
// Reads the program's arguments: the board to open (DocumentPath), the settings file, and
// "--open-menu" (the board list at start, in place of a board).
void TakeCommandLine(int argc, const char* const* argv);

}  // namespace tallisk
