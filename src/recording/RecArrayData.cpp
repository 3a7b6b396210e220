/*
 * Fills value blobs from arrays and from layer rectangles, and turns them into bytes and back. A
 * fill clears the blob, sets its kind, notes what it covers as (start, end) pairs in `ranges` and
 * packs just those elements end to end in `data` or `strings`. Counts are derived from the pairs
 * when needed, so pairs and payload must change together. One body writer and one body reader hold
 * the stored layout for both the container file and the network buffer; the small source and sink
 * classes only adapt the byte access. The reader checks the counts against the bytes left before
 * it allocates.
 */
#include "recording/RecArrayData.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "container/MemoryStream.h"
#include "container/VFile.h"
#include "recording/RecLayerDiff.h"
#include "recording/RecObjData.h"

namespace tallisk {

namespace {

// The byte readers and writers the blob forms run on.  Blobs come from board files and from
// peers: a reader says how many bytes are left, so that no count is trusted beyond them.
class FileSource {
public:
    explicit FileSource(TVFile& file) : file_(file) {}
    // A position past the end counts as 0 bytes left, so that a size comparison never meets a
    // negative number.
    std::int64_t Left() const {
        return std::max<std::int64_t>(std::int64_t{file_.GetSize()} - file_.GetPosition(), 0);
    }
    std::int32_t ReadInt() { return file_.ReadInt(); }
    std::string ReadString() { return file_.ReadString(); }
    void Read(void* to, std::int64_t n) { file_.Read(to, static_cast<std::int32_t>(n)); }
    bool Overrun() const { return file_.GetPosition() > file_.GetSize(); }

private:
    TVFile& file_;
};

// Keeps `position_` within 0 and `size_`. A read that comes up short moves to the end and sets
// `overrun_`, which is never reset, so ReadBody can read several values and ask once at the end
// whether they were all there.
class BufferSource {
public:
    BufferSource(const std::uint8_t* data, std::int32_t size) : data_(data), size_(std::max(size, 0)) {}
    std::int64_t Left() const { return size_ - position_; }
    std::int32_t ReadInt() {
        std::uint32_t v = 0;
        if (Left() >= 4) {
            // The lowest byte comes first whatever the machine: 04 01 00 00 reads as 260.
            for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(data_[position_ + k]) << (8 * k);
        } else {
            overrun_ = true;
        }
        position_ = std::min<std::int64_t>(position_ + 4, size_);
        return static_cast<std::int32_t>(v);
    }
    std::string ReadString() {
        const std::int32_t n = ReadInt();
        // The length is tested before the string is built. After a bad one, where the next value
        // starts is unknown, so the rest of the buffer is given up.
        if (n < 0 || n > Left()) {
            overrun_ = true;
            position_ = size_;
            return {};
        }
        std::string text(reinterpret_cast<const char*>(data_ + position_), static_cast<std::size_t>(n));
        position_ += n;
        return text;
    }
    void Read(void* to, std::int64_t n) {
        // A negative `n` copies nothing and is no overrun; a large one copies what is left and is.
        const std::int64_t have = std::clamp<std::int64_t>(n, 0, Left());
        if (have > 0) std::memcpy(to, data_ + position_, static_cast<std::size_t>(have));
        position_ += have;
        overrun_ = overrun_ || have < n;
    }
    bool Overrun() const { return overrun_; }

private:
    const std::uint8_t* data_;
    std::int64_t size_;
    std::int64_t position_ = 0;
    bool overrun_ = false;
};

class FileSink {
public:
    explicit FileSink(TVFile& file) : file_(file) {}
    void WriteInt(std::int32_t v) { file_.WriteInt(v); }
    void WriteString(const std::string& text) { file_.WriteString(text); }
    void Write(const void* from, std::int64_t n) { file_.Write(from, static_cast<std::int32_t>(n)); }

private:
    TVFile& file_;
};

class MemorySink {
public:
    explicit MemorySink(TMemoryStream& stream) : stream_(stream) {}
    void WriteInt(std::int32_t v) {
        std::uint8_t bytes[4];
        for (int k = 0; k < 4; ++k)
            bytes[k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
        stream_.Write(bytes, 4);
    }
    // The 4-byte length and then the bare bytes, without a terminator, is the layout
    // BufferSource::ReadString expects.
    void WriteString(const std::string& text) {
        WriteInt(static_cast<std::int32_t>(text.size()));
        stream_.Write(text.data(), static_cast<std::int64_t>(text.size()));
    }
    void Write(const void* from, std::int64_t n) { stream_.Write(from, n); }

private:
    TMemoryStream& stream_;
};

}  // namespace

// Leaves `kind`, `pageId` and `machine` as they were, so each caller sets the kind itself. The
// list exists afterwards, which lets the fills use `*ranges` without a test.
void TRecArrayData::Clear() {
    if (ranges)
        ranges->clear();
    else
        ranges.emplace();
    data = {};
    strings.reset();
}

std::int32_t TRecArrayData::ElementSize(std::uint8_t blobKind) {
    switch (blobKind) {
        case BlobInts:
            return 4;
        case BlobDoubles:
            return 8;
        case BlobLayer:
            return 1;
        // Size 0 makes PayloadBytes() 0, so a kind below 9 that has no element size here is stored
        // with its ranges and no payload bytes.
        default:
            return 0;
    }
}

std::int64_t TRecArrayData::ElementCount() const {
    if (!ranges || ranges->empty()) return 0;
    if (kind >= FirstWholeKind) return (*ranges)[0];
    std::int64_t count = 0;
    // The pairs (2, 5) and (8, 9) give 3 + 1 = 4. An odd word at the end is ignored.
    for (std::size_t i = 0; i + 1 < ranges->size(); i += 2) {
        const std::int32_t start = (*ranges)[i];
        const std::int32_t end = (*ranges)[i + 1];
        // Tested before the subtraction: with 0 <= start <= end the difference cannot overflow.
        if (start < 0 || end < start) return -1;
        count += end - start;
        if (count > std::numeric_limits<std::int32_t>::max()) return -1;
    }
    return count;
}

std::int64_t TRecArrayData::PayloadBytes() const {
    const std::int64_t count = ElementCount();
    if (count < 0) return -1;
    // Three doubles, the pair (0, 3), take 3 * 8 = 24 bytes. The product is 64-bit, since an
    // allowed count times 8 can exceed an int32.
    return kind >= FirstWholeKind ? count : count * ElementSize(kind);
}

// --- fills ---

void TRecArrayData::SetInts(std::int32_t n, const std::int32_t* values) {
    // The payload is dropped before the copy, so `values` must not point into this blob's own
    // `data`.
    Clear();
    kind = BlobInts;
    // With no elements the pair (0, 0) remains, so HasRanges() is still true, unlike a SetChanged
    // fill without flagged elements.
    n = std::max(n, 0);
    *ranges = {0, n};
    data.resize(static_cast<std::size_t>(n) * 4);
    if (n > 0) std::memcpy(data.data(), values, data.size());
}

void TRecArrayData::SetDoubles(std::int32_t n, const double* values) {
    Clear();
    kind = BlobDoubles;
    n = std::max(n, 0);
    *ranges = {0, n};
    data.resize(static_cast<std::size_t>(n) * 8);
    if (n > 0) std::memcpy(data.data(), values, data.size());
}

void TRecArrayData::SetStrings(std::int32_t n, const std::vector<std::string>& values) {
    Clear();
    kind = BlobStrings;
    // A count beyond the vector is cut to its size, which keeps `values.begin() + n` valid.
    n = std::clamp<std::int32_t>(n, 0, static_cast<std::int32_t>(values.size()));
    *ranges = {0, n};
    strings.emplace(values.begin(), values.begin() + n);
}

// The flags 0 1 1 0 1 give the pairs (1, 3) and (4, 5) and return 3. The kind is left to the
// caller.
std::int32_t TRecArrayData::RangesFromFlags(std::int32_t n, const std::uint8_t* flags) {
    Clear();
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < n;) {
        if (flags[i] == 0) {
            ++i;
            continue;
        }
        const std::int32_t start = i;
        while (i < n && flags[i] != 0) ++i;
        ranges->push_back(start);
        ranges->push_back(i);
        count += i - start;
    }
    return count;
}

namespace {

// Copies the flagged elements of `values` into `out` in range order.
template <class T, class Out>
void CopyRanges(const std::vector<std::int32_t>& ranges, const T* values, Out out) {
    // `values` is indexed by the original element numbers, so it must reach as far as the flags
    // did.
    for (std::size_t r = 0; r + 1 < ranges.size(); r += 2)
        for (std::int32_t i = ranges[r]; i < ranges[r + 1]; ++i) out(values[i]);
}

}  // namespace

void TRecArrayData::SetChangedInts(std::int32_t n, const std::uint8_t* flags, const std::int32_t* values) {
    const std::int32_t count = RangesFromFlags(n, flags);
    kind = BlobInts;
    data.reserve(static_cast<std::size_t>(count) * 4);
    CopyRanges(*ranges, values, [this](std::int32_t v) {
        // The elements keep the machine's byte order, as the memcpy in SetInts does; only the
        // words written through WriteInt have a fixed order.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v);
        data.insert(data.end(), bytes, bytes + 4);
    });
}

void TRecArrayData::SetChangedDoubles(std::int32_t n, const std::uint8_t* flags, const double* values) {
    const std::int32_t count = RangesFromFlags(n, flags);
    kind = BlobDoubles;
    data.reserve(static_cast<std::size_t>(count) * 8);
    CopyRanges(*ranges, values, [this](double v) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v);
        data.insert(data.end(), bytes, bytes + 8);
    });
}

