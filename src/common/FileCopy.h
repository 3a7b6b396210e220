#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/Files.h"

namespace tallisk {

// Copies the rest of `input` into `output` from `position` on, in blocks of 256 KB, and advances
// `position`.  False without an input, or when a read fails or a write is short.
bool CopyStdioFileToHandle(std::FILE* input, platform::File& output, std::int64_t& position);

// Copies a file in blocks of 256 KB, reporting "ﾌｧｲﾙ複写中" with the percentage to the shared
// progress before each block.  The destination is created or emptied.
bool CopyFileWithProgress(const std::string& source, const std::string& destination);

// Whether two paths name the same file: equal texts, or one existing file under both names.
bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace tallisk
