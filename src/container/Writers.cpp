// The container writers: the full rewrite, the memory image and the in-place update.
#include <algorithm>
#include <climits>

#include "common/FileCopy.h"
#include "common/MsgBox.h"
#include "container/File.h"
#include "container/MemoryStream.h"
#include "container/PFile.h"
#include "container/WriterSupport.h"

namespace tallisk {

using namespace writer_internal;

namespace {

constexpr char kPlainMagic[] = "Quorvelan 021000";

// Hands back the -2 that both file saves return for a read-only container, so callers can tell it
// from the -1 of a failed full save and the 1 of a failed in-place one.
std::int32_t RefuseReadOnly(const std::string& path) {
    ShowInfoBox("ﾌｧｲﾙ " + path +
                "\rは読み込み専用で開かれているため書き込み出来ません。\r別名で保存下さい。");
    return -2;
}

}  // namespace

void TPFile::PrepareForSave() {
    PurgeCaches();
    RemoveEmptyFiles();
    FillIdentityTag();
}

// Returns 0 when written, -1 after a failure and -2 when refused. A caller's handle or a nonzero
// base leaves the container on its present file.
std::int32_t TPFile::SaveFull(const std::string& path, bool switchToTarget, std::int64_t base,
                              platform::File* handle) {
    const bool sameFile = !CurrentPath.empty() && IsSameFile(path, CurrentPath);
    if (sameFile) {
        switchToTarget = true;
        if (NoWrite) return RefuseReadOnly(CurrentPath);
    }
    // Only a whole file of its own can become the container's file.
    if (handle || base != 0) switchToTarget = false;
    SavePath = path;
    PrepareForSave();

    // The target: the caller's file, a file kept around a region at `base`, or a new file beside
    // the path that replaces it once complete.
    std::unique_ptr<platform::File> own;
    platform::File* target = handle;
    platform::FileError error = platform::FileError::None;
    if (!target) {
        if (base != 0) {
            own = std::make_unique<platform::File>(platform::File::Open(path, platform::Access::ReadWrite,
                                                                        platform::ShareMode::ReadWrite,
                                                                        platform::Disposition::OpenAlways));
        } else if (!path.empty() && (sameFile || CanWriteExisting(path, 1))) {
            // An empty path leaves `own` null and ends in the box below. The container's own file
            // skips the write probe, as NoWrite was tested above.
            own = std::make_unique<platform::File>(CreateSibling(path, &error));
        }
        if (!own || !own->IsOpen()) {
            ShowCannotOpen(path, error);
            return -1;
        }
        target = own.get();
    }

    std::vector<TSaveItem> items;
    // The writer fills in this copy, so a failed save leaves the container's own header as it was.
    TPFileHeader header = Header;
    std::int64_t end = 0;
    if (!WritePlainImage(*this, *target, base, header, items, end, path)) return -1;
    if (handle || base != 0) return 0;

    if (!MoveSiblingOver(*own, path)) {
        ShowErrorBox("MoveFile Err " + own->Path() + " To " + path);
        return -1;
    }
    if (!switchToTarget) return 0;
    // The container changes over after the move succeeded; until here each failure returns with it
    // still on its old file.
    Header = header;
    ContainerVersion = 1000;
    AdoptWrittenFile(*this, std::move(own), path, items, end);
    return 0;
}

// Builds the image as header, directory, data, but writes the data first: the directory needs the
// start of each item, which the copy notes.
std::int32_t TPFile::SaveToStream(TMemoryStream& stream) {
    PrepareForSave();
    std::vector<TSaveItem> items = MakeSaveList(*this, SaveListKind::Stream);
    // The size follows from the names alone, so the data's place is known before the directory
    // exists: names of 3 and 5 bytes give 4 + 19 + 21 = 44.
    const std::int64_t directorySize = DirectorySizeOf(items);
    TPFileHeader header = Header;
    header.SetMagic(kPlainMagic);
    header.SetDirectoryOffset(TPFileHeader::Size);
    header.SetDirectorySize(static_cast<std::int32_t>(directorySize));
    ContainerVersion = 1000;

    stream.SetSize(0);
    const TSink sink = [&stream](std::int64_t position, const std::uint8_t* data, std::int64_t count) {
        return stream.WriteAt(position, data, count) == count;
    };
    if (!CopyItemData(*this, items, TPFileHeader::Size + directorySize, sink)) {
        // No half image for a transfer or a recording to take for the board.
        stream.SetSize(0);
        return -1;
    }
    stream.WriteAt(0, header.Bytes.data(), TPFileHeader::Size);
    const std::string directory = EncodeFullDirectory(items, 0);
    stream.WriteAt(TPFileHeader::Size, directory.data(), static_cast<std::int64_t>(directory.size()));
    stream.Seek(stream.Size());
    return 0;
}

// Returns 0 when written, 4 when written but sparsely filled, -2 when refused, and 1 or the
// placement's code on failure.
std::int32_t TPFile::SaveInPlace() {
    if (!MainFile) return 1;
    if (NoWrite) return RefuseReadOnly(CurrentPath);
    // Taken before the flush, so that a cached write failing anywhere from there on turns the
    // result into 1.
    const int errors = WriteErrorCount;
    FlushMainFile(*this);
    PrepareForSave();
    TInPlacePlan plan;
    if (const std::int32_t placed = PlaceDataInPlace(*this, 0, 0, plan); placed != 0) return placed;
    TCommit commit;
    // Encoded after the placement, since it lists the extents which that step assigns; its length
    // then decides where the tail fits.
    commit.Tail = EncodeExtentDirectory(*this);
    commit.TailAt = PlaceTail(*this, plan, static_cast<std::int64_t>(commit.Tail.size()));
    if (commit.TailAt < 0) return 1;
    commit.Header = Header;
    commit.Header.SetDirectoryOffset(static_cast<std::int32_t>(commit.TailAt));
    commit.Header.SetDirectorySize(static_cast<std::int32_t>(commit.Tail.size()));
    if (!CommitInPlace(*this, plan, commit) || WriteErrorCount != errors) return 1;
    // 4 reports that the data fill less than a quarter of the recorded length: 20 bytes of 100
    // give 80 < 100 and so 4, while 25 give 0.
    return 4 * TotalDataBytes(*this) < RecordedLength ? 4 : 0;
}

}  // namespace tallisk
