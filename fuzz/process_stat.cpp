// A process's status line as /proc shows it: the program's name in it is whatever that program
// chose, so the line may hold any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Launch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int parent = 0, session = 0;
    tallisk::platform::ParseProcessStat(std::string(reinterpret_cast<const char*>(data), size), parent, session);
    return 0;
}
