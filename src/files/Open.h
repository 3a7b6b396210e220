#pragma once
// Files opened as the board, the folder button, and lists of files handed to the import.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/BoardSettings.h"
#include "files/Save.h"

namespace tallisk {

class TObj;

// What opening reads and changes of the main window.
struct TOpenContext {
    TSaveContext* Save = nullptr;  // the open board and its file
    bool BoardModified = false;
    // Makes the part the open board (fitting the window); the main window owns it from then on.
    std::function<void(std::unique_ptr<TObj>)> SetCurrentBoard;
    // The main window's pending drop list, which the dropped-file import (command 11) works off.
    std::vector<std::string>* PendingDrops = nullptr;
    // A new board for a presentation file, to show it behind: null when the file is none (or the
    // board is joined to a server, whose boards could not show it).
    std::function<std::unique_ptr<TObj>(const std::string&)> PresentationBoard;
    // Links the presentation to the board now shown and turns its page to the linked program.
    std::function<void(const std::string&)> LinkPresentation;
};

// Replaces the open board by the file: a board document, a picture as a new board of its size, or
// a presentation shown behind a new board.
// False when the file could not be opened or the user kept the open board.
bool OpenFileAsBoard(TOpenContext& context, const std::string& path);

// A JPEG board that did not open (cut short, its directory damaged, or of a newer version) is no
// picture to open in its place: saving that picture would put it over the board for good.  True
// for such a file, after saying so unless the reader already has.
bool RefuseUnreadableBoard(const std::string& path);

// The files the user picks in the open dialog of the title (pictures and boards first); empty when
// cancelled.
std::vector<std::string> AskFilesToOpen(const std::string& title);
// Where the main window's file-open dialog starts: FileOpenDialogFolder (board/BoardSettings.h),
// or the file-loading folder while that is empty.
std::string FileOpenDialogStart();
// The folder of `chosen` becomes where the next file-open dialog starts.
void RememberFileOpenFolder(const std::string& chosen);
// The files the user picks are handed to the dropped-file import.
void ShowAddFilesDialog(TOpenContext& context);
// Hands the existing files of the list to the dropped-file import; nothing when none exists.
void QueueDroppedFileList(TOpenContext& context, const std::vector<std::string>& paths);
// Shows the folder-button folder of the settings in the desktop's file browser; nothing in a board
// that runs as its own program.
void OpenFolderButtonFolder();

}  // namespace tallisk
