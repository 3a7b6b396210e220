// Value blobs: the fills from arrays and change flags, pen-layer changes and the network form.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "container/MemoryStream.h"
#include "recording/RecArrayData.h"

namespace tallisk::test {
namespace {

// Checks that a value blob keeps only the changed elements of an array or the written pixels of a
// layer, and that its network form reads back equal or is refused as a whole. In element and layer
// blobs the ranges are pairs of a start and an exclusive end, while the kept elements stand back
// to back in data, or in strings for text. The helper copies the data bytes into 32-bit integers,
// so tests compare values rather than bytes.
std::vector<std::int32_t> IntsOf(const TRecArrayData& blob) {
    std::vector<std::int32_t> values(blob.data.size() / 4);
    if (!values.empty()) std::memcpy(values.data(), blob.data.data(), blob.data.size());
    return values;
}

TEST(RecArrayDataTest, ChangedElementsBecomeOneRangePerRun) {
    const std::int32_t values[] = {10, 11, 12, 13, 14};
    const std::uint8_t flags[] = {0, 1, 1, 0, 1};
    TRecArrayData blob;
    blob.SetChangedInts(5, flags, values);
    EXPECT_EQ(blob.kind, BlobInts);
    // Flags 0,1,1,0,1 give the runs [1,3) and [4,5), so 2 + 1 = 3 elements are kept.
    EXPECT_EQ(blob.ranges, (std::vector<std::int32_t>{1, 3, 4, 5}));
    EXPECT_EQ(blob.ElementCount(), 3);
    EXPECT_EQ(IntsOf(blob), (std::vector<std::int32_t>{11, 12, 14}));

    const std::vector<std::string> texts{"a", "b", "c", "d", "e"};
    // The same blob is filled again on purpose: the kind must switch from ints to strings while
    // the flags select the same positions.
    blob.SetChangedStrings(5, flags, texts);
    EXPECT_EQ(blob.kind, BlobStrings);
    EXPECT_EQ(blob.strings, (std::vector<std::string>{"b", "c", "e"}));
}

TEST(RecArrayDataTest, NoChangedElementLeavesNoRanges) {
    const double values[] = {1, 2, 3};
    const std::uint8_t flags[] = {0, 0, 0};
    TRecArrayData blob;
    blob.SetChangedDoubles(3, flags, values);
    EXPECT_FALSE(blob.HasRanges());
    EXPECT_TRUE(blob.data.empty());
    TMemoryStream stream;
    // Without ranges not even the length word is written, so an unchanged array costs nothing in
    // the stream.
    EXPECT_EQ(blob.WriteNetBlock(stream), 0);
    EXPECT_EQ(stream.Size(), 0);
}

TEST(RecArrayDataTest, LayerChangeTakesTheWrittenRunsOfEachRow) {
    // A 4 x 3 layer: a run at the end of row 0 and the start of row 1, one pixel in row 2.
    const std::vector<std::uint8_t> layer{0, 0, 7, 8, 9, 0, 0, 0, 0, 0, 0, 5};
    const std::vector<std::uint8_t> written{0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1};
    TRecArrayData blob;
    EXPECT_EQ(
        blob.CaptureLayerChange(nullptr, 4, 3, 0, 0, 4, 3, layer.data(), written.data(), nullptr, false), 8);
    EXPECT_EQ(blob.kind, BlobLayer);
    // Pixel ranges are shifted by the 4 header bytes: pixels 2 and 3 become 6 to 8, pixel 4
    // becomes 8 to 9 and pixel 11 becomes 15 to 16. The runs 6 to 8 and 8 to 9 touch but stay
    // apart, because a run ends with its row.
    EXPECT_EQ(blob.ranges, (std::vector<std::int32_t>{0, 4, 6, 8, 8, 9, 15, 16}));
    // Width 4 and height 3 come first as two-byte numbers, low byte first, then the four written
    // pixels; that makes the 8 bytes returned.
    EXPECT_EQ(blob.data, (std::vector<std::uint8_t>{4, 0, 3, 0, 7, 8, 9, 5}));

    // Only row 1, with the long header the hook may ask for.
    EXPECT_EQ(blob.CaptureLayerChange(nullptr, 4, 3, 0, 1, 4, 2, layer.data(), written.data(), nullptr, true),
              5);
    // The long header only widens the first range by 256. The data still holds 4 header bytes, and
    // pixel 4 keeps its range of 8 to 9.
    EXPECT_EQ(blob.ranges, (std::vector<std::int32_t>{0, 260, 8, 9}));
    EXPECT_EQ(blob.data, (std::vector<std::uint8_t>{4, 0, 3, 0, 9}));

    // Nothing written inside the rectangle: nothing to keep.
    const std::vector<std::uint8_t> none(12, 0);
    EXPECT_EQ(blob.CaptureLayerChange(nullptr, 4, 3, 0, 0, 4, 3, layer.data(), none.data(), nullptr, true),
              0);
    EXPECT_FALSE(blob.HasRanges());
}

TEST(RecArrayDataTest, TheNetworkBlockCarriesEveryKind) {
    std::vector<TRecArrayData> made(3);
    const double doubles[] = {0.5, -2, 1e300};
    made[0].SetDoubles(3, doubles);
    made[1].SetStrings(2, {"", "文字"});
    made[2].kind = BlobPart;
    // These two words are not a start and an end. They run backwards, yet they must survive the
    // trip for this kind, unlike in a blob of ints.
    made[2].ranges = {3, 1};
    made[2].data = {'a', 'b', 'c'};
    TMemoryStream stream;
    std::vector<std::int32_t> lengths;
    for (const TRecArrayData& blob : made) lengths.push_back(blob.WriteNetBlock(stream));
    // The length includes its own four bytes; the three doubles take 24 of the 44.
    EXPECT_EQ(lengths[0], 4 + 4 + 8 + 4 + 24);
    EXPECT_EQ(stream.Size(), lengths[0] + lengths[1] + lengths[2]);
    std::int64_t at = 0;
    for (std::size_t i = 0; i < made.size(); ++i) {
        std::int32_t length = 0;
        stream.ReadAt(at, &length, 4);
        ASSERT_EQ(length, lengths[i]);
        TRecArrayData back;
        // The reader gets the block behind its length word, hence the offset and the length less
        // 4.
        ASSERT_TRUE(back.ReadNetBlock(stream.Data() + at + 4, length - 4));
        EXPECT_EQ(back.kind, made[i].kind);
        EXPECT_EQ(back.ranges, made[i].ranges);
        EXPECT_EQ(back.data, made[i].data);
        EXPECT_EQ(back.strings, made[i].strings);
        at += length;
    }
}

TEST(RecArrayDataTest, ANetworkBlockShorterThanItsCountsReadsAsEmpty) {
    TRecArrayData made;
    made.SetStrings(2, {"abc", "def"});
    TMemoryStream stream;
    const std::int32_t length = made.WriteNetBlock(stream);
    // The cuts count from the length word, so 0 and 3 hand over the negative lengths -4 and -1,
    // and 7 hands over three bytes. The last two end inside the strings.
    for (std::int32_t cut : {0, 3, 7, length - 5, length - 1}) {
        TRecArrayData back;
        EXPECT_FALSE(back.ReadNetBlock(stream.Data() + 4, cut - 4)) << cut;
        EXPECT_EQ(back.kind, BlobEmpty);
        EXPECT_FALSE(back.HasRanges());
        EXPECT_FALSE(back.strings);
    }
    // A range list that runs backwards or overflows is damaged too.
    for (const std::vector<std::int32_t>& ranges :
         {std::vector<std::int32_t>{5, 2}, std::vector<std::int32_t>{0, 0x7FFFFFFF, 0, 0x7FFFFFFF}}) {
        TRecArrayData bad;
        bad.kind = BlobInts;
        bad.ranges = ranges;
        TMemoryStream out;
        // Two ranges of 0x7FFFFFFF elements add up to 4294967294, which would wrap to -2 in 32
        // bits.
        const std::int32_t n = bad.WriteNetBlock(out);
        TRecArrayData back;
        EXPECT_FALSE(back.ReadNetBlock(out.Data() + 4, n - 4));
    }
}

}  // namespace
}  // namespace tallisk::test
