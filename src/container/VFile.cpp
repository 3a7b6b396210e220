/*
 * Presents a named stream of a container as a seekable file whose bytes are scattered over extents
 * in the main file and the temporary file. Streams on the same list share its extents and version
 * number; each keeps its own position, cursor and running ends, and Sync brings these up to date
 * before the extents are used. Reads go straight to whichever file holds an extent, while writes
 * go only to the temporary file and rearrange the list. The typed readers and writers are built on
 * Read and Write, and TStreamBytes offers the same reading rules over a copy in memory.
 */
#include "container/VFile.h"

#include <algorithm>
#include <cstring>

#include "common/MsgBox.h"
#include "container/File.h"
#include "platform/Codec.h"

namespace tallisk {
namespace {

constexpr std::int64_t kBlock = TPFile::TempBlockSize;
constexpr std::int64_t kMaxPosition = INT32_MAX;
// Source for zero filling in Append, which never asks for more than one block at a time.
const std::uint8_t kZeros[TPFile::TempBlockSize] = {};

// Positions are summed in 64 bits and clamped here, so 2147483000 + 1000 stops at 2147483647
// instead of wrapping to a negative position.
std::int32_t Saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

namespace {

// Gives a stream without a container a real list, so list_ can be followed without a null test;
// the Detached mark makes Sync refuse it.
std::shared_ptr<ExtentList> DetachedList() {
    auto list = std::make_shared<ExtentList>();
    list->Detached = true;
    return list;
}

}  // namespace

TVFile::TVFile(TPFile* container, const std::string& name)
    : container_(container),
      name_(name),
      list_(container ? container->GetExtentList(name_) : DetachedList()) {
    Sync();
}

TVFile::~TVFile() = default;

// Compares the list object, not just the name: if the name now leads to another list, this stream
// is no longer bound.
bool TVFile::IsBound() const {
    return !list_->Detached && container_ && container_->FindExtentList(name_) == list_;
}

const TExtents& TVFile::Extents() const { return list_->Extents; }

// A list that left the directory is never touched again; one that another stream changed has
// its running ends rebuilt.
bool TVFile::Sync() {
    if (list_->Detached) return false;
    // The count is compared as well as the version, because indexing ends_ by extent number needs
    // both arrays to have the same length.
    if (seenVersion_ != list_->Version || ends_.size() != list_->Extents.size()) RebuildEnds(0);
    return true;
}

// ends_[i] is the stream position just past extent i: extents of 4096, 4096 and 100 bytes give
// 4096, 8192 and 8292. Entries before `from` are reused, so they must still be right.
void TVFile::RebuildEnds(std::size_t from) {
    const auto& extents = list_->Extents;
    ends_.resize(extents.size());
    if (from > extents.size()) from = extents.size();
    std::int64_t end = from == 0 ? 0 : ends_[from - 1];
    for (std::size_t i = from; i < extents.size(); ++i) {
        end += extents[i].Bytes();
        ends_[i] = end;
    }
    if (cursor_ >= extents.size()) cursor_ = 0;
    seenVersion_ = list_->Version;
}

// The new version makes other streams on this list rebuild their ends at their next Sync. This
// stream marks it as seen, so the caller must follow with RebuildEnds itself.
void TVFile::Changed() {
    ++list_->Version;
    seenVersion_ = list_->Version;
}

// The index of the extent holding `position`, or the extent count when it lies at or past the
// end.  Sequential access finds it at the cursor or the one after.
std::size_t TVFile::FindExtent(std::int64_t position) {
    const std::size_t count = ends_.size();
    if (count == 0) return 0;
    for (std::size_t i = cursor_; i < count && i <= cursor_ + 1; ++i) {
        const std::int64_t start = i == 0 ? 0 : ends_[i - 1];
        if (position >= start && position < ends_[i]) return cursor_ = i;
    }
    // An extent does not include its end, so the first end greater than the position is wanted:
    // with ends 4096 and 8192, position 4096 belongs to extent 1.
    const auto it = std::upper_bound(ends_.begin(), ends_.end(), position);
    const std::size_t index = static_cast<std::size_t>(it - ends_.begin());
    if (index < count) cursor_ = index;
    return index;
}

std::int32_t TVFile::GetSize() {
    if (!Sync()) return 0;
    // Asking an empty stream for its size also rewinds it; a caller that needs the position must
    // save it first, as ReadCounted does.
    if (ends_.empty()) {
        position_ = 0;
        return 0;
    }
    return Saturate(ends_.back());
}

// `within` counts from the extent's start, and the caller keeps the range inside the extent. A
// file that is not there reads as zeros.
bool TVFile::ReadPiece(const TExtent& extent, std::int64_t within, void* buffer, std::int64_t count) {
    platform::File* file = extent.IsTemp() ? container_->TempFile.get() : container_->MainFile.get();
    if (!file) {
        std::memset(buffer, 0, static_cast<std::size_t>(count));
        return false;
    }
    return CacheRead(file, buffer, static_cast<std::int64_t>(extent.Offset) + within, count);
}

// Needs the temporary file to exist; Write makes sure of that before it enters WriteBody.
bool TVFile::WriteTemp(std::int64_t offset, const void* buffer, std::int64_t count) {
    return CacheWrite(container_->TempFile.get(), buffer, offset, count);
}

std::int32_t TVFile::Read(void* buffer, std::int32_t n) {
    if (n < 0) return -1;
    const std::int64_t start = position_;
    // The position moves before the checks, so even a read that returns -1 steps over the field.
    // Reading past the end is no failure: at position 8 of a 10-byte stream, a read of 4 gives two
    // bytes, two zeros and the result 4.
    position_ = Saturate(start + n);
    if (!Sync() || start < 0) return -1;
    auto* out = static_cast<std::uint8_t*>(buffer);
    const auto& extents = list_->Extents;
    // The common read: all of it inside the extent at the cursor.
    if (cursor_ < extents.size()) {
        const std::int64_t extentStart = cursor_ == 0 ? 0 : ends_[cursor_ - 1];
        if (start >= extentStart && start + n <= ends_[cursor_]) {
            ReadPiece(extents[cursor_], start - extentStart, out, n);
            return n;
        }
    }
    std::int64_t p = start;
    std::int64_t left = n;
    // From the end on, FindExtent returns the extent count, so the loop is skipped and the whole
    // buffer is zeroed below.
    for (std::size_t i = FindExtent(p); left > 0 && i < extents.size(); ++i) {
        const std::int64_t extentStart = i == 0 ? 0 : ends_[i - 1];
        // Up to the end of this extent: with ends 4096 and 8192, a read of 200 at 4000 takes 96
        // bytes here and 104 from the next extent.
        const std::int64_t take = std::min(left, ends_[i] - p);
        ReadPiece(extents[i], p - extentStart, out, take);
        cursor_ = i;
        out += take;
        p += take;
        left -= take;
    }
    if (left > 0) std::memset(out, 0, static_cast<std::size_t>(left));
    return n;
}

std::int32_t TVFile::Write(const void* buffer, std::int32_t n) {
    if (n < 0) return -1;
    const std::int64_t start = position_;
    position_ = Saturate(start + n);
    // Extent offsets and lengths are 32-bit, so a write ending beyond INT32_MAX is refused whole.
    // EnsureTempFile comes last, so a refused write does not call it.
    if (!Sync() || start < 0 || start + n > kMaxPosition || !container_ || !container_->EnsureTempFile())
        return -1;
    const bool ok = WriteBody(static_cast<const std::uint8_t*>(buffer), start, n);
    return ok ? n : -1;
}

// Copy-on-write: bytes that lie in the main file move, 4096 at a time, into blocks of the
// temporary file; bytes that lie in the temporary file are written in place; the rest is
// appended in new blocks.
bool TVFile::WriteBody(const std::uint8_t* data, std::int64_t start, std::int64_t n) {
    auto& extents = list_->Extents;
    std::size_t i = FindExtent(start);
    const std::size_t firstTouched = i;
    // Followed by hand through the loop, because ends_ no longer matches once extents are split or
    // joined.
    std::int64_t extentStart = i == 0 ? 0 : ends_[i - 1];
    std::int64_t p = start;
    std::int64_t left = n;
    bool ok = true;
    std::uint8_t piece[kBlock];
    while (ok && left > 0 && i < extents.size()) {
        // A copy, since the inserts and erases below can move the vector's elements, and the split
        // still needs the original offset and length.
        const TExtent extent = extents[i];
        if (extent.IsTemp()) {
            std::int64_t length = extent.Bytes();
            // Joins small neighbours into this block to keep the list short: 1000 and 2000 bytes
            // become 3000 and the second block is freed. 2048 and 2048 stay apart, as the sum must
            // be below 4096.
            while (i + 1 < extents.size() && extents[i + 1].IsTemp() &&
                   length + extents[i + 1].Bytes() < kBlock) {
                const TExtent next = extents[i + 1];
                ok = CacheRead(container_->TempFile.get(), piece, next.Offset, next.Bytes()) &&
                     WriteTemp(extent.Offset + length, piece, next.Bytes()) && ok;
                container_->FreeTempBlock(static_cast<int>(next.Offset / kBlock));
                extents.erase(extents.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                length += next.Bytes();
            }
            // A negative length marks an extent in the temporary file; its size is the magnitude.
            extents[i].Length = static_cast<std::int32_t>(-length);
            const std::int64_t take = std::min(left, extentStart + length - p);
            ok = WriteTemp(extent.Offset + (p - extentStart), data, take) && ok;
            data += take;
            p += take;
            left -= take;
            extentStart += length;
            ++i;
        } else {
            // Splits a main-file extent around the piece to move. A write of 100 bytes at 5000 in
            // a 10000-byte extent gives before 5000, g 4096 and after 904: main, temporary, main.
            const std::int64_t before = p - extentStart;
            const std::int64_t g = std::min<std::int64_t>(kBlock, extent.Length - before);
            const std::int64_t after = extent.Length - before - g;
            const int block = container_->AllocTempBlock();
            // This extent has not been altered yet, so stopping here leaves it intact; pieces
            // moved in earlier rounds stay moved.
            if (block < 0) {
                ok = false;
                break;
            }
            const std::int64_t take = std::min(left, g);
            // The whole piece changes files, so when the write covers only part of it the old
            // bytes are read first. A fully overwritten piece needs no read.
            if (take < g) ok = CacheRead(container_->MainFile.get(), piece, extent.Offset + before, g) && ok;
            std::memcpy(piece, data, static_cast<std::size_t>(take));
            ok = WriteTemp(block * kBlock, piece, g) && ok;
            const TExtent moved{static_cast<std::int32_t>(block * kBlock), static_cast<std::int32_t>(-g)};
            std::size_t at = i;
            if (before > 0) {
                extents[i].Length = static_cast<std::int32_t>(before);
                extents.insert(extents.begin() + static_cast<std::ptrdiff_t>(i) + 1, moved);
                at = i + 1;
            } else {
                extents[i] = moved;
            }
            // The tail stays in the main file as an extent of its own, starting behind the bytes
            // that moved.
            if (after > 0)
                extents.insert(extents.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                               TExtent{static_cast<std::int32_t>(extent.Offset + before + g),
                                       static_cast<std::int32_t>(after)});
            data += take;
            p += take;
            left -= take;
            // Advances by the whole moved piece, not by `take`; if the write ended inside the
            // piece, `left` is 0 and the loop stops.
            extentStart += before + g;
            i = at + 1;
        }
    }
    // A start beyond the stream's end leaves a gap of zeros, even for a write of nothing.
    if (ok && i >= extents.size() && p > extentStart) ok = Append(nullptr, p - extentStart);
    // Any gap is filled by now, so the stream ends exactly where the remaining data starts. For
    // size 10 and start 50, 40 zeros went in first.
    if (ok && left > 0) ok = Append(data, left);
    // Runs after a failure too, because the list may already have been rearranged.
    Changed();
    // Starts one extent early: a write at the stream's end has firstTouched equal to the old
    // count, yet Append may have lengthened the extent before it.
    RebuildEnds(firstTouched > 0 ? firstTouched - 1 : 0);
    return ok;
}

// Appends bytes (zeros for null data): first into the room left in the last block when the
// stream ends in the temporary file, then in new blocks.
bool TVFile::Append(const std::uint8_t* data, std::int64_t count) {
    auto& extents = list_->Extents;
    while (count > 0) {
        std::int64_t k = 0;
        if (!extents.empty() && extents.back().IsTemp() && extents.back().Bytes() < kBlock) {
            TExtent& last = extents.back();
            // With 4000 bytes in the last block, an append of 200 puts 96 here and the next round
            // opens a block for the other 104.
            k = std::min<std::int64_t>(kBlock - last.Bytes(), count);
            if (!WriteTemp(last.Offset + last.Bytes(), data ? data : kZeros, k)) return false;
            // Lengths here are negative, so subtracting makes the extent longer. It happens after
            // the write, so a failed write leaves the length as it was.
            last.Length = static_cast<std::int32_t>(last.Length - k);
        } else {
            const int block = container_->AllocTempBlock(lastBlock_);
            if (block < 0) return false;
            lastBlock_ = block;
            k = std::min<std::int64_t>(kBlock, count);
            // Listed before it is written, so that after a failed write the block still belongs to
            // the stream and Truncate can free it.
            extents.push_back(
                TExtent{static_cast<std::int32_t>(block * kBlock), static_cast<std::int32_t>(-k)});
            if (!WriteTemp(block * kBlock, data ? data : kZeros, k)) return false;
        }
        if (data) data += k;
        count -= k;
    }
    return true;
}

std::int32_t TVFile::Truncate(std::int32_t n) {
    if (!Sync()) return 0;
    const std::int64_t size = ends_.empty() ? 0 : ends_.back();
    // Only shortens: a negative size counts as 0, and a size at or beyond the end changes nothing
    // and returns the present size. The position is left alone.
    const std::int64_t target = n < 0 ? 0 : n;
    if (target >= size) return Saturate(size);
    auto& extents = list_->Extents;
    // Finds the first extent ending at or after the target. With ends 4096, 8192 and 9000, target
    // 8192 keeps extent 1 whole, while 5000 cuts it to 904 bytes.
    std::size_t i =
        static_cast<std::size_t>(std::lower_bound(ends_.begin(), ends_.end(), target) - ends_.begin());
    const std::int64_t keep = target - (i == 0 ? 0 : ends_[i - 1]);
    if (keep > 0) {
        extents[i].Length = static_cast<std::int32_t>(extents[i].IsTemp() ? -keep : keep);
        ++i;
    }
    // Must come before the erase, which discards the offsets the block numbers are computed from.
    // Main-file extents are only dropped from the list.
    for (std::size_t j = i; j < extents.size(); ++j)
        if (extents[j].IsTemp()) container_->FreeTempBlock(static_cast<int>(extents[j].Offset / kBlock));
    extents.erase(extents.begin() + static_cast<std::ptrdiff_t>(i), extents.end());
    Changed();
    RebuildEnds(0);
    return Saturate(target);
}

// The position is rewound even for a detached stream, which has no extents left to release.
void TVFile::Clear() {
    position_ = 0;
    lastBlock_ = 0;
    cursor_ = 0;
    if (!Sync()) return;
    container_->ClearExtents(*list_);
    Changed();
    RebuildEnds(0);
}

void TVFile::CopyTo(TVFile& other) {
    // Two streams on one list share their bytes, so clearing the target would empty the source as
    // well.
    if (&other == this || other.list_ == list_) return;
    // Cleared before the source is checked, so copying from a detached stream leaves the target
    // empty.
    other.Clear();
    if (!Sync()) return;
    const std::int64_t size = ends_.empty() ? 0 : ends_.back();
    const std::int32_t saved = position_;
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::int64_t>(PieceSize, size)));
    for (std::int64_t at = 0; at < size; at += PieceSize) {
        const auto k = static_cast<std::int32_t>(std::min<std::int64_t>(PieceSize, size - at));
        position_ = static_cast<std::int32_t>(at);
        Read(piece.data(), k);
        other.Seek(static_cast<std::int32_t>(at));
        other.Write(piece.data(), k);
    }
    position_ = saved;
}

bool TVFile::SameContent(TVFile& other) {
    const bool mine = Sync();
    const bool theirs = other.Sync();
    // A detached stream counts as empty, so it equals another detached or empty one.
    const std::int64_t size = mine && !ends_.empty() ? ends_.back() : 0;
    const std::int64_t otherSize = theirs && !other.ends_.empty() ? other.ends_.back() : 0;
    if (size != otherSize) return false;
    // The other stream is read in sequence from here and its position is not restored; this stream
    // gets its own back at the end.
    other.Seek(0);
    const std::int32_t saved = position_;
    // Buffers of the stream's size when it is smaller than a piece: most records are a few bytes.
    const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(PieceSize, size));
    std::vector<std::uint8_t> a(piece), b(piece);
    bool same = true;
    for (std::int64_t at = 0; same && at < size; at += PieceSize) {
        const auto k = static_cast<std::int32_t>(std::min<std::int64_t>(PieceSize, size - at));
        position_ = static_cast<std::int32_t>(at);
        Read(a.data(), k);
        other.Read(b.data(), k);
        same = std::memcmp(a.data(), b.data(), static_cast<std::size_t>(k)) == 0;
    }
    position_ = saved;
    return same;
}

