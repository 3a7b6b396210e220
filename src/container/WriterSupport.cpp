/*
 * Writes a container's virtual files to disk in two ways. The full way lists the entries, copies
 * their data in one run behind room left for header and directory, and then lets the container
 * adopt the new file. The in-place way shares one TInPlacePlan: PlaceDataInPlace must come first,
 * then optional extra data, then PlaceTail, then CommitInPlace. New bytes go only into blocks that
 * neither the container in memory nor the state on disk uses, and the header is written after
 * them, so a failure before that point can be rolled back to the old file.
 */
#include "container/WriterSupport.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "common/MsgBox.h"
#include "container/DirectoryReader.h"
#include "container/File.h"
#include "container/VFile.h"

namespace tallisk::writer_internal {
namespace {

// Names that stay out of every directory written here; their data are left where they are or given
// up in AdoptWrittenFile.
bool Skipped(const std::string& name) { return name.empty() || name[0] == ':'; }

void Progress(const char* text, std::size_t done, std::size_t count, int from, int span) {
    // Reports on every hundredth item only. With from 50, span 50, done 200 and count 400 the
    // value is 50 + 50 * 200 / 400 = 75. The test for a zero count also guards the division.
    if (count == 0 || done % 100 != 0) return;
    UpdateProgressQuiet(text, from + static_cast<int>(static_cast<std::int64_t>(span) * done / count));
}

}  // namespace

// Appends the lowest byte first: 0x01020304 gives 04 03 02 01. The unsigned copy makes the shifts
// of negative values well defined, so -1 gives four FF bytes.
void PutI32(std::string& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(u >> (8 * i)));
}

// Each item shares the entry's extent list instead of copying it, which is how AdoptWrittenFile
// can later redirect open streams to the new file. The items keep the order of Entries(), and
// later steps rely on that.
std::vector<TSaveItem> MakeSaveList(const TPFile& pfile, SaveListKind kind) {
    std::vector<TSaveItem> items;
    for (const auto& [name, list] : pfile.Entries()) {
        if (Skipped(name)) continue;
        if (kind == SaveListKind::Stream &&
            (name.find("!Icon") != std::string::npos || name.find("BtnImgDrawData.0") != std::string::npos ||
             name.find("IconSysColorData.0") != std::string::npos))
            continue;
        // Only the image list drops '*' names altogether. The other kinds keep them as entries,
        // but CopyItemData gives them no data.
        if (kind == SaveListKind::Image && name.find('*') != std::string::npos) continue;
        items.push_back(TSaveItem{name, list, 0, 0});
    }
    return items;
}

// Must match EncodeFullDirectory byte for byte, because the data are placed behind the directory
// before it is encoded. Each entry takes its name plus 16 bytes: name length, pair bytes, offset
// and length, 4 each. One name of 10 bytes gives 4 + 26 = 30.
std::int64_t DirectorySizeOf(const std::vector<TSaveItem>& items) {
    std::int64_t size = 4;
    for (const TSaveItem& item : items) size += static_cast<std::int64_t>(item.Name.size()) + 16;
    return size;
}

// The sink keeps a reference, so the file must outlive it. A short write counts as a failure.
TSink FileSink(platform::File& file) {
    return [&file](std::int64_t position, const std::uint8_t* data, std::int64_t count) {
        return file.WriteAt(position, data, count) == count;
    };
}

// Lays the items end to end from position and records where each one landed, whatever number of
// extents it had before. Start is absolute within the target. On false the items are only partly
// filled in and must not be used for a directory.
bool CopyItemData(TPFile& pfile, std::vector<TSaveItem>& items, std::int64_t position, const TSink& sink) {
    std::vector<std::uint8_t> piece;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Progress("保存ﾃﾞｰﾀ作成中", i, items.size(), 0, 100);
        TSaveItem& item = items[i];
        item.Start = position;
        // A '*' item passes through with the current position as Start and a Length of 0.
        if (item.Name.find('*') == std::string::npos) {
            for (const TExtent& extent : item.List->Extents) {
                const std::int64_t bytes = extent.Bytes();
                if (bytes == 0) continue;
                platform::File* file = extent.IsTemp() ? pfile.TempFile.get() : pfile.MainFile.get();
                for (std::int64_t done = 0; done < bytes;) {
                    // Copying in pieces bounds the memory needed: an extent of two and a half
                    // kCopyPiece takes three rounds, the last one with half a piece.
                    const std::int64_t take = std::min(kCopyPiece, bytes - done);
                    piece.resize(static_cast<std::size_t>(take));
                    if (!file || !CacheRead(file, piece.data(), extent.Offset + done, take)) return false;
                    if (!sink(position, piece.data(), take)) return false;
                    position += take;
                    done += take;
                }
            }
        }
        item.Length = position - item.Start;
    }
    return true;
}

