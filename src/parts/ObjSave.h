#pragma once
#include <cstdint>
#include <string>

namespace tallisk {

class TObj;
class TVFile;

// The recompression quality that a board's `SaveOptions` ask for: 100 - 5 x level when bit 16 is
// set (not below 0), else -1.
std::int32_t RecompressQuality(std::uint32_t saveOptions);

// Writes a copy of a part (a root of its own) as a part file, with the board's pen layers for as
// many pages as the part has.  0 or the writer's result.
std::int32_t SavePartFile(TObj& copy, const std::string& path, TObj& boardRoot);

}  // namespace tallisk
