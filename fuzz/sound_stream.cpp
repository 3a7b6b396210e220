// A reader of outside input of the media; the body is shared with the tests' replay.
#include "MediaFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tallisk::fuzz::SoundStream(data, size);
    return 0;
}