// Gives each item exactly one offset and length pair, even when it is empty. Offsets count from
// base, so an image that starts at 1000 with data at 1500 stores 500.
std::string EncodeFullDirectory(const std::vector<TSaveItem>& items, std::int64_t base) {
    std::string out;
    PutI32(out, static_cast<std::int32_t>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        Progress("保存ﾃﾞｰﾀ作成中", i, items.size(), 50, 50);
        const TSaveItem& item = items[i];
        PutI32(out, static_cast<std::int32_t>(item.Name.size()));
        out += item.Name;
        PutI32(out, 8);
        PutI32(out, static_cast<std::int32_t>(item.Start - base));
        PutI32(out, static_cast<std::int32_t>(item.Length));
    }
    return out;
}

namespace {

// Unlike the full directory, an entry here may have many pairs or none. Empty extents are left out
// of both the pair count and the pairs, so the two loops must use the same test.
void PutEntry(std::string& out, const std::string& name, const TExtents& extents) {
    PutI32(out, static_cast<std::int32_t>(name.size()));
    out += name;
    std::int32_t pairs = 0;
    for (const TExtent& e : extents) pairs += e.Bytes() != 0 ? 1 : 0;
    PutI32(out, pairs * 8);
    for (const TExtent& e : extents) {
        if (e.Bytes() == 0) continue;
        PutI32(out, e.Offset);
        PutI32(out, e.Bytes());
    }
}

}  // namespace

// Encodes the current extents of the entries and merges in one extra entry that the container
// itself does not hold. The extra entry replaces one of the same name: with a, b, c and an extra
// b, the old b is passed over and the extra is written just before c, giving a count of 3.
std::string EncodeExtentDirectory(const TPFile& pfile, const TExtraEntry& extra) {
    std::string out;
    std::int32_t count = 0;
    // Holds the place of the count, which is known only after the loop and is then written over
    // these four bytes.
    PutI32(out, 0);
    const std::size_t total = pfile.Entries().size();
    std::size_t done = 0;
    // An extra entry without a name means there is none to add.
    bool extraDone = extra.Name.empty();
    for (const auto& [name, list] : pfile.Entries()) {
        if (done % 100 == 0 && total > 0)
            UpdateProgress("書き込み中", 50 + static_cast<int>(50 * static_cast<std::int64_t>(done) / total));
        ++done;
        if (!extraDone && extra.Name < name) {
            PutEntry(out, extra.Name, extra.Extents);
            ++count;
            extraDone = true;
        }
        if (Skipped(name) || (!extraDone && name == extra.Name)) continue;
        ++count;
        PutEntry(out, name, list->Extents);
    }
    // Reached when no name sorts after the extra one, or when the container has no entries.
    if (!extraDone) {
        PutEntry(out, extra.Name, extra.Extents);
        ++count;
    }
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(static_cast<std::uint32_t>(count) >> (8 * i));
    return out;
}

// Counts the entries that the save lists leave out as well.
std::int64_t TotalDataBytes(const TPFile& pfile) {
    std::int64_t total = 0;
    for (const auto& [name, list] : pfile.Entries()) total += list->TotalBytes();
    return total;
}

// The new file stays beside path and leaves the old one untouched until MoveSiblingOver commits
// it.
platform::File CreateSibling(const std::string& path, platform::FileError* error) {
    platform::RemoveStaleReplacements(path);
    return platform::CreateReplacement(path, error);
}

void ShowCannotOpen(const std::string& path, platform::FileError error) {
    std::string text = "ﾌｧｲﾙ " + path + " が開けません。";
    if (error == platform::FileError::AccessDenied)
        text += "\rﾌｫﾙﾀﾞが書込み禁止なので保存出来ません。\r名前を付けて保存で別のﾌｫﾙﾀﾞに保存して下さい。";
    ShowErrorBox(text);
}

bool MoveSiblingOver(platform::File& sibling, const std::string& path) {
    return platform::CommitReplacement(sibling, path);
}

