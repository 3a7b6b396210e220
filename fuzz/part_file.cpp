// A part file another running window handed over: any bytes, read as the receiver reads them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/PartTransfer.h"
#include "parts/Obj.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = tallisk::platform::MemoryFileWith(
        "fuzz.bhn", std::string_view(reinterpret_cast<const char*>(data), size));
    if (!file) return 0;
    const auto part = tallisk::ReadPartFile(*file);
    // A part comes only with a kind: a file that holds no board yields none.
    if (part && part->Kind == 0) __builtin_trap();
    return 0;
}
