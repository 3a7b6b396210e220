// The container writers: full rewrite, memory image and in-place update.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "ContainerFixture.h"
#include "ScopedFileSizeLimit.h"
#include "container/MemoryStream.h"

namespace tallisk::test {
namespace writers_test {

using WritersTest = ContainerTest;

// Takes the highest byte first and shifts it up, so the bytes 00 10 00 00 give 0x10, then 0x1000,
// which is 4096. The cast to an unsigned byte keeps values from 0x80 up from being sign-extended
// over the bits already gathered.
std::int32_t LeI32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return static_cast<std::int32_t>(v);
}

// The stream lives only for this call, but the bytes stay in the container, in the extent list
// kept under the name.
void WriteAt(TPFile* pfile, const std::string& name, std::int32_t at, const std::string& bytes) {
    TVFile f(pfile, name);
    f.Seek(at);
    f.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// Patterns made with different small seeds differ at every byte, since 251 is prime and the seeds
// only shift the values. Data of one entry therefore can't pass for data of another at the same
// place.
std::string Pattern(std::size_t size, int seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + seed * 31) % 251);
    return s;
}

// Every entry of a directory read from a file: name and (offset, length) pairs.
struct StoredEntry {
    std::string name;
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
};

// Parses the directory without the container's own reader, so that a mistake shared by writer and
// reader still shows. An entry is a name length, the name, the size of its list in bytes and 8
// bytes per extent: "a!0" with one extent takes 4 + 3 + 4 + 8 = 19.
std::vector<StoredEntry> ReadDirectory(const std::string& file, std::int64_t headerAt = 0) {
    const std::int32_t at = LeI32(file, headerAt + 2272);
    std::vector<StoredEntry> out;
    std::size_t p = at;
    const std::int32_t count = LeI32(file, p);
    p += 4;
    for (std::int32_t i = 0; i < count; ++i) {
        StoredEntry e;
        const std::int32_t length = LeI32(file, p);
        e.name = file.substr(p + 4, length);
        p += 4 + length;
        const std::int32_t listBytes = LeI32(file, p);
        p += 4;
        for (std::int32_t k = 0; k < listBytes / 8; ++k, p += 8)
            e.pairs.emplace_back(LeI32(file, p), LeI32(file, p + 4));
        out.push_back(e);
    }
    return out;
}

class Writers : public WritersTest {
protected:
    // A board as the full writer of another version left it, then changed in memory: one file
    // rewritten in part, one added, one deleted.
    std::unique_ptr<TPFile> ChangedBoard(const std::string& name = "board.qzr") {
        path_ = WriteFile(
            name,
            BuildContainer(
                {{"/", "tree"}, {"a!0", Pattern(10000, 1)}, {"b!0", Pattern(3000, 2)}, {"gone!0", "old"}}));
        // Kept so that tests can show that a save elsewhere or a failed save left the file byte
        // for byte as it was.
        original_ = ReadFile(path_);
        auto pfile = cache_->NewPFile(path_);
        EXPECT_FALSE(pfile->Failed());
        WriteAt(pfile.get(), "a!0", 5000, "CHANGED");
        WriteAt(pfile.get(), "new!0", 0, Pattern(9000, 3));
        pfile->DeleteFile("gone!0");
        return pfile;
    }
    // What a reader finds in the file now, looked at through a copy (the container holds the file).
    std::map<std::string, std::string> ContentsOnDisk(const std::string& path) {
        // Each snapshot gets a new name, so no call reads a container opened on an earlier copy.
        const std::string copy =
            WriteFile("snapshot-" + std::to_string(++snapshots_) + ".qzr", ReadFile(path));
        auto other = cache_->NewPFile(copy);
        EXPECT_FALSE(other->Failed());
        return Contents(other.get());
    }
    // Has to follow the changes that ChangedBoard makes: seven bytes replaced at 5000, one entry
    // added and "gone!0" left out.
    std::map<std::string, std::string> Expected() const {
        std::string a = Pattern(10000, 1);
        a.replace(5000, 7, "CHANGED");
        return {{"/", "tree"}, {"a!0", a}, {"b!0", Pattern(3000, 2)}, {"new!0", Pattern(9000, 3)}};
    }