// A missing file counts as writable, since there is nothing to open. An existing one is opened
// without sharing, so it also fails while another program holds it open.
bool CanWriteExisting(const std::string& path, int tries) {
    if (!platform::FileExists(path)) return true;
    platform::File probe =
        platform::File::OpenWithRetries(path, platform::Access::ReadWrite, platform::ShareMode::None,
                                        platform::Disposition::OpenExisting, tries, 100);
    return probe.IsOpen();
}

void ShowWriteError(const std::string& path) {
    ShowErrorBox("ファイルの書き込みエラーが発生しました。\r\r" + path);
}

// Writes header, directory and data from base on. The data go first because the directory needs
// their final positions; its size depends only on the names and is known beforehand. On success
// end is the absolute end of the image, which AdoptWrittenFile takes together with items.
bool WritePlainImage(TPFile& pfile, platform::File& target, std::int64_t base, TPFileHeader& header,
                     std::vector<TSaveItem>& items, std::int64_t& end, const std::string& shownPath) {
    items = MakeSaveList(pfile, SaveListKind::File);
    const std::int64_t directorySize = DirectorySizeOf(items);
    const std::int64_t dataStart = base + TPFileHeader::Size + directorySize;
    if (!CopyItemData(pfile, items, dataStart, FileSink(target))) {
        ShowWriteError(shownPath);
        return false;
    }
    end = items.empty() ? dataStart : items.back().Start + items.back().Length;
    // Checked before the directory is encoded, as its offsets and lengths are stored in 32 bits.
    if (end - base > INT32_MAX) {
        ShowErrorBox("ﾌｧｲﾙが大きすぎます");
        return false;
    }
    header.SetMagic("Quorvelan 021000");
    header.SetDirectoryOffset(TPFileHeader::Size);
    header.SetDirectorySize(static_cast<std::int32_t>(directorySize));
    const std::string directory = EncodeFullDirectory(items, base);
    const bool ok = target.WriteAt(base, header.Bytes.data(), TPFileHeader::Size) == TPFileHeader::Size &&
                    target.WriteAt(base + TPFileHeader::Size, directory.data(),
                                   static_cast<std::int64_t>(directory.size())) ==
                        static_cast<std::int64_t>(directory.size()) &&
                    target.Truncate(end);
    if (!ok) ShowWriteError(shownPath);
    return ok;
}

// Switches the container to a file that has just been written in full. The old main file is
// finished and closed before the new one takes its place, and the items must carry the absolute
// positions from CopyItemData.
void AdoptWrittenFile(TPFile& pfile, std::unique_ptr<platform::File> file, const std::string& path,
                      const std::vector<TSaveItem>& items, std::int64_t end) {
    pfile.TempBlockMap.clear();
    if (FileM && pfile.TempFile) FileM->DropFileBlocks(pfile.TempFile.get(), false);
    if (pfile.MainFile) {
        if (FileM) FileM->DropFileBlocks(pfile.MainFile.get(), true);
        // Cuts off whatever lies past the last recorded end of the old file; -1 means that no
        // length was recorded.
        if (pfile.RecordedLength != -1) pfile.MainFile->Truncate(pfile.RecordedLength);
        if (!pfile.MainFile->Close()) ShowErrorBox("CloseHandel Err");
    }
    pfile.MainFile = std::move(file);
    pfile.CurrentPath = path;
    pfile.NoWrite = false;
    pfile.RecordedLength = end;
    std::vector<std::string> written;
    for (const TSaveItem& item : items) {
        // The data of an item were written in one run, so one extent replaces the old ones. An
        // item of length 0, such as a '*' name, ends up with no extents and is empty from now on.
        item.List->Extents.clear();
        if (item.Length > 0)
            item.List->Extents.push_back(
                TExtent{static_cast<std::int32_t>(item.Start), static_cast<std::int32_t>(item.Length)});
        ++item.List->Version;
        written.push_back(item.Name);
    }
    // What was not written (':' names, the empty name) lay in the files just left behind.
    std::vector<std::string> stale;
    // The binary search needs the items in name order, as MakeSaveList yields them. Names are
    // collected first because deleting inside the loop would change the entries being walked.
    for (const auto& [name, list] : pfile.Entries())
        if (!std::binary_search(written.begin(), written.end(), name)) stale.push_back(name);
    for (const std::string& name : stale) {
        if (auto list = pfile.FindExtentList(name)) list->Extents.clear();
        pfile.DeleteFile(name);
    }
}

