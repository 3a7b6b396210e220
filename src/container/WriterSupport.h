#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "container/File.h"
#include "container/PFile.h"
#include "platform/Files.h"

namespace tallisk {

// Steps shared by the container writers; not for other folders.
namespace writer_internal {

inline constexpr std::int64_t kBlock = 4096;
// Blocks 0 to 16 hold the header (and, in an image board, the preview); data start at block 17.
inline constexpr std::int64_t kFirstDataBlock = 17;
// One byte per block of a file of up to 2 GB.
inline constexpr std::int64_t kMapBlocks = 0x80000;
// Stored data are copied in pieces of this size.
inline constexpr std::int64_t kCopyPiece = 0x80000;

// One virtual file of a full write and where its data went.
struct TSaveItem {
    std::string Name;
    std::shared_ptr<ExtentList> List;
    std::int64_t Start = 0;
    std::int64_t Length = 0;
};

enum class SaveListKind {
    File,    // everything but the empty name and ':' names
    Stream,  // and without icon caches
    Image,   // and without names holding '*'
};
std::vector<TSaveItem> MakeSaveList(const TPFile& pfile, SaveListKind kind);
// 4 + the sum over the list of (name bytes + 16).
std::int64_t DirectorySizeOf(const std::vector<TSaveItem>& items);

// Where written bytes go; false when they could not be written.
using TSink = std::function<bool(std::int64_t position, const std::uint8_t* data, std::int64_t count)>;
TSink FileSink(platform::File& file);

// Copies the items' data one after the other from `position` on through the sink, noting each
// one's start and length; a name holding '*' gets no data.  Progress every 100 names.  False
// when a read or a write failed.
bool CopyItemData(TPFile& pfile, std::vector<TSaveItem>& items, std::int64_t position, const TSink& sink);

// A full write's directory: one pair per entry, offsets counted from `base`.
std::string EncodeFullDirectory(const std::vector<TSaveItem>& items, std::int64_t base);
// The total length of every virtual file.
std::int64_t TotalDataBytes(const TPFile& pfile);

void PutI32(std::string& out, std::int32_t v);

// A new file beside the file `path` names, open for reading and writing; it vanishes when closed
// unless it was moved over that file.  Replacements that earlier saves left there go first.
platform::File CreateSibling(const std::string& path, platform::FileError* error = nullptr);
// The box for a target that could not be opened: a folder that lets no new file be made (the
// save writes beside the file) is named as the reason, since the file itself may be writable.
void ShowCannotOpen(const std::string& path, platform::FileError error);
// Moves the sibling over the file `path` names, with that file's mode and owner, and writes it and
// the move to the disk; false (the sibling still vanishing) on failure.
bool MoveSiblingOver(platform::File& sibling, const std::string& path);
// Opens an existing file for writing and closes it again: false when another program holds it or
// it may not be written.  A missing file passes.
bool CanWriteExisting(const std::string& path, int tries);

// The container as a plain image at `base` of `target`: the header copy (given the plain magic
// and the directory fields here), the directory after it, the data of the save list.  The target
// ends with the data.  False after a message when a read or a write failed or the image is too
// large; `shownPath` names the file in the message.
bool WritePlainImage(TPFile& pfile, platform::File& target, std::int64_t base, TPFileHeader& header,
                     std::vector<TSaveItem>& items, std::int64_t& end, const std::string& shownPath);
void ShowWriteError(const std::string& path);

// After a full write into `file` at base 0: the container works on it from now on, every entry
// that was written one extent long, every other one gone, no temporary data.
void AdoptWrittenFile(TPFile& pfile, std::unique_ptr<platform::File> file, const std::string& path,
                      const std::vector<TSaveItem>& items, std::int64_t end);

// A failed write the cache did not count (a sync, a cut, the header): counted and shown alike.
void ReportFailedWrite(TPFile& pfile);

// The in-place updates.  They never write a block that the file on disk still names, and they
// write the header last, so that the file opens as the old version until the header is on the
// disk and as the new one from then on.  Until then every byte they replace is kept, so that a
// failure puts the file back exactly as it was.
struct TInPlacePlan {
    // One byte per block: in use by the update's data, or still named by the file on disk.
    std::vector<std::uint8_t> Map;
    // The highest block of the update's data.
    std::int64_t HighestBlock = 0;
    // The first block after the header.
    std::int64_t FirstTailBlock = 1;
    // Where the search for a free block goes on.
    std::int64_t Cursor = 0;
    // The file's size and header on the disk before the update, and the bytes it replaced.
    std::int64_t OldSize = 0;
    TPFileHeader StoredHeader;
    std::vector<TReplacedBytes> Replaced;
    // The extents of the files whose data were placed, as they were before: a failed update puts
    // them back, and their data are still in the temporary file.
    std::vector<std::pair<std::shared_ptr<ExtentList>, TExtents>> Before;
};

// A directory entry that the update writes without the container holding it.
struct TExtraEntry {
    std::string Name;
    TExtents Extents;
};

// Writes the main file's earlier cached changes out, so that a failed update can drop its own.
void FlushMainFile(TPFile& pfile);
// Places the temporary data into free blocks of the main file (through the cache); the file's
// header lies at `headerAt` and `trailerSize` bytes at its end belong to its directory.  0, or 1
// after a message (no memory for the block map, the file too large, a failed read or write).
std::int32_t PlaceDataInPlace(TPFile& pfile, std::int64_t headerAt, std::int64_t trailerSize,
                              TInPlacePlan& plan);
// Places bytes that no virtual file holds into free blocks, like the data; false after a message
// (the update is then undone).
bool PlaceExtraData(TPFile& pfile, TInPlacePlan& plan, const std::string& bytes, TExtents& extents);
// An in-place write's directory: every entry (but the empty and ':' names) with all its extents,
// and the extra entry in its place when it has a name.
std::string EncodeExtentDirectory(const TPFile& pfile, const TExtraEntry& extra = {});
// Where `bytes` of directory (and trailer) go: the first run of free blocks after the data.  -1
// after a message when the file would grow too large (the update is then undone).
std::int64_t PlaceTail(TPFile& pfile, TInPlacePlan& plan, std::int64_t bytes);

// What ends an update: the new header and where it goes, the directory (with the trailer of
// `TrailerSize` bytes when the file ends with one) and where it goes, and bytes that belong at the
// start of the file once the new header is there (an image board's picture).
struct TCommit {
    TPFileHeader Header;
    std::int64_t HeaderAt = 0;
    std::string Tail;
    std::int64_t TailAt = 0;
    std::int64_t TrailerSize = 0;
    std::string Front;
};
// Ends an update: the tail and every cached block of the main file written out and synced, then
// the header, synced, then the front, synced, then the file cut after the tail.  A file that ends
// with a trailer gets the new one at its new end before it grows.  True when it all reached the
// disk.  When the header could not be written the file and the container are as they were before
// the placement; after that, the container works on the new version even when a later step
// failed.  `progress` as for TFileM::WriteBackFile.
bool CommitInPlace(TPFile& pfile, TInPlacePlan& plan, const TCommit& commit,
                   const std::function<void(int left, int total)>& progress = {});

}  // namespace writer_internal
}  // namespace tallisk
