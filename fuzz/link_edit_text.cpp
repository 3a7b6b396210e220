// The link-edit text another window sends after a save, as any peer may send it: a part path and a
// file, or nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/LinkEdit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parts = tallisk::ParseLinkEditText(text);
    // What was read is all in the text, after its marker.
    if (parts && parts->PartPath.size() + parts->FilePath.size() + 10 > text.size()) __builtin_trap();
    return 0;
}