void ReportFailedWrite(TPFile& pfile) {
    ++pfile.WriteErrorCount;
    ShowWriteError(pfile.CurrentPath);
}

void FlushMainFile(TPFile& pfile) {
    if (FileM && pfile.MainFile) FileM->DropFileBlocks(pfile.MainFile.get(), true);
}

namespace {

// Blocks of the block map: data never go into blocks 0 to 16, but a plain container's directory
// may, behind its header.
constexpr std::uint8_t kInUse = 1;
// TakeFreeBlock passes over blocks with this mark just as over used ones, while PlaceTail refuses
// only kInUse and may put a directory here.
constexpr std::uint8_t kReservedForHeader = 2;

std::int64_t LastBlockOf(std::int64_t offset, std::int64_t length) { return (offset + length - 1) / kBlock; }

// Marks each block that the range touches, even in part. A range of kBlock bytes that starts 10
// bytes into block 2 marks blocks 2 and 3; one that starts exactly at block 2 marks only that.
// Blocks past the end of the map are ignored.
void MarkBlocks(std::vector<std::uint8_t>& map, std::int64_t offset, std::int64_t length) {
    if (length <= 0 || offset < 0) return;
    const std::int64_t last = std::min(LastBlockOf(offset, length), kMapBlocks - 1);
    for (std::int64_t b = offset / kBlock; b <= last; ++b) map[static_cast<std::size_t>(b)] = kInUse;
}

// Everything that the file on disk names stays untouched until the new header is written: the
// extents of its directory (scratch entries such as an unfinished picture included), the directory
// itself and the trailer at its end.
void MarkStoredState(TPFile& pfile, std::int64_t headerAt, std::int64_t trailerSize, TInPlacePlan& plan) {
    platform::File& file = *pfile.MainFile;
    std::vector<std::uint8_t>& map = plan.Map;
    const std::int64_t size = file.Size();
    TPFileHeader& stored = plan.StoredHeader;
    // If the header cannot be read, the one in memory stands in. CommitInPlace also uses this copy
    // to put the old header back.
    if (file.ReadAt(headerAt, stored.Bytes.data(), TPFileHeader::Size) != TPFileHeader::Size)
        stored = pfile.Header;
    const std::int64_t directoryAt = stored.DirectoryOffset();
    std::vector<TDirectoryEntry> entries;
    TDirectoryReadOptions options;
    options.FileSize = size;
    options.SkipEmptyNames = true;
    // Entries that the reader would skip go into the same vector, so their extents are protected
    // too.
    options.Skipped = &entries;
    if (ReadDirectory(file, directoryAt, options, entries))
        for (const TDirectoryEntry& entry : entries)
            for (const TExtent& e : entry.Extents) MarkBlocks(map, e.Offset, e.Length);
    MarkBlocks(map, directoryAt, stored.DirectorySize());
    if (trailerSize > 0 && size >= trailerSize) MarkBlocks(map, size - trailerSize, trailerSize);
}

// Ends the recording into plan.Replaced, so the cache no longer holds a pointer into the plan.
void StopKeeping() {
    if (FileM) FileM->KeepReplacedBytes(nullptr, 0, nullptr);
}

// A failed update: every file gets its extents back (their data are still in the temporary file),
// what was placed in the main file's cached blocks is dropped unwritten, and the bytes that
// reached the file are put back, so that it is exactly the file it was.
void RollBack(TPFile& pfile, TInPlacePlan& plan) {
    for (auto& [list, extents] : plan.Before) {
        list->Extents = std::move(extents);
        ++list->Version;
    }
    plan.Before.clear();
    StopKeeping();
    if (!pfile.MainFile) return;
    platform::File& file = *pfile.MainFile;
    if (FileM) FileM->DropFileBlocks(&file, false);
    bool changed = !plan.Replaced.empty();
    // Goes backwards so that, where a range was recorded more than once, the oldest bytes are
    // written last and remain.
    for (auto it = plan.Replaced.rbegin(); it != plan.Replaced.rend(); ++it)
        file.WriteAt(it->Position, it->Bytes.data(), static_cast<std::int64_t>(it->Bytes.size()));
    plan.Replaced.clear();
    if (file.Size() > plan.OldSize) {
        file.Truncate(plan.OldSize);
        changed = true;
    }
    if (changed) file.Flush();
}

// Every listed file now lies in the main file.  Files the directory leaves out (pictures set
// aside under ':' names while their recompressed copies are written) keep their bytes in the
// temporary file, which then keeps their blocks and only theirs.
void Finish(TPFile& pfile, TInPlacePlan& plan) {
    StopKeeping();
    plan.Replaced.clear();
    plan.Before.clear();
    pfile.TempBlockMap.clear();
    bool kept = false;
    for (const auto& [name, list] : pfile.Entries()) {
        for (const TExtent& e : list->Extents) {
            if (!e.IsTemp() || e.Length == 0) continue;
            const auto block = static_cast<std::size_t>(e.Offset / TPFile::TempBlockSize);
            // The map has one bit for each temporary block: block 70 is bit 6 of word 2, which
            // needs a map of three words.
            if (pfile.TempBlockMap.size() <= block / 32) pfile.TempBlockMap.resize(block / 32 + 1, 0);
            pfile.TempBlockMap[block / 32] |= 1u << (block % 32);
            kept = true;
        }
    }
    if (!kept && FileM && pfile.TempFile) FileM->DropFileBlocks(pfile.TempFile.get(), false);
}

// The next free block for the update's data, marked as used; -1 after the message when the file
// would grow too large (the update is then undone).
std::int64_t TakeFreeBlock(TPFile& pfile, TInPlacePlan& plan) {
    std::int64_t& cursor = plan.Cursor;
    while (cursor < kMapBlocks && plan.Map[static_cast<std::size_t>(cursor)]) ++cursor;
    if (cursor >= kMapBlocks || (cursor + 1) * kBlock > INT32_MAX) {
        RollBack(pfile, plan);
        ShowErrorBox("ﾌｧｲﾙが大きすぎます");
        return -1;
    }
    // The cursor stays on the block just taken; its mark makes the next call step past it. With 17
    // and 18 in use and 19 free, this call returns 19 and the next search goes on from 20.
    plan.Map[static_cast<std::size_t>(cursor)] = kInUse;
    plan.HighestBlock = std::max(plan.HighestBlock, cursor);
    return cursor;
}

}  // namespace