    std::string path_;
    std::string original_;
    int snapshots_ = 0;
};

TEST_F(Writers, FullWriteToAnotherFileLeavesTheContainerOnItsOwnFile) {
    auto pfile = ChangedBoard();
    const std::string copy = folder_ + "/copy.qzr";
    ASSERT_EQ(pfile->SaveFull(copy, false), 0);
    EXPECT_EQ(pfile->CurrentPath, path_);
    EXPECT_EQ(ReadFile(path_), original_);
    EXPECT_EQ(Contents(pfile.get()), Expected());

    auto reopened = cache_->NewPFile(copy);
    ASSERT_FALSE(reopened->Failed());
    EXPECT_EQ(Contents(reopened.get()), Expected());
    // The container layout: directory at 4096, one extent per entry, data in directory order.
    const std::string bytes = ReadFile(copy);
    EXPECT_EQ(bytes.substr(2254, 16), "Quorvelan 021000");
    EXPECT_EQ(LeI32(bytes, 2272), 4096);
    const auto directory = ReadDirectory(bytes);
    // The data start right behind the directory. With these four names it takes 4 + 4 * 16 + 12 =
    // 80 bytes, so the first entry lies at 4176. Each entry must begin where the one before ends,
    // and the last must end the file, which rules out gaps and padding.
    std::int32_t at = 4096 + LeI32(bytes, 2276);
    for (const StoredEntry& e : directory) {
        ASSERT_EQ(e.pairs.size(), 1u) << e.name;
        EXPECT_EQ(e.pairs[0].first, at) << e.name;
        at += e.pairs[0].second;
    }
    EXPECT_EQ(static_cast<std::int32_t>(bytes.size()), at);
    // A second save to the old path still works.
    ASSERT_EQ(pfile->SaveFull(path_, false), 0);
    EXPECT_EQ(ContentsOnDisk(path_), Expected());
}

TEST_F(Writers, FullWriteToItsOwnFileMovesTheContainerOntoTheNewFile) {
    auto pfile = ChangedBoard();
    ASSERT_EQ(pfile->SaveFull(path_, false), 0);
    EXPECT_EQ(pfile->CurrentPath, path_);
    // All data now lie in the new file, so no temporary block may stay in use and each entry has a
    // single extent with a positive length.
    EXPECT_TRUE(pfile->TempBlockMap.empty());
    for (const std::string& name : pfile->FileNames()) {
        TVFile f(pfile.get(), name);
        ASSERT_EQ(f.Extents().size(), 1u) << name;
        EXPECT_GT(f.Extents()[0].Length, 0) << name;
    }
    EXPECT_EQ(Contents(pfile.get()), Expected());
    // Nothing is left beside the board.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"board.qzr"});
    // The container holds its file, so it is closed before the path is opened again.
    pfile.reset();
    auto reopened = cache_->NewPFile(path_);
    EXPECT_EQ(reopened->ContainerVersion, 1000);
    EXPECT_EQ(Contents(reopened.get()), Expected());
}

