#pragma once
// Folder settings as the user typed them, turned into full paths, and the working folders made at
// start-up.
#include <string>

namespace tallisk {

// Where a folder setting is resolved: the program's base folder for relative settings, the
// desktop for an empty one and the documents folder for settings stored on another system.
struct TFolderBases {
    std::string Base;
    std::string Desktop;
    std::string Documents;
};

// The full path of a folder setting.  Relative settings ("./data", "../x") are relative to the base
// folder; "\" counts as "/" (boards from Windows carry it); a drive-letter or network path from
// another system keeps its components below the user's documents folder, so that a stored setting
// never points outside the user's folders.
std::string ResolveFolderPath(const std::string& text, const TFolderBases& bases);
// The same with the program's base folder, the desktop and the documents folder.
std::string ResolveFolderPath(const std::string& text);

// The program's base folder, which holds the user's boards above the settings folder: "Tallisk" under
// the documents folder, or, when the program was started with a settings file, that file's folder
// (its parent when the folder is the settings folder "設定").
std::string ProgramBaseFolder(const std::string& settingsFilePath, const std::string& documentsFolder);

// Makes a missing working folder (and its parents) while the board may be edited.  True only when
// the folder was made now; a failure shows "<folder> の作成に失敗しました。".
bool EnsureFolderExists(const std::string& folder);

}  // namespace tallisk
