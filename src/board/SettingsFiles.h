#pragma once
// Settings files (".qzs"): the header string "QzConfigData 1.0" followed by the board settings
// record.  Three of them, in the settings folder, are the presets; the command line and the
// settings dialog name others.
#include <cstdint>
#include <string>

namespace tallisk {

class TQzExeDM;

// The settings folder: "設定" in the program's folder under the documents.
std::string SettingsFolder();
// The file of a preset: 0 the standard settings, 1 simple operation, 2 with hints.
std::string PresetSettingsPath(std::int32_t preset);
// The file an operation works on: an empty path is the standard settings (when saving, "*" and
// "*2" are presets 1 and 2; when loading, a file that does not exist is the standard settings).
// The presets lie in the program's folder itself while the settings folder is missing.
std::string ResolveSettingsPath(const std::string& path, bool saving);

// Writes the engine's settings (never its window rectangle) into a settings file; the path becomes
// the current settings path.  With `makeShortcut` a shortcut to it goes on the desktop.  False
// when the file cannot be written (the error is shown).
bool SaveSettingsFile(TQzExeDM& engine, const std::string& path, bool makeShortcut);
// Reads a settings file into the engine's settings; the path becomes the current settings path.
// Without `withWindow` the board size, window state, monitor and window rectangle stay.  A file
// that is not a settings file changes nothing else.  False when nothing was read.
bool LoadSettingsFile(TQzExeDM& engine, const std::string& path, bool withWindow);
// The start mode a settings file keeps (0 when the file is not a settings file), and changing only
// that byte in the file.
std::uint8_t ReadSettingsStartMode(const std::string& path);
bool WriteSettingsStartMode(const std::string& path, std::uint8_t mode);

}  // namespace tallisk
