// The drag data of a part dragged out of another window, as any program may offer it: a window
// number and a token, or nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/PartTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::uint64_t window = 0;
    std::string token;
    if (tallisk::ParsePartDragOffer(text, window, token) &&
        (token.empty() || std::to_string(window).size() + 1 + token.size() != text.size()))
        __builtin_trap();
    return 0;
}
