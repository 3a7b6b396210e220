#pragma once
// Our own reader of RIFF WAVE files: finds the "fmt " and "data" chunks and tells where the samples
// lie.  Reads through a callback so that files and memory share one parser.
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "media/Wave.h"

namespace tallisk {

struct TWavLayout {
    TWaveFormat Format;           // the first 18 bytes of the fmt chunk, missing ones 0
    std::int64_t DataOffset = 0;  // file offset of the samples
    std::int64_t DataSize = 0;    // the data chunk's stated size (never 0)
};

// Reads `count` bytes at `offset` into `buffer`; answers how many were read.
using TWavReadAt = std::function<std::int64_t(std::int64_t offset, void* buffer, std::int64_t count)>;

// False when the bytes are not a RIFF "WAVE" file with a PCM fmt chunk and a non-empty data chunk,
// or when the format has no channels, no rate or no sample width.
bool ParseWav(const TWavReadAt& read, std::int64_t fileSize, TWavLayout& layout);

// What a WAV file on the disk reads through: bytes at an offset, as `ParseWav` asks for them.
TWavReadAt FileReadAt(std::ifstream& file);

// Whether the data chunk claims more than the file holds after it, by more than one frame: a file
// whose copy stopped part-way.  A size that was never filled in (0xFFFFFFFF, as writers that
// stream leave it) runs to the end of the file.
bool WavDataCutShort(const TWavLayout& layout, std::int64_t fileSize);

// 24- and 32-bit PCM are stored as 16-bit: each sample keeps its two most significant bytes.
// Converts `count` bytes of `bits`-wide samples in place; answers the new byte count.
std::int64_t NarrowSamplesTo16(std::uint8_t* data, std::int64_t count, std::int32_t bits);

}  // namespace tallisk
