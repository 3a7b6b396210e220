// Large blocks given back are kept for the next request of about their size, cleared; small ones,
// very different sizes and what exceeds the budget go back to the system.
#include "imaging/BlockPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/Image.h"
#include "imaging/Jpeg.h"

namespace tallisk {
namespace {

class BlockPoolTest : public ::testing::Test {
protected:
    void SetUp() override { DropKeptBlocks(); }
    void TearDown() override { DropKeptBlocks(); }
};

bool AllZero(const void* block, std::size_t bytes) {
    const auto* p = static_cast<const std::uint8_t*>(block);
    for (std::size_t i = 0; i < bytes; ++i)
        if (p[i] != 0) return false;
    return true;
}

TEST_F(BlockPoolTest, AKeptBlockComesBackClearedForARequestOfAboutItsSize) {
    const std::size_t bytes = std::size_t{3} << 20;
    void* first = TakeZeroedBlock(bytes);
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xAB, bytes);
    GiveBackBlock(first);
    EXPECT_GE(KeptBlockBytes(), bytes);

    struct Case {
        std::size_t bytes;
        bool reused;
    };
    // Up to a quarter of the block may go unused; a much smaller request gets a block of its own.
    for (const Case c : {Case{bytes, true}, Case{bytes - bytes / 8, true}, Case{bytes / 2, false},
                         Case{bytes + 4096, false}}) {
        void* block = TakeZeroedBlock(c.bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block == first, c.reused) << c.bytes;
        EXPECT_TRUE(AllZero(block, c.bytes)) << c.bytes;
        std::memset(block, 0xCD, c.bytes);
        GiveBackBlock(block);
        if (!c.reused) {
            // Keep the first block the one on offer.
            DropKeptBlocks();
            first = TakeZeroedBlock(bytes);
            std::memset(first, 0xAB, bytes);
            GiveBackBlock(first);
        }
    }
}

TEST_F(BlockPoolTest, SmallBlocksAreNotKeptAndTheBudgetLetsTheOldestGo) {
    GiveBackBlock(TakeZeroedBlock(4096));
    GiveBackBlock(nullptr);
    EXPECT_EQ(KeptBlockBytes(), 0u);

    const std::size_t bytes = kKeptBlocksBudget / 3;
    void* blocks[4];
    for (void*& b : blocks) b = TakeZeroedBlock(bytes);
    for (void* b : blocks) GiveBackBlock(b);
    EXPECT_LE(KeptBlockBytes(), kKeptBlocksBudget);
    EXPECT_GE(KeptBlockBytes(), 2 * bytes);
    // The last block given back is still there, the first is gone.
    void* again = TakeZeroedBlock(bytes);
    EXPECT_NE(again, blocks[0]);
    GiveBackBlock(again);
    DropKeptBlocks();
    EXPECT_EQ(KeptBlockBytes(), 0u);
}

TEST_F(BlockPoolTest, LargeBlocksComeZeroedWholeAndGoBackEitherWay) {
    // Around the sizes from which a fresh block holds whole large pages.
    const std::size_t sizes[] = {(std::size_t{2} << 20) - 4096, std::size_t{4} << 20, (std::size_t{5} << 20) + 5,
                                 std::size_t{3840} * 2162 * 2 + 4};
    for (const std::size_t bytes : sizes) {
        auto* block = static_cast<std::uint8_t*>(TakeZeroedBlock(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_TRUE(AllZero(block, bytes)) << bytes;
        std::memset(block, 0x5A, bytes);
        GiveBackBlock(block);
        EXPECT_GE(KeptBlockBytes(), bytes) << bytes;
        auto* again = static_cast<std::uint8_t*>(TakeZeroedBlock(bytes));
        EXPECT_EQ(again, block) << bytes;
        EXPECT_TRUE(AllZero(again, bytes)) << bytes;
        EXPECT_EQ(KeptBlockBytes(), 0u) << bytes;
        // Straight back to the system, never kept: the last byte stays writable until then.
        again[bytes - 1] = 1;
        ReleaseBlock(again);
        EXPECT_EQ(KeptBlockBytes(), 0u) << bytes;
        // Kept blocks let go all at once.
        void* kept = TakeZeroedBlock(bytes);
        GiveBackBlock(kept);
        DropKeptBlocks();
        EXPECT_EQ(KeptBlockBytes(), 0u) << bytes;
    }
}

// Pictures take their pixels from the pool: a view-sized picture made after another was dropped
// starts transparent all the same.
TEST_F(BlockPoolTest, PicturesMadeFromKeptBlocksStartTransparent) {
    {
        TImg used(1280, 720);
        used.Fill(0xFF123456u);
    }
    ASSERT_GT(KeptBlockBytes(), 0u);
    TImg fresh(1280, 720);
    EXPECT_EQ(KeptBlockBytes(), 0u);
    EXPECT_TRUE(fresh.IsFullyTransparent());
    EXPECT_TRUE(AllZero(fresh.Pixels.get(), std::size_t{1280} * 4 * 722));
}

// Buffers sized once start as zero values without being written, whether their storage is a kept
// block that held other values or fresh memory.
TEST_F(BlockPoolTest, ZeroedBuffersStartAsZeroValuesFromKeptAndFreshBlocks) {
    const std::size_t large = (std::size_t{2} << 20) / sizeof(std::int16_t), small = 4096;
    {
        TZeroedVector<std::int16_t> used(large);
        std::fill(used.begin(), used.end(), std::int16_t{-1});
    }
    ASSERT_GT(KeptBlockBytes(), 0u);
    for (const std::size_t n : {large, small}) {
        TZeroedVector<std::int16_t> buffer(n);
        ASSERT_EQ(buffer.size(), n);
        EXPECT_TRUE(AllZero(buffer.data(), n * sizeof(std::int16_t))) << n;
    }
    TZeroedVector<const void*> pointers(65536);
    EXPECT_EQ(std::count(pointers.begin(), pointers.end(), nullptr), 65536);
}

// A decoded JPEG takes a kept block without clearing it: its pixels and zero spare rows are those
// of a decode into cleared memory, for whole files and for cut ones whose missing rows the decoder
// makes up.
TEST_F(BlockPoolTest, JpegsDecodedIntoKeptBlocksThatHeldOtherPixelsComeOutTheSame) {
    constexpr int kWidth = 640, kHeight = 480;
    TImg picture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture.Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 3 ^ y * 7) << 8 |
                                static_cast<std::uint32_t>(x + y);
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(EncodeJpeg(picture, 80, jpeg));
    const std::size_t bytes = std::size_t{kWidth} * 4 * (kHeight + 2);
    for (const std::size_t cut : {jpeg.size(), jpeg.size() / 2, jpeg.size() / 5}) {
        DropKeptBlocks();
        const PixelAllocFn previous = SetPixelAllocatorForTest([](std::size_t n) { return std::calloc(n, 1); });
        DecodedPicture cleared;
        const bool decoded = DecodeJpeg(jpeg.data(), cut, cleared);
        SetPixelAllocatorForTest(previous);
        ASSERT_TRUE(decoded) << cut;

        void* dirty = TakeZeroedBlock(bytes);
        std::memset(dirty, 0xA5, bytes);
        GiveBackBlock(dirty);
        DecodedPicture reused;
        ASSERT_TRUE(DecodeJpeg(jpeg.data(), cut, reused)) << cut;
        EXPECT_EQ(static_cast<void*>(reused.Pixels.get()), dirty) << cut;
        EXPECT_EQ(std::memcmp(reused.Pixels.get(), cleared.Pixels.get(), bytes), 0) << cut;
        EXPECT_TRUE(AllZero(reused.Pixels.get() + kWidth * kHeight, std::size_t{kWidth} * 8)) << cut;
    }
}

}  // namespace
}  // namespace tallisk