bool TVFile::SameAsMemory(const void* block, std::int64_t blockSize) {
    const std::int64_t size = Sync() && !ends_.empty() ? ends_.back() : 0;
    // The block may be longer than the stream: a 10-byte stream against a 16-byte block compares
    // the first 10 bytes, and an empty stream matches any block.
    if (blockSize < size) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    const std::int32_t saved = position_;
    std::vector<std::uint8_t> piece(PieceSize);
    bool same = true;
    for (std::int64_t at = 0; same && at < size; at += PieceSize) {
        const auto k = static_cast<std::int32_t>(std::min<std::int64_t>(PieceSize, size - at));
        position_ = static_cast<std::int32_t>(at);
        Read(piece.data(), k);
        same = std::memcmp(piece.data(), bytes + at, static_cast<std::size_t>(k)) == 0;
    }
    position_ = saved;
    return same;
}

bool TVFile::LoadFromFile(const std::string& path, bool report) {
    platform::File file = platform::File::Open(path, platform::Access::Read, platform::ShareMode::Read,
                                               platform::Disposition::OpenExisting);
    // -1 stands for a file that did not open, so one range test covers that case and a size too
    // large for a stream.
    const std::int64_t size = file.IsOpen() ? file.Size() : -1;
    std::vector<std::uint8_t> bytes;
    bool ok = size >= 0 && size <= kMaxPosition;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size));
        ok = file.ReadAt(0, bytes.data(), size) == size;
    }
    if (!ok) {
        if (report) ShowErrorBox("ﾌｧｲﾙが読めません。" + path);
        return false;
    }
    // Reached only with the whole file in memory, so an unreadable file leaves the stream
    // untouched. The bytes go in at the current position, and content beyond them stays.
    return Write(bytes.data(), static_cast<std::int32_t>(size)) >= 0;
}

