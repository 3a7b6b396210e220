#pragma once
// The start-up's decisions that need no window: the size of a new board and the new-board tokens
// of the command line.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "imaging/Rect.h"

namespace tallisk {

class TObj;

// A new board takes the monitor's size, divided by 2, 3, ... (up to 99) until neither side
// exceeds 2048; 800 x 600 without a monitor size.
void NewBoardSizeFor(std::int32_t monitorWidth, std::int32_t monitorHeight, std::int32_t& width,
                     std::int32_t& height);

// What "*****" on the command line asks for: a width, a height and a title after "***** ".  The
// size counts only when both numbers are above 0; the title is the rest of the line.
struct TNewBoardRequest {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::string Title;
};
TNewBoardRequest ParseNewBoardRequest(const std::string& commandLine);

// "****" and "*****" start new boards; "*****" may carry a size and title.
inline bool IsNewBoardToken(const std::string& path) { return path == "****" || path == "*****"; }

// The program's own helper instances carry "/*" and a digit as their first argument after the
// program's path: 0 plain, 1 the file-loading instance, 2 the camera server.  -1 for a program
// started by the user.
std::int32_t HelperInstanceKind(const std::string& commandLine);
// What a helper instance's command line carries behind its mark ("/*2 ..."), blanks kept.
std::string HelperInstanceText(const std::string& commandLine);

// "/EditLink*" followed by the part name, ":" and the asking instance's window in decimal: this
// instance edits that part's file on the other instance's behalf.
struct TLinkEditRequest {
    std::string Name;
    std::int64_t Parent = 0;
};
std::optional<TLinkEditRequest> ParseLinkEditRequest(const std::string& commandLine);

// The document and settings file start-up works with: a shortcut stands for its target (a
// settings file target becomes the settings file), a shared page file is always the document.
// `readShortcut` gives a shortcut's target, or nothing when it cannot be read.
struct TStartPaths {
    std::string Document;
    std::string Settings;
};
void ResolveStartPaths(TStartPaths& paths,
                       const std::function<std::optional<std::string>(const std::string&)>& readShortcut);

// The working folders made under the program's documents folder for the editing program.
inline constexpr const char* WorkingSubfolders[] = {"メール送信用", "設定", "記録"};

// The zoom a board was saved with, in 1/65536 of the view image (left, top, right, bottom), as a
// rectangle of a view image of `width` x `height`; nothing for the whole image.
std::optional<IntRect> StoredZoomRect(const std::array<std::int32_t, 4>& fraction, std::int32_t width,
                                      std::int32_t height);

// The editing program is "tallisk" (in any case); a program of any other name is a board saved
// as a program of its own, or a player.
bool IsEditingProgram(const std::string& programPath);

// How the window runs the board it opened.
struct TStartModes {
    bool DrawingTools = true;
    // A standalone program's board: the editing that would change the program is refused.
    bool StandaloneProgram = false;
    // Only the board's own scripts run: no drawing tools, no saving.
    bool RuntimeOnly = false;
    friend bool operator==(const TStartModes&, const TStartModes&) = default;
};
// The board a program carries: with option bit 27 a runtime-only board, else a standalone-program
// board with its drawing tools.
TStartModes ModesForProgramBoard(std::uint32_t boardOptions);
// Under any name but the editing program's, a board with drawing tools is a standalone-program
// board and one without them runtime-only.
TStartModes ModesUnderProgramName(TStartModes modes, bool editingProgram);
// The board a standalone program starts with, given `own`, the board it carries: a runtime-only
// board runs as it is; any other takes the update board beside the program instead when that file
// opens, and keeps its own (saying so) when it does not.  `modes` become the board's.
std::unique_ptr<TObj> StartProgramBoard(std::unique_ptr<TObj> own, const std::string& programPath,
                                        TStartModes& modes);
// Whether the board's file name stays the document: a file that could only be read is not saved
// over, except the board a standalone program carries, whose saves go to its update board.
bool KeepsDocumentPath(bool readOnlyContainer, bool programBoard, const TStartModes& modes);

// The main command dialog's caption.
std::string MainDialogCaption(bool standaloneProgram);

}  // namespace tallisk
