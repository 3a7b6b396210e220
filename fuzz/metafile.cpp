// Metafiles arrive from files, the clipboard and board files as any byte sequence: the reader
// loads them, and each loaded picture is played at a small size and at its own size (capped).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tallisk::platform::Metafile metafile;
    if (!metafile.Load(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    metafile.Play(17, 9);
    metafile.Play(std::min(metafile.Width(), 2000), std::min(metafile.Height(), 2000));
    return 0;
}
