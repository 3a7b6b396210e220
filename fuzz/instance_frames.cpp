// Another instance's bytes on the window's socket.  The first byte chooses how the rest arrives:
// all at once or in pieces of 1..255 bytes, as a stream socket may cut it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/InstanceChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] == 0 ? size : data[0];
    tallisk::platform::InstanceFrameDecoder decoder;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    std::size_t left = size - 1;
    std::size_t total = 0;
    while (left > 0) {
        const std::size_t n = left < piece ? left : piece;
        decoder.Feed(bytes, n);
        bytes += n;
        left -= n;
        while (auto frame = decoder.Next()) {
            total += tallisk::platform::kInstanceFrameHeader + frame->Payload.size();
            if (frame->Payload.size() > tallisk::platform::kMostInstancePayload) std::abort();
            // A frame read back is the frame written.
            if (tallisk::platform::EncodeInstanceFrame(frame->Kind, frame->Payload).size() !=
                tallisk::platform::kInstanceFrameHeader + frame->Payload.size())
                std::abort();
        }
    }
    if (total > size) std::abort();
    return 0;
}
