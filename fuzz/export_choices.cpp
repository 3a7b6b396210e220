// The export dialogs' stored choices and the size and loop texts they read; the body is shared with
// the tests' replay.
#include "MediaFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tallisk::fuzz::ExportChoices(data, size);
    return 0;
}
