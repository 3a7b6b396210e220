// A camera device answers the format it was asked for with its own, and its frames come as the
// driver lays them out.  The input's first 13 bytes are the driver's answer (pixel format taken as
// BGR24 when the first byte is even, width, height, bytes per line); the rest is what one read of
// the device gave.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Camera.h"

namespace {

std::uint32_t Field(const std::uint8_t* data, std::size_t size, std::size_t at, std::size_t bytes) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < bytes && at + i < size; ++i) v |= std::uint32_t{data[at + i]} << (8 * i);
    return v;
}

constexpr std::uint32_t kBgr24 = 'B' | 'G' << 8 | 'R' << 16 | '3' << 24;
// Frames larger than this are not copied: a fuzzing run must stay quick.
constexpr std::size_t kLargestTried = std::size_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint32_t format = size > 0 && data[0] % 2 == 0 ? kBgr24 : Field(data, size, 1, 4);
    const std::optional<tallisk::platform::CameraFrameLayout> layout = tallisk::platform::AgreedFrameLayout(
        format, Field(data, size, 1, 2), Field(data, size, 3, 2), Field(data, size, 5, 4) & 0x1FFFFF);
    if (!layout) return 0;
    const std::size_t head = size < 13 ? size : 13;
    const std::size_t rowBytes = std::size_t(layout->Width) * 3;
    if (layout->Stride < rowBytes || layout->Stride > rowBytes + 4096) __builtin_trap();
    const std::size_t buffer = layout->Stride * std::size_t(layout->Height);
    if (buffer > kLargestTried) return 0;
    // The device's read fills at most the buffer the source keeps for it.
    std::vector<std::uint8_t> read(data + head, data + head + std::min(size - head, buffer));
    read.resize(buffer);
    const std::size_t got = std::min(size - head, buffer);
    std::vector<std::uint8_t> frame(rowBytes * std::size_t(layout->Height));
    tallisk::platform::CopyCameraFrame(*layout, read.data(), got, frame.data(), frame.size());
    // A destination too small is refused, never written past.
    if (!frame.empty() && tallisk::platform::CopyCameraFrame(*layout, read.data(), got, frame.data(), frame.size() - 1))
        __builtin_trap();
    return 0;
}
