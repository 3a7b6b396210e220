#pragma once
#include <string>

namespace tallisk::platform {

// Lets everyone who may read the file also run it, within the process's file-creation mask (as
// a newly made program file would be).  False when the mode could not be set.
bool MakeExecutable(const std::string& path);

}  // namespace tallisk::platform
