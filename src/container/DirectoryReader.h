#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "container/PFile.h"
#include "platform/Files.h"

namespace tallisk {

// Sequential little-endian reads from a window of a file, every read checked against the
// window's end.
class TBoundedFileReader {
public:
    TBoundedFileReader(const platform::File& file, std::int64_t position, std::int64_t end);

    std::int64_t Position() const { return position_; }
    std::int64_t Left() const { return end_ - position_; }
    bool ReadI32(std::int32_t& value) {
        const std::uint8_t* p = Take(4);
        if (!p) return false;
        value = I32At(p);
        return true;
    }
    bool ReadBytes(std::string& out, std::int64_t n);
    // The next n bytes, in memory until the next read, and the position past them; null when
    // they run past the end or cannot be read.  Only a read past the window goes to the file.
    const std::uint8_t* Take(std::int64_t n) {
        if (n < 0 || (!Buffered(n) && !Fill(n))) return nullptr;
        const std::uint8_t* p = buffer_.data() + (position_ - bufferStart_);
        position_ += n;
        return p;
    }
    static std::int32_t I32At(const std::uint8_t* p) {
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
            static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    }

private:
    bool Buffered(std::int64_t need) const {
        return position_ >= bufferStart_ && need <= bufferStart_ + bufferSize_ - position_;
    }
    bool Fill(std::int64_t need);

    const platform::File& file_;
    std::int64_t position_;
    std::int64_t end_;
    std::vector<std::uint8_t> buffer_;
    std::int64_t bufferStart_ = 0;
    std::int64_t bufferSize_ = 0;
};

// One entry as the directory stores it, its name already in UTF-8.
struct TDirectoryEntry {
    std::string Name;
    TExtents Extents;
};

struct TDirectoryReadOptions {
    // Names of files below version 980 are in the system code page.
    int Version = 1000;
    // Added to every offset: the container's own position inside a larger file.
    std::int64_t Base = 0;
    // No offset and no length may exceed this size.
    std::int64_t FileSize = 0;
    // Memory images take names as written: UTF-8 only, nothing skipped.
    bool FromMemory = false;
    // An entry with a name length of 0 is dropped instead of failing the directory.
    bool SkipEmptyNames = false;
    // Entries skipped for a name that begins with ':' or '*' go here when it is given.
    std::vector<TDirectoryEntry>* Skipped = nullptr;
    // Called every 100 entries.
    void (*Progress)(std::int64_t done, std::int64_t count) = nullptr;
};

// Reads the directory at `position`; false (and no entries) when it is damaged: a bad count, a
// name length of 0 or beyond 300 bytes, an extent list whose size is not a whole number of
// pairs or runs past the file, an extent whose offset or length exceeds the file's size.
bool ReadDirectory(const platform::File& file, std::int64_t position, const TDirectoryReadOptions& options,
                   std::vector<TDirectoryEntry>& entries);

// The renaming of files below version 800: the first ';' becomes '!', further ones go.
std::string RenameOldEntry(const std::string& name);

}  // namespace tallisk