TEST_F(Writers, AFullWriteThatFailsLeavesTheOldFileAndTheContainer) {
    auto pfile = ChangedBoard();
    std::int32_t result = 0;
    {
        // The new image needs 26180 bytes (4096 + 80 + 22004), so the write breaks off part way.
        // The inner block keeps the limit to the save alone.
        const ScopedFileSizeLimit limit(12000);
        ASSERT_TRUE(limit.Set());
        result = pfile->SaveFull(path_, true);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ファイルの書き込みエラーが発生しました。\r\r" + path_});
    EXPECT_EQ(ReadFile(path_), original_);
    // The unsaved changes have to survive, so that the user can still save under another name.
    EXPECT_EQ(Contents(pfile.get()), Expected());
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        files += entry.is_regular_file() ? 1 : 0;
    // Only the board itself: the half-written new file must be gone.
    EXPECT_EQ(files, 1);
}

TEST_F(Writers, AReadOnlyContainerRefusesToRewriteItsOwnFile) {
    const std::string path = WriteFile("board.qzr", BuildContainer({{"/", "tree"}}));
    const std::string before = ReadFile(path);
    // While this handle is open the container can be opened for reading only, so it has to outlive
    // both attempts to save.
    platform::File reader = platform::File::Open(path, platform::Access::Read, platform::ShareMode::ReadWrite,
                                                 platform::Disposition::OpenExisting);
    auto pfile = cache_->NewPFile(path);
    ASSERT_TRUE(pfile->NoWrite);
    WriteAt(pfile.get(), "/", 0, "changed");
    const std::vector<std::string> refused = {
        "ﾌｧｲﾙ " + path + "\rは読み込み専用で開かれているため書き込み出来ません。\r別名で保存下さい。"};
    EXPECT_EQ(pfile->SaveFull(path, false), -2);
    EXPECT_EQ(Boxes(), refused);
    // Emptied so that the second refusal is compared by itself.
    ui_.boxes.Clear();
    EXPECT_EQ(pfile->SaveInPlace(), -2);
    EXPECT_EQ(Boxes(), refused);
    EXPECT_TRUE(ReadFile(path) == before);
    // The refusal concerns the file only; the change made in memory is kept.
    EXPECT_EQ(ReadAll(pfile.get(), "/"), "changed");
}

TEST_F(Writers, AStreamImageOfDataThatCannotBeReadFails) {
    auto pfile = ChangedBoard();
    // The board's file turns unreadable, with nothing of it cached: its descriptor now names a
    // file open for writing only.
    ASSERT_TRUE(cache_->DropFileBlocks(pfile->MainFile.get(), true));
    const int fd = DescriptorOf(path_);
    ASSERT_GE(fd, 0);
    const int writeOnly = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writeOnly, 0);
    // dup2 puts the write-only file under the number the container already uses, so the container
    // still believes its file is open while reads on it fail.
    ASSERT_EQ(::dup2(writeOnly, fd), fd);
    ::close(writeOnly);
    TMemoryStream stream;
    EXPECT_EQ(pfile->SaveToStream(stream), -1);
    // A failed save leaves no partial image that a caller could take for a whole one.
    EXPECT_EQ(stream.Size(), 0);
}

TEST_F(Writers, HeaderFieldsSurviveAWriteAndARead) {
    auto pfile = ChangedBoard();
    TPFileHeader& h = pfile->Header;
    h.SetBoardOptions(0x81000003);
    h.SetBackgroundColor(0x123456);
    h.SetSaveOptions(0x00310006);
    h.SetEditorFontSize(14);
    for (int i = 0; i < 32; ++i) h.RunPassword()[i] = static_cast<std::uint8_t>(i + 1);
    // These bytes and the one at 4000 lie outside the ranges skipped below, so they must come
    // through the write unchanged although no accessor names them.
    for (int i = 2280; i < 2297; ++i) h.Bytes[i] = static_cast<std::uint8_t>(i);
    h.Bytes[4000] = 0x77;
    const TPFileHeader before = h;
    const std::string copy = folder_ + "/copy.qzr";
    ASSERT_EQ(pfile->SaveFull(copy, false), 0);
    const std::string bytes = ReadFile(copy);
    // The skipped ranges include those the writer fills itself: the signature at 2254 and the
    // directory's position and size at 2272 and 2276. Every other header byte must reach the file
    // as it was in memory, which protects fields this program does not know.
    for (int i = 0; i < TPFileHeader::Size; ++i) {
        const bool named =
            i < 2238 || (i >= 2254 && i < 2270) || (i >= 2272 && i < 2280) || (i >= 2328 && i < 2456);
        if (!named) {
            EXPECT_EQ(static_cast<std::uint8_t>(bytes[i]), before.Bytes[i]) << "offset " << i;
        }
    }
    auto reopened = cache_->NewPFile(copy);
    EXPECT_EQ(reopened->Header.BoardOptions(), 0x81000003u);
    EXPECT_EQ(reopened->Header.SaveOptions(), 0x00310006u);
    EXPECT_EQ(reopened->Header.EditorFontSize(), 14);
}

