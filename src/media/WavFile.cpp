/*
 * Walks the chunks of a WAVE file through a read callback until it meets the data chunk, and hands
 * back the format and where the samples lie. The callback for disk files borrows an open ifstream,
 * which must outlive it. Two helpers work on the outcome: one compares the stated data size with
 * the real file size, the other shrinks wide samples within their own buffer.
 */
#include "media/WavFile.h"

#include <algorithm>
#include <cstring>

namespace tallisk {

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

bool ParseWav(const TWavReadAt& read, std::int64_t fileSize, TWavLayout& layout) {
    std::uint8_t head[12];
    if (fileSize < 12 || read(0, head, 12) != 12) return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
    // The RIFF size may overstate the file; chunks are looked for only within the file.
    const std::int64_t end = std::min<std::int64_t>(fileSize, 8 + static_cast<std::int64_t>(Le32(head + 4)));
    bool haveFormat = false;
    TWaveFormat format;
    std::int64_t at = 12;
    while (at + 8 <= end) {
        std::uint8_t chunk[8];
        if (read(at, chunk, 8) != 8) return false;
        const std::int64_t size = Le32(chunk + 4);
        const std::int64_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            std::uint8_t bytes[TWaveFormat::Size] = {};
            const std::int64_t want = std::min<std::int64_t>(size, TWaveFormat::Size);
            if (read(body, bytes, want) != want) return false;
            format.ReadFrom(bytes);
            if (format.FormatTag != 1) return false;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The format must come before the samples. The layout is filled only on success, so a
            // refused file leaves it as it was.
            if (!haveFormat || size == 0) return false;
            if (format.Channels == 0 || format.SamplesPerSec == 0 || format.BitsPerSample == 0) return false;
            layout.Format = format;
            layout.DataOffset = body;
            layout.DataSize = size;
            return true;
        }
        // Chunks are padded to even length: one of 5 bytes at 12 has its body at 20 and its
        // successor at 26.
        at = body + size + (size & 1);
    }
    return false;
}

TWavReadAt FileReadAt(std::ifstream& file) {
    return [&file](std::int64_t offset, void* buffer, std::int64_t count) -> std::int64_t {
        // A read that ran into the end leaves the stream failed, and it would give no more bytes
        // until cleared.
        file.clear();
        file.seekg(offset);
        file.read(static_cast<char*>(buffer), count);
        return file.gcount();
    };
}

bool WavDataCutShort(const TWavLayout& layout, std::int64_t fileSize) {
    if (layout.DataSize >= 0xFFFFFFFF) return false;
    const std::int64_t missing = layout.DataOffset + layout.DataSize - fileSize;
    return missing > std::max<std::int64_t>(layout.Format.BlockAlign, 1);
}

std::int64_t NarrowSamplesTo16(std::uint8_t* data, std::int64_t count, std::int32_t bits) {
    const std::int32_t width = bits / 8;
    if (width <= 2) return count;
    std::int64_t out = 0;
    // Writing never overtakes reading, and a partial last sample is dropped: 7 bytes of 24-bit
    // data become 4.
    for (std::int64_t in = 0; in + width <= count; in += width) {
        data[out++] = data[in + width - 2];
        data[out++] = data[in + width - 1];
    }
    return out;
}

}  // namespace tallisk
