#pragma once
// What the board list's commands do with a listed file: which commands a part offers, the file a
// command works on, renaming with a fresh date, and the desktop entry that starts it.
#include <string>

#include "common/Shortcutfile.h"

namespace tallisk {

class TObj;

// Which commands a part of the list offers.
struct TOpenMenuEnabling {
    bool Open = false;
    bool OpenNewWindow = false;
    bool Shortcut = false;
    bool DeleteAndRename = false;
};
TOpenMenuEnabling OpenMenuEnabling(const TObj* part);

// The file a command works on, as far as the part alone tells it: a board's path, a settings
// file's path, "*" (new board), "**" (new transparent board), "?" (the open-file button) or
// "settings" for the settings button; empty for a part that is none of the list's.
std::string OpenMenuTargetOf(const TObj& part);

// The new name a rename answer gives: trimmed, without the characters file names may not hold
// (. ? " \ : * / < > |), "_" when nothing is left.
std::string CleanRenameAnswer(const std::string& answer);
// `folder`/`name``extension`, or with "_0" … "_999" appended while the name is taken.
std::string FreeRenameTarget(const std::string& folder, const std::string& name,
                             const std::string& extension);
// Renames the listed file after the user's answer (kept when the answer equals the old name) and
// sets its date to now.  The path the file has afterwards; empty when renaming failed (`error`
// then holds the message box's text).
std::string RenameListedFile(const std::string& target, const std::string& answer, std::string& error);

// The desktop entry for a target: the record and the entry's file name without extension.
struct TOpenMenuShortcut {
    TShortcutInfo Info;
    std::string LinkName;
};
TOpenMenuShortcut OpenMenuShortcutFor(const std::string& target, const std::string& settingsPath,
                                      const std::string& programPath);

}  // namespace tallisk
