/*
 * Checks how pictures travel between memory and streams: the run coding of their alpha values, the
 * records that hold one colour or a JPEG, older record layouts, and plain raw pixels. The alpha
 * plane tests call the coder and decoder directly on byte vectors. The fixture tests put hand-made
 * bytes or a saved picture into a scratch stream, load it, and compare pixels, returned quality
 * and the stream's bytes afterwards. Alpha is compared exactly throughout, while colours that went
 * through a JPEG get a tolerance unless the expected colours come from decoding the same JPEG. The
 * block pool and the decode counter outlive a single picture, so tests that look at them empty the
 * pool first or compare differences.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ByteWriter.h"
#include "ScratchStreams.h"
#include "imaging/BlockPool.h"
#include "imaging/Image.h"
#include "imaging/Jpeg.h"
#include "imaging/StoredImage.h"

namespace tallisk {
namespace stored_image_test {

using namespace std::string_literals;
using test::ByteWriter;
using test::Hex;
using test::ScratchStreams;

std::string Bytes(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// An opaque pixel that names its own column and row.
std::uint32_t Coded(int x, int y) {
    // The column sits in the lowest byte and the row in the next, so both must stay below 256 or
    // one would spill into its neighbour: Coded(2, 1) is 0xFF000102.
    return 0xFF000000u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
}

// One pixel as a raw stream holds it, lowest byte first, so 0x80402010 becomes 10 20 40 80.
std::string LeRaw(std::uint32_t v) { return ByteWriter().U32(v).Bytes(); }

// Alphas are given row by row and must hold at least w * h values. The top byte of rgb must be 0,
// because it is combined with the alpha by OR and would otherwise change it.
TImg ImageWithAlphas(int w, int h, const std::vector<std::uint8_t>& alphas, std::uint32_t rgb) {
    TImg img(IntRect{0, 0, w, h});
    for (int i = 0; i < w * h; ++i) img.Pixels[i] = std::uint32_t{alphas[i]} << 24 | rgb;
    return img;
}

// A picture of several colours in flat 16 x 16 blocks, which JPEG keeps well away from their
// edges, and two alpha levels.
TImg BlockPicture(int w, int h) {
    TImg img(IntRect{0, 0, w, h});
    // The top byte is 0 so that the alpha can be put in by OR below.
    static const std::uint32_t colours[] = {0x00C03020, 0x0020A040, 0x002040E0, 0x00F0F0F0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The colour changes at multiples of 16 in both directions, so a picture needs more
            // than 16 columns or rows to have more than one colour: 32 x 8 has two, 4 x 4 has one.
            const int block = (x / 16 + y / 16) % 4;
            // Alpha changes every pixel or two along a row (80 FF FF 80 FF FF ...), which gives a
            // plane of many short runs, and shifts by one from row to row, so a reader that mixes
            // up rows is noticed.
            const std::uint32_t alpha = (x + y) % 3 == 0 ? 0x80 : 0xFF;
            img.Row(y)[x] = alpha << 24 | colours[block];
        }
    return img;
}

// The colour error JPEG may make: small inside a block, larger next to a block edge, where the
// colour samples are shared with the neighbour block.
int Tolerance(int x, int y) {
    // Columns or rows 15 and 16 lie on the two sides of one edge, so both the last and the first
    // line of a block count as near it.
    const auto nearEdge = [](int v) { return v % 16 == 0 || v % 16 == 15; };
    return nearEdge(x) || nearEdge(y) ? 128 : 12;
}

// Looks at the three colour bytes only; callers compare the alpha byte separately and exactly,
// because the plane stores it without loss.
int MaxChannelError(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16}) {
        worst = std::max(
            worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
    return worst;
}

// ---- alpha plane --------------------------------------------------------------------------------

TEST(AlphaPlane, RunsAsStored) {
    struct Case {
        std::vector<std::uint8_t> alphas;
        std::string plane;
    };
    // The first byte only sets the previous value and yields no pixel. After that, a byte that
    // differs from the previous one is one pixel, and a byte equal to it is followed by a count of
    // pixels. So 5 5 2 7 gives 5 5 7, and 5 5 1 7 7 2 gives one 5, one 7 and then two more 7s. The
    // 300 equal values need the longer count FF 01 2C, where 0x012C is 300.
    const Case cases[] = {
        {{5, 5, 7}, ByteWriter().U8(5).U8(5).U8(2).U8(7).Bytes()},
        {{5, 7, 7, 7}, ByteWriter().U8(5).U8(5).U8(1).U8(7).U8(7).U8(2).Bytes()},
        {{9}, ByteWriter().U8(9).U8(9).U8(1).Bytes()},
        {std::vector<std::uint8_t>(300, 0x40),
         ByteWriter().U8(0x40).U8(0x40).U8(0xFF).U8(0x01).U8(0x2C).Bytes()},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> pixels;
        for (std::uint8_t a : c.alphas) pixels.push_back(std::uint32_t{a} << 24);
        std::vector<std::uint8_t> out;
        AppendAlphaPlane(pixels.data(), static_cast<std::int64_t>(pixels.size()), out);
        EXPECT_EQ(Hex(Bytes(out)), Hex(c.plane));

        // Filled with a value that none of the cases uses, so an entry the decoder skips shows up
        // in the comparison.
        std::vector<std::uint8_t> decoded(c.alphas.size(), 0xEE);
        std::size_t position = 0;
        EXPECT_EQ(DecodeAlphaPlane(out.data(), out.size(), position,
                                   static_cast<std::int64_t>(decoded.size()), decoded.data()),
                  PlaneEnd::Complete);
        // The position is moved by the decoder to just behind the plane, which is how a reader
        // finds what follows it in a record.
        EXPECT_EQ(position, out.size());
        EXPECT_EQ(decoded, c.alphas);
    }
}

TEST(AlphaPlane, CountsTakeOneThreeOrSixBytes) {
    struct Case {
        std::uint32_t n;
        std::string bytes;
    };
    // Counts up to 254 take one byte. FF announces two bytes, high byte first, and FF FF announces
    // four. 65279 is 0xFEFF and still fits the middle form, but 65280 is 0xFF00, whose high byte
    // would look like the second FF, so it must take the long form.
    const Case cases[] = {
        {1, "01"},
        {254, "FE"},
        {255, "FF 00 FF"},
        {65279, "FF FE FF"},
        {65280, "FF FF 00 00 FF 00"},
        {0x01020304, "FF FF 01 02 03 04"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out;
        AppendRunCount(c.n, out);
        EXPECT_EQ(Hex(Bytes(out)), c.bytes) << c.n;
    }
    // A long run decodes through the six-byte count.
    const std::vector<std::uint8_t> plane = {7, 7, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00};
    std::vector<std::uint8_t> alpha(65536, 0);
    std::size_t position = 0;
    // The four count bytes 00 01 00 00 make 65536, which fills the target exactly. Checking both
    // ends shows that the run neither starts late nor stops early.
    EXPECT_EQ(DecodeAlphaPlane(plane.data(), plane.size(), position, 65536, alpha.data()),
              PlaneEnd::Complete);
    EXPECT_EQ(alpha.front(), 7);
    EXPECT_EQ(alpha.back(), 7);
}

TEST(AlphaPlane, DecoderStopsAtTheEndOfDataAndRefusesOverruns) {
    std::vector<std::uint8_t> alpha(4, 0xEE);
    std::size_t position = 0;
    const std::vector<std::uint8_t> shortPlane = {3, 3, 2, 4};
    // The data give 3 3 4 and then stop, one value short of the four asked for. Values decoded so
    // far stay, and the last entry keeps its fill.
    EXPECT_EQ(DecodeAlphaPlane(shortPlane.data(), shortPlane.size(), position, 4, alpha.data()),
              PlaneEnd::DataEnded);
    EXPECT_EQ(alpha, (std::vector<std::uint8_t>{3, 3, 4, 0xEE}));

    position = 0;
    const std::vector<std::uint8_t> cutCount = {3, 3, 0xFF, 0x01};
    // FF promises two more count bytes and only one is there. The position must not move past the
    // data, since callers go on reading from it.
    EXPECT_EQ(DecodeAlphaPlane(cutCount.data(), cutCount.size(), position, 4, alpha.data()),
              PlaneEnd::DataEnded);
    EXPECT_LE(position, cutCount.size());

    position = 0;
    const std::vector<std::uint8_t> overrun = {3, 3, 5};
    // A run of 5 does not fit into 4 places. This result differs from DataEnded because it tells a
    // reader that the plane belongs to a picture of another size.
    EXPECT_EQ(DecodeAlphaPlane(overrun.data(), overrun.size(), position, 4, alpha.data()), PlaneEnd::Overrun);
}

TEST(AlphaPlane, OldestLayoutCountsKPlusOneAndZeroAs256) {
    // Here two equal bytes and k stand for k + 1 values: 9 9 2 gives three, 4 is a single value,
    // and 6 6 0 gives 256, in all 260. The decoder stops at position 7, with the M still unread.
    const std::vector<std::uint8_t> plane = {9, 9, 2, 4, 6, 6, 0, 'M'};
    std::vector<std::uint8_t> alpha(3 + 1 + 256);
    std::size_t position = 0;
    EXPECT_EQ(DecodeOldestAlphaPlane(plane.data(), plane.size(), position, 260, alpha.data()),
              PlaneEnd::Complete);
    EXPECT_EQ(position, 7u);
    EXPECT_EQ(alpha[0], 9);
    EXPECT_EQ(alpha[2], 9);
    EXPECT_EQ(alpha[3], 4);
    EXPECT_EQ(alpha[4], 6);
    EXPECT_EQ(alpha[259], 6);

    position = 0;
    // One place fewer than the 260 values, so the last run no longer fits.
    EXPECT_EQ(DecodeOldestAlphaPlane(plane.data(), plane.size(), position, 259, alpha.data()),
              PlaneEnd::Overrun);
}

// ---- encoding -----------------------------------------------------------------------------------

class StoredImage : public ::testing::Test {
protected:
    // Must be declared before the stream that is opened from it: members are built in this order
    // and destroyed in reverse, so the stream goes before its container. GoogleTest makes a new
    // fixture for each test, so a test starts with an empty stream.
    ScratchStreams streams_;
    std::unique_ptr<TVFile> stream_ = streams_.Open("pic");

    // Reads the stream from its start to its end and does not put the position back. Tests load
    // right after this or after Put without rewinding, so a load must not depend on where the
    // position was left.
    std::string Stored() { return ScratchStreams::Contents(*stream_); }
    void Put(const std::string& bytes) { ScratchStreams::Put(*stream_, bytes); }
};

TEST_F(StoredImage, TransparentImagesStoreAsOneColourRecords) {
    TImg ten(10, 10);
    ten.SaveStored(*stream_, 75);
    // Header 00 00, quality 0x64 and the letter r, then three colour bytes, the plane 00 00 64 for
    // 100 zeros, and the trailer with width and height in two bytes each, high byte first.
    EXPECT_EQ(Hex(Stored()), "00 00 64 72 00 00 00 00 00 64 00 0A 00 0A");
    // A one-colour record loses nothing, so the picture is marked 100 although 75 was asked for.
    EXPECT_EQ(ten.Quality, 100);

    // 14 bytes would equal 7 x 2: one padding byte goes before the trailer.
    TImg seven(7, 2);
    // The parts are 4 + 3 + 3 + 4 = 14 bytes, as many as there are pixels. The extra byte goes
    // between plane and trailer, so the trailer is still the last four bytes; the plane's own
    // count, 0x0E, does not cover it.
    seven.SaveStored(*stream_, 75);
    const std::string expected = ByteWriter()
                                     .Raw("\x00\x00\x64\x72"s)
                                     .Zeros(3)
                                     .U8(0)
                                     .U8(0)
                                     .U8(0x0E)
                                     .U8(0)
                                     .Raw("\x00\x07\x00\x02"s)
                                     .Bytes();
    EXPECT_EQ(Hex(Stored()), Hex(expected));
}

TEST_F(StoredImage, OpaqueOneColourImage) {
    TImg img = ImageWithAlphas(2, 2, {255, 255, 255, 255}, 0x123456);
    img.SaveStored(*stream_, 40);
    // Colour bytes are stored red first, and the requested quality of 40 again gives way to 0x64
    // in the header.
    EXPECT_EQ(Hex(Stored()), "00 00 64 72 12 34 56 FF FF 04 00 02 00 02");
}

TEST_F(StoredImage, RecordOfRawStreamSizeIsPadded) {
    // Header 4 + colour 3 + plane 5 (5 5 2 7 9) + trailer 4 = 16 = 2 × 4 × 2, the size by which a
    // raw pixel stream of this picture is recognised.
    TImg img = ImageWithAlphas(2, 2, {5, 5, 7, 9}, 0x010203);
    img.SaveStored(*stream_, 100);
    EXPECT_EQ(Hex(Stored()), "00 00 64 72 01 02 03 05 05 02 07 09 00 00 02 00 02");

    TImg back(IntRect{0, 0, 2, 2});
    // The plane 05 05 02 07 09 already yields the four alphas of the picture, so the padding byte
    // after it is never needed as data.
    EXPECT_EQ(back.LoadStored(*stream_), 100);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back.Pixels[i], img.Pixels[i]) << i;
}

TEST_F(StoredImage, SeveralColoursStoreAJpegAfterThePlane) {
    TImg img = BlockPicture(32, 8);
    img.SaveStored(*stream_, 80);
    EXPECT_EQ(img.Quality, 80);
    const std::string bytes = Stored();
    // Guards the first substr calls below, which would throw on a record that is too short.
    ASSERT_GT(bytes.size(), 30u);
    // The third byte is the quality, 0x50 for 80, and the letter q says that a JPEG follows the
    // plane.
    EXPECT_EQ(Hex(bytes.substr(0, 4)), "00 00 50 71");
    std::vector<std::uint8_t> plane;
    AppendAlphaPlane(img.Pixels.get(), 32 * 8, plane);
    EXPECT_EQ(Hex(bytes.substr(4, plane.size())), Hex(Bytes(plane)));
    const std::string jpeg = bytes.substr(4 + plane.size());
    // The usual start of a JFIF file: FF D8, then an FF E0 segment of length 16 that carries the
    // name JFIF. It follows the plane directly, with no trailer after it needed, because the
    // JPEG's own header gives the size.
    EXPECT_EQ(Hex(jpeg.substr(0, 10)), "FF D8 FF E0 00 10 4A 46 49 46");
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(ReadJpegSize(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), w, h));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 8);
}

TEST_F(StoredImage, OnePixelWideJpegIsTwoWide) {
    TImg img(IntRect{0, 0, 1, 3});
    img.Pixels[0] = 0xFF808080;
    img.Pixels[1] = 0xFF909090;
    img.Pixels[2] = 0xFFA0A0A0;
    img.SaveStored(*stream_, 90);
    const std::string bytes = Stored();
    // The plane still describes the real 1 x 3 picture, three opaque values in three bytes; only
    // the JPEG is widened. Skipping header and plane is what leaves the JPEG alone in the string.
    const std::string jpeg = bytes.substr(4 + 3);  // plane FF FF 03
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(ReadJpegSize(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), w, h));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 3);
    TImg back(IntRect{0, 0, 1, 3});
    // Loading into a 1 x 3 picture works although the JPEG is 2 x 3, so the reader has to allow
    // for the extra column instead of taking this for a record of another size.
    EXPECT_EQ(back.LoadStored(*stream_), 90);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.Pixels[i] >> 24, 0xFFu);
        EXPECT_LE(MaxChannelError(back.Pixels[i], img.Pixels[i]), 24) << i;
    }
}

// ---- decoding -----------------------------------------------------------------------------------

TEST_F(StoredImage, RoundTrips) {
    TImg one = ImageWithAlphas(3, 2, {0, 10, 10, 255, 255, 0}, 0x00ABCDEF);
    one.SaveStored(*stream_, 50);
    TImg oneBack(IntRect{0, 0, 3, 2});
    // The colour comes back exactly even in pixels with alpha 0, since the record holds it once
    // for the whole picture. The returned quality is therefore 100, not the requested 50.
    EXPECT_EQ(oneBack.LoadStored(*stream_), 100);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(oneBack.Pixels[i], one.Pixels[i]) << i;

    // Neither side is handy for blocks of 16: the last block column is 8 wide and the second block
    // row 8 high, so partial blocks are covered too.
    TImg many = BlockPicture(40, 24);
    many.SaveStored(*stream_, 95);
    TImg back(IntRect{0, 0, 40, 24});
    EXPECT_EQ(back.LoadStored(*stream_), 95);
    EXPECT_EQ(back.Quality, 95);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            EXPECT_EQ(back.Row(y)[x] >> 24, many.Row(y)[x] >> 24) << x << "," << y;
            EXPECT_LE(MaxChannelError(back.Row(y)[x], many.Row(y)[x]), Tolerance(x, y)) << x << "," << y;
        }
    // The stream was read as it stands, not upgraded.
    const std::string before = Stored();
    back.LoadStored(*stream_);
    EXPECT_EQ(Stored(), before);
}

// A picture of the record's size takes the decoded pixels with their alpha in place; the buffer it
// held before is not kept for reuse (its next taker would clear memory nobody wrote).
TEST_F(StoredImage, LargeJpegRecordTakesTheDecodedPixelsAndKeepsNoBlock) {
    TImg large = BlockPicture(640, 480);
    large.SaveStored(*stream_, 90);
    // Empties the pool after saving, so that what is counted below can only have come from making
    // and loading the next picture.
    DropKeptBlocks();
    TImg back(IntRect{0, 0, 640, 480});
    EXPECT_EQ(back.LoadStored(*stream_), 90);
    EXPECT_EQ(KeptBlockBytes(), 0u);
    // The steps 7 and 5 share no factor with 16, so the samples still meet every offset within a
    // block, edges included, without visiting all 307200 pixels.
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5) {
            ASSERT_EQ(back.Row(y)[x] >> 24, large.Row(y)[x] >> 24) << x << "," << y;
            ASSERT_LE(MaxChannelError(back.Row(y)[x], large.Row(y)[x]), Tolerance(x, y)) << x << "," << y;
        }
}

// Loading a stream as a picture of a given place, which a whole JPEG of that size serves without a
// buffer made first, gives what a zeroed picture of that place given the stream gives: the same
// quality, rectangles, pixels with their spare rows, and stream afterwards, while the pool holds
// blocks of the size that held other pixels.
TEST_F(StoredImage, LoadingAsAPlaceGivesWhatAZeroedPictureOfThatPlaceGets) {
    // Saves a temporary picture through the fixture's stream and hands back the record's bytes. It
    // takes a non-const reference because SaveStored sets the picture's quality.
    const auto stored = [&](TImg&& picture, std::int32_t quality) {
        picture.SaveStored(*stream_, quality);
        return Stored();
    };
    const std::string wholeJpeg = stored(BlockPicture(640, 480), 85);
    const std::string smallJpeg = stored(BlockPicture(40, 24), 100);
    const std::string oneColour = stored(ImageWithAlphas(2, 2, {255, 255, 255, 255}, 0x102030), 90);
    const std::string legacyColour = ByteWriter()
                                         .U8(0).U8(0).U8(100).U8('r').U8(0x10).U8(0x20).U8(0x30).U8(255)
                                         .U8(255).U8(2).U8(0).U8(0).U8(3).U8(0).U8(1)
                                         .Bytes();
    struct Case {
        const char* name;
        std::string bytes;
        IntRect place;
    };
    // The pairs of bytes and place decide which path a load takes: the 40 x 24 JPEG is tried at
    // another size, at 24 x 40 with the same 960 pixels, and at a moved place of the same size.
    // The s suffix on the unknown kind keeps its leading zero bytes, where a plain literal would
    // end at the first one.
    const Case cases[] = {
        {"a whole JPEG of the size", wholeJpeg, CentredRect(640, 480)},
        {"a cut JPEG", wholeJpeg.substr(0, wholeJpeg.size() / 3), CentredRect(640, 480)},
        {"a JPEG of another size", smallJpeg, IntRect{0, 0, 24, 30}},
        {"a JPEG of another shape with as many pixels", smallJpeg, IntRect{0, 0, 24, 40}},
        {"a JPEG of the size at another place", smallJpeg, IntRect{-5, 7, 35, 31}},
        {"one colour", oneColour, IntRect{0, 0, 2, 2}},
        {"an older layout", legacyColour, IntRect{0, 0, 2, 2}},
        {"an empty stream", "", CentredRect(640, 480)},
        {"a short unknown kind", "\0\0\x05\x09"s, IntRect{0, 0, 3, 3}},
        {"raw pixels", std::string(64, '\x41'), IntRect{0, 0, 4, 4}},
        {"no area", smallJpeg, IntRect{0, 0, 0, 24}},
    };
    for (const Case& c : cases) {
        // Size of a buffer with its two spare rows: 640 x 480 needs 640 * 4 * 482 = 1233920 bytes.
        // A negative width is taken as 0, so the multiplication cannot wrap to a huge number.
        const std::size_t bytes = static_cast<std::size_t>(std::max<std::int64_t>(c.place.Width(), 0)) * 4 *
                                  static_cast<std::size_t>(c.place.Height() + 2);
        Put(c.bytes);
        TImg expected(c.place);
        // The counter only runs on, so the number of decodes for one load is the difference around
        // it.
        const std::uint64_t decodesBefore = WholeJpegDecodeCount();
        const std::int32_t expectedQuality = expected.LoadStored(*stream_);
        const std::uint64_t expectedDecodes = WholeJpegDecodeCount() - decodesBefore;
        const std::string expectedStream = Stored();

        for (int i = 0; i < 2; ++i) {
            void* dirty = TakeZeroedBlock(bytes);
            // Leaves non-zero bytes in the block before handing it back. If a load took it from
            // the pool and assumed it was zero, or left the spare rows unwritten, the comparison
            // of whole buffers below would differ.
            std::memset(dirty, 0x6B, bytes);
            GiveBackBlock(dirty);
        }
        // The first load may have rewritten the stream, as it does with older layouts, so the same
        // starting bytes are put back before the second one.
        Put(c.bytes);
        TImg got(IntRect{});
        const std::uint64_t gotBefore = WholeJpegDecodeCount();
        EXPECT_EQ(got.LoadStoredAs(*stream_, c.place), expectedQuality) << c.name;
        // Not sized beforehand, the picture is still decoded only as often as one that was.
        EXPECT_EQ(WholeJpegDecodeCount() - gotBefore, expectedDecodes) << c.name;
        EXPECT_EQ(got.Quality, expected.Quality) << c.name;
        EXPECT_EQ(Stored(), expectedStream) << c.name;
        EXPECT_EQ(got.PlaceRect, expected.PlaceRect) << c.name;
        EXPECT_EQ(got.FullRect, expected.FullRect) << c.name;
        // Size and presence of the buffer are asserted, not just expected, because the comparison
        // below reads a number of bytes worked out from the place and would run outside a smaller
        // buffer.
        ASSERT_EQ(got.Width, expected.Width) << c.name;
        ASSERT_EQ(got.Height, expected.Height) << c.name;
        ASSERT_EQ(got.HasBuffer(), expected.HasBuffer()) << c.name;
        if (got.HasBuffer()) {
            EXPECT_EQ(std::memcmp(got.Pixels.get(), expected.Pixels.get(), bytes), 0) << c.name;
        }
        // Keeps blocks of this case from being handed out in the next one.
        DropKeptBlocks();
    }
}

TEST_F(StoredImage, HandWrittenColourRecordDecodes) {
    // 3 x 2, colour 10 20 30, alphas 0 0 0 255 255 128 and its trailer.
    Put(ByteWriter()
            .U8(0)
            .U8(0)
            .U8(100)
            .U8('r')
            .U8(0x10)
            .U8(0x20)
            .U8(0x30)
            .U8(0)
            .U8(0)
            .U8(3)
            .U8(255)
            .U8(255)
            .U8(1)
            .U8(128)
            .U8(0)
            .U8(3)
            .U8(0)
            .U8(2)
            .Bytes());
    TImg img(IntRect{0, 0, 3, 2});
    EXPECT_EQ(img.LoadStored(*stream_), 100);
    // The plane 0 0 3 fills the first row with zeros; then 255 is one pixel, 255 1 adds one more,
    // and 128 stands alone. The colour is set even where alpha is 0.
    const std::uint32_t expected[] = {0x00102030, 0x00102030, 0x00102030, 0xFF102030, 0xFF102030, 0x80102030};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(img.Pixels[i], expected[i]) << i;
}

TEST_F(StoredImage, EmptyAndShortUnknownStreams) {
    TImg img(IntRect{0, 0, 2, 1});
    img.Pixels[0] = 0x11223344;
    img.Quality = 7;
    // Nothing was read, which the return value 0 reports; pixels and quality both stay as they
    // were.
    EXPECT_EQ(img.LoadStored(*stream_), 0);
    EXPECT_EQ(img.Pixels[0], 0x11223344u);
    EXPECT_EQ(img.Quality, 7);

    Put(ByteWriter().U8(0).U8(0).U8(50).U8('z').Bytes());
    // Four bytes of a kind other than r or q, and fewer than the 8 bytes that 2 x 1 raw pixels
    // take. Unlike the empty stream, this clears the picture and reports 100.
    EXPECT_EQ(img.LoadStored(*stream_), 100);
    EXPECT_EQ(img.Pixels[0], 0u);
}

TEST_F(StoredImage, JpegRecordIntoAnotherSizeCopiesTheCommonPart) {
    TImg original = BlockPicture(40, 24);
    original.SaveStored(*stream_, 100);
    TImg other(IntRect{0, 0, 24, 30});
    other.Fill(0x5A5A5A5A);
    EXPECT_EQ(other.LoadStored(*stream_), 100);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 24; ++x) {
            const std::uint32_t got = other.Row(y)[x];
            if (y < 24) {
                // The plane has to be read with the record's width of 40, not the picture's 24;
                // otherwise each row after the first would take its alphas from the wrong columns.
                EXPECT_EQ(got >> 24, original.Row(y)[x] >> 24) << x << "," << y;
                EXPECT_LE(MaxChannelError(got, original.Row(y)[x]), Tolerance(x, y)) << x << "," << y;
            } else {
                // The record has only 24 rows, so rows 24 to 29 keep what the picture held before.
                EXPECT_EQ(got, 0x5A5A5A5Au) << x << "," << y;
            }
        }
    // Read by an older rule, so the stream now holds the picture at its new size.
    TImg again(IntRect{0, 0, 24, 30});
    again.LoadStored(*stream_);
    // Only alpha is compared, because the rewritten stream holds a newly encoded JPEG whose
    // colours may differ a little from the picture it was made from.
    for (int i = 0; i < 24 * 30; ++i) EXPECT_EQ(again.Pixels[i] >> 24, other.Pixels[i] >> 24) << i;
}

TEST_F(StoredImage, MemoryReaderFailsToTransparentBlack) {
    TImg source = BlockPicture(32, 8);
    source.SaveStored(*stream_, 90);
    const std::string bytes = Stored();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());

    TImg img(IntRect{0, 0, 32, 8});
    EXPECT_EQ(img.LoadStoredFromMemory(data, static_cast<std::int64_t>(bytes.size())), 90);
    EXPECT_EQ(img.Pixels[9] >> 24, source.Pixels[9] >> 24);

    TImg wrongSize(IntRect{0, 0, 3, 3});
    wrongSize.Fill(0xFFFFFFFF);
    // A record of another size is not passed on to the older rules here, as LoadStored would do.
    // The picture is cleared and 100 returned, and the white fill shows that the clearing really
    // took place.
    EXPECT_EQ(wrongSize.LoadStoredFromMemory(data, static_cast<std::int64_t>(bytes.size())), 100);
    EXPECT_TRUE(wrongSize.IsFullyTransparent());
    EXPECT_EQ(wrongSize.Pixels[0], 0u);

    const std::string oldest = "\x01\x02\x03\x04\x05\x06";
    img.Fill(0xFFFFFFFF);
    // Bytes without the 00 00 header also end in a cleared picture, since this reader does not try
    // the oldest layout or raw pixels.
    EXPECT_EQ(img.LoadStoredFromMemory(reinterpret_cast<const std::uint8_t*>(oldest.data()), 6), 100);
    EXPECT_EQ(img.Pixels[0], 0u);
}

// ---- older layouts ------------------------------------------------------------------------------

TEST_F(StoredImage, LegacyColourRecordUsesItsTrailerAndIsUpgraded) {
    // A 3 x 1 picture read into 2 x 2: the plane overruns the image's size, so the trailer's size
    // decodes it and the overlap is copied.
    Put(ByteWriter()
            .U8(0)
            .U8(0)
            .U8(100)
            .U8('r')
            .U8(0x10)
            .U8(0x20)
            .U8(0x30)
            .U8(255)
            .U8(255)
            .U8(2)
            .U8(0)
            .U8(0)
            .U8(3)
            .U8(0)
            .U8(1)
            .Bytes());
    TImg img(IntRect{0, 0, 2, 2});
    img.Fill(0x77777777);
    // Read as 2 x 2, the plane gives 255 255 0 and then takes the trailer's first 0 as a repeated
    // value with count 3, where one place is left. The trailer 0 3 0 1 then gives the real size of
    // 3 x 1: its third value lies outside the two columns, and the second row keeps its fill.
    EXPECT_EQ(img.LoadStored(*stream_), 100);
    EXPECT_EQ(img.Pixels[0], 0xFF102030u);
    EXPECT_EQ(img.Pixels[1], 0xFF102030u);
    EXPECT_EQ(img.Pixels[2], 0x77777777u);
    EXPECT_EQ(img.Pixels[3], 0x77777777u);
    EXPECT_EQ(Hex(Stored().substr(0, 4)), "00 00 64 71");  // rewritten; two colours now
}

TEST_F(StoredImage, LegacyJpegRecordFindsItsJpeg) {
    TImg picture = BlockPicture(4, 4);
    for (int i = 0; i < 16; ++i) picture.Pixels[i] |= 0xFF000000u;
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(EncodeJpeg(picture, 100, jpeg));
    // Plane of the JPEG's 16 pixels (all 200), then the JPEG; read into 3 x 3.
    Put(ByteWriter().U8(0).U8(0).U8(0x50).U8('q').U8(200).U8(200).U8(16).Raw(Bytes(jpeg)).Bytes());
    TImg img(IntRect{0, 0, 3, 3});
    // The quality comes from the record's header, 0x50, although the JPEG inside was encoded at
    // 100. The run of 16 does not fit 3 x 3, so the size has to come from the JPEG.
    EXPECT_EQ(img.LoadStored(*stream_), 0x50);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(img.Row(y)[x] >> 24, 200u);
            // The limit for the inside of a block is enough even at column and row 0, because a 4
            // x 4 picture has one flat colour and no neighbour block.
            EXPECT_LE(MaxChannelError(img.Row(y)[x], picture.Row(y)[x]), 12);
        }
}

TEST_F(StoredImage, OldestLayoutKeepsTheQuality) {
    TImg picture = BlockPicture(4, 4);
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(EncodeJpeg(picture, 100, jpeg));
    // 16 values: 0xC8 then 15 more, "M", the JPEG.
    Put(ByteWriter().U8(0xC8).U8(0xC8).U8(15).U8('M').Raw(Bytes(jpeg)).Bytes());
    TImg img(IntRect{0, 0, 4, 4});
    img.Quality = 37;
    // This layout has no header and so no quality of its own; the value the picture held before
    // the load is both returned and kept.
    EXPECT_EQ(img.LoadStored(*stream_), 37);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(img.Pixels[i] >> 24, 0xC8u) << i;
        EXPECT_LE(MaxChannelError(img.Pixels[i], picture.Pixels[i]), 12) << i;
    }
}

TEST_F(StoredImage, OldestLayoutWithAnUndecodableJpegGivesBlack) {
    Put(ByteWriter().U8(0x30).U8(0x30).U8(3).U8('M').Raw("not a jpeg").Bytes());
    TImg img(IntRect{0, 0, 2, 2});
    img.Fill(0xFFFFFFFF);
    img.LoadStored(*stream_);
    // The plane 30 30 3 is still good and gives four alphas of 0x30, so only the colour falls back
    // to black; the picture is not made transparent.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(img.Pixels[i], 0x30000000u) << i;
}

TEST_F(StoredImage, UnrecognisedStreamIsReadAsRawPixels) {
    // Not followed by "M" after its plane: raw pixels of the full rectangle.
    Put("\x01\x02\x03\x04\x05\x06\x07\x08");
    TImg img(IntRect{0, 0, 2, 1});
    // The 8 bytes are exactly 2 x 1 pixels of four bytes, and the lowest byte of each comes first.
    EXPECT_EQ(img.LoadStored(*stream_), 100);
    EXPECT_EQ(img.Pixels[0], 0x04030201u);
    EXPECT_EQ(img.Pixels[1], 0x08070605u);
    EXPECT_EQ(img.Quality, 100);
}

TEST_F(StoredImage, HugeLegacyPlaneGivesTransparentBlack) {
    // The plane overruns 2 x 2 at once; the trailer claims 10000 x 10001 values.
    Put(ByteWriter()
            .U8(0)
            .U8(0)
            .U8(100)
            .U8('r')
            .Zeros(3)
            .U8(1)
            .U8(1)
            .U8(0xFF)
            .U8(0x00)
            .U8(0xFF)
            .U8(0x27)
            .U8(0x10)
            .U8(0x27)
            .U8(0x11)
            .Bytes());
    TImg img(IntRect{0, 0, 2, 2});
    img.Fill(0xFFFFFFFF);
    // The run count FF 00 FF asks for 255 values where four fit. The trailer's 0x2710 by 0x2711
    // would need 100010000 values, so the load gives up with a cleared picture and 100 instead of
    // following it.
    EXPECT_EQ(img.LoadStored(*stream_), 100);
    EXPECT_TRUE(img.IsFullyTransparent());
}

// The alpha values of a plane of w x h in runs that cross its rows: a long first run (longer than
// any picture below, so the current reader passes the record on to the older rule), then runs of
// 1 to 12 values.
std::vector<std::uint32_t> RunPlane(int w, int h, std::int64_t firstRun) {
    std::vector<std::uint32_t> plane(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::size_t i = 0;
    // The values are whole pixels with alpha in the top byte, the form AppendAlphaPlane takes. If
    // firstRun exceeds the plane, the whole plane becomes this one run.
    for (; i < plane.size() && static_cast<std::int64_t>(i) < firstRun; ++i) plane[i] = 0x80000000u;
    // Run lengths go 1, 2, 3 up to 12 and start over, with values 0, 37, 74 and so on modulo 251.
    // Adding 37 never gives the same value again at once, so neighbouring runs do not merge.
    for (std::uint32_t run = 0; i < plane.size(); ++run)
        for (std::uint32_t n = 0; n < run % 12 + 1 && i < plane.size(); ++n) plane[i++] = (run * 37 % 251) << 24;
    return plane;
}

// What the picture gets from a plane of w x h read whole: the values of its own row and column,
// pixels the plane does not cover unchanged.
TImg Expected(int width, int height, const std::vector<std::uint8_t>& plane, int w, int h,
              const DecodedPicture* colour, std::uint32_t plain, std::uint32_t before) {
    TImg expected(IntRect{0, 0, width, height});
    expected.Fill(before);
    for (int y = 0; y < std::min(height, h); ++y)
        for (int x = 0; x < std::min(width, w); ++x) {
            // Pixels outside the JPEG keep their former value even if the plane covers them.
            if (colour && (x >= colour->Width || y >= colour->Height)) continue;
            const std::uint32_t rgb = colour ? colour->Pixels[y * colour->Width + x] & 0x00FFFFFFu : plain;
            // The index uses the plane's width, not the picture's: with a plane 50 wide, the first
            // pixel of row 1 takes plane[50] whatever the picture's width.
            expected.Row(y)[x] = std::uint32_t{plane[static_cast<std::size_t>(y * w + x)]} << 24 | rgb;
        }
    return expected;
}

// start is the number of bytes before the plane: 7 in a one-colour record, 4 in one with a JPEG.
// The result of the decoder is not checked, because a cut plane is a wanted case; values it never
// reaches stay 0.
std::vector<std::uint8_t> WholePlane(const std::vector<std::uint8_t>& record, std::size_t start, int w, int h) {
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    std::size_t position = start;
    DecodeAlphaPlane(record.data(), record.size(), position, w * h, plane.data());
    return plane;
}

// An older record's plane has the size its trailer or its JPEG gives, whatever the picture's: the
// picture shows its corner, the same whether the plane is read whole or only that corner is kept.
TEST_F(StoredImage, LegacyPlaneOfAnotherSizeShowsItsCorner) {
    struct Case {
        const char* name;
        int planeWidth, planeHeight, width, height;
        bool cut;  // the plane's data stop part way
    };
    const Case cases[] = {
        {"wider and taller", 50, 40, 7, 5, false},
        {"wider, shorter", 300, 2, 9, 6, false},
        {"narrower, taller", 3, 90, 8, 8, false},
        {"one column", 1, 200, 4, 4, false},
        {"data stop in the corner", 40, 40, 20, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first run is three values longer than the picture has pixels, 38 for 7 x 5, so the
        // plane overruns the picture's own size.
        const std::vector<std::uint32_t> alphas =
            RunPlane(c.planeWidth, c.planeHeight, std::int64_t{c.width} * c.height + 3);
        std::vector<std::uint8_t> record = {0, 0, 100, 'r', 0x12, 0x34, 0x56};
        AppendAlphaPlane(alphas.data(), static_cast<std::int64_t>(alphas.size()), record);
        // Cuts the plane before the trailer is added, so the record still names its full size. The
        // trailer's four bytes then stand where plane data would go on, and WholePlane decodes
        // them as such.
        if (c.cut) record.resize(record.size() / 3);
        // Width and height take two bytes each, high byte first, so a width of 300 is stored as 01
        // 2C.
        record.insert(record.end(), {static_cast<std::uint8_t>(c.planeWidth >> 8),
                                     static_cast<std::uint8_t>(c.planeWidth),
                                     static_cast<std::uint8_t>(c.planeHeight >> 8),
                                     static_cast<std::uint8_t>(c.planeHeight)});
        const std::vector<std::uint8_t> plane = WholePlane(record, 7, c.planeWidth, c.planeHeight);
        Put(Bytes(record));
        TImg img(IntRect{0, 0, c.width, c.height});
        img.Fill(0x77777777);
        EXPECT_EQ(img.LoadStored(*stream_), 100);
        const TImg expected =
            Expected(c.width, c.height, plane, c.planeWidth, c.planeHeight, nullptr, 0x123456, 0x77777777);
        for (int i = 0; i < c.width * c.height; ++i) ASSERT_EQ(img.Pixels[i], expected.Pixels[i]) << i;
    }

    // A JPEG of 40 x 24 with its plane, read into pictures smaller and larger than it.
    TImg source = BlockPicture(40, 24);
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(EncodeJpeg(source, 90, jpeg));
    DecodedPicture colour;
    ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), colour));
    // The sizes cover a picture smaller both ways, one larger both ways, and one narrower but
    // taller. For 64 x 30 the first run would be 1923 values, more than the plane's 960, so the
    // plane is one single run.
    for (const auto& [width, height] : {std::pair{13, 9}, std::pair{64, 30}, std::pair{8, 40}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const std::vector<std::uint32_t> alphas = RunPlane(40, 24, std::int64_t{width} * height + 3);
        std::vector<std::uint8_t> record = {0, 0, 90, 'q'};
        AppendAlphaPlane(alphas.data(), static_cast<std::int64_t>(alphas.size()), record);
        record.insert(record.end(), jpeg.begin(), jpeg.end());
        const std::vector<std::uint8_t> plane = WholePlane(record, 4, 40, 24);
        Put(Bytes(record));
        TImg img(IntRect{0, 0, width, height});
        img.Fill(0x77777777);
        EXPECT_EQ(img.LoadStored(*stream_), 90);
        const TImg expected = Expected(width, height, plane, 40, 24, &colour, 0, 0x77777777);
        // Colours can be compared exactly here, because the expected ones come from decoding the
        // very same JPEG bytes.
        for (int i = 0; i < width * height; ++i) ASSERT_EQ(img.Pixels[i], expected.Pixels[i]) << i;
    }
}

TEST_F(StoredImage, DamagedStreamsNeverCrash) {
    TImg source = BlockPicture(32, 16);
    source.SaveStored(*stream_, 85);
    const std::string good = Stored();
    auto damaged = streams_.Open("damaged");
    // Tries every cut within the first 64 bytes, where header and plane begin, and then every 37th
    // to keep the test short.
    for (std::size_t cut = 0; cut < good.size(); cut += (cut < 64 ? 1 : 37)) {
        ScratchStreams::Put(*damaged, good.substr(0, cut));
        TImg img(IntRect{0, 0, 32, 16});
        const std::int32_t q = img.LoadStored(*damaged);
        // 0 is the answer for an empty stream, 85 the quality in the header, and 100 what the
        // readers report when they clear the picture or read raw pixels.
        EXPECT_TRUE(q == 0 || q == 85 || q == 100) << cut << " gave " << q;
        const auto* data = reinterpret_cast<const std::uint8_t*>(good.data());
        // Gives the intact buffer with a shortened length, so the reader must go by the length.
        // What it returns is not checked, only that it comes back.
        img.LoadStoredFromMemory(data, static_cast<std::int64_t>(cut));
    }
    std::string flipped = good;
    for (std::size_t i = 0; i < flipped.size(); i += 7) {
        // The changes add up, since the string is not restored between rounds: each round damages
        // one more byte, 7 further on, starting with the first header byte. The XOR with a
        // non-zero value makes sure that the byte really changes.
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
        ScratchStreams::Put(*damaged, flipped);
        TImg img(IntRect{0, 0, 32, 16});
        img.LoadStored(*damaged);
    }
}

TEST_F(StoredImage, ImagesWithoutBuffersAreLeftAlone) {
    TImg source = BlockPicture(32, 8);
    source.SaveStored(*stream_, 70);
    const std::string before = Stored();
    TImg empty(0, 0);
    // The record's quality is still returned though there are no pixels to fill. The size differs
    // from the record's, yet the stream is not rewritten, and the save below writes nothing
    // either.
    EXPECT_EQ(empty.LoadStored(*stream_), 70);
    empty.SaveStored(*stream_, 10);
    EXPECT_EQ(Stored(), before);
}

// ---- raw pixel streams --------------------------------------------------------------------------

// The raw stream of a full rectangle whose pixels name their own column and row.
std::string CodedStream(int w, int h) {
    // Rows follow one another from the top without gaps, four bytes per pixel, so the stream is w
    // * h * 4 bytes long.
    ByteWriter b;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.U32(Coded(x, y));
    return b.Bytes();
}

TEST_F(StoredImage, FileConstructorReadsTheWindowUnderItsPlace) {
    Put(CodedStream(4, 3));
    const IntRect full{10, 20, 14, 23};
    TImg img(*stream_, full, IntRect{12, 21, 16, 24});
    EXPECT_EQ(img.PlaceRect, (IntRect{12, 21, 16, 24}));
    EXPECT_EQ(img.FullRect, full);
    EXPECT_EQ(img.SourceFile, stream_.get());
    EXPECT_EQ(img.Quality, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // Place and full rectangle overlap in columns 12 to 13 and rows 21 to 22. That is the
            // picture's upper left 2 x 2, which comes from column 2, row 1 of the stream;
            // everything else stays 0.
            const bool inside = x < 2 && y < 2;
            EXPECT_EQ(img.Row(y)[x], inside ? Coded(x + 2, y + 1) : 0u) << x << "," << y;
        }

    // Whole rows of both: one read.
    TImg rows(*stream_, full, IntRect{10, 21, 14, 23});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(rows.Row(y)[x], Coded(x, y + 1));

    // The rectangles share no pixel, so nothing is taken from the stream and the picture stays
    // cleared.
    TImg apart(*stream_, full, IntRect{0, 0, 2, 2});
    EXPECT_TRUE(apart.IsFullyTransparent());
}

TEST_F(StoredImage, ShortStreamsAndOneValueStreams) {
    // Bytes past the end of the stream read as 0.
    Put(CodedStream(2, 1));
    // The stream has 8 of the 16 bytes needed: the first row is real, the second lies past the
    // end.
    TImg img(*stream_, IntRect{0, 0, 2, 2}, IntRect{0, 0, 2, 2});
    EXPECT_EQ(img.Row(0)[1], Coded(1, 0));
    EXPECT_EQ(img.Row(1)[0], 0u);

    // At most 4 bytes: one value for the constructor; 5 bytes: one value only for ReadPixels.
    Put("\x01\x02\x03");
    TImg three(*stream_, IntRect{0, 0, 3, 2}, IntRect{0, 0, 3, 2});
    // The missing fourth byte counts as 0, and the one value that results fills all six pixels.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(three.Pixels[i], 0x00030201u);

    Put(LeRaw(0x80402010) + std::string(1, '\0'));
    TImg five(*stream_, IntRect{0, 0, 3, 2}, IntRect{0, 0, 3, 2});
    EXPECT_EQ(five.Pixels[0], 0x80402010u);
    EXPECT_EQ(five.Pixels[1], 0u);
    // The same 5 bytes are read in two ways: the constructor sees one pixel followed by missing
    // data, while ReadPixels spreads the value over the full rectangle.
    five.ReadPixels(*stream_, IntRect{0, 0, 3, 2});
    for (int i = 0; i < 6; ++i) EXPECT_EQ(five.Pixels[i], 0x80402010u);
}

TEST_F(StoredImage, ReadPixelsKeepsWhatLiesOutsideTheFullRectangle) {
    Put(CodedStream(2, 2));
    TImg img(IntRect{0, 0, 3, 3});
    img.Fill(0x99999999);
    img.Quality = 55;
    // The full rectangle starts at 1, 1, so the stream's first pixel lands in column 1, row 1 of
    // the picture. The quality goes from 55 to 0, as for pictures built from raw pixels.
    img.ReadPixels(*stream_, IntRect{1, 1, 3, 3});
    EXPECT_EQ(img.Quality, 0);
    EXPECT_EQ(img.FullRect, (IntRect{1, 1, 3, 3}));
    EXPECT_EQ(img.Row(0)[0], 0x99999999u);
    EXPECT_EQ(img.Row(1)[1], Coded(0, 0));
    EXPECT_EQ(img.Row(2)[2], Coded(1, 1));
    EXPECT_EQ(img.Row(1)[0], 0x99999999u);
}

TEST_F(StoredImage, ReadPixelsAtMovesAndResizes) {
    Put(CodedStream(4, 4));
    TImg img(IntRect{0, 0, 2, 2});
    img.Quality = 55;
    // The new place is 3 x 1, so the picture gets a new size and its pixels come from row 1,
    // columns 1 to 3. Unlike ReadPixels, this keeps the quality.
    img.ReadPixelsAt(*stream_, IntRect{0, 0, 4, 4}, IntRect{1, 1, 4, 2});
    EXPECT_EQ(img.Width, 3);
    EXPECT_EQ(img.Height, 1);
    EXPECT_EQ(img.PlaceRect, (IntRect{1, 1, 4, 2}));
    EXPECT_EQ(img.Quality, 55);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(img.Row(0)[x], Coded(x + 1, 1));
}

TEST_F(StoredImage, WritePixelsIntoAOneValueStreamExpandsIt) {
    Put(LeRaw(0xCAFEF00D));
    TImg img(IntRect{1, 1, 3, 3});
    img.Fill(0xFF000001);
    img.FullRect = IntRect{0, 0, 4, 4};
    // The 4 bytes stand for all 16 pixels of the full rectangle. Writing a 2 x 2 window must first
    // spread the value over 64 bytes, or the pixels around the window would be lost.
    img.WritePixels(*stream_, false);
    EXPECT_EQ(img.SourceFile, stream_.get());
    const std::string bytes = Stored();
    ASSERT_EQ(bytes.size(), 64u);
    ByteWriter expected;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            expected.U32(x >= 1 && x < 3 && y >= 1 && y < 3 ? 0xFF000001 : 0xCAFEF00D);
    EXPECT_EQ(Hex(bytes), Hex(expected.Bytes()));
}

// The whole picture written without touching it: the stream WritePixels makes of a picture
// that holds all of its full rectangle, whatever the picture's own place and window.
TEST_F(StoredImage, WholePixelsAreThoseOfAPictureHoldingItsFullRectangle) {
    TImg img(IntRect{5, -3, 8, -1});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) img.Row(y)[x] = Coded(x, y);
    // Set to a rectangle that does not fit the picture, to show that WriteWholePixels neither uses
    // nor changes it.
    img.FullRect = IntRect{0, 0, 1, 1};
    Put(std::string(40, 'x'));
    img.WriteWholePixels(*stream_);
    // WritePixels records the stream in the picture; this call must leave the picture as it was.
    EXPECT_EQ(img.SourceFile, nullptr);
    EXPECT_EQ(img.FullRect, (IntRect{0, 0, 1, 1}));
    const std::string whole = Stored();

    TImg held = img;
    // Makes the copy hold all of its full rectangle, so WritePixels has nothing outside the
    // picture to keep or to fill with zeros.
    held.FullRect = held.PlaceRect;
    auto other = streams_.Open("other");
    ScratchStreams::Put(*other, "yy");
    held.WritePixels(*other, false);
    EXPECT_EQ(Hex(whole), Hex(ScratchStreams::Contents(*other)));
    // 3 x 2 pixels of four bytes; the 40 bytes that were there before are cut down to that.
    EXPECT_EQ(whole.size(), 24u);
}

TEST_F(StoredImage, WritePixelsSizesTheStreamAndMarksIt) {
    TImg img(IntRect{0, 0, 2, 2});
    for (int i = 0; i < 4; ++i) img.Pixels[i] = Coded(i, 0);
    Put(std::string(40, 'x'));
    img.WritePixels(*stream_, true);
    ByteWriter expected;
    for (int i = 0; i < 4; ++i) expected.U32(Coded(i, 0));
    // With the flag set, one zero byte follows the 16 bytes of pixels. The stream shrinks from 40
    // to 17 bytes, so none of the old content is left behind it.
    expected.U8(0);
    EXPECT_EQ(Hex(Stored()), Hex(expected.Bytes()));

    // A window into a larger stream grows it with zeros and reads back.
    auto other = streams_.Open("other");
    TImg window(IntRect{2, 1, 4, 3});
    for (int i = 0; i < 4; ++i) window.Pixels[i] = Coded(i, 9);
    window.FullRect = IntRect{0, 0, 4, 3};
    window.WritePixels(*other, false);
    // The stream gets the size of the full rectangle, 4 * 3 * 4 = 48 bytes, not that of the
    // 16-byte window. The window covers columns 2 to 3 of rows 1 to 2, so its first pixel is found
    // at row 1, column 2 and its last at row 2, column 3.
    EXPECT_EQ(other->GetSize(), 48);
    TImg whole(*other, IntRect{0, 0, 4, 3}, IntRect{0, 0, 4, 3});
    EXPECT_EQ(whole.Row(0)[0], 0u);
    EXPECT_EQ(whole.Row(1)[2], Coded(0, 9));
    EXPECT_EQ(whole.Row(2)[3], Coded(3, 9));
}

}  // namespace stored_image_test
}  // namespace tallisk
