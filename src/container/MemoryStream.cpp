/*
 * Implements a file-like stream over a byte vector. Read and Write pass the current position to
 * ReadAt and WriteAt and advance by the count returned, so a refused call moves nothing.
 */
#include "container/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace tallisk {

void TMemoryStream::Clear() {
    bytes_.clear();
    position_ = 0;
}

// A negative size empties the stream. The position stays, even beyond the new end.
void TMemoryStream::SetSize(std::int64_t size) {
    bytes_.resize(static_cast<std::size_t>(size < 0 ? 0 : size));
}

std::int64_t TMemoryStream::ReadAt(std::int64_t position, void* buffer, std::int64_t n) const {
    if (n <= 0 || position < 0 || position >= Size()) return 0;
    const std::int64_t count = std::min(n, Size() - position);
    std::memcpy(buffer, bytes_.data() + position, static_cast<std::size_t>(count));
    return count;
}

std::int64_t TMemoryStream::WriteAt(std::int64_t position, const void* buffer, std::int64_t n) {
    if (n <= 0 || position < 0) return 0;
    // Writing 4 bytes at 10 into a 6-byte stream makes it 14 long, with zeros at 6 to 9.
    if (position + n > Size()) bytes_.resize(static_cast<std::size_t>(position + n));
    std::memcpy(bytes_.data() + position, buffer, static_cast<std::size_t>(n));
    return n;
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t n) {
    const std::int64_t count = ReadAt(position_, buffer, n);
    position_ += count;
    return count;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t n) {
    const std::int64_t count = WriteAt(position_, buffer, n);
    position_ += count;
    return count;
}

}  // namespace tallisk
