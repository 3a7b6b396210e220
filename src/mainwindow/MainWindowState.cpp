/*
 * Holds the start values of the main window's shared variables, an unscaled and unshifted view
 * with empty paths, and fills the paths and the start flag from the program's arguments.
 */
#include "mainwindow/MainWindowState.h"

#include <string_view>
#include <vector>

#include "common/CommandLine.h"
#include "common/Globals.h"
#include "parts/ObjHitTest.h"

namespace tallisk {

std::int32_t UpdateNesting = 0;
bool OffscreenRendering = false;
bool RuntimeOnlyBoard = false;
double ViewScaleX = 1.0;
double ViewScaleY = 1.0;
std::int32_t ViewOriginX = 0;
std::int32_t ViewOriginY = 0;
bool ViewZoomed = false;
double ZoomScaleX = 1.0;
double ZoomScaleY = 1.0;
std::string ProgramFolder;
std::string TempFolder;
std::string DocumentPath;
std::string DocumentsFolder;
std::string MissingDocumentPath;
std::string SettingsFilePath;
std::string StartCommandLine;
bool OpenMenuAtStart = false;

std::int32_t HandleSize() { return SelectionHandleSize(); }

void SetDisplayScalePercent(std::int32_t percent) {
    if (percent > 0) DisplayPercent = percent;
}

void TakeCommandLine(int argc, const char* const* argv) {
    std::vector<const char*> kept;
    OpenMenuAtStart = false;
    for (int i = 0; i < argc; ++i) {
        // Index 0 is the program itself and is kept whatever it reads. The switch is taken out
        // before the line is rebuilt, so the path parser never sees it: "prog --open-menu a.jpeg"
        // is parsed as "prog a.jpeg".
        if (i > 0 && std::string_view(argv[i]) == "--open-menu")
            OpenMenuAtStart = true;
        else
            kept.push_back(argv[i]);
    }
    StartCommandLine = CommandLineFromArguments(static_cast<int>(kept.size()), kept.data());
    const CommandLinePaths paths = ParseCommandLine(StartCommandLine);
    DocumentPath = paths.Document;
    SettingsFilePath = paths.Settings;
    MissingDocumentPath = paths.Missing;
}

}  // namespace tallisk
