#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "container/PFile.h"

namespace tallisk {

// The stream through which every part reads and writes a named virtual file of a container,
// with the value encodings of every stored record (little-endian).  Writes never touch the
// container's main file: they go copy-on-write into 4096-byte blocks of its temporary file.
class TVFile {
public:
    static constexpr std::int32_t PieceSize = 65536;

    TVFile(TPFile* container, const std::string& name);
    ~TVFile();
    TVFile(const TVFile&) = delete;
    TVFile& operator=(const TVFile&) = delete;

    TPFile* Container() const { return container_; }
    const std::string& Name() const { return name_; }

    // True while the directory's entry of this name still holds this stream's list.
    bool IsBound() const;
    // 0 when the stream is empty (the position then becomes 0 too) or its name left the directory.
    std::int32_t GetSize();
    std::int32_t GetPosition() const { return position_; }
    void Seek(std::int32_t position) { position_ = position; }

    // Both return n, or -1 when nothing could be moved (the name left the directory, the
    // temporary file is missing or a count is out of range).  The position advances by n in
    // any case.  Bytes past the end read as zeros.
    std::int32_t Read(void* buffer, std::int32_t n);
    std::int32_t Write(const void* buffer, std::int32_t n);
    std::int32_t ReadBytes(void* buffer, std::int32_t n) { return Read(buffer, n); }
    std::int32_t WriteBytes(const void* buffer, std::int32_t n) { return Write(buffer, n); }

    bool ReadBool();
    std::uint8_t ReadByte();
    std::int32_t ReadInt();
    std::int32_t ReadLong() { return ReadInt(); }
    std::int32_t ReadInt32() { return ReadInt(); }
    double ReadDouble();
    void ReadRect(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom);
    // Every string form of the stored records, as UTF-8.
    std::string ReadString();
    // The same forms as UTF-16; plain bytes are taken in the system code page.
    std::u16string ReadText();

    void WriteBool(bool v);
    void WriteByte(std::uint8_t v);
    void WriteInt(std::int32_t v);
    void WriteLong(std::int32_t v) { WriteInt(v); }
    void WriteInt32(std::int32_t v) { WriteInt(v); }
    void WriteDouble(double v);
    void WriteRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // int32 byte length, then the UTF-8 bytes.
    void WriteString(std::string_view utf8);

    // Cuts the stream to n bytes when it is longer; returns the size.  The position stays.
    std::int32_t Truncate(std::int32_t n);
    // Cuts the stream to nothing, frees its temporary blocks, position 0.
    void Clear();
    // Replaces the other stream's content by a copy of this one's.
    void CopyTo(TVFile& other);
    bool SameContent(TVFile& other);
    // True when this stream's bytes equal the first bytes of the block (false when the block is
    // shorter than the stream).
    bool SameAsMemory(const void* block, std::int64_t blockSize);
    // Writes the whole content of a disk file at the position.
    bool LoadFromFile(const std::string& path, bool report);
    // Writes the whole stream to a disk file (through a temporary sibling, so an old file
    // survives a failure).
    bool SaveToFile(const std::string& path, bool report);

    // The extents (for tests and the container writers).
    const TExtents& Extents() const;

private:
    bool Sync();
    void RebuildEnds(std::size_t from);
    std::size_t FindExtent(std::int64_t position);
    bool ReadPiece(const TExtent& extent, std::int64_t within, void* buffer, std::int64_t count);
    bool WriteTemp(std::int64_t offset, const void* buffer, std::int64_t count);
    bool Append(const std::uint8_t* data, std::int64_t count);
    bool WriteBody(const std::uint8_t* data, std::int64_t start, std::int64_t n);
    void Changed();

    // The running ends: entry i is the position just past extent i.  Most streams have a few
    // extents; the stream holds the ends of up to four itself.
    using RunningEnds = TInlineVector<std::int64_t, 4>;

    TPFile* container_;
    std::string name_;
    std::shared_ptr<ExtentList> list_;
    RunningEnds ends_;
    std::uint64_t seenVersion_ = ~0ull;
    std::size_t cursor_ = 0;
    std::int32_t position_ = 0;
    int lastBlock_ = 0;
};

// A stream's bytes read into memory in one piece and read back by the stream's own rules (bytes
// past the end read as zeros, every string form): records of many small values are parsed without
// going through the container for each.  Sees the stream as it was when made.
class TStreamBytes {
public:
    explicit TStreamBytes(TVFile& stream);

    std::int32_t GetSize();
    std::int32_t GetPosition() const { return position_; }
    void Seek(std::int32_t position) { position_ = position; }
    // n, or -1 for a count below 0 or a position before the start; the position advances by n.
    std::int32_t Read(void* buffer, std::int32_t n);
    std::uint8_t ReadByte();
    std::int32_t ReadInt();
    std::string ReadString();

private:
    std::vector<std::uint8_t> bytes_;
    std::int32_t position_ = 0;
};

}  // namespace tallisk