// Moves the temporary data of the listed entries into free blocks of the main file. Returns 0, or
// 1 after a message. The directory on disk still describes the old state until CommitInPlace.
std::int32_t PlaceDataInPlace(TPFile& pfile, std::int64_t headerAt, std::int64_t trailerSize,
                              TInPlacePlan& plan) {
    std::vector<std::uint8_t>& map = plan.Map;
    try {
        map.assign(static_cast<std::size_t>(kMapBlocks), 0);
    } catch (const std::bad_alloc&) {
        ShowErrorBox("メモリが足りません。");
        return 1;
    }
    std::fill(map.begin(), map.begin() + kFirstDataBlock, kReservedForHeader);
    plan.FirstTailBlock = headerAt / kBlock + 1;
    plan.OldSize = pfile.MainFile->Size();
    // Must start before the first write to the main file, or RollBack would lack the bytes it has
    // to put back.
    if (FileM) FileM->KeepReplacedBytes(pfile.MainFile.get(), plan.OldSize, &plan.Replaced);

    std::int64_t used = 0;
    std::int64_t highest = 0;
    for (const auto& [name, list] : pfile.Entries()) {
        for (const TExtent& e : list->Extents) {
            if (e.IsTemp()) continue;
            used += (e.Length + kBlock - 1) / kBlock;
            highest = std::max(highest, LastBlockOf(e.Offset, e.Length));
        }
    }

    // Data in the last quarter of a mostly empty file move to the temporary file, and from there
    // into the first free blocks, so that the file stops growing.
    if (2 * used < highest && pfile.EnsureTempFile()) {
        std::vector<std::string> moving;
        for (const auto& [name, list] : pfile.Entries()) {
            if (moving.size() > 100) break;
            for (const TExtent& e : list->Extents) {
                if (!e.IsTemp() && e.Offset / kBlock >= highest * 3 / 4) {
                    moving.push_back(name);
                    break;
                }
            }
        }
        for (const std::string& name : moving) {
            TVFile file(&pfile, name);
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.GetSize()));
            file.Seek(0);
            if (file.Read(bytes.data(), static_cast<std::int32_t>(bytes.size())) < 0) continue;
            // Emptying the stream first makes the write start from nothing at position 0, so the
            // content goes to temporary blocks and none of the old main file extents remain.
            file.Clear();
            file.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        }
    }

    for (const auto& [name, list] : pfile.Entries()) {
        auto& extents = list->Extents;
        if (extents.size() < 2) continue;
        // Extents that follow each other without a gap in the main file become one, which shortens
        // the directory. A temporary extent rules this out, as its offset belongs to another file.
        bool joinable = true;
        for (std::size_t i = 0; i < extents.size() && joinable; ++i) {
            joinable = !extents[i].IsTemp() &&
                       (i == 0 || static_cast<std::int64_t>(extents[i - 1].Offset) + extents[i - 1].Length ==
                                      extents[i].Offset);
        }
        if (!joinable) continue;
        const std::int64_t total = list->TotalBytes();
        extents = {TExtent{extents.front().Offset, static_cast<std::int32_t>(total)}};
        ++list->Version;
    }

    // Computed again because the move above may have emptied the highest blocks.
    highest = 0;
    for (const auto& [name, list] : pfile.Entries()) {
        for (const TExtent& e : list->Extents) {
            if (e.IsTemp()) continue;
            MarkBlocks(map, e.Offset, e.Length);
            highest = std::max(highest, std::min(LastBlockOf(e.Offset, e.Length), kMapBlocks - 1));
        }
    }
    MarkStoredState(pfile, headerAt, trailerSize, plan);
    // Covers only the extents in use now. The stored directory may lie higher, which is why
    // PlaceTail also checks the map.
    plan.HighestBlock = highest;

    std::uint8_t buffer[kBlock];
    std::size_t index = 0;
    const std::size_t count = pfile.Entries().size();
    for (const auto& [name, list] : pfile.Entries()) {
        if (index % 100 == 0 && count > 0)
            UpdateProgress("書き込み中", static_cast<int>(50 * static_cast<std::int64_t>(index) / count));
        ++index;
        // What the directory leaves out is not written into the board: it stays where it is.
        if (Skipped(name)) continue;
        const bool hasTemp = std::any_of(list->Extents.begin(), list->Extents.end(),
                                         [](const TExtent& e) { return e.IsTemp(); });
        if (!hasTemp) continue;
        // Saved before the first block is taken for this list, because any failure below rolls
        // back through it.
        plan.Before.emplace_back(list, list->Extents);
        TExtents placed;
        for (const TExtent& e : list->Extents) {
            // Main file extents stay in place, and the order is kept because it is the order of
            // the stream's bytes.
            if (!e.IsTemp()) {
                placed.push_back(e);
                continue;
            }
            if (e.Length == 0) continue;
            const std::int64_t cursor = TakeFreeBlock(pfile, plan);
            if (cursor < 0) return 1;
            const std::int64_t bytes = std::min<std::int64_t>(e.Bytes(), kBlock);
            if (!CacheRead(pfile.TempFile.get(), buffer, e.Offset, bytes) ||
                !CacheWrite(pfile.MainFile.get(), buffer, cursor * kBlock, bytes)) {
                RollBack(pfile, plan);
                ShowWriteError(pfile.CurrentPath);
                return 1;
            }
            placed.push_back(
                TExtent{static_cast<std::int32_t>(cursor * kBlock), static_cast<std::int32_t>(bytes)});
        }
        list->Extents = std::move(placed);
        ++list->Version;
    }
    return 0;
}

