/*
 * Builds frames by hand, saves them through Gifimage::SaveToStream and checks the result byte for
 * byte, by reading the LZW codes back, and by decoding a whole file with giflib. Blocks is the
 * path for saves that must succeed; it returns the frames' blocks alone, so GifFile has to put a
 * signature, colour table and trailer around them before giflib can open them. ReadCodes starts at
 * the minimum code size, at offset 18 for the first frame: 8 bytes of graphic control extension,
 * then 10 of image descriptor. Pixel vectors belong to the tests and must outlive the frames
 * pointing into them.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ByteWriter.h"
#include "container/MemoryStream.h"
#include "imaging/GIFImage.h"

namespace tallisk {
namespace {

using test::ByteWriter;
using test::Hex;

// Saves the frames in the order given and expects success, so a test of a refused frame has to
// call SaveToStream itself. The bytes are copied into a string because the stream they are viewed
// in ends with this function.
std::string Blocks(std::vector<TFrameInfo*> frames) {
    TSaveInfo info;
    info.siNumFrames = static_cast<std::int32_t>(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) info.siFrames[i] = frames[i];
    TMemoryStream stream;
    EXPECT_TRUE(Gifimage::SaveToStream(stream, info));
    EXPECT_EQ(Gifimage::LastError(), geNone);
    return std::string(stream.View());
}

// The frame gets the address of the data, not a copy, so a temporary vector would leave iiData
// dangling. Sizes and colour count are not checked here, which lets tests build frames that must
// be refused.
TFrameInfo Frame(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& data,
                 int colours) {
    TFrameInfo frame;
    frame.iiWidth = width;
    frame.iiHeight = height;
    frame.iiData = data.data();
    frame.iiColorUsed = colours;
    return frame;
}

TEST(GifWriter, OnePixelFrameByteForByte) {
    const std::vector<std::uint8_t> data{0};
    TFrameInfo frame = Frame(1, 1, data, 2);
    frame.iiLeft = 3;
    frame.iiTop = 4;
    // Milliseconds become hundredths of a second by cutting off, not rounding: 95 div 10 gives the
    // 9 expected below.
    frame.iiDelay = 95;
    // Asking for transparency is not enough: with the index set below, the expected flag bit 0
    // stays clear and the index byte is 0.
    frame.iiTransparent = true;
    frame.iiTransparentColorIndex = 255;  // no transparent entry after all
    frame.iiDisposalMethod = TDisposalType::dtDoNothing;
    // clang-format off
    const std::string expected = ByteWriter()
        .U8(0x21).U8(0xF9).U8(0x04).U8(1 << 2).U16(9).U8(0).U8(0)
        .U8(0x2C).U16(3).U16(4).U16(1).U16(1).U8(0x00)
        .U8(2)                   // minimum code size 1 is used as 2
        .U8(2).U8(0x44).U8(0x01)  // clear 4, 0, end 5 in 3-bit codes
        .U8(0)
        .Bytes();
    // clang-format on
    EXPECT_EQ(Hex(Blocks({&frame})), Hex(expected));
}

TEST(GifWriter, CodeSizeGrowsWhenTheNextCodeNeedsAnotherBit) {
    // Codes 4 0 1 2 in 3 bits, then 3 6 8 6 5 in 4 bits: 2 + 2 + 2 + 2 + 2 entries reach code 8.
    const std::vector<std::uint8_t> data{0, 1, 2, 3, 0, 1, 2, 3, 0, 1};
    // After the four single colours, code 6 stands for the pair 0 1 and code 8 for 2 3, so ten
    // pixels take seven data codes between clear and end.
    TFrameInfo frame = Frame(5, 2, data, 4);
    frame.iiTransparent = true;
    frame.iiTransparentColorIndex = 0;
    frame.iiDisposalMethod = TDisposalType::dtToBackground;
    // Sets bit 0x40 of the descriptor. With two rows the interlaced order equals the plain order,
    // so the expected codes are the same either way.
    frame.iiInterlaced = true;
    frame.iiDelay = 1000;
    // clang-format off
    const std::string expected = ByteWriter()
        .U8(0x21).U8(0xF9).U8(0x04).U8(2 << 2 | 1).U16(100).U8(0).U8(0)
        .U8(0x2C).U16(0).U16(0).U16(5).U16(2).U8(0x40)
        .U8(2)
        .U8(4).U8(0x44).U8(0x34).U8(0x86).U8(0x56)
        .U8(0)
        .Bytes();
    // clang-format on
    EXPECT_EQ(Hex(Blocks({&frame})), Hex(expected));
}

// Minimum size 8 makes clear 256 and end 257, which need nine bits from the start. Codes are
// packed low bit first: the top bit of 256 lands in the second byte, where the low seven bits of
// 255 complete it to 0xFF.
TEST(GifWriter, TwoHundredFiftySixColoursStartWithNineBitCodes) {
    const std::vector<std::uint8_t> data{255};
    TFrameInfo frame = Frame(1, 1, data, 256);
    frame.iiDisposalMethod = TDisposalType::dtToPrevious;
    frame.iiTransparent = true;
    frame.iiTransparentColorIndex = 7;
    // clang-format off
    const std::string expected = ByteWriter()
        .U8(0x21).U8(0xF9).U8(0x04).U8(3 << 2 | 1).U16(0).U8(7).U8(0)
        .U8(0x2C).U16(0).U16(0).U16(1).U16(1).U8(0)
        .U8(8)
        .U8(4).U8(0x00).U8(0xFF).U8(0x05).U8(0x04)  // 256, 255, 257
        .U8(0)
        .Bytes();
    // clang-format on
    EXPECT_EQ(Hex(Blocks({&frame})), Hex(expected));
}

// The size is the smallest number of bits that can index the colours, but at least 2. The cases
// sit on both sides of each power of two: 16 colours take 4 bits, 17 take 5.
TEST(GifWriter, MinimumCodeSizeFollowsTheColourCount) {
    const struct {
        int colours;
        int codeSize;
    } cases[] = {{1, 2},  {2, 2},  {3, 2},  {4, 2},  {5, 3},  {8, 3},   {9, 4},   {16, 4},
                 {17, 5}, {32, 5}, {33, 6}, {64, 6}, {65, 7}, {128, 7}, {129, 8}, {256, 8}};
    const std::vector<std::uint8_t> data{0};
    for (const auto& c : cases) {
        TFrameInfo frame = Frame(1, 1, data, c.colours);
        const std::string bytes = Blocks({&frame});
        ASSERT_GT(bytes.size(), 18u);
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[18]), c.codeSize) << c.colours << " colours";
    }
}

TEST(GifWriter, UnknownDisposalWritesZeroAndSeveralFramesFollowEachOther) {
    const std::vector<std::uint8_t> data{0};
    TFrameInfo first = Frame(1, 1, data, 2);
    // A value outside the disposal types must not spill into the neighbouring bits of the packed
    // byte; 9 << 2 would set some. Byte 3 of the output is that packed byte and has to be 0.
    first.iiDisposalMethod = static_cast<TDisposalType>(9);
    TFrameInfo second = first;
    second.iiDisposalMethod = TDisposalType::dtUndefined;
    second.iiLeft = 0x1234;
    const std::string one = Blocks({&first});
    const std::string both = Blocks({&first, &second});
    EXPECT_EQ(static_cast<std::uint8_t>(one[3]), 0);
    ASSERT_EQ(both.size(), 2 * one.size());
    EXPECT_EQ(both.substr(0, one.size()), one);
    // The second frame's left edge follows its 8 extension bytes and the descriptor's separator,
    // hence offset 9, low byte first.
    EXPECT_EQ(Hex(both.substr(one.size() + 9, 2)), "34 12");
}

// Checks have to finish before the first block goes out: the bad index is the second pixel, yet
// the stream must still be empty. Each case also has to report its own error code.
TEST(GifWriter, FramesBreakingThePreconditionsWriteNothing) {
    const std::vector<std::uint8_t> data{0, 3};
    TFrameInfo bad = Frame(2, 1, data, 3);  // index 3 is not below 3 colours
    TFrameInfo noData = Frame(1, 1, data, 2);
    noData.iiData = nullptr;
    TFrameInfo tooMany = Frame(1, 1, data, 257);
    TFrameInfo empty = Frame(0, 1, data, 2);
    const struct {
        TFrameInfo* frame;
        TGIFError error;
    } cases[] = {{&bad, geIndexOutOfBounds},
                 {&noData, geInternal},
                 {&tooMany, geTooManyColors},
                 {&empty, geInternal},
                 {nullptr, geInternal}};
    for (const auto& c : cases) {
        TSaveInfo info;
        info.siNumFrames = 1;
        info.siFrames[0] = c.frame;
        TMemoryStream stream;
        EXPECT_FALSE(Gifimage::SaveToStream(stream, info));
        EXPECT_EQ(Gifimage::LastError(), c.error);
        EXPECT_EQ(stream.Size(), 0);
    }
}

// ---- Reading the codes back -----------------------------------------------------------------

// The LZW codes of a frame's image data, read with the standard decoder's code-size rule; records
// how many table entries existed whenever a clear code came after the first one.
struct CodeTrace {
    // Holds the clear and end codes too, in stream order.
    std::vector<int> codes;
    // A count includes the single colours and the two special codes, so a full table reads 4096.
    std::vector<int> tableSizeAtClear;
    bool sawEnd = false;
};

// Works from the offset of the minimum code size byte and follows the decoder's table size without
// building strings. For b = 2 it starts with 3-bit codes and next = 6; after codes 4 0 1 2, next
// is 8 and the following code is read with 4 bits.
CodeTrace ReadCodes(const std::string& blocks, std::size_t offset) {
    CodeTrace trace;
    const int b = static_cast<std::uint8_t>(blocks[offset++]);
    // Sub-blocks are joined first because a code may start in one and end in the next.
    std::vector<std::uint8_t> bytes;
    while (offset < blocks.size()) {
        const std::size_t n = static_cast<std::uint8_t>(blocks[offset++]);
        if (n == 0) break;
        bytes.insert(bytes.end(), blocks.begin() + offset, blocks.begin() + offset + n);
        offset += n;
    }
    const int clear = 1 << b;
    int size = b + 1;
    int next = clear + 2;
    bool first = true;
    std::size_t bit = 0;
    // Fewer bits left than one code means only padding or a cut stream, and sawEnd then stays
    // false.
    while (bit + size <= bytes.size() * 8) {
        int code = 0;
        for (int i = 0; i < size; ++i, ++bit) code |= ((bytes[bit / 8] >> (bit % 8)) & 1) << i;
        trace.codes.push_back(code);
        if (code == clear) {
            if (trace.codes.size() > 1) trace.tableSizeAtClear.push_back(next);
            size = b + 1;
            next = clear + 2;
            first = true;
            continue;
        }
        if (code == clear + 1) {
            trace.sawEnd = true;
            break;
        }
        // The first code after a clear has no predecessor to extend, so it adds no entry. At 4096
        // the table stops growing.
        if (!first && next < 4096) ++next;
        first = false;
        // Must come after the increment, since the width of the next code depends on the entry
        // just added; 12 bits is the widest code.
        if (next == (1 << size) && size < 12) ++size;
    }
    return trace;
}

// A fixed seed gives the same pixels on each run, so a failure can be repeated. The unsigned
// product wraps by design, and the upper bits are used because the low bits of such a generator
// repeat after short periods.
std::vector<std::uint8_t> Noise(std::size_t n, int colours, std::uint32_t seed) {
    std::vector<std::uint8_t> data(n);
    for (auto& v : data) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>((seed >> 16) % static_cast<std::uint32_t>(colours));
    }
    return data;
}

TEST(GifWriter, AFullTableIsFollowedByAClearCode) {
    // Noise has few repeats, so 20000 pixels in 16 colours need more codes than the table has free
    // entries. The clear must come exactly at 4096: earlier would waste entries.
    const std::vector<std::uint8_t> data = Noise(200 * 100, 16, 7);
    TFrameInfo frame = Frame(200, 100, data, 16);
    const std::string blocks = Blocks({&frame});
    const CodeTrace trace = ReadCodes(blocks, 18);
    EXPECT_TRUE(trace.sawEnd);
    ASSERT_FALSE(trace.tableSizeAtClear.empty());
    for (int size : trace.tableSizeAtClear) EXPECT_EQ(size, 4096);
}

// ---- A whole file through giflib ----------------------------------------------------------

struct MemoryInput {
    // Not owned; the string must live until giflib has finished reading.
    const std::string* bytes;
    std::size_t position = 0;
};

int ReadMemory(GifFileType* gif, GifByteType* buffer, int n) {
    auto* in = static_cast<MemoryInput*>(gif->UserData);
    // At the end of the data the count falls short of n, down to 0, which is how giflib learns
    // that the input has ended.
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(n), in->bytes->size() - in->position);
    std::memcpy(buffer, in->bytes->data() + in->position, count);
    in->position += count;
    return static_cast<int>(count);
}

// The file around the blocks as the animated-GIF export writes it: signature, screen, a global
// table of 2^bits entries, the blocks, the trailer.
std::string GifFile(int width, int height, int tableBits, const std::string& blocks) {
    ByteWriter file;
    file.Raw("GIF89a").U16(static_cast<std::uint16_t>(width)).U16(static_cast<std::uint16_t>(height));
    // The high bit announces a global table; the low bits store its size less one, so tableBits 8
    // is written as 7 and means 256 entries.
    file.U8(static_cast<std::uint8_t>(0x80 | (tableBits - 1))).U8(0).U8(0);
    for (int i = 0; i < (1 << tableBits); ++i) file.U8(static_cast<std::uint8_t>(i)).U8(0).U8(0);
    file.Raw(blocks).U8(0x3B);
    return file.Bytes();
}

TEST(GifWriter, GiflibDecodesEveryFrameBackToTheSameIndexes) {
    const struct {
        // The table must cover the colours, so 3 colours get 2 bits and 100 get 7. A width of 257
        // needs both bytes of its field, and 300 x 200 noise in 256 colours gives many more codes
        // than one table can take.
        int width, height, colours, tableBits;
    } cases[] = {{1, 1, 1, 1},     {7, 3, 2, 1},       {64, 64, 3, 2},
                 {120, 90, 16, 4}, {300, 200, 256, 8}, {257, 255, 100, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.colours << " colours");
        const std::vector<std::uint8_t> noise =
            Noise(static_cast<std::size_t>(c.width * c.height), c.colours, 99);
        // A second frame of long runs exercises long strings instead of a full table.
        std::vector<std::uint8_t> runs(static_cast<std::size_t>(c.width * c.height));
        for (std::size_t i = 0; i < runs.size(); ++i)
            runs[i] = static_cast<std::uint8_t>((i / 37) % c.colours);
        TFrameInfo first = Frame(c.width, c.height, noise, c.colours);
        first.iiDelay = 250;
        first.iiDisposalMethod = TDisposalType::dtDoNothing;
        TFrameInfo second = Frame(c.width, c.height, runs, c.colours);
        second.iiTransparent = true;
        second.iiTransparentColorIndex = 0;
        second.iiDisposalMethod = TDisposalType::dtToBackground;
        const std::string file = GifFile(c.width, c.height, c.tableBits, Blocks({&first, &second}));

        MemoryInput input{&file};
        int error = 0;
        GifFileType* gif = DGifOpen(&input, ReadMemory, &error);
        ASSERT_NE(gif, nullptr) << GifErrorString(error);
        ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
        ASSERT_EQ(gif->ImageCount, 2);
        const std::vector<std::uint8_t>* expected[] = {&noise, &runs};
        // The raster holds one index per pixel, so it can be compared with the input directly. No
        // frame carries a colour map of its own; both depend on the global table.
        for (int i = 0; i < 2; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            ASSERT_EQ(image.ImageDesc.Width, c.width);
            ASSERT_EQ(image.ImageDesc.Height, c.height);
            EXPECT_EQ(image.ImageDesc.ColorMap, nullptr);
            EXPECT_EQ(std::memcmp(image.RasterBits, expected[i]->data(), expected[i]->size()), 0)
                << "frame " << i;
        }
        GraphicsControlBlock gcb;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, 0, &gcb), GIF_OK);
        EXPECT_EQ(gcb.DelayTime, 25);
        EXPECT_EQ(gcb.DisposalMode, DISPOSE_DO_NOT);
        EXPECT_EQ(gcb.TransparentColor, NO_TRANSPARENT_COLOR);
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, 1, &gcb), GIF_OK);
        EXPECT_EQ(gcb.DisposalMode, DISPOSE_BACKGROUND);
        EXPECT_EQ(gcb.TransparentColor, 0);
        DGifCloseFile(gif, &error);
    }
}

}  // namespace
}  // namespace tallisk
