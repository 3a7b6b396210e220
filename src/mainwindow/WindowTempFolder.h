#pragma once
// The window's temporary folder: kept between runs under the system's temporary path, so files
// that earlier runs left behind are cleared once they are a day off the clock.
#include <cstdint>
#include <string>

namespace tallisk {

// Makes (or takes, when it is already ours) the folder `base` + "/" + `name`, closed to others.
// Empty when it cannot be made, or when what stands there is not a folder of this user's own.
std::string OpenWindowTempFolder(const std::string& base, const std::string& name);

// Deletes the files of `folder` whose time stamp lies one day or more from `nowSeconds` (seconds
// since the epoch), in either direction.  Files that cannot be deleted stay.
void DeleteStaleTempFiles(const std::string& folder, std::int64_t nowSeconds);

}  // namespace tallisk
