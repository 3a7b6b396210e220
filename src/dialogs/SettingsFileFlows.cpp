/*
 * Resolves which settings file the dialogs work with and resets or reloads the engine's settings.
 * A path that is empty or names no existing file falls back to the standard file, and the folder
 * and caption helpers build on that rule. Both reset functions first put the engine on a built-in
 * preset and then load a file over it, if that file exists.
 */
#include "dialogs/SettingsFileFlows.h"

#include "board/QzExe.h"
#include "board/SettingsFiles.h"
#include "common/Globals.h"
#include "container/PFile.h"
#include "container/PFileHeader.h"
#include "parts/Obj.h"
#include "platform/Files.h"

namespace tallisk {

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Indexed by TLoadChoice, from LoadInstalled to LoadSimple: LoadStandardHints (2) takes preset 2
// and LoadSimple (3) takes preset 1.
constexpr std::int32_t kPresetOfChoice[] = {0, 0, 2, 1};

}  // namespace

std::string InstalledSettingsPath() { return platform::ProgramFolder() + "/標準設定_Qz.qzs"; }

std::string StandardSettingsPath() { return ResolveSettingsPath("", true); }

std::string EffectiveSettingsPath(const std::string& currentPath) {
    return currentPath.empty() || !platform::FileExists(currentPath) ? StandardSettingsPath() : currentPath;
}

std::string SettingsDialogFolder(const std::string& currentPath) {
    const std::string folder = FolderOf(EffectiveSettingsPath(currentPath));
    if (!folder.empty() && platform::DirectoryExists(folder) &&
        platform::FileExists(EffectiveSettingsPath(currentPath)))
        return folder;
    const std::string base = BaseFolder.empty() ? platform::DocumentsFolder() : BaseFolder;
    return platform::DirectoryExists(base + "/設定") ? base + "/設定" : base;
}

// Without a slash, npos + 1 wraps to 0 and the whole path is returned.
std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::string FileTitleOf(const std::string& path) {
    const std::string name = FileNameOf(path);
    const std::size_t dot = name.find_last_of('.');
    // A name that only starts with a dot keeps it, so ".qzs" does not become empty.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string SaveSettingsCaption(const std::string& currentPath) {
    const bool none = currentPath.empty() || !platform::FileExists(currentPath);
    return "設定保存 - " + (none ? std::string("標準設定.qzs") : FileNameOf(currentPath));
}

void ResetSettingsByChoice(TQzExeDM& engine, std::int32_t choice, bool takeSize) {
    // Keeps the index within the four entries of kPresetOfChoice.
    if (choice < LoadInstalled || choice >= LoadFromFile) return;
    engine.ResetSettings(takeSize, kPresetOfChoice[choice]);
    if (choice != LoadInstalled) return;
    // The installed settings are read, but the standard file stays the current one.
    const std::string current = engine.Settings.SettingsPath;
    if (platform::FileExists(InstalledSettingsPath()))
        LoadSettingsFile(engine, InstalledSettingsPath(), false);
    engine.Settings.SettingsPath = current;
}

bool ResetToStandardSettings(TQzExeDM& engine, TObj* root) {
    engine.ResetSettings(false, 0);
    const std::string standard = StandardSettingsPath();
    if (platform::FileExists(standard)) LoadSettingsFile(engine, standard, false);
    // The settings are already reset here; false only says that the background did not change.
    if (!root || !root->PFile) return false;
    TPFileHeader& header = root->PFile->Header;
    // Compares the low 24 bits alone, and a board that is already white is not marked dirty.
    if ((header.BackgroundColor() & 0xFFFFFFu) == 0xFFFFFFu) return false;
    header.SetBackgroundColor(0xFFFFFFu);
    TObj::SetDirtyFlags(*root, 3);
    return true;
}

}  // namespace tallisk
