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
    // An offer read is a window number in decimal digits (leading zeros allowed), one blank and a
    // token that is the whole rest.
    if (tallisk::ParsePartDragOffer(text, window, token)) {
        const std::size_t blank = text.size() - token.size() - 1;
        if (token.empty() || text[blank] != ' ' || blank == 0 ||
            text.find_first_not_of("0123456789") != blank || std::stoull(text.substr(0, blank)) != window)
            __builtin_trap();
    }
    return 0;
}
