// Finding and reading a board embedded in a JPEG file.
#include <algorithm>
#include <cstring>

#include "common/MsgBox.h"
#include "container/DirectoryReader.h"
#include "container/File.h"
#include "container/ImageBoard.h"
#include "container/PFile.h"
#include "container/PFileHeader.h"
#include "platform/Files.h"

namespace tallisk {
namespace {

using image_board::ContainerPosition;
using image_board::Layout571;
using image_board::LayoutTextSize;
using image_board::NewestReadableVersion;
using image_board::TrailerSize;
using image_board::TrailerTag;
using image_board::TrailerText;
using image_board::TrailerTextSize;

std::int32_t LeI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

void DirectoryProgress(std::int64_t done, std::int64_t count) {
    if (count > 0) UpdateProgressQuiet("JPEGﾌｧｲﾙ読込み中", static_cast<int>(50 + 25 * done / count));
}

// The trailer at the end of a file of `size` bytes: the layout it names and the position P (0 and
// nothing for a file without one).
void ReadTrailer(const platform::File& file, std::int64_t size, std::int64_t& p, std::string& layout) {
    p = 0;
    layout.clear();
    if (size <= 43) return;
    std::uint8_t tail[44];
    if (file.ReadAt(size - 44, tail, 44) != 44) return;
    const int tagAt = tail[42] == 0xFF && tail[43] == 0xD9 ? 38 : 40;
    const std::int64_t fieldPos = size - 44 + tagAt - 4;
    std::uint8_t head[31];
    if (static_cast<std::uint32_t>(LeI32(tail + tagAt)) == TrailerTag && fieldPos >= 31 &&
        file.ReadAt(fieldPos - 31, head, 31) == 31 && head[0] == 0xFF && head[1] == 0xFE && head[2] == 0x00 &&
        head[3] == 0x25 && std::memcmp(head + 4, TrailerText, TrailerTextSize) == 0) {
        p = LeI32(tail + tagAt - 4);
        layout.assign(reinterpret_cast<const char*>(head + 4), LayoutTextSize);
    }
}

// Appends the data of a board segment to `out`, at most `limit` bytes: each 0xFF in it is
// followed by a stuffed byte, which goes.
void AppendUnstuffed(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out,
                     std::size_t limit = SIZE_MAX) {
    for (std::size_t i = 0; i < n && out.size() < limit; ++i) {
        out.push_back(data[i]);
        if (data[i] == 0xFF) ++i;
    }
}

// Walks the comment segments that hold a board of layout 5.70, from `position` to the end marker,
// handing each segment's unstuffed data and the position after the segment to `take`.  False when
// a segment is damaged or cannot be read, or when `take` says so.
template <typename Take>
bool WalkBoardSegments(const platform::File& file, std::int64_t size, std::int64_t position, Take&& take) {
    std::vector<std::uint8_t> segment;
    std::vector<std::uint8_t> unstuffed;
    for (std::int64_t at = position;;) {
        std::uint8_t mark[4];
        if (size - at < 2 || file.ReadAt(at, mark, 2) != 2) return false;
        if (mark[0] == 0xFF && mark[1] == 0xD9) return true;
        if (size - at < 4 || file.ReadAt(at, mark, 4) != 4 || mark[0] != 0xFF || mark[1] != 0xFE)
            return false;
        const std::int64_t length = mark[2] << 8 | mark[3];
        if (length < 2 || at + 2 + length > size) return false;
        segment.resize(static_cast<std::size_t>(length - 2));
        if (file.ReadAt(at + 4, segment.data(), length - 2) != length - 2) return false;
        unstuffed.clear();
        AppendUnstuffed(segment.data(), segment.size(), unstuffed);
        at += 2 + length;
        if (!take(unstuffed, at)) return false;
    }
}

// A board of layout 5.70 cut short has lost its trailer, but its first board segment, the comment
// segment after the picture, still begins with the container's header: its unstuffed bytes hold
// the magic at its place.  A file too large to look through in memory is not searched.
bool HoldsOlderLayoutStart(const platform::File& file, std::int64_t size) {
    constexpr std::int64_t kLargestSearched = std::int64_t{1} << 28;
    constexpr std::size_t kMagicEnd = TPFileHeader::MagicOffset + 9;
    if (size < 4 + static_cast<std::int64_t>(kMagicEnd) || size > kLargestSearched) return false;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    if (file.ReadAt(0, data.data(), size) != size) return false;
    const std::size_t n = data.size();
    std::vector<std::uint8_t> head;
    for (std::size_t at = 0; at + 4 <= n; ++at) {
        if (data[at] != 0xFF || data[at + 1] != 0xFE) continue;
        const std::size_t end = std::min(n, at + 2 + (std::size_t{data[at + 2]} << 8 | data[at + 3]));
        head.clear();
        AppendUnstuffed(data.data() + at + 4, end > at + 4 ? end - at - 4 : 0, head, kMagicEnd);
        if (head.size() == kMagicEnd &&
            std::memcmp(head.data() + TPFileHeader::MagicOffset, "Quorvelan", 9) == 0)
            return true;
    }
    return false;
}

// Whether the reader of layout 5.70 has said why the file at P did not open: it tells of damaged
// segments, and of a container header that has no version or a newer one than it reads; a
// damaged directory or part tree behind a sound header fails quietly.
bool OlderLayoutReaderTold(const platform::File& file, std::int64_t size, std::int64_t p) {
    std::vector<std::uint8_t> header;
    const bool whole =
        WalkBoardSegments(file, size, p, [&](const std::vector<std::uint8_t>& data, std::int64_t) {
            if (header.size() < static_cast<std::size_t>(TPFileHeader::Size))
                header.insert(header.end(), data.begin(), data.end());
            return true;
        });
    if (!whole) return true;
    header.resize(std::max(header.size(), static_cast<std::size_t>(TPFileHeader::Size)), 0);
    const std::string_view magic(reinterpret_cast<const char*>(header.data()) + TPFileHeader::MagicOffset,
                                 16);
    // That reader takes containers up to version 1000, as every plain container reader does.
    return magic.compare(0, 9, "Quorvelan") != 0 || VersionFromMagic(magic) > 1000;
}

}  // namespace

// The trailer names the layout and the position P; a file without it is a plain picture.
bool TPFile::OpenImageBoard() {
    const std::int64_t size = MainFile->Size();
    std::int64_t p = 0;
    std::string version;
    ReadTrailer(*MainFile, size, p, version);
    if (p <= 0 || p >= size) {
        // Not a board: the caller may take the file as a picture.
        FailContainer();
        return false;
    }
    const bool ok = version == Layout571 ? ReadImageBoard() : ReadJpegBoard(p);
    if (!ok) {
        LastOpenResult = OpenFormatError;
        FailContainer();
    }
    return ok;
}

bool HoldsUnreadableBoard(const std::string& path, bool& told) {
    told = false;
    platform::File file = platform::File::Open(path, platform::Access::Read, platform::ShareMode::ReadWrite,
                                               platform::Disposition::OpenExisting);
    if (!file.IsOpen()) return false;
    const std::int64_t size = file.Size();
    std::int64_t trailerPosition = 0;
    std::string layout;
    ReadTrailer(file, size, trailerPosition, layout);
    // The container's header, and before it the decoy segment that follows the picture of layout
    // 5.71: what is left of a board cut short.
    char magic[16];
    const bool header = size >= ContainerPosition + TPFileHeader::MagicOffset + 16 &&
                        file.ReadAt(ContainerPosition + TPFileHeader::MagicOffset, magic, 16) == 16 &&
                        std::memcmp(magic, "Quorvelan", 9) == 0;
    bool decoy = false;
    if (layout.empty() && !header) {
        const std::string start = image_board::DecoySegment().substr(0, 8);
        std::string front(static_cast<std::size_t>(std::min(size, ContainerPosition)), '\0');
        decoy = file.ReadAt(0, front.data(), static_cast<std::int64_t>(front.size())) ==
                    static_cast<std::int64_t>(front.size()) &&
                front.find(start) != std::string::npos;
    }
    if (layout.empty() && !header && !decoy && !HoldsOlderLayoutStart(file, size)) return false;
    const bool readableHeader =
        header && VersionFromMagic(std::string_view(magic, 16)) <= NewestReadableVersion;
    // A trailer whose P lies outside the file made the open take the file for no board: no reader ran.
    const bool readerRan = !layout.empty() && trailerPosition > 0 && trailerPosition < size;
    told = readerRan &&
           (layout == Layout571 ? !readableHeader : OlderLayoutReaderTold(file, size, trailerPosition));
    return true;
}

bool TPFile::ReadImageBoard() {
    if (!MainFile) return false;
    std::vector<TDirectoryEntry> skipped;
    ReadOptions options;
    options.HeaderPosition = ContainerPosition;
    options.MaxVersion = NewestReadableVersion;
    options.WholeHeader = true;
    options.Progress = DirectoryProgress;
    options.Skipped = &skipped;
    if (!ReadContainerWith(options)) return false;
    FinishImageBoardUpdate(skipped);
    return true;
}

void TPFile::FinishImageBoardUpdate(const std::vector<TDirectoryEntry>& skipped) {
    using image_board::PendingPictureName;
    if (NoWrite || !MainFile) return;
    bool changed = false;
    for (const TDirectoryEntry& entry : skipped) {
        if (entry.Name != PendingPictureName) continue;
        std::string front;
        for (const TExtent& e : entry.Extents) {
            const std::size_t at = front.size();
            if (e.Length <= 0 || at + static_cast<std::size_t>(e.Length) >= image_board::PreviewLimit) return;
            front.resize(at + static_cast<std::size_t>(e.Length));
            if (MainFile->ReadAt(e.Offset, front.data() + at, e.Length) != e.Length) return;
        }
        if (front.empty()) break;
        front += image_board::DecoySegment();
        std::string now(front.size(), '\0');
        const auto size = static_cast<std::int64_t>(front.size());
        if (MainFile->ReadAt(0, now.data(), size) != size || now != front) {
            if (MainFile->WriteAt(0, front.data(), size) != size) return;
            changed = true;
        }
        break;
    }
    // The trailer that ends the directory the header names is the end of the board.
    const std::int64_t end = std::int64_t{Header.DirectoryOffset()} + Header.DirectorySize() + TrailerSize;
    std::uint8_t trailer[TrailerSize];
    if (end > TrailerSize && end < MainFile->Size() &&
        MainFile->ReadAt(end - TrailerSize, trailer, TrailerSize) == TrailerSize &&
        std::string(reinterpret_cast<const char*>(trailer), TrailerSize) ==
            image_board::Trailer(Layout571, LeI32(trailer + 31))) {
        if (!MainFile->Truncate(end)) return;
        changed = true;
    }
    if (changed) MainFile->Flush();
}

// The container lies in comment segments from `position` on, each byte 0xFF followed by a
// stuffed byte.  The unstuffed image goes into the temporary file, which then becomes the
// main file: the board works on that copy, never on the picture.
bool TPFile::ReadJpegBoard(std::int64_t position) {
    if (!MainFile || !EnsureTempFile()) return false;
    const std::int64_t size = MainFile->Size();
    constexpr std::int64_t kPiece = 65536;
    std::int64_t written = 0;
    std::int64_t before = position;
    const bool whole = WalkBoardSegments(
        *MainFile, size, position, [&](const std::vector<std::uint8_t>& data, std::int64_t at) {
            const auto n = static_cast<std::int64_t>(data.size());
            if (TempFile->WriteAt(written, data.data(), n) != n) return false;
            written += n;
            if ((at - position) / kPiece != (before - position) / kPiece)
                UpdateProgressQuiet("JPEGﾌｧｲﾙ読込み中",
                                    static_cast<int>(50 * (at - position) / (size - position)));
            before = at;
            return true;
        });
    if (!whole) {
        ShowErrorBox("ﾌｧｲﾙ " + CurrentPath + " 読み込みエラー\r" + "読み込み出来ません。");
        return false;
    }
    // The picture is closed; the extracted copy becomes the file the container works on.
    if (FileM) FileM->DropFileBlocks(MainFile.get(), false);
    if (!MainFile->Close()) ShowErrorBox("CloseHandle Err at TPFile()");
    MainFile = std::move(TempFile);
    const std::string extracted = TempName;
    // A new working file follows with the first write.
    TempName.clear();
    ReadOptions options;
    options.SkipEmptyNames = true;
    options.RenameOld = true;
    options.Progress = DirectoryProgress;
    if (!ReadContainerWith(options)) return false;
    CurrentPath = extracted;
    return true;
}

}  // namespace tallisk
