#include "container/DirectoryReader.h"

#include <algorithm>
#include <cstring>

#include "container/PFile.h"
#include "platform/Codec.h"

namespace tallisk {
namespace {
constexpr std::int64_t kWindow = 65536;
constexpr std::int64_t kMinEntryBytes = 4 + 1 + 4;
}  // namespace

TBoundedFileReader::TBoundedFileReader(const platform::File& file, std::int64_t position, std::int64_t end)
    : file_(file), position_(position), end_(end) {}

bool TBoundedFileReader::Fill(std::int64_t need) {
    if (need > Left()) return false;
    if (position_ >= bufferStart_ && position_ + need <= bufferStart_ + bufferSize_) return true;
    const std::int64_t want = std::min(std::max(need, kWindow), Left());
    buffer_.resize(static_cast<std::size_t>(want));
    const std::int64_t got = file_.ReadAt(position_, buffer_.data(), want);
    if (got < need) return false;
    bufferStart_ = position_;
    bufferSize_ = got;
    return true;
}

bool TBoundedFileReader::ReadI32(std::int32_t& value) {
    if (!Fill(4)) return false;
    const std::uint8_t* p = buffer_.data() + (position_ - bufferStart_);
    value = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    position_ += 4;
    return true;
}

bool TBoundedFileReader::ReadBytes(std::string& out, std::int64_t n) {
    if (n < 0 || !Fill(n)) return false;
    out.assign(reinterpret_cast<const char*>(buffer_.data() + (position_ - bufferStart_)),
               static_cast<std::size_t>(n));
    position_ += n;
    return true;
}

bool ReadDirectory(const platform::File& file, std::int64_t position, const TDirectoryReadOptions& options,
                   std::vector<TDirectoryEntry>& entries) {
    entries.clear();
    if (position < 0 || position > options.FileSize) return false;
    TBoundedFileReader in(file, position, options.FileSize);
    std::int32_t count = 0;
    const std::int64_t smallestEntry = options.SkipEmptyNames ? kMinEntryBytes - 1 : kMinEntryBytes;
    if (!in.ReadI32(count) || count < 0 || count > in.Left() / smallestEntry) return false;
    entries.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        if (options.Progress && i % 100 == 0) options.Progress(i, count);
        std::int32_t length = 0;
        if (!in.ReadI32(length) || length > TPFile::MaxNameBytes || length < -TPFile::MaxNameBytes)
            return false;
        if (length == 0 && !options.SkipEmptyNames) return false;
        if (options.FromMemory && length < 0) return false;
        std::string raw;
        if (!in.ReadBytes(raw, length < 0 ? -length : length)) return false;
        TDirectoryEntry entry;
        if (length < 0) {
            std::u16string utf16(raw.size() / 2, u'\0');
            for (std::size_t k = 0; k < utf16.size(); ++k)
                utf16[k] = static_cast<char16_t>(static_cast<std::uint8_t>(raw[2 * k]) |
                                                 static_cast<std::uint8_t>(raw[2 * k + 1]) << 8);
            entry.Name = platform::Utf16ToUtf8(utf16);
        } else if (!options.FromMemory && options.Version < 980) {
            entry.Name = platform::Cp932ToUtf8(raw);
        } else {
            entry.Name = std::move(raw);
        }
        std::int32_t listBytes = 0;
        if (!in.ReadI32(listBytes) || listBytes < 0 || listBytes % 8 != 0 || listBytes > in.Left())
            return false;
        entry.Extents.reserve(static_cast<std::size_t>(listBytes / 8));
        for (std::int32_t k = 0; k < listBytes / 8; ++k) {
            std::int32_t offset = 0;
            std::int32_t bytes = 0;
            if (!in.ReadI32(offset) || !in.ReadI32(bytes)) return false;
            // An empty pair adds nothing; kept, it would stand for a temporary block that the
            // file never had.
            if (bytes == 0) continue;
            // The offset and the length are each checked against the file's size (negative ones,
            // taken as unsigned, exceed it): an extent that only runs past the end, as in a
            // truncated file, keeps the board and reads as far as the file holds.
            if (offset < 0 || bytes < 0 || offset > options.FileSize || bytes > options.FileSize)
                return false;
            const std::int64_t start = options.Base + offset;
            if (start > INT32_MAX) return false;
            entry.Extents.push_back(TExtent{static_cast<std::int32_t>(start), bytes});
        }
        if (length == 0) continue;
        if (!options.FromMemory && (entry.Name.empty() || entry.Name[0] == ':' || entry.Name[0] == '*')) {
            if (options.Skipped && !entry.Name.empty()) options.Skipped->push_back(std::move(entry));
            continue;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

std::string RenameOldEntry(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    bool first = true;
    for (char c : name) {
        if (c != ';') {
            out += c;
        } else if (first) {
            out += '!';
            first = false;
        }
    }
    return out;
}

}  // namespace tallisk