bool TVFile::SaveToFile(const std::string& path, bool report) {
    const std::int32_t size = GetSize();
    position_ = 0;
    platform::File out = platform::CreateReplacement(path);
    bool ok = out.IsOpen();
    std::vector<std::uint8_t> piece(PieceSize);
    for (std::int64_t at = 0; ok && at < size; at += PieceSize) {
        const auto k = static_cast<std::int32_t>(std::min<std::int64_t>(PieceSize, size - at));
        ok = Read(piece.data(), k) == k && out.WriteAt(at, piece.data(), k) == k;
    }
    // The commit is tried only after the last piece was written in full. An empty or detached
    // stream goes through with no pieces and yields an empty file.
    ok = ok && platform::CommitReplacement(out, path);
    if (!ok && report) ShowErrorBox("ﾌｧｲﾙに書けません。" + path);
    return ok;
}

// --- value encodings ----------------------------------------------------------------------

bool TVFile::ReadBool() { return ReadByte() != 0; }

std::uint8_t TVFile::ReadByte() {
    // Preset because Read leaves the buffer untouched when it returns -1, as on a detached stream;
    // the value is then 0.
    std::uint8_t v = 0;
    Read(&v, 1);
    return v;
}

static std::int32_t Le32(const std::uint8_t* b) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

