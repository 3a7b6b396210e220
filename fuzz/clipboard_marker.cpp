// The clipboard's private type holds what any program may have put there: the marker must name a
// window by number or nothing, never more.
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/QzExe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::uint64_t window = 0;
    if (tallisk::ParseClipMarker(text, window) && tallisk::ClipMarkerText(window).size() > text.size())
        __builtin_trap();
    return 0;
}