void TRecArrayData::SetChangedStrings(std::int32_t n, const std::uint8_t* flags,
                                      const std::vector<std::string>& values) {
    // Flags past the end of the vector are not looked at, so no range can point to a missing
    // string.
    RangesFromFlags(std::min<std::int32_t>(n, static_cast<std::int32_t>(values.size())), flags);
    kind = BlobStrings;
    strings.emplace();
    CopyRanges(*ranges, values.data(), [this](const std::string& v) { strings->push_back(v); });
}

std::int32_t TRecArrayData::CaptureLayerChange(TRecObjData* recorder, std::int32_t width, std::int32_t height,
                                               std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                               std::int32_t y1, const std::uint8_t* layer,
                                               const std::uint8_t* written,
                                               const std::uint8_t* /*unusedPlane*/, bool longHeader) {
    Clear();
    kind = BlobLayer;
    *ranges = {0, longHeader ? 260 : 4};
    // A rectangle wholly outside the layer becomes empty here, the loops do not run and the result
    // is 0.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    // The layer may have taken another size since the snapshot (the window was resized): the
    // snapshot follows it, so that what is drawn now is marked to be put back.
    if (recorder && !recorder->layerSnapshot.empty() &&
        (recorder->snapshotWidth != width || recorder->snapshotHeight != height))
        ResampleSnapshot(*recorder, width, height);
    // The map stays null without a recorder or when the snapshot has another size; the change is
    // then captured but no drawn pixel is marked.
    std::uint8_t* map = nullptr;
    if (recorder && recorder->snapshotWidth == width && recorder->snapshotHeight == height)
        map = recorder->DrawnAreaMap();
    std::int64_t count = 0;
    for (std::int32_t y = y0; y < y1; ++y) {
        // The row offset is 64-bit so that the product cannot overflow.
        const std::int64_t row = std::int64_t{y} * width;
        for (std::int32_t x = x0; x < x1;) {
            if (written[row + x] == 0) {
                ++x;
                continue;
            }
            const std::int32_t start = x;
            // A run stops at the rectangle's edge even if the next row goes on, so each pair lies
            // in one row.
            while (x < x1 && written[row + x] != 0) {
                if (map) map[row + x] = 1;
                ++x;
            }
            // The 4 header bytes come first in the numbering, so pixel offsets are shifted by 4.
            // In a layer 100 wide, written pixels 10 to 12 of row 2 give (214, 217).
            ranges->push_back(static_cast<std::int32_t>(row + start + 4));
            ranges->push_back(static_cast<std::int32_t>(row + x + 4));
            count += x - start;
        }
    }
    // The header pair alone would make HasRanges() true, so it is removed as well.
    if (count == 0) {
        Clear();
        kind = BlobEmpty;
        return 0;
    }
    data.resize(static_cast<std::size_t>(4 + count));
    // Width and height take 16 bits each, low byte first: 1920 is stored as 0x80, 0x07. Sides up
    // to 65535 fit.
    data[0] = static_cast<std::uint8_t>(width);
    data[1] = static_cast<std::uint8_t>(width >> 8);
    data[2] = static_cast<std::uint8_t>(height);
    data[3] = static_cast<std::uint8_t>(height >> 8);
    std::size_t at = 4;
    // Starts at the second pair, since the first stands for the header. The pair (214, 217) copies
    // 3 bytes from layer offset 210.
    for (std::size_t r = 2; r + 1 < ranges->size(); r += 2) {
        const std::int32_t from = (*ranges)[r] - 4;
        const std::int32_t n = (*ranges)[r + 1] - (*ranges)[r];
        std::memcpy(data.data() + at, layer + from, static_cast<std::size_t>(n));
        at += static_cast<std::size_t>(n);
    }
    return static_cast<std::int32_t>(4 + count);
}

