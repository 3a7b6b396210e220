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

bool TBoundedFileReader::ReadBytes(std::string& out, std::int64_t n) {
    if (n < 0 || !Fill(n)) return false;
    out.assign(reinterpret_cast<const char*>(buffer_.data() + (position_ - bufferStart_)),
               static_cast<std::size_t>(n));
    position_ += n;
    return true;
}

namespace {

// One entry read into `entry`; false when the directory is damaged.
bool ReadEntry(TBoundedFileReader& in, const TDirectoryReadOptions& options, TDirectoryEntry& entry,
               std::int32_t& length) {
    const std::uint8_t* word = in.Take(4);
    if (!word) return false;
    length = TBoundedFileReader::I32At(word);
    if (length > TPFile::MaxNameBytes || length < -TPFile::MaxNameBytes) return false;
    if (length == 0 && !options.SkipEmptyNames) return false;
    if (options.FromMemory && length < 0) return false;
    if (length < 0) {
        std::string raw;
        if (!in.ReadBytes(raw, -length)) return false;
        std::u16string utf16(raw.size() / 2, u'\0');
        for (std::size_t k = 0; k < utf16.size(); ++k)
            utf16[k] = static_cast<char16_t>(static_cast<std::uint8_t>(raw[2 * k]) |
                                             static_cast<std::uint8_t>(raw[2 * k + 1]) << 8);
        entry.Name = platform::Utf16ToUtf8(utf16);
    } else if (!options.FromMemory && options.Version < 980) {
        std::string raw;
        if (!in.ReadBytes(raw, length)) return false;
        entry.Name = platform::Cp932ToUtf8(raw);
    } else if (length > 0) {
        const std::uint8_t* name = in.Take(length);
        if (!name) return false;
        entry.Name.assign(reinterpret_cast<const char*>(name), static_cast<std::size_t>(length));
    }
    word = in.Take(4);
    if (!word) return false;
    const std::int32_t listBytes = TBoundedFileReader::I32At(word);
    if (listBytes < 0 || listBytes % 8 != 0 || listBytes > in.Left()) return false;
    const std::uint8_t* pairs = listBytes > 0 ? in.Take(listBytes) : nullptr;
    if (listBytes > 0 && !pairs) return false;
    entry.Extents.reserve(static_cast<std::size_t>(listBytes / 8));
    for (std::int32_t k = 0; k < listBytes / 8; ++k) {
        const std::int32_t offset = TBoundedFileReader::I32At(pairs + 8 * k);
        const std::int32_t bytes = TBoundedFileReader::I32At(pairs + 8 * k + 4);
        // An empty pair adds nothing; kept, it would stand for a temporary block that the
        // file never had.
        if (bytes == 0) continue;
        // The offset and the length are each checked against the file's size (negative ones,
        // taken as unsigned, exceed it): an extent that only runs past the end, as in a
        // truncated file, keeps the board and reads as far as the file holds.
        if (offset < 0 || bytes < 0 || offset > options.FileSize || bytes > options.FileSize) return false;
        const std::int64_t start = options.Base + offset;
        if (start > INT32_MAX) return false;
        entry.Extents.push_back(TExtent{static_cast<std::int32_t>(start), bytes});
    }
    return true;
}

}  // namespace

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
        // Each entry is read in its place at the end of the list and taken off again when it is
        // not kept.
        TDirectoryEntry& entry = entries.emplace_back();
        std::int32_t length = 0;
        if (!ReadEntry(in, options, entry, length)) {
            entries.clear();
            return false;
        }
        if (length == 0) {
            entries.pop_back();
            continue;
        }
        if (!options.FromMemory && (entry.Name.empty() || entry.Name[0] == ':' || entry.Name[0] == '*')) {
            const bool keep = options.Skipped && !entry.Name.empty();
            // The skipped entries may be wanted in this same list: the entry then stays.
            if (keep && options.Skipped == &entries) continue;
            if (keep) options.Skipped->push_back(std::move(entry));
            entries.pop_back();
        }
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