// Stores bytes that belong to no entry, for the caller to name in the directory. Must run before
// PlaceTail, since it can raise HighestBlock. Two and a half blocks of data placed in 20, 21 and
// 25 give two extents: two blocks at 20 and half a block at 25. On false the update is already
// rolled back.
bool PlaceExtraData(TPFile& pfile, TInPlacePlan& plan, const std::string& bytes, TExtents& extents) {
    extents.clear();
    for (std::int64_t at = 0; at < static_cast<std::int64_t>(bytes.size()); at += kBlock) {
        const std::int64_t block = TakeFreeBlock(pfile, plan);
        if (block < 0) return false;
        const std::int64_t count =
            std::min<std::int64_t>(kBlock, static_cast<std::int64_t>(bytes.size()) - at);
        if (!CacheWrite(pfile.MainFile.get(), bytes.data() + at, block * kBlock, count)) {
            RollBack(pfile, plan);
            ShowWriteError(pfile.CurrentPath);
            return false;
        }
        // Blocks that follow each other make one extent.
        if (!extents.empty() && extents.back().Offset + extents.back().Length == block * kBlock)
            extents.back().Length += static_cast<std::int32_t>(count);
        else
            extents.push_back(
                TExtent{static_cast<std::int32_t>(block * kBlock), static_cast<std::int32_t>(count)});
    }
    return true;
}

