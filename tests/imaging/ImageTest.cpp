/*
 * Checks how a TImg gets its size, rectangles and pixels from its constructors, what happens when
 * pixel memory cannot be had, and how pixels pass to and from a platform bitmap. An image holds
 * two spare rows after its picture rows, and some tests read on into them. The allocation tests
 * set a counting allocator and a cache-release hook through free functions; both outlive a test,
 * so they have to be put back. HeadlessUi gathers the message boxes, which tells a quiet outcome
 * from a reported one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <vector>

#include "imaging/Image.h"
#include "platform/headless/Headless.h"

namespace tallisk {
namespace image_test {

// An opaque pixel that names its own column and row, so that tests can see where it came from.
std::uint32_t Coded(int x, int y) {
    // Column and row get a byte each, so values stay distinct only below 256: column 2 of row 1 is
    // 0xFF000102.
    return 0xFF000000u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
}

TImg CodedImage(int w, int h) {
    TImg img(IntRect{0, 0, w, h});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.Row(y)[x] = Coded(x, y);
    return img;
}

std::vector<std::uint32_t> AllPixels(const TImg& img) {
    return std::vector<std::uint32_t>(img.Pixels.get(),
                                      img.Pixels.get() + std::int64_t{img.Width} * img.Height);
}

// ---- construction ----------------------------------------------------------------------------

TEST(ImageConstruction, SizeConstructorCentresAndZeroesIncludingSpareRows) {
    TImg img(5, 4);
    EXPECT_EQ(img.Width, 5);
    EXPECT_EQ(img.Height, 4);
    // Half of each size, rounded down, lies left of or above the origin: 5 / 2 = 2 gives columns
    // -2 to 3.
    EXPECT_EQ(img.PlaceRect, (IntRect{-2, -2, 3, 2}));
    EXPECT_EQ(img.FullRect, img.PlaceRect);
    EXPECT_EQ(img.Quality, 0);
    EXPECT_EQ(img.SourceFile, nullptr);
    ASSERT_TRUE(img.HasBuffer());
    for (int i = 0; i < 5 * (4 + 2); ++i) EXPECT_EQ(img.Pixels[i], 0u) << i;
}

TEST(ImageConstruction, ZeroAndNegativeSizesMakeAnEmptyImageQuietly) {
    platform::HeadlessUi ui;
    int released = 0;
    // The hook holds a reference to a local, so the previous one has to be back before the test
    // returns.
    auto previous = SetReleaseImageCaches([&] { ++released; });
    struct Case {
        int w, h;
    };
    // One negative side clears both sizes: 7 x -1 must not keep its width of 7.
    for (const Case c : {Case{0, 7}, Case{7, -1}, Case{-5, -5}, Case{-1, 4}, Case{0, 0}}) {
        TImg img(c.w, c.h);
        EXPECT_FALSE(img.HasBuffer()) << c.w << "x" << c.h;
        EXPECT_EQ(img.Width, 0);
        EXPECT_EQ(img.Height, 0);
        EXPECT_EQ(img.PlaceRect, (IntRect{}));
    }
    TImg inverted(IntRect{5, 5, 2, 9});
    EXPECT_FALSE(inverted.HasBuffer());
    EXPECT_EQ(inverted.PlaceRect, (IntRect{}));
    // An empty size is no failed allocation, so neither the caches nor the user are disturbed.
    EXPECT_EQ(released, 0);
    EXPECT_TRUE(ui.boxes.Shown().empty());
    SetReleaseImageCaches(previous);
}

TEST(ImageConstruction, ZeroHeightStillHasItsSpareRows) {
    // Unlike a zero width, a zero height leaves 5 * (0 + 2) = 10 pixels to allocate.
    TImg img(5, 0);
    EXPECT_TRUE(img.HasBuffer());
    EXPECT_EQ(img.PlaceRect, (IntRect{-2, 0, 3, 0}));
    EXPECT_TRUE(img.IsFullyTransparent());
}

TEST(ImageConstruction, RectConstructorTakesTheRectangle) {
    TImg img(IntRect{10, 20, 13, 22});
    EXPECT_EQ(img.Width, 3);
    EXPECT_EQ(img.Height, 2);
    EXPECT_EQ(img.PlaceRect, (IntRect{10, 20, 13, 22}));
    EXPECT_EQ(img.FullRect, img.PlaceRect);
    EXPECT_TRUE(img.IsFullyTransparent());
}

TEST(ImageConstruction, ScaledConstructorPicksNearestRowsAndColumns) {
    const TImg source = CodedImage(4, 2);
    TImg img(2, 4, source);
    EXPECT_EQ(img.PlaceRect, (IntRect{-1, -2, 1, 2}));
    // Row y takes source row (2 * y) div 4, column x takes source column (x * 4) div 2.
    const std::vector<std::uint32_t> expected{Coded(0, 0), Coded(2, 0), Coded(0, 0), Coded(2, 0),
                                              Coded(0, 1), Coded(2, 1), Coded(0, 1), Coded(2, 1)};
    // Row 1 repeats row 0 since (2 * 1) div 4 is 0, and column 1 takes source column (1 * 4) div 2
    // = 2.
    EXPECT_EQ(AllPixels(img), expected);

    TImg empty(0, 0);
    TImg fromEmpty(3, 3, empty);
    EXPECT_TRUE(fromEmpty.IsFullyTransparent());
}

TEST(ImageConstruction, CopyCarriesSpareRowsAndResetsQuality) {
    TImg source(IntRect{1, 2, 3, 4});
    // Differs from PlaceRect, so a copy that merely repeated PlaceRect here would be caught.
    source.FullRect = {0, 0, 10, 10};
    source.Quality = 80;
    source.Fill(0x11223344);
    source.Pixels[2 * 2] = 0xDEADBEEF;  // first spare pixel
    TImg copy(source);
    EXPECT_EQ(copy.Width, 2);
    EXPECT_EQ(copy.Height, 2);
    EXPECT_EQ(copy.PlaceRect, source.PlaceRect);
    EXPECT_EQ(copy.FullRect, (IntRect{0, 0, 10, 10}));
    EXPECT_EQ(copy.Quality, 0);
    for (int i = 0; i < 2 * 4; ++i) EXPECT_EQ(copy.Pixels[i], source.Pixels[i]) << i;
}

// ---- allocation failure ----------------------------------------------------------------------

struct AllocationProbe {
    // Static, because the allocator is handed over as a plain function with no object to keep
    // counts in. With failFirst = 1 the first call returns null and the second gets memory.
    static inline int calls = 0;
    static inline int failFirst = 0;
    static void* Alloc(std::size_t bytes) {
        ++calls;
        if (calls <= failFirst) return nullptr;
        return std::calloc(bytes, 1);
    }
};

class ImageAllocation : public ::testing::Test {
protected:
    void SetUp() override {
        AllocationProbe::calls = 0;
        AllocationProbe::failFirst = 0;
        previousHook_ = SetReleaseImageCaches([this] { ++released_; });
    }
    void TearDown() override {
        // The hook holds a pointer to this fixture and must not outlive it.
        SetReleaseImageCaches(previousHook_);
        SetPixelAllocatorForTest(nullptr);
    }
    platform::HeadlessUi ui_;
    int released_ = 0;

private:
    ReleaseImageCachesFn previousHook_;
};

TEST_F(ImageAllocation, HugeSizesAreRefusedWithOneReleaseAndOneMessage) {
    TImg img(100000, 100000);
    EXPECT_FALSE(img.HasBuffer());
    EXPECT_EQ(img.Width, 100000);  // the requested size stays
    EXPECT_EQ(img.Height, 100000);
    EXPECT_EQ(released_, 1);
    EXPECT_EQ(ui_.boxes.Texts(), (std::vector<std::string>{"ﾒﾓﾘが足りません (Image)"}));

    // Everything on a bufferless image is a no-op.
    img.Fill(0xFFFFFFFF).FillRect({0, 0, 10, 10}, 1);
    img.FillEllipse({0, 0, 10, 10}, 1);
    img.ResizeCanvas(100000, 100000);
    EXPECT_EQ(img.PixelAt(0, 0), 0u);
    EXPECT_TRUE(img.IsFullyTransparent());
    TImg small(IntRect{0, 0, 2, 2});
    small.Fill(0xFF102030);
    // The bufferless image is the target first and then takes part in three draws on small, whose
    // four pixels must survive them all.
    small.DrawOnto(img, img.PlaceRect, 255);
    img.DrawOnto(small, small.PlaceRect, 255);
    img.TileOnto(small, small.PlaceRect);
    small.BlendCentred(0, 0, img);
    EXPECT_EQ(AllPixels(small), std::vector<std::uint32_t>(4, 0xFF102030));
}

TEST_F(ImageAllocation, RectanglesWiderThanTheInt32RangeAreRefused) {
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    // The width is 2^32 - 1, which wraps to -1 in 32 bits and would then pass for an inverted
    // rectangle, dropped without a message. The release and the box show that it was seen as too
    // large.
    TImg img(IntRect{lo, 0, hi, 1});
    EXPECT_FALSE(img.HasBuffer());
    EXPECT_EQ(released_, 1);
    EXPECT_EQ(ui_.boxes.Shown().size(), 1u);
}

TEST_F(ImageAllocation, RetrySucceedsAfterTheCachesAreReleased) {
    SetPixelAllocatorForTest(AllocationProbe::Alloc);
    AllocationProbe::failFirst = 1;
    TImg img(3, 3);
    EXPECT_TRUE(img.HasBuffer());
    EXPECT_EQ(AllocationProbe::calls, 2);
    EXPECT_EQ(released_, 1);
    EXPECT_TRUE(ui_.boxes.Shown().empty());
    EXPECT_TRUE(img.IsFullyTransparent());
}

TEST_F(ImageAllocation, ResizeCanvasFailsQuietlyWithoutRetry) {
    TImg img(4, 4);
    // Installed after the constructor has run, so only allocations in ResizeCanvas are counted. A
    // second try would succeed, so the missing buffer shows that there was none.
    SetPixelAllocatorForTest(AllocationProbe::Alloc);
    AllocationProbe::failFirst = 1;
    img.ResizeCanvas(6, 6);
    EXPECT_FALSE(img.HasBuffer());
    EXPECT_EQ(AllocationProbe::calls, 1);
    EXPECT_EQ(released_, 0);
    EXPECT_TRUE(ui_.boxes.Shown().empty());
}

}  // namespace image_test
}  // namespace tallisk

namespace tallisk {
namespace image_test {

TEST(TImgBitmap, AssignTakesSizeAndPixelsCentred) {
    platform::Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(3, 2, 24));
    // Bottom-right pixel: blue 1, green 2, red 3 (rows top first, padded to 12 bytes).
    bitmap.Bits[12 + 6] = 1, bitmap.Bits[12 + 7] = 2, bitmap.Bits[12 + 8] = 3;
    TImg image(10, 10);
    image.AssignBitmap(bitmap, false);
    EXPECT_EQ(image.Width, 3);
    EXPECT_EQ(image.Height, 2);
    EXPECT_EQ(image.PlaceRect.left, -1);
    EXPECT_EQ(image.PlaceRect.top, -1);
    EXPECT_EQ(image.FullRect.right, 2);
    EXPECT_EQ(image.Row(1)[2], 0xFF030201u);  // a 24-bit bitmap becomes opaque 32-bit
    // The conversion happens in the caller's bitmap itself, which is why Row32 can be used on it
    // below.
    EXPECT_EQ(bitmap.BitsPerPixel, 32);

    bitmap.Row32(0)[0] = 0x10203040u;
    image.AssignBitmap(bitmap, true);
    EXPECT_EQ(image.Row(0)[0], 0xFF203040u);

    platform::Bitmap empty;
    image.AssignBitmap(empty, false);
    EXPECT_FALSE(image.HasBuffer());
}

TEST(TImgBitmap, CopyToBitmapCopiesEveryRow) {
    TImg image(2, 2);
    image.Row(0)[1] = 0x80FF0000u;
    // Blue under zero alpha must come through, so no channel may be scaled by alpha on the way.
    image.Row(1)[0] = 0x000000FFu;
    platform::Bitmap bitmap;
    image.CopyToBitmap(bitmap);
    ASSERT_EQ(bitmap.Width, 2);
    EXPECT_EQ(bitmap.Row32(0)[1], 0x80FF0000u);
    EXPECT_EQ(bitmap.Row32(1)[0], 0x000000FFu);
}

}  // namespace image_test
}  // namespace tallisk
