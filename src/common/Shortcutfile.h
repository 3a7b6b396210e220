#pragma once
#include <cstdint>
#include <string>

namespace tallisk {

// A shortcut as the program reads and writes it.  Shortcuts are desktop entry files
// (".desktop"): an application entry starts the target with the arguments, a link entry opens a
// URL.
struct TShortcutInfo {
    std::string Target;       // file or program the shortcut starts, or the URL of a link entry
    std::string Arguments;    // parameter text: blanks separate, double quotes group
    std::string Description;  // the entry's comment
    std::int32_t IconIndex = 0;
    std::string IconFile;  // empty: the target's icon
    std::string WorkingFolder;
    std::int32_t ShowCommand = 0;  // 1 = normal
    std::string DesktopFolder;     // filled by DesktopFolderPath
    std::string DocumentsFolder;   // filled by DocumentsFolderPath
};

// Writes a shortcut to `linkPath`.  With `updateExisting` the keys of an existing entry that the
// record does not set (its name, for one) are kept.  False when the file cannot be written.
bool WriteShortcut(const TShortcutInfo& info, const std::string& linkPath, bool updateExisting);
// Reads a shortcut into the record (all fields emptied first).  Nothing in the file is run.
// False when the file cannot be read or holds no desktop entry.
bool ReadShortcut(TShortcutInfo& info, const std::string& linkPath);

// The user's desktop and documents folders, also stored into the record.
std::string DesktopFolderPath(TShortcutInfo& info);
std::string DocumentsFolderPath(TShortcutInfo& info);

// The path for display: a path inside the documents folder comes back beginning with the
// documents folder's own name; any other path unchanged.
std::string StripDocumentsFolder(const std::string& path);

}  // namespace tallisk