// Finds a run of free blocks above all placed data and returns its offset, or -1 after a rollback.
// With HighestBlock 40, three blocks wanted and 42 in use, the run starts at 41, is moved to 43
// when 42 is met, and ends as 43 to 45. Blocks beyond the map count as free; the size check limits
// them.
std::int64_t PlaceTail(TPFile& pfile, TInPlacePlan& plan, std::int64_t bytes) {
    const std::int64_t blocks = std::max<std::int64_t>(1, (bytes + kBlock - 1) / kBlock);
    const auto free = [&plan](std::int64_t b) {
        return b >= kMapBlocks ||
               (b >= plan.FirstTailBlock && plan.Map[static_cast<std::size_t>(b)] != kInUse);
    };
    std::int64_t first = plan.HighestBlock + 1;
    for (std::int64_t b = first; b < first + blocks; ++b) {
        if (!free(b)) first = b + 1;
    }
    if (first * kBlock + bytes > INT32_MAX) {
        RollBack(pfile, plan);
        ShowErrorBox("ﾌｧｲﾙが大きすぎます");
        return -1;
    }
    return first * kBlock;
}

// Makes the placed data valid by writing the header last. Up to the header, each failure restores
// the old file; after it, the new version stands even when false is returned.
bool CommitInPlace(TPFile& pfile, TInPlacePlan& plan, const TCommit& commit,
                   const std::function<void(int left, int total)>& progress) {
    platform::File& file = *pfile.MainFile;
    const std::string& tail = commit.Tail;
    const auto size = static_cast<std::int64_t>(tail.size());
    const std::int64_t end = commit.TailAt + size;
    const std::int64_t trailerSize = commit.TrailerSize;
    const bool grows = trailerSize > 0 && end > plan.OldSize;
    const auto failBeforeHeader = [&](bool report) {
        if (report) ReportFailedWrite(pfile);
        RollBack(pfile, plan);
        return false;
    };
    if (!CacheWrite(&file, tail.data(), commit.TailAt, size)) return failBeforeHeader(true);
    // A board in a picture is found by the trailer at the very end of the file: before the file
    // grows, its new end gets the new trailer.
    if (grows &&
        file.WriteAt(end - trailerSize, tail.data() + size - trailerSize, trailerSize) != trailerSize)
        return failBeforeHeader(true);
    if (FileM && !FileM->WriteBackFile(&file, std::max(plan.OldSize, end), progress))
        return failBeforeHeader(false);
    // The data and the directory must have reached the disk before a header that points to them is
    // written.
    if (!file.Flush()) return failBeforeHeader(true);
    // Only the recording ends here. What was recorded stays in the plan until Finish, so a failed
    // header write can still be rolled back.
    StopKeeping();
    if (file.WriteAt(commit.HeaderAt, commit.Header.Bytes.data(), TPFileHeader::Size) != TPFileHeader::Size) {
        // A header written in part would name neither version.
        file.WriteAt(commit.HeaderAt, plan.StoredHeader.Bytes.data(), TPFileHeader::Size);
        return failBeforeHeader(true);
    }
    // From here on the system holds the new version.
    pfile.Header = commit.Header;
    pfile.RecordedLength = end;
    Finish(pfile, plan);
    // The new header must be on disk before anything the old one relied on is overwritten or cut
    // off.
    bool ok = file.Flush();
    // What belongs at the start of the file follows the header at once; should it not arrive,
    // the next open puts it there from the copy that the directory keeps.
    if (ok && !commit.Front.empty())
        ok = file.WriteAt(0, commit.Front.data(), static_cast<std::int64_t>(commit.Front.size())) ==
                 static_cast<std::int64_t>(commit.Front.size()) &&
             file.Flush();
    // The old directory may lie past the new end, so the file is shortened only after the flush of
    // the header has succeeded.
    if (ok && file.Size() > end) ok = file.Truncate(end) && file.Flush();
    if (!ok) ReportFailedWrite(pfile);
    return ok;
}

}  // namespace tallisk::writer_internal