// --- the stored forms ---

template <class Sink>
void TRecArrayData::WriteBody(Sink& sink) const {
    // A blob without ranges is the single int 0, with no kind after it; ReadBody stops at the same
    // place. Three ints take 4 + 8 + 4 + 12 = 28 bytes.
    const std::int32_t n = ranges ? static_cast<std::int32_t>(ranges->size()) : 0;
    sink.WriteInt(n);
    if (n == 0) return;
    for (std::int32_t word : *ranges) sink.WriteInt(word);
    sink.WriteInt(kind);
    // A damaged range list counts as no elements: its words and kind are written, its payload is
    // not.
    const std::int64_t count = std::max<std::int64_t>(ElementCount(), 0);
    // A payload shorter than its ranges say is padded, so that the blobs after it stay readable.
    if (kind == BlobStrings) {
        for (std::int64_t i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            sink.WriteString(strings && at < strings->size() ? (*strings)[at] : std::string());
        }
        return;
    }
    const std::int64_t bytes = std::max<std::int64_t>(PayloadBytes(), 0);
    if (bytes == 0) return;
    const std::int64_t have = std::min<std::int64_t>(bytes, static_cast<std::int64_t>(data.size()));
    if (have > 0) sink.Write(data.data(), have);
    if (have < bytes) {
        const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(bytes - have));
        sink.Write(zeros.data(), static_cast<std::int64_t>(zeros.size()));
    }
}

