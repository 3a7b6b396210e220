#pragma once
#include <cstddef>
#include <cstdint>

namespace tallisk::fuzz {

// A fuzz target built into the replay program: its name and its entry.
struct ReplayTarget {
    const char* Name;
    int (*Run)(const std::uint8_t* data, std::size_t size);
};
extern const ReplayTarget ReplayTargets[];
extern const std::size_t ReplayTargetCount;

}  // namespace tallisk::fuzz
