/*
 * Turns folder texts, including ones written for another system, into "/" separated paths.
 * ResolveFolderPath works on the text alone once it has its base folders; the overload without
 * them collects the bases from the program's globals and system folders first. ProgramBaseFolder
 * derives a base folder from the settings file's place, and EnsureFolderExists is the one step
 * here that creates anything on disk.
 */
#include "files/Folders.h"

#include <algorithm>
#include <cctype>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/Shortcutfile.h"
#include "platform/Files.h"

namespace tallisk {

namespace {

// A path without a slash comes back unchanged and "/" stays "/", so repeated climbing stops there.
std::string ParentFolder(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return path;
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string JoinFolder(const std::string& base, const std::string& rest) {
    if (rest.empty()) return base;
    if (!base.empty() && base.back() == '/') return base + rest;
    return base + "/" + rest;
}

// "C:/A/B" or "//server/share/B": a path of another system.  Returns the components to keep.
bool ForeignAbsolute(const std::string& text, std::string& below) {
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
        std::size_t at = 2;
        while (at < text.size() && text[at] == '/') ++at;
        below = text.substr(at);
        return true;
    }
    if (text.rfind("//", 0) == 0) {
        const std::size_t host = text.find('/', 2);
        // The host is dropped and the share kept: "//server/share/B" leaves "share/B". A bare host
        // leaves nothing, which resolves to the documents folder itself.
        below = host == std::string::npos ? std::string() : text.substr(host + 1);
        return true;
    }
    return false;
}

}  // namespace

std::string ResolveFolderPath(const std::string& text, const TFolderBases& bases) {
    std::string path = text;
    std::replace(path.begin(), path.end(), '\\', '/');
    // Blank text means the desktop. Returning here also keeps path[0] below from reading an empty
    // string.
    if (path.find_first_not_of(' ') == std::string::npos) return bases.Desktop;
    if (path[0] == '.') {
        std::string base = bases.Base;
        while (true) {
            if (path.rfind("./", 0) == 0) {
                path.erase(0, 2);
            } else if (path.rfind("../", 0) == 0) {
                path.erase(0, 3);
                // Each leading "../" moves the base up one folder: "../../x" on "/a/b/c" gives
                // "/a/x".
                base = ParentFolder(base);
            } else {
                break;
            }
        }
        path = JoinFolder(base, path);
    } else {
        std::string below;
        // Components that would climb out of the documents folder are dropped.
        if (ForeignAbsolute(path, below)) {
            std::string kept;
            std::size_t start = 0;
            // The last component ends at the text's size, so start then becomes size + 1 and the
            // loop stops. "C:/A/../B" keeps "A/B": ".." is skipped without removing "A".
            while (start <= below.size()) {
                const std::size_t end = std::min(below.find('/', start), below.size());
                const std::string part = below.substr(start, end - start);
                if (!part.empty() && part != "." && part != "..") kept += (kept.empty() ? "" : "/") + part;
                start = end + 1;
            }
            path = JoinFolder(bases.Documents, kept);
        }
    }
    // The size test keeps the root "/" whole.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string ResolveFolderPath(const std::string& text) {
    TShortcutInfo info;
    TFolderBases bases;
    bases.Base = BaseFolder;
    bases.Desktop = DesktopFolderPath(info);
    bases.Documents = DocumentsFolderPath(info);
    return ResolveFolderPath(text, bases);
}

std::string ProgramBaseFolder(const std::string& settingsFilePath, const std::string& documentsFolder) {
    if (settingsFilePath.empty()) return JoinFolder(documentsFolder, "Tallisk");
    std::string folder = settingsFilePath;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    folder = ParentFolder(folder);
    const std::size_t slash = folder.find_last_of('/');
    // A settings file in a "設定" folder belongs to the folder above: "/d/設定/a.qzs" gives "/d".
    if (folder.substr(slash == std::string::npos ? 0 : slash + 1) == "設定") folder = ParentFolder(folder);
    return folder;
}

// True only when this call created the folder; one that already exists gives false, without a
// message.
bool EnsureFolderExists(const std::string& folder) {
    if (!DrawingToolsOn || StandaloneProgramMode || platform::DirectoryExists(folder)) return false;
    if (platform::MakeDirectories(folder)) return true;
    ShowErrorBox(folder + " の作成に失敗しました。");
    return false;
}

}  // namespace tallisk
