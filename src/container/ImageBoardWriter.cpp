// Writing boards embedded in JPEG files: the layout 5.71 (anew and in place) and the older 5.70.
#include <algorithm>
#include <climits>
#include <cstring>

#include "common/FileCopy.h"
#include "common/MsgBox.h"
#include "container/File.h"
#include "container/ImageBoard.h"
#include "container/PFile.h"
#include "container/WriterSupport.h"

namespace tallisk {

using namespace writer_internal;

namespace {

// Supplied through SetJpegEncoder. While it is null, Encode fails, EncodeBoardPicture fails with
// it, and each of the three saves ends with a write error before it touches the board's data.
TJpegEncoder jpegEncoder = nullptr;

// Holds the message pump back for the lifetime of a writer.
struct PumpHold {
    PumpHold() { SuppressMessagePump(); }
    ~PumpHold() { ResumeMessagePump(); }
    // A copy would resume the pump a second time for a single suppression.
    PumpHold(const PumpHold&) = delete;
    PumpHold& operator=(const PumpHold&) = delete;
};

// A missing encoder, missing pixels, an empty size and an encoder that succeeds without giving
// bytes all count as failure, so after true `out` holds at least one byte.
bool Encode(const TPreviewPicture& picture, std::int32_t quality, std::vector<std::uint8_t>& out) {
    out.clear();
    return jpegEncoder && picture.Pixels && picture.Width > 0 && picture.Height > 0 &&
           jpegEncoder(picture, quality, out) && !out.empty();
}

// Stands in when there is no preview or none could be made to fit, since a board file has to begin
// with some JPEG picture.
bool EncodeBlack(std::vector<std::uint8_t>& out) {
    std::vector<std::uint32_t> pixels(16 * 16, 0xFF000000u);
    return Encode(TPreviewPicture{pixels.data(), 16, 16}, 100, out);
}

bool OpenFailed(const std::string& path) {
    ShowErrorBox("ﾌｧｲﾙ " + path + " が開けません。");
    return false;
}

// A file that already exists must be one this program may write now (the container's own file
// is held by the container itself); the board is written beside it and moved over it when
// complete.
bool OpenSibling(const std::string& path, bool ownFile, platform::File& sibling) {
    if (!ownFile && !CanWriteExisting(path, 100)) return OpenFailed(path);
    platform::FileError error = platform::FileError::None;
    sibling = CreateSibling(path, &error);
    if (sibling.IsOpen()) return true;
    ShowCannotOpen(path, error);
    return false;
}

}  // namespace

namespace image_board {

// One comment segment followed by the JPEG end marker. Its length 0x25 is 37: two bytes of its
// own, 27 of text, four of P and four of the tag. P therefore lies at offset 31, where
// FinishImageBoardUpdate reads it.
std::string Trailer(const char* layoutText, std::int32_t p) {
    std::string out = "\xFF\xFE";
    // Added apart from the marker, because a zero inside the literal would end the string there.
    out += '\x00';
    out += '\x25';
    out.append(layoutText, LayoutTextSize);
    PutI32(out, p);
    PutI32(out, static_cast<std::int32_t>(TrailerTag));
    // In layout 5.70 this marker is also where WalkBoardSegments stops.
    out += "\xFF\xD9";
    return out;
}

// The length field 0x1002 is 4098 and counts its own two bytes, so it fits only a DecoySize of
// 4096. The filler stays below 200 and so cannot contain a 0xFF. HoldsUnreadableBoard looks for
// the first eight bytes of this segment, so a changed filler would hide boards already written.
std::string DecoySegment() {
    std::string out = "\xFF\xFE\x10\x02";
    for (int i = 0; i < DecoySize; ++i) out.push_back(static_cast<char>(i * 131 % 200));
    // The 4 skips the marker and the length field; the magic overwrites filler and leaves the size
    // unchanged.
    std::memcpy(&out[4 + 2254], Magic571, 16);
    out += "\xFF\xD9";
    return out;
}

// Cuts the data into pieces of SegmentPiece raw bytes and stuffs each on its own, so a 0xFF and
// its stuffed zero never fall into different segments; the reader unstuffs segment by segment.
// Empty data gives no segment.
std::string StuffSegments(const std::uint8_t* data, std::int64_t size) {
    std::string out;
    std::string stuffed;
    for (std::int64_t at = 0; at < size; at += SegmentPiece) {
        const std::int64_t end = std::min(size, at + SegmentPiece);
        stuffed.clear();
        for (std::int64_t i = at; i < end; ++i) {
            stuffed.push_back(static_cast<char>(data[i]));
            if (data[i] == 0xFF) stuffed.push_back('\0');
        }
        // Measured after stuffing: the bytes FF D9 01 become FF 00 D9 01, and the length is 6. The
        // field has 16 bits and a piece may double, so SegmentPiece must not exceed 32766.
        const std::size_t length = stuffed.size() + 2;
        out += "\xFF\xFE";
        out.push_back(static_cast<char>(length >> 8));
        out.push_back(static_cast<char>(length & 0xFF));
        out += stuffed;
        if ((at / SegmentPiece) % 16 == 0)
            UpdateProgressQuiet("JPEGﾌｧｲﾙ保存中",
                                static_cast<int>(80 * at / std::max<std::int64_t>(size, 1)));
    }
    return out;
}

}  // namespace image_board

void SetJpegEncoder(TJpegEncoder encoder) { jpegEncoder = encoder; }

TJpegEncoder JpegEncoder() { return jpegEncoder; }

// Picks the next quality to try from how far the last result overshot. From 100 it goes to 90 for
// a size up to about twice the limit, to 50 up to three times, else to 30. The result is always
// lower than a positive `quality`, which ends the loop in EncodeBoardPicture.
std::int32_t NextPreviewQuality(std::int32_t quality, std::int64_t size) {
    constexpr std::int64_t kFits = image_board::PreviewLimit + 1;
    if (quality >= 100) {
        if (size / 2 < kFits) return 90;
        if (size / 3 < kFits) return 50;
        return 30;
    }
    // With sizes near the limit the steps run 90, 80 and so on to 20, then 10, 8, 6, 4, 3, 2, 1
    // and 0; at 0 the search gives up.
    if (quality >= 20) return std::max(0, quality - (size / 2 < kFits ? 10 : 20));
    return std::max(0, quality - (quality > 4 ? 2 : 1));
}

// Without `search` the first encoding at quality 100 is taken whatever its size. A null picture, a
// failing encoder or a search that reaches 0 leads to the black picture.
bool EncodeBoardPicture(const TPreviewPicture* picture, bool search, std::vector<std::uint8_t>& out) {
    if (picture) {
        std::int32_t quality = 100;
        while (quality > 0 && Encode(*picture, quality, out)) {
            const auto size = static_cast<std::int64_t>(out.size());
            // The comparison is strict because FinishImageBoardUpdate does not restore a pending
            // picture of PreviewLimit bytes or more.
            if (!search || size < image_board::PreviewLimit) return true;
            quality = NextPreviewQuality(quality, size);
        }
    }
    return EncodeBlack(out);
}

// Returns 0 on success and -1 on failure, or the codes of SaveImageBoardInPlace. The new file
// grows beside the old one, so a failure before the final move leaves the file at `path` as it
// was.
std::int32_t TPFile::SaveImageBoard(const std::string& path, const TPreviewPicture* preview) {
    using namespace image_board;
    // The file the board works on is updated, never replaced under it; one no longer at the path
    // (deleted or renamed meanwhile) is left alone and the path gets the board anew.
    if (WorksOn(path)) return SaveImageBoardInPlace(preview);
    PumpHold hold;
    SavePath = path;
    platform::File file;
    if (!OpenSibling(path, false, file)) return -1;
    std::vector<std::uint8_t> picture;
    if (!EncodeBoardPicture(preview, true, picture)) {
        ShowWriteError(path);
        return -1;
    }
    // The full picture length, end marker included. The reader of this layout only checks that P
    // lies inside the file; it finds the container at ContainerPosition.
    const auto p = static_cast<std::int32_t>(picture.size());

    PrepareForSave();
    std::vector<TSaveItem> items = MakeSaveList(*this, SaveListKind::Image);
    Header.SetMagic(Magic571);
    ContainerVersion = Version571;
    // Copied after the magic is set; the directory fields set below go into this copy and not into
    // the board's own Header.
    TPFileHeader header = Header;

    std::string front(picture.begin(), picture.end());
    front += DecoySegment();
    // Pads with zeros up to the header. It would also cut a longer front, so picture and decoy
    // together must fit before ContainerPosition.
    front.resize(static_cast<std::size_t>(ContainerPosition), '\0');
    front.append(reinterpret_cast<const char*>(header.Bytes.data()), TPFileHeader::Size);
    if (file.WriteAt(0, front.data(), static_cast<std::int64_t>(front.size())) !=
            static_cast<std::int64_t>(front.size()) ||
        !CopyItemData(*this, items, DataPosition, FileSink(file))) {
        ShowWriteError(path);
        return -1;
    }
    const std::int64_t directoryAt = items.empty() ? DataPosition : items.back().Start + items.back().Length;
    std::string tail = EncodeFullDirectory(items, 0);
    // Taken before the trailer is appended: the reader adds TrailerSize to the directory size
    // itself to find the end of the board.
    const auto directorySize = static_cast<std::int64_t>(tail.size());
    tail += Trailer(Layout571, p);
    const std::int64_t end = directoryAt + static_cast<std::int64_t>(tail.size());
    // Offset and size are stored as signed 32-bit numbers; checking the end covers both.
    if (end > INT32_MAX) {
        ShowErrorBox("ﾌｧｲﾙが大きすぎます");
        return -1;
    }
    header.SetDirectoryOffset(static_cast<std::int32_t>(directoryAt));
    header.SetDirectorySize(static_cast<std::int32_t>(directorySize));
    // The header goes out a second time, now that the place and size of the directory are known.
    if (file.WriteAt(directoryAt, tail.data(), static_cast<std::int64_t>(tail.size())) !=
            static_cast<std::int64_t>(tail.size()) ||
        !file.Truncate(end) ||
        file.WriteAt(ContainerPosition, header.Bytes.data(), TPFileHeader::Size) != TPFileHeader::Size) {
        ShowWriteError(path);
        return -1;
    }
    if (!MoveSiblingOver(file, path)) {
        ShowErrorBox("MoveFile Err " + file.Path() + " To " + path);
        return -1;
    }
    return 0;
}

// Returns 0 on success, 1 when preparation fails, 2 when the commit or a write fails, and
// otherwise whatever PlaceDataInPlace reports.
std::int32_t TPFile::SaveImageBoardInPlace(const TPreviewPicture* preview) {
    using namespace image_board;
    PumpHold hold;
    if (!MainFile) return 1;
    std::vector<std::uint8_t> picture;
    if (!EncodeBoardPicture(preview, true, picture)) {
        ShowWriteError(CurrentPath);
        return 1;
    }
    // Only the failures of this save count: an earlier one may have been mended since.
    const int errors = WriteErrorCount;
    const auto p = static_cast<std::int32_t>(picture.size());
    FlushMainFile(*this);
    PrepareForSave();
    TInPlacePlan plan;
    if (const std::int32_t placed = PlaceDataInPlace(*this, ContainerPosition, TrailerSize, plan);
        placed != 0)
        return placed;
    // The picture lies before the header, so it cannot change in the same write: the directory
    // keeps a copy of it, which the next open puts in its place should the save end between the
    // header and the picture.
    TCommit commit;
    commit.Front.assign(picture.begin(), picture.end());
    commit.Front += DecoySegment();
    TExtraEntry pending{PendingPictureName, {}};
    // Only the picture is kept, without the decoy, which FinishImageBoardUpdate appends again
    // itself.
    if (!PlaceExtraData(*this, plan, commit.Front.substr(0, static_cast<std::size_t>(p)), pending.Extents))
        return 1;
    commit.Tail = EncodeExtentDirectory(*this, pending);
    const auto directorySize = static_cast<std::int64_t>(commit.Tail.size());
    commit.Tail += Trailer(Layout571, p);
    // The tail must be complete here, trailer included, since its place depends on its length.
    commit.TailAt = PlaceTail(*this, plan, static_cast<std::int64_t>(commit.Tail.size()));
    if (commit.TailAt < 0) return 1;
    commit.Header = Header;
    commit.Header.SetMagic(Magic571);
    commit.Header.SetDirectoryOffset(static_cast<std::int32_t>(commit.TailAt));
    commit.Header.SetDirectorySize(static_cast<std::int32_t>(directorySize));
    commit.HeaderAt = ContainerPosition;
    commit.TrailerSize = TrailerSize;
    const auto progress = [](int left, int total) {
        if (left % 100 == 50) UpdateProgress("書き込み中", 80 * left / total);
    };
    const bool written = CommitInPlace(*this, plan, commit, progress);
    ContainerVersion = Header.ContainerVersion();
    return written && WriteErrorCount == errors ? 0 : 2;
}

// Writes the picture without its end marker, then the stuffed container, then the trailer, which
// closes the JPEG again. Returns 0 or -1.
std::int32_t TPFile::SaveJpegBoard(const std::string& path, const TPreviewPicture* pageImage) {
    using namespace image_board;
    PumpHold hold;
    SavePath = path;
    const bool ownFile = !CurrentPath.empty() && IsSameFile(path, CurrentPath);
    platform::File file;
    if (!OpenSibling(path, ownFile, file)) return -1;
    std::vector<std::uint8_t> picture;
    // No size limit applies: the container follows wherever the picture ends, and P records the
    // place.
    if (!EncodeBoardPicture(pageImage, false, picture)) {
        ShowWriteError(path);
        return -1;
    }
    std::int64_t p = static_cast<std::int64_t>(picture.size());
    // A picture of 5000 bytes ending in FF D9 gives P = 4998, where the first board segment
    // starts. With the marker left in, the segments would lie behind the end of the JPEG.
    if (p >= 2 && picture[p - 2] == 0xFF && picture[p - 1] == 0xD9) p -= 2;

    // The container is first written as a plain image into a working file of its own.  A board
    // that replaces the file it works on moves to that working file, as a board read from this
    // layout works on its extracted copy.
    std::unique_ptr<platform::File> image = TempFolderReady() ? MakeTempFile() : nullptr;
    if (!image) return -1;
    PrepareForSave();
    std::vector<TSaveItem> items;
    TPFileHeader header = Header;
    std::int64_t size = 0;
    if (!WritePlainImage(*this, *image, 0, header, items, size, path)) return -1;
    std::vector<std::uint8_t> container(static_cast<std::size_t>(size));
    if (image->ReadAt(0, container.data(), size) != size) {
        ShowWriteError(path);
        return -1;
    }
    std::string bytes(reinterpret_cast<const char*>(picture.data()), static_cast<std::size_t>(p));
    bytes += StuffSegments(container.data(), size);
    bytes += Trailer(Layout570, static_cast<std::int32_t>(p));
    if (file.WriteAt(0, bytes.data(), static_cast<std::int64_t>(bytes.size())) !=
            static_cast<std::int64_t>(bytes.size()) ||
        !file.Truncate(static_cast<std::int64_t>(bytes.size()))) {
        ShowWriteError(path);
        return -1;
    }
    if (!MoveSiblingOver(file, path)) {
        ShowErrorBox("MoveFile Err " + file.Path() + " To " + path);
        return -1;
    }
    // Only a board saved over its own file moves to the new working file; otherwise it goes on
    // with the file it had.
    if (ownFile) {
        Header = header;
        ContainerVersion = 1000;
        // Read before the move, which leaves `image` null.
        const std::string imagePath = image->Path();
        AdoptWrittenFile(*this, std::move(image), imagePath, items, size);
    }
    return 0;
}

}  // namespace tallisk
