#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The alpha plane of stored images (TImg::SaveStored / TImg::LoadStored), coded by runs of equal
// values in row order:
//   - the first run: its value, the value again, then the count of its full length;
//   - every later run: the value alone for a run of 1, else the value, the value again and the
//     count of the rest (length - 1).
// Counts: up to 254 one byte; up to 65279 0xFF then two bytes; beyond 0xFF 0xFF then four bytes;
// big-endian.  Decoding: the first byte sets the previous value; then a byte equal to the previous
// value is followed by a count, and any other byte stands once and becomes the previous value.

namespace tallisk {

void AppendRunCount(std::uint32_t count, std::vector<std::uint8_t>& out);
// Reads the count that follows a repeated value at data[position..size); `position` moves past it.
// False when the data end inside the count.
bool ReadRunCount(const std::uint8_t* data, std::size_t size, std::size_t& position, std::uint64_t& count);

// Appends the plane of the pixels' alpha bytes (0xAARRGGBB pixels); nothing for no pixels.
void AppendAlphaPlane(const std::uint32_t* pixels, std::int64_t count, std::vector<std::uint8_t>& out);

enum class PlaneEnd {
    Complete,   // all values decoded
    DataEnded,  // the data stopped first; the values not reached are left as they were
    Overrun,    // a run would go past the plane's size
};

// Decodes `count` values from data[position..size) into `alpha`; `position` moves past the bytes
// used.
PlaneEnd DecodeAlphaPlane(const std::uint8_t* data, std::size_t size, std::size_t& position,
                          std::int64_t count, std::uint8_t* alpha);

// The oldest layout's plane: a value followed by the same value and a count byte k stands k + 1
// times (k = 0: 256 times); a value followed by any other byte stands once.
PlaneEnd DecodeOldestAlphaPlane(const std::uint8_t* data, std::size_t size, std::size_t& position,
                                std::int64_t count, std::uint8_t* alpha);

}  // namespace tallisk
