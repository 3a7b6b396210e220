#pragma once
// What the settings dialog's file buttons and the load and save panels do with settings files,
// apart from their widgets: which folder the file dialogs start in, the save panel's caption, and
// the loads and resets each choice runs.
#include <cstdint>
#include <string>

namespace tallisk {

class TObj;
class TQzExeDM;

// The settings as installed, beside the program.
std::string InstalledSettingsPath();
// The standard settings file ("標準設定.qzs" in the settings folder).
std::string StandardSettingsPath();
// The path the file dialogs and captions go by: the current settings file, or the standard one when
// there is none or it does not exist.
std::string EffectiveSettingsPath(const std::string& currentPath);
// The folder the file dialogs start in: the effective settings file's folder when it exists, else
// the settings folder when it exists, else the base folder.
std::string SettingsDialogFolder(const std::string& currentPath);
// A path's file name, and the same without its extension.
std::string FileNameOf(const std::string& path);
std::string FileTitleOf(const std::string& path);
// "設定保存 - " and the effective settings file's name.
std::string SaveSettingsCaption(const std::string& currentPath);

// The load panel's choices, top to bottom.
enum TLoadChoice : std::int32_t {
    LoadInstalled = 0,
    LoadStandardNoHints = 1,
    LoadStandardHints = 2,
    LoadSimple = 3,
    LoadFromFile = 4,
};
// Carries out a reset choice of the load panel (not LoadFromFile) with the take-size check box.
void ResetSettingsByChoice(TQzExeDM& engine, std::int32_t choice, bool takeSize);
// "標準に戻す": the built-in standard, then the standard file when there is one (sizes kept), and a
// white board background.  True when the background colour changed.
bool ResetToStandardSettings(TQzExeDM& engine, TObj* root);

}  // namespace tallisk
