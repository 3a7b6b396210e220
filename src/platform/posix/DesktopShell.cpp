/*
 * Finds the user's desktop folder, from the environment, then the XDG user-dirs file, then a
 * Desktop folder under HOME, and makes a file there launchable by adding execute bits.
 */
#include "platform/DesktopShell.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace tallisk::platform {
namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

// A folder of ~/.config/user-dirs.dirs ("$HOME/Desktop" in double quotes), or empty.
std::string XdgUserDir(const std::string& key) {
    // An empty variable counts as unset.
    const std::string home = EnvOr("HOME", "/tmp");
    std::ifstream dirs(EnvOr("XDG_CONFIG_HOME", home + "/.config") + "/user-dirs.dirs");
    std::string line;
    const std::string prefix = key + "=";
    while (std::getline(dirs, line)) {
        // The key must start the line, so commented-out entries are passed over; the first match
        // wins.
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // The file is not run through a shell, so this one variable is expanded by hand, after the
        // quotes are off.
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        return value;
    }
    return {};
}

}  // namespace

std::string UserDesktopFolder() {
    if (const char* env = std::getenv("XDG_DESKTOP_DIR"); env && *env) return env;
    std::string folder = XdgUserDir("XDG_DESKTOP_DIR");
    if (folder.empty()) folder = EnvOr("HOME", "/tmp") + "/Desktop";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

bool MarkLaunchable(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    const mode_t mode = info.st_mode & 07777;
    // Whoever may read may also execute: 0644 becomes 0755 and 0640 becomes 0750.
    const mode_t execute =
        (mode & S_IRUSR ? S_IXUSR : 0) | (mode & S_IRGRP ? S_IXGRP : 0) | (mode & S_IROTH ? S_IXOTH : 0);
    return ::chmod(path.c_str(), mode | execute) == 0;
}

}  // namespace tallisk::platform