std::int32_t TVFile::ReadInt() {
    std::uint8_t b[4] = {};
    Read(b, 4);
    return Le32(b);
}

double TVFile::ReadDouble() {
    std::uint8_t b[8] = {};
    Read(b, 8);
    std::uint64_t bits = 0;
    // Goes from the last byte to the first because the lowest byte is stored first; the bits are
    // then copied over, not converted as a number.
    for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

void TVFile::ReadRect(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom) {
    left = ReadInt();
    top = ReadInt();
    right = ReadInt();
    bottom = ReadInt();
}

namespace {

// The string forms by their length word.
enum class StringForm { Empty, Bytes, LongBytes, Utf16, Scrambled };

StringForm FormOf(std::int32_t w, std::int32_t& bytes) {
    bytes = 0;
    if (w == 0) return StringForm::Empty;
    // Up to 0xFFFFF the word is simply the byte count.
    if (w >= 1 && w <= 0xFFFFF) {
        bytes = w;
        return StringForm::Bytes;
    }
    if (w >= 0x100000 && w <= 0xFFFFFF) {
        bytes = w;
        return StringForm::LongBytes;
    }
    // Beyond the plain counts, the low 28 bits hold the byte count and the top bits the form:
    // 0x4000000A is 10 bytes of UTF-16, or five units, and 0x8000000A is 10 scrambled bytes.
    const std::int32_t b = static_cast<std::int32_t>(static_cast<std::uint32_t>(w) & 0x0FFFFFFFu);
    if (b <= 0 || b >= 0x100000) return StringForm::Empty;
    bytes = b;
    // Tested before the sign, so a word with both top bits set, such as 0xC000000A, is UTF-16.
    if (static_cast<std::uint32_t>(w) & 0x40000000u) return StringForm::Utf16;
    if (w < 0) return StringForm::Scrambled;
    bytes = 0;
    return StringForm::Empty;
}

std::u16string Utf16FromBytes(const std::string& raw) {
    // Two bytes make one unit, low byte first, and an odd last byte is dropped: 5 bytes give 2
    // units.
    std::u16string text(raw.size() / 2, u'\0');
    for (std::size_t k = 0; k < text.size(); ++k)
        text[k] = static_cast<char16_t>(static_cast<std::uint8_t>(raw[2 * k]) |
                                        static_cast<std::uint8_t>(raw[2 * k + 1]) << 8);
    return text;
}

}  // namespace

// Reads `count` bytes at the position.  A count beyond the stream's end is a damaged record:
// only the bytes that exist are taken, the position still moves past the whole count.
template <class Stream>
static std::string ReadCounted(Stream& file, std::int32_t count) {
    // Saved and set again because GetSize rewinds an empty stream.
    const std::int32_t at = file.GetPosition();
    const std::int32_t size = file.GetSize();
    file.Seek(at);
    // At position 90 of a 100-byte stream, a count of 50 yields 10 bytes and the position ends at
    // 140. `count` must not be negative, which FormOf ensures.
    const std::int32_t available = std::clamp(size - at, 0, count);
    std::string bytes(static_cast<std::size_t>(available), '\0');
    if (available > 0) file.Read(bytes.data(), available);
    file.Seek(
        static_cast<std::int32_t>(std::min<std::int64_t>(INT32_MAX, static_cast<std::int64_t>(at) + count)));
    return bytes;
}

template <class Stream>
static std::string ReadStringOf(Stream& stream) {
    std::int32_t bytes = 0;
    switch (FormOf(stream.ReadInt(), bytes)) {
        case StringForm::Bytes:
        case StringForm::LongBytes:
            // Byte strings are returned as stored, without conversion; ReadText, by contrast,
            // decodes its Bytes form from code page 932.
            return ReadCounted(stream, bytes);
        case StringForm::Utf16:
            return platform::Utf16ToUtf8(Utf16FromBytes(ReadCounted(stream, bytes)));
        // The scrambled single-byte form of the oldest records is not decoded.
        case StringForm::Scrambled:
            // Read only to move the position to the next field.
            ReadCounted(stream, bytes);
            return {};
        case StringForm::Empty:
            break;
    }
    return {};
}

std::string TVFile::ReadString() { return ReadStringOf(*this); }

std::u16string TVFile::ReadText() {
    std::int32_t bytes = 0;
    switch (FormOf(ReadInt(), bytes)) {
        case StringForm::Bytes:
            return platform::Utf8ToUtf16(platform::Cp932ToUtf8(ReadCounted(*this, bytes)));
        case StringForm::Utf16:
            return Utf16FromBytes(ReadCounted(*this, bytes));
        case StringForm::Scrambled:
            ReadCounted(*this, bytes);
            return {};
        case StringForm::LongBytes:
        case StringForm::Empty:
            break;
    }
    return {};
}

void TVFile::WriteBool(bool v) { WriteByte(v ? 1 : 0); }

void TVFile::WriteByte(std::uint8_t v) { Write(&v, 1); }

void TVFile::WriteInt(std::int32_t v) {
    // Unsigned, so the shifts also work for negative values: -2 is stored as FE FF FF FF, which
    // Le32 turns back into -2.
    const auto u = static_cast<std::uint32_t>(v);
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                               static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
    Write(b, 4);
}

void TVFile::WriteDouble(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    std::uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    Write(b, 8);
}

void TVFile::WriteRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    WriteInt(left);
    WriteInt(top);
    WriteInt(right);
    WriteInt(bottom);
}

