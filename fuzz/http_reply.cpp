// A web page's bytes for a script's fetch come from any server.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/ConnectToNet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tallisk::SplitReplyLines(tallisk::DecodeHttpReply(bytes));
    tallisk::EncodeHttpUrl(bytes);
    return 0;
}
