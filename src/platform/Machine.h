#pragma once
#include <string>

namespace tallisk::platform {

// The computer's name as the system reports it (the host name); empty when it cannot be read.
std::string ComputerName();

// True when both paths name one existing file (the same file system object, whatever the names).
bool SameFileOnDisk(const std::string& a, const std::string& b);

}  // namespace tallisk::platform
