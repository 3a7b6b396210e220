#pragma once
#include <cstddef>
#include <string>

namespace tallisk::platform {

// The computer's name as the system reports it (the host name); empty when it cannot be read.
std::string ComputerName();

// True when both paths name one existing file (the same file system object, whatever the names).
bool SameFileOnDisk(const std::string& a, const std::string& b);

// Fills `out` with `size` bytes from the kernel's cryptographic random source; false when it
// cannot (the bytes are then not to be used).
bool SecureRandomBytes(void* out, std::size_t size);

}  // namespace tallisk::platform