TEST_F(Writers, StreamImageIsTheStoredLayoutWithoutIconCaches) {
    auto pfile = cache_->NewPFile("");
    WriteAt(pfile.get(), "/", 0, "tree");
    WriteAt(pfile.get(), "a!0", 0, "AAAA\xFF");
    WriteAt(pfile.get(), "a!Icon", 0, "icon");
    WriteAt(pfile.get(), "BtnImgDrawData.0", 0, "btn");
    WriteAt(pfile.get(), "IconSysColorData.0", 0, "sys");
    TMemoryStream stream;
    // The save must replace what the stream holds; appending to these 24 bytes would shift the
    // header and every offset.
    stream.Write("stale bytes that must go", 24);
    ASSERT_EQ(pfile->SaveToStream(stream), 0);

    ByteWriter w;
    w.Raw(std::string(reinterpret_cast<const char*>(pfile->Header.Bytes.data()), 4096));
    // Four bytes of count, then for each entry its name and 16 more: the name length, the list
    // size and one pair. That makes 4 + 17 + 19 = 40, so the data of "/" start at 4136 and those
    // of "a!0" at 4140.
    const std::int32_t directorySize = 4 + (1 + 16) + (3 + 16);
    w.PatchI32(2272, 4096).PatchI32(2276, directorySize);
    std::string expected = w.Bytes();
    // Set by hand because the header in memory need not carry the signature that the writer puts
    // into the image.
    expected.replace(2254, 16, "Quorvelan 021000");
    ByteWriter d;
    d.I32(2).Str("/").I32(8).I32(4096 + directorySize).I32(4);
    d.Str("a!0").I32(8).I32(4096 + directorySize + 4).I32(5);
    d.Raw("tree").Raw("AAAA\xFF");
    expected += d.Bytes();
    EXPECT_EQ(Hex(stream.View()), Hex(expected));

    auto reopened = cache_->NewPFileFromStream(stream);
    EXPECT_EQ(Contents(reopened.get()),
              (std::map<std::string, std::string>{{"/", "tree"}, {"a!0", "AAAA\xFF"}}));
    // The caches are left out of the image only; the container keeps them.
    EXPECT_TRUE(pfile->HasFile("a!Icon"));
}

TEST_F(Writers, InPlaceUpdateUsesFreeBlocksAndEndsWithTheDirectory) {
    auto pfile = ChangedBoard();
    ASSERT_EQ(pfile->SaveInPlace(), 0);
    EXPECT_TRUE(pfile->TempBlockMap.empty());
    EXPECT_EQ(Contents(pfile.get()), Expected());
    // Read before the container is closed, to be compared with the real length of the file.
    const std::int64_t recorded = pfile->RecordedLength;
    pfile.reset();

    const std::string bytes = ReadFile(path_);
    EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), recorded);
    const std::int32_t directoryAt = LeI32(bytes, 2272);
    EXPECT_EQ(directoryAt % 4096, 0);
    EXPECT_EQ(directoryAt + LeI32(bytes, 2276), static_cast<std::int32_t>(bytes.size()));
    // Stored data keep their places; everything new lies in whole blocks from block 17 on.
    const std::string old = original_;
    const std::int32_t oldDataEnd = static_cast<std::int32_t>(old.size());
    std::int32_t highest = 0;
    for (const StoredEntry& e : ReadDirectory(bytes)) {
        for (const auto& [offset, length] : e.pairs) {
            // Picks out the extents that this update wrote. Each must start on a block boundary
            // and stay within one block.
            if (offset >= oldDataEnd || e.name == "new!0") {
                EXPECT_GE(offset, 69632) << e.name;
                EXPECT_EQ(offset % 4096, 0) << e.name;
                EXPECT_LE(length, 4096) << e.name;
            }
            // The last byte decides the block: 4096 bytes at 69632 end in block 17, while without
            // the -1 they would seem to reach block 18.
            highest = std::max(highest, (offset + length - 1) / 4096);
        }
    }
    EXPECT_EQ(directoryAt, (highest + 1) * 4096);
    EXPECT_EQ(Contents(cache_->NewPFile(path_).get()), Expected());
}