template <class Source>
bool TRecArrayData::ReadBody(Source& source) {
    Clear();
    kind = BlobEmpty;
    const std::int32_t n = source.ReadInt();
    if (n == 0) return !source.Overrun();
    // Each range word takes 4 bytes, so a count the rest cannot hold is refused before the list is
    // allocated.
    if (n < 0 || n > source.Left() / 4) {
        Clear();
        return false;
    }
    ranges->resize(static_cast<std::size_t>(n));
    for (std::int32_t& word : *ranges) word = source.ReadInt();
    const std::int32_t storedKind = source.ReadInt();
    // Without this test the narrowing below would turn 257 into 1 and pass it off as an int blob.
    if (storedKind < 0 || storedKind > 0xFF) {
        Clear();
        return false;
    }
    kind = static_cast<std::uint8_t>(storedKind);
    const std::int64_t count = ElementCount();
    bool whole = count >= 0;
    if (whole && kind == BlobStrings) {
        // Every stored string takes at least its 4-byte length.
        whole = count <= source.Left() / 4;
        if (whole) {
            strings.emplace();
            strings->reserve(static_cast<std::size_t>(count));
            for (std::int64_t i = 0; i < count; ++i) strings->push_back(source.ReadString());
        }
    } else if (whole && count > 0) {
        const std::int64_t bytes = PayloadBytes();
        whole = bytes <= source.Left();
        if (whole && bytes > 0) {
            data.resize(static_cast<std::size_t>(bytes));
            source.Read(data.data(), bytes);
        }
    }
    // The checks above leave out the kind word and the characters of the strings, so running past
    // the end there shows up only here.
    whole = whole && !source.Overrun();
    if (!whole) {
        // Nothing half read stays behind. The source is not moved back.
        Clear();
        kind = BlobEmpty;
    }
    return whole;
}

void TRecArrayData::WriteToStream(TVFile& stream) const {
    FileSink sink(stream);
    WriteBody(sink);
}

bool TRecArrayData::ReadFromStream(TVFile& stream) {
    FileSource source(stream);
    return ReadBody(source);
}

std::int32_t TRecArrayData::WriteNetBlock(TMemoryStream& stream) const {
    // Returns before the length word, so that a blob without ranges leaves no block at all.
    if (!HasRanges()) return 0;
    const std::int64_t start = stream.Position();
    MemorySink sink(stream);
    // Holds the place of the length, which is known only after the body is written and is then put
    // over it.
    sink.WriteInt(0);
    WriteBody(sink);
    const std::int64_t length = stream.Position() - start;
    // The length field cannot express this block, so the stream is cut back to where it began.
    // This relies on the block having been started at the stream's end.
    if (length > std::numeric_limits<std::int32_t>::max()) {
        stream.SetSize(start);
        stream.Seek(start);
        return 0;
    }
    const auto word = static_cast<std::uint32_t>(length);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                   static_cast<std::uint8_t>(word >> 16),
                                   static_cast<std::uint8_t>(word >> 24)};
    stream.WriteAt(start, bytes, 4);
    return static_cast<std::int32_t>(length);
}

bool TRecArrayData::ReadNetBlock(const std::uint8_t* buffer, std::int32_t length) {
    // `buffer` starts at the range count: a length field left in front would be taken for that
    // count. Bytes after the blob are ignored.
    BufferSource source(buffer, length);
    return ReadBody(source);
}

}  // namespace tallisk