void TVFile::WriteString(std::string_view utf8) {
    // The length word counts bytes, not characters, and an empty string is just four zero bytes.
    // Lengths up to 0xFFFFFF are recognised by FormOf when read back.
    WriteInt(static_cast<std::int32_t>(utf8.size()));
    if (!utf8.empty()) Write(utf8.data(), static_cast<std::int32_t>(utf8.size()));
}

// ---- a stream's bytes in memory ----------------------------------------------------------------

TStreamBytes::TStreamBytes(TVFile& stream) {
    // Takes the whole stream in one read, so later writes to it are not seen here, and a non-empty
    // stream is left positioned at its end.
    const std::int32_t size = stream.GetSize();
    if (size <= 0) return;
    bytes_.resize(static_cast<std::size_t>(size));
    stream.Seek(0);
    if (stream.Read(bytes_.data(), size) < 0) bytes_.clear();
}

std::int32_t TStreamBytes::GetSize() {
    // Rewinds when empty, as TVFile::GetSize does, so code written for either stream behaves
    // alike.
    if (bytes_.empty()) position_ = 0;
    return static_cast<std::int32_t>(bytes_.size());
}

std::int32_t TStreamBytes::Read(void* buffer, std::int32_t n) {
    if (n < 0) return -1;
    const std::int64_t start = position_;
    // Same contract as TVFile::Read: the position moves first, and bytes beyond the end come out
    // as zeros.
    position_ = Saturate(start + n);
    if (start < 0) return -1;
    auto* out = static_cast<std::uint8_t*>(buffer);
    const auto size = static_cast<std::int64_t>(bytes_.size());
    const std::int64_t present = start < size ? std::min<std::int64_t>(n, size - start) : 0;
    if (present > 0) std::memcpy(out, bytes_.data() + start, static_cast<std::size_t>(present));
    if (n > present) std::memset(out + present, 0, static_cast<std::size_t>(n - present));
    return n;
}

std::uint8_t TStreamBytes::ReadByte() {
    std::uint8_t v = 0;
    Read(&v, 1);
    return v;
}

std::int32_t TStreamBytes::ReadInt() {
    std::uint8_t b[4] = {};
    Read(b, 4);
    return Le32(b);
}

// Uses the same decoder as TVFile::ReadString, so a record gives the same string from either
// source.
std::string TStreamBytes::ReadString() { return ReadStringOf(*this); }

}  // namespace tallisk