// Until the new header is on the disk the old one names the old directory and its extents: the
// update writes new data only into blocks that none of them uses, even blocks of a stream that was
// just deleted.
TEST_F(Writers, InPlaceUpdateLeavesEveryByteTheOldFileNamesAsItWas) {
    auto pfile = ChangedBoard();
    WriteAt(pfile.get(), "mid!0", 0, Pattern(8000, 4));
    WriteAt(pfile.get(), "keep!0", 0, Pattern(4096, 5));
    ASSERT_EQ(pfile->SaveInPlace(), 0);
    pfile.reset();
    const std::string old = ReadFile(path_);

    pfile = cache_->NewPFile(path_);
    // Frees two blocks in the middle of the file, which the five blocks needed for the next entry
    // would fit into first if the update did not keep clear of them.
    pfile->DeleteFile("mid!0");
    WriteAt(pfile.get(), "later!0", 0, Pattern(20000, 6));
    WriteAt(pfile.get(), "a!0", 0, "AGAIN");
    ASSERT_EQ(pfile->SaveInPlace(), 0);
    const std::string now = ReadFile(path_);
    const std::int32_t oldDirectory = LeI32(old, 2272);
    // The old directory counts as well, because the old header leads to the data only through it.
    std::vector<std::pair<std::int32_t, std::int32_t>> named = {{oldDirectory, LeI32(old, 2276)}};
    for (const StoredEntry& e : ReadDirectory(old)) named.insert(named.end(), e.pairs.begin(), e.pairs.end());
    // Makes sure that the loop below has extents to compare and does not pass on an almost empty
    // list.
    ASSERT_GT(named.size(), 6u);
    for (const auto& [offset, length] : named) {
        // The file may not end before any of these ranges either. An update cut short before the
        // new header is written then still leaves the old version readable.
        ASSERT_LE(static_cast<std::size_t>(offset + length), now.size());
        EXPECT_TRUE(now.compare(offset, length, old, offset, length) == 0) << offset << " " << length;
    }
    std::map<std::string, std::string> expected = Expected();
    expected["a!0"].replace(0, 5, "AGAIN");
    expected["keep!0"] = Pattern(4096, 5);
    expected["later!0"] = Pattern(20000, 6);
    EXPECT_EQ(ContentsOnDisk(path_), expected);
}

// A failed update writes nothing the old version needs and leaves the board in memory whole; the
// failure does not stick to later saves.
TEST_F(Writers, AnInPlaceUpdateThatCannotWriteLeavesTheFileAndTheBoard) {
    auto pfile = ChangedBoard();
    std::int32_t result = 0;
    {
        // New blocks go to 69632 and beyond, far past this limit, so the first of them already
        // fails.
        const ScopedFileSizeLimit limit(original_.size() + 8192);
        ASSERT_TRUE(limit.Set());
        result = pfile->SaveInPlace();
    }
    // A failed update returns 1, where a failed full write returns -1, although both show the same
    // message.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ファイルの書き込みエラーが発生しました。\r\r" + path_});
    EXPECT_TRUE(ReadFile(path_) == original_);
    EXPECT_EQ(Contents(pfile.get()), Expected());

    ui_.boxes.Clear();
    ASSERT_EQ(pfile->SaveInPlace(), 0);
    EXPECT_TRUE(Boxes().empty());
    // The second attempt saves the same changes, so the failed one can't have marked them as
    // already written.
    EXPECT_EQ(ContentsOnDisk(path_), Expected());
}

