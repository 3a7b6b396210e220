#pragma once
#include <string>

namespace tallisk::platform {

// Writes `data` into `path`, made anew or emptied, readable and writable by the user alone (also
// when it existed with a wider mode).  A link at `path` is not followed.
bool WritePrivateFile(const std::string& path, const std::string& data);

}  // namespace tallisk::platform
