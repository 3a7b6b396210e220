// Text from old records and exported files arrives in any byte sequence.
#include "platform/Codec.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string utf8 = tallisk::platform::Cp932ToUtf8(bytes);
    tallisk::platform::Utf8ToCp932(utf8);
    tallisk::platform::Utf16ToUtf8(tallisk::platform::Utf8ToUtf16(bytes));
    return 0;
}