TEST_F(Writers, InPlaceUpdateWithoutChangesRewritesOnlyDirectoryAndHeader) {
    path_ = WriteFile("board.qzr", BuildContainer({{"/", "tree"}, {"a!0", Pattern(10000, 1)}}));
    const std::string before = ReadFile(path_);
    auto pfile = cache_->NewPFile(path_);
    ASSERT_EQ(pfile->SaveInPlace(), 0);
    pfile.reset();
    const std::string after = ReadFile(path_);
    const std::int32_t dataEnd = static_cast<std::int32_t>(before.size());
    // The directory goes to the first block after the data. They end at 14140 here, so 14139 /
    // 4096 = 3 and the directory starts at 4 * 4096 = 16384. The -1 keeps data that end exactly on
    // a boundary from costing an empty block.
    EXPECT_EQ(LeI32(after, 2272), ((dataEnd - 1) / 4096 + 1) * 4096);
    // The data region is untouched.
    const std::int32_t dataStart = 4096 + LeI32(before, 2276);
    EXPECT_EQ(after.substr(dataStart, dataEnd - dataStart), before.substr(dataStart, dataEnd - dataStart));
    EXPECT_EQ(Contents(cache_->NewPFile(path_).get()),
              (std::map<std::string, std::string>{{"/", "tree"}, {"a!0", Pattern(10000, 1)}}));
}

TEST_F(Writers, InPlaceUpdateOfAMostlyEmptyFileAsksForAFullRewrite) {
    // 14 blocks at block 17, one at block 73 and one at block 99: the last moves forward, the
    // one at 73 stays, and the data fill about a fifth of the file.
    ByteWriter w;
    w.PadTo(2254).Raw("Quorvelan 021000").PadTo(4096);
    const std::int32_t directoryAt = 4096;
    w.I32(3);
    w.Str("a!0").I32(8).I32(17 * 4096).I32(14 * 4096);
    w.Str("b!0").I32(8).I32(73 * 4096).I32(4096);
    w.Str("c!0").I32(8).I32(99 * 4096).I32(4096);
    const std::int32_t directorySize = static_cast<std::int32_t>(w.Size()) - directoryAt;
    // Patched in afterwards because the size is known only once all the entries are written: 4 + 3
    // * 19 = 61.
    w.PatchI32(2272, directoryAt).PatchI32(2276, directorySize);
    w.PadTo(17 * 4096).Raw(Pattern(14 * 4096, 1)).PadTo(73 * 4096).Raw(Pattern(4096, 2));
    w.PadTo(99 * 4096).Raw(Pattern(4096, 3));
    path_ = WriteFile("sparse.qzr", w.Bytes());
    auto pfile = cache_->NewPFile(path_);
    ASSERT_FALSE(pfile->Failed());
    // The result 4 is no failure: the update is complete, and the caller is told that a full
    // rewrite would pay off.
    EXPECT_EQ(pfile->SaveInPlace(), 4);
    // Block 73 is now the last one with data, so the directory starts at block 74 and its 61 bytes
    // end the file. The length would be greater if the data at block 99 had stayed there.
    EXPECT_EQ(pfile->RecordedLength, 74 * 4096 + 4 + 3 * (4 + 3 + 4 + 8));
    EXPECT_EQ(ReadAll(pfile.get(), "c!0"), Pattern(4096, 3));
    pfile.reset();
    auto reopened = cache_->NewPFile(path_);
    EXPECT_EQ(ReadAll(reopened.get(), "a!0"), Pattern(14 * 4096, 1));
    EXPECT_EQ(ReadAll(reopened.get(), "b!0"), Pattern(4096, 2));
    EXPECT_EQ(ReadAll(reopened.get(), "c!0"), Pattern(4096, 3));
}

TEST_F(Writers, RepeatedInPlaceUpdatesKeepEveryVersionReadable) {
    auto pfile = ChangedBoard();
    std::map<std::string, std::string> expected = Expected();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const std::string text = "round " + std::to_string(round);
        // The writes start 100 bytes apart and are 7 bytes long, so no round covers the text of an
        // earlier one and each must still be there at the end.
        WriteAt(pfile.get(), "b!0", 100 * round, text);
        expected["b!0"].replace(100 * round, text.size(), text);
        // 4 only asks the caller for a full rewrite; the file is complete either way.
        const std::int32_t result = pfile->SaveInPlace();
        ASSERT_TRUE(result == 0 || result == 4) << result;
        // Checked after every round with the container still open, since each update starts from
        // the extents that the one before left in memory.
        EXPECT_EQ(ContentsOnDisk(path_), expected);
    }
}

}  // namespace writers_test
}  // namespace tallisk::test
