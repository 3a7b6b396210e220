#pragma once
#include <string>

namespace tallisk::platform {

// The user's desktop folder (XDG_DESKTOP_DIR, else ~/Desktop).
std::string UserDesktopFolder();

// Lets the desktop start a launcher file: adds execute permission wherever read permission is
// given.  False when the file's mode could not be changed.
bool MarkLaunchable(const std::string& path);

}  // namespace tallisk::platform
