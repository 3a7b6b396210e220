/*
 * Exercises the block cache that sits between the containers and their files. A write only makes
 * blocks dirty; they reach the file through the timer step, FlushOneBlock, eviction at the block
 * limit or DropFileBlocks, and reads see the cached bytes in the meantime. A block whose write
 * fails moves from the dirty count to the failed count and keeps its bytes. Constructing a TFileM
 * also makes it the program's current cache, FileM, which matters wherever a test has more than
 * one. SmallCacheTest swaps the fixture's cache for one of 100 blocks, to bring eviction within
 * reach.
 */
#include <gtest/gtest.h>

#include "ContainerFixture.h"

namespace tallisk::test {
namespace block_cache_test {

using BlockCacheTest = ContainerTest;
// 64 bits wide, so that offsets such as i * kBlock are computed without overflow. The 112 blocks
// in 7 MB checked below put it at 65,536 bytes.
constexpr std::int64_t kBlock = TFileM::BlockSize;

// The file must exist already, hence the WriteFile before each use. Shared access lets a test read
// the path while this handle is still open.
platform::File OpenFile(const std::string& path, platform::Access access) {
    return platform::File::Open(path, access, platform::ShareMode::ReadWrite,
                                platform::Disposition::OpenExisting);
}

TEST(BlockCacheLimits, FortyPercentOfMemoryRaisedTo128MegabytesAbove8) {
    constexpr std::uint64_t MB = 1 << 20;
    EXPECT_EQ(TFileM::ComputeByteLimit(35 * MB / 2), 7 * MB);    // 40 % is 7 MB: kept
    EXPECT_EQ(TFileM::ComputeByteLimit(45 * MB / 2), 128 * MB);  // 40 % is 9 MB
    // Exactly 8 MB is not above the threshold and stays as it is.
    EXPECT_EQ(TFileM::ComputeByteLimit(20 * MB), 8 * MB);
    // 2^62 * 40 is a multiple of 2^64, so multiplying by the percentage first would wrap to 0.
    EXPECT_EQ(TFileM::ComputeByteLimit(std::uint64_t{1} << 62), 128 * MB);  // no overflow
}

TEST(BlockCacheLimits, TooLittleMemoryIsReported) {
    platform::HeadlessUi ui;
    // The temporary folder is a program-wide variable and this test has no fixture to restore it,
    // so it is saved here and put back at the end.
    const std::string saved = ProgramTempFolder;
    char pattern[] = "/tmp/tallisk-cache-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    ProgramTempFolder = pattern;
    {
        // 35 << 19 is 17.5 MB; 40 % of it is 7 MB, or 112 blocks.
        TFileM enough(std::uint64_t{35} << 19);
        EXPECT_FALSE(enough.MemoryTooLow());
        EXPECT_EQ(enough.BlockLimit(), 112);
        EXPECT_EQ(FileM, &enough);
    }
    // The cache must take itself out of FileM when it goes, or the pointer would dangle.
    EXPECT_EQ(FileM, nullptr);
    {
        // 10 MB leaves a limit of 4 MB, which is reported once by a box and stays readable through
        // the flag.
        TFileM low(std::uint64_t{10} << 20);
        EXPECT_TRUE(low.MemoryTooLow());
        EXPECT_EQ(ui.boxes.Texts(), std::vector<std::string>{"メモリが少なすぎます。"});
    }
    ProgramTempFolder = saved;
    std::system(("rm -rf '" + std::string(pattern) + "'").c_str());
}

// A container leaves the list of the cache that made it, whichever of the two goes first, also
// while another cache is the program's current one.
TEST_F(BlockCacheTest, ContainersAndTheirCacheMayGoInEitherOrder) {
    auto first = cache_->NewPFile("");
    {
        TFileM second(std::uint64_t{8} << 30);
        ASSERT_EQ(FileM, &second);
        // FileM is the second cache by now, so the container has to leave the list of its own
        // BlockCache and not that of FileM.
        first.reset();
        EXPECT_EQ(cache_->OpenContainers().size(), 1u) << "only the scratch container is left";
        auto outliving = second.NewPFile("");
        ASSERT_EQ(outliving->BlockCache, &second);
        // Moved to the outer variable, the container survives the end of this scope, where its
        // cache is destroyed.
        first = std::move(outliving);
    }
    EXPECT_EQ(first->BlockCache, nullptr) << "the cache that went let its container go";
    // With BlockCache null, closing must manage without the cache that is gone.
    first.reset();
    EXPECT_EQ(cache_->OpenContainers().size(), 1u);
}

TEST_F(BlockCacheTest, WriteAcrossABlockBoundaryKeepsTheRestOfBothBlocks) {
    std::string content(3 * kBlock, '\0');
    // 251 does not divide the block size, so the three blocks differ and a block loaded from the
    // wrong offset would show.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
    const std::string path = WriteFile("f.bin", content);
    platform::File file = OpenFile(path, platform::Access::ReadWrite);
    // 4 bytes fall into block 0 and 6 into block 1. Both are written only in part, so their other
    // bytes have to come from the file first.
    ASSERT_TRUE(cache_->WriteAt(&file, "0123456789", kBlock - 4, 10));
    EXPECT_EQ(cache_->DirtyBlockCount(), 2);
    EXPECT_EQ(ReadFile(path), content);  // nothing written yet
    char back[10];
    cache_->ReadAt(&file, back, kBlock - 4, 10);
    EXPECT_EQ(std::string(back, 10), "0123456789");
    // With true the dirty blocks are written before they are dropped; the result says whether that
    // worked.
    EXPECT_TRUE(cache_->DropFileBlocks(&file, true));
    content.replace(kBlock - 4, 10, "0123456789");
    EXPECT_EQ(ReadFile(path), content);
    EXPECT_EQ(cache_->BlockCount(), 0);
}

TEST_F(BlockCacheTest, TimerStepWritesOneBlockWhenMoreThanFifteenAreDirty) {
    const std::string path = WriteFile("t.bin", "");
    platform::File file = OpenFile(path, platform::Access::ReadWrite);
    const std::string block(kBlock, 'b');
    // Fifteen dirty blocks are still tolerated, so the tick that follows writes nothing.
    for (int i = 0; i < 15; ++i) cache_->WriteAt(&file, block.data(), i * kBlock, kBlock);
    cache_->FileTimerTimer();
    EXPECT_EQ(cache_->DirtyBlockCount(), 15);
    EXPECT_EQ(file.Size(), 0);
    cache_->WriteAt(&file, block.data(), 15 * kBlock, kBlock);
    cache_->FileTimerTimer();
    EXPECT_EQ(cache_->DirtyBlockCount(), 15);
    // The least recently written block went first, and its record was freed.
    EXPECT_EQ(file.Size(), kBlock);
    EXPECT_EQ(cache_->BlockCount(), 15);
    // Back at fifteen, a further tick is idle again: the timer keeps the count down but does not
    // empty the cache.
    cache_->FileTimerTimer();
    EXPECT_EQ(cache_->DirtyBlockCount(), 15);
    // Called directly, the flush ignores the threshold and returns the number of blocks still
    // dirty.
    EXPECT_EQ(cache_->FlushOneBlock(), 14);
}

TEST_F(BlockCacheTest, AFailedBlockWriteKeepsItsBytesAndIsReportedOnce) {
    auto pfile = cache_->NewPFile("");
    const std::string path = WriteFile("ro.bin", std::string(kBlock, 'o'));
    // Read access makes every block write fail. As the container's MainFile, the file lets the
    // cache find whose error count to raise and which path to name in the box.
    pfile->MainFile = std::make_unique<platform::File>(OpenFile(path, platform::Access::Read));
    pfile->CurrentPath = path;
    platform::File* file = pfile->MainFile.get();

    cache_->WriteAt(file, "new", 10, 3);
    // 0 although nothing was written: the failed block no longer counts as dirty, which is also
    // what keeps the timer from trying it again.
    EXPECT_EQ(cache_->FlushOneBlock(), 0);
    EXPECT_EQ(pfile->WriteErrorCount, 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ファイルの書き込みエラーが発生しました。\r\r" + path});
    EXPECT_EQ(cache_->FailedBlockCount(), 1);
    char back[3];
    // The cache now has the only copy of these bytes, so the read must not fall back on the file.
    cache_->ReadAt(file, back, 10, 3);
    EXPECT_EQ(std::string(back, 3), "new");
    // Not retried tick after tick, and no second box.
    for (int i = 0; i < 5; ++i) cache_->FileTimerTimer();
    EXPECT_EQ(Boxes().size(), 1u);
    // Closing tries once more; the bytes are lost then, and that was told already.
    pfile.reset();
    EXPECT_EQ(cache_->FailedBlockCount(), 0);
    EXPECT_EQ(ReadFile(path), std::string(kBlock, 'o'));
}

class SmallCacheTest : public ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        // Reset first, because assigning alone would build the new cache beside the old one and
        // destroy the old one after the new had become FileM.
        cache_.reset();
        // 40 % is 6.25 MB: 100 blocks.
        cache_ = std::make_unique<TFileM>(std::uint64_t{125} << 17);
    }
};

// 150 blocks pass through room for 100, so at least 50 must be written out on the way. The read
// back then joins bytes from the file with blocks still cached, and the changing letter shows a
// block put in the wrong place.
TEST_F(SmallCacheTest, EvictionWritesDirtyBlocksAndKeepsTheLimit) {
    ASSERT_EQ(cache_->BlockLimit(), 100);
    const std::string path = WriteFile("e.bin", "");
    platform::File file = OpenFile(path, platform::Access::ReadWrite);
    std::string expected;
    for (int i = 0; i < 150; ++i) {
        const std::string block(kBlock, static_cast<char>('A' + i % 26));
        cache_->WriteAt(&file, block.data(), i * kBlock, kBlock);
        expected += block;
    }
    EXPECT_LE(cache_->BlockCount(), 100);
    std::string back(expected.size(), '\0');
    cache_->ReadAt(&file, back.data(), 0, static_cast<std::int64_t>(back.size()));
    EXPECT_EQ(back, expected);
    cache_->DropFileBlocks(&file, true);
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(SmallCacheTest, BlocksThatCannotBeWrittenAreNeverEvicted) {
    const std::string roPath = WriteFile("ro.bin", "");
    platform::File readOnly = OpenFile(roPath, platform::Access::Read);
    const std::string rwPath = WriteFile("rw.bin", "");
    platform::File writable = OpenFile(rwPath, platform::Access::ReadWrite);
    const std::string block(kBlock, 'r');
    for (int i = 0; i < 20; ++i) cache_->WriteAt(&readOnly, block.data(), i * kBlock, kBlock);
    // Twice the limit, which pushes out whatever can be evicted. The 20 blocks of the read-only
    // file have to stay, as their bytes exist nowhere else.
    for (int i = 0; i < 200; ++i) cache_->WriteAt(&writable, block.data(), i * kBlock, kBlock);
    EXPECT_EQ(cache_->FailedBlockCount(), 20);
    std::string back(20 * kBlock, '\0');
    cache_->ReadAt(&readOnly, back.data(), 0, 20 * kBlock);
    EXPECT_EQ(back, std::string(20 * kBlock, 'r'));
    // False gives the blocks up without writing them, since this file cannot take them.
    cache_->DropFileBlocks(&readOnly, false);
    cache_->DropFileBlocks(&writable, true);
    EXPECT_EQ(ReadFile(rwPath), std::string(200 * kBlock, 'r'));
}

// A read of a block or more takes the cached blocks of its own file, written or not, and the
// file's bytes elsewhere: as long as any block of that file is cached and only then.
TEST_F(BlockCacheTest, LargeReadsTakeTheCachedBlocksOfTheirOwnFileOnly) {
    std::string a(4 * kBlock, 'a');
    std::string b(4 * kBlock, 'b');
    const std::string aPath = WriteFile("a.bin", a);
    const std::string bPath = WriteFile("b.bin", b);
    platform::File aFile = OpenFile(aPath, platform::Access::ReadWrite);
    platform::File bFile = OpenFile(bPath, platform::Access::ReadWrite);
    std::string back(4 * kBlock, '\0');
    const auto readAll = [&](platform::File& file) {
        EXPECT_TRUE(cache_->ReadAt(&file, back.data(), 0, static_cast<std::int64_t>(back.size())));
        return back;
    };
    // Only block 2 of the first file gets cached. The second file has its own bytes at that offset
    // and must not pick up this block.
    ASSERT_TRUE(cache_->WriteAt(&aFile, "0123456789", 2 * kBlock + 7, 10));
    a.replace(2 * kBlock + 7, 10, "0123456789");
    EXPECT_EQ(readAll(aFile), a);
    EXPECT_EQ(readAll(bFile), b);
    // One byte on each side of a boundary, so blocks 0 and 1 of the second file are cached while
    // the first file still has its own.
    ASSERT_TRUE(cache_->WriteAt(&bFile, "xy", kBlock - 1, 2));
    b.replace(kBlock - 1, 2, "xy");
    EXPECT_EQ(readAll(bFile), b);
    EXPECT_EQ(readAll(aFile), a);
    // Once the blocks are gone, the file's own bytes are read, even changed behind the cache.
    EXPECT_TRUE(cache_->DropFileBlocks(&aFile, true));
    // Written straight to the file, past the cache.
    ASSERT_EQ(aFile.WriteAt(3 * kBlock, "later", 5), 5);
    a.replace(3 * kBlock, 5, "later");
    EXPECT_EQ(readAll(aFile), a);
    // Dropping the first file's blocks must leave the second file's unwritten ones in place.
    EXPECT_EQ(readAll(bFile), b);
    EXPECT_TRUE(cache_->DropFileBlocks(&bFile, true));
    EXPECT_EQ(ReadFile(bPath), b);
}

TEST_F(BlockCacheTest, ReadsPastTheEndOfAFileAreZeros) {
    const std::string path = WriteFile("short.bin", "abc");
    platform::File file = OpenFile(path, platform::Access::Read);
    // Two whole blocks and a rest of 5 bytes, filled with 'x' beforehand so that any byte the read
    // leaves untouched shows up. The read succeeds although the file has only 3 bytes.
    std::string back(2 * kBlock + 5, 'x');
    EXPECT_TRUE(cache_->ReadAt(&file, back.data(), 0, static_cast<std::int64_t>(back.size())));
    EXPECT_EQ(back, "abc" + std::string(back.size() - 3, '\0'));
}

}  // namespace block_cache_test
}  // namespace tallisk::test
