/*
 * Checks the BMP, PNG and JPEG decoders on bytes in memory, and the loading and saving of TImg on
 * real files. BMP and PNG inputs are put together field by field by small builder functions, while
 * JPEG inputs come from TImg's own saving or straight from libjpeg. The built strings go to a
 * decoder or into a folder that belongs to the running test, and the result is compared as a
 * vector of 0xAARRGGBB values, top row first. The tests on failing input start from an image with
 * known pixels, so they also pin down what a failed load leaves behind. Mask files, named after
 * the picture with "_M", must be written before the picture is loaded, since the load itself looks
 * for them.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ByteWriter.h"
#include "ScratchStreams.h"
#include "imaging/Bmp.h"
#include "imaging/Image.h"
#include "imaging/ImageFiles.h"
#include "imaging/Jpeg.h"
#include "imaging/Png.h"

// After <cstdio>, which jpeglib.h needs.
#include <jpeglib.h>

namespace tallisk {
namespace {

using namespace std::string_literals;
using test::ByteWriter;
using test::Hex;

namespace fs = std::filesystem;

// The pointer is good only as long as the string. A temporary lasts to the end of the full
// expression, which covers a decoder call made in the same statement.
const std::uint8_t* Data(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// ---- BMP files, written from the layout: file header, 40-byte info header, palette, rows from
// the bottom, each padded to 4 bytes -----------------------------------------------------------

std::string BmpFile(int width, int height, int bits, const std::vector<std::uint32_t>& palette,
                    const std::string& pixelData, std::uint32_t compression = 0) {
    // The pixels start right after the palette: five colours give 14 + 40 + 20 = 74. The same
    // number plus the pixel bytes is the file size written next.
    const std::uint32_t offset = 14 + 40 + 4 * static_cast<std::uint32_t>(palette.size());
    ByteWriter b;
    b.Raw("BM").U32(offset + static_cast<std::uint32_t>(pixelData.size())).U16(0).U16(0).U32(offset);
    b.U32(40)
        .I32(width)
        .I32(height)
        .U16(1)
        .U16(static_cast<std::uint16_t>(bits))
        .U32(compression)
        .U32(static_cast<std::uint32_t>(pixelData.size()))
        .I32(2835)
        .I32(2835)
        .U32(static_cast<std::uint32_t>(palette.size()))
        .U32(0);
    for (std::uint32_t colour : palette) b.U32(colour);  // blue, green, red, 0
    return b.Raw(pixelData).Bytes();
}

// Rows of packed bytes, each padded to a multiple of 4.
std::string Rows(const std::vector<std::string>& rows) {
    // The outer % 4 keeps a full row from gaining 4 extra bytes: 9 bytes need 3 more, while 8
    // bytes give (4 - 0) % 4 = 0.
    std::string out;
    for (const std::string& r : rows) {
        out += r;
        out.append((4 - r.size() % 4) % 4, '\0');
    }
    return out;
}

// Colours may come with their alpha byte. The last shift then leaves it above the red, so only the
// low 8 bits of that argument may reach the file: 0xFF102030 has to give 30 20 10.
std::string Bgr(std::uint32_t rgb) {
    return ByteWriter().U8(rgb & 0xFF).U8((rgb >> 8) & 0xFF).U8(rgb >> 16).Bytes();
}

// 24-bit rows from the bottom; `pixels` top row first.
std::string Bmp24(int w, int h, const std::vector<std::uint32_t>& pixels) {
    // Takes the rows in reverse: with h = 2, pixels[w] to pixels[2 * w - 1] are written first.
    // `pixels` must hold w * h values.
    std::vector<std::string> rows;
    for (int y = h - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < w; ++x) row += Bgr(pixels[y * w + x]);
        rows.push_back(row);
    }
    return BmpFile(w, h, 24, {}, Rows(rows));
}

// Copies the pixels out so that a whole picture compares in one step. The product is taken in 64
// bits, so large sizes don't overflow an int.
std::vector<std::uint32_t> Decoded(const DecodedPicture& p) {
    return std::vector<std::uint32_t>(p.Pixels.get(), p.Pixels.get() + std::int64_t{p.Width} * p.Height);
}

std::vector<std::uint32_t> AllPixels(const TImg& img) {
    return std::vector<std::uint32_t>(img.Pixels.get(),
                                      img.Pixels.get() + std::int64_t{img.Width} * img.Height);
}

// One table drives all the bit depths and both run-length encodings. Palette entries are 0xRRGGBB,
// which U32 lays down as blue, green, red, 0, so index 1 is red and index 4 white.
TEST(BmpDecoding, FormatsGiveTheSamePixels) {
    const std::uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, K = 0xFF000000;
    const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    struct Case {
        const char* name;
        std::string file;
        int w, h;
        std::vector<std::uint32_t> pixels;  // top row first
    };
    // In the 1-bit case A0 40 is 1010 0000 0100 0000, and the first ten bits give white at 0, 2
    // and 9. The two 32-bit cases differ in one byte: with every fourth byte 0 the picture is
    // opaque, but a single 80 makes all of them count, so the blue pixel turns clear. In the RLE8
    // case three reds leave room for one pixel of the absolute run, and its indices 3 and 4 fall
    // off the row. Pixels skipped by the delta or never written show palette entry 0.
    const Case cases[] = {
        {"24-bit, odd width padded", Bmp24(3, 2, {R, G, B, W, K, R}), 3, 2, {R, G, B, W, K, R}},
        {"8-bit palette",
         BmpFile(3, 2, 8, palette, Rows({"\x04\x00\x01"s, "\x01\x02\x03"s})),
         3,
         2,
         {R, G, B, W, K, R}},
        {"8-bit top-down",
         BmpFile(3, -2, 8, palette, Rows({"\x01\x02\x03"s, "\x04\x00\x01"s})),
         3,
         2,
         {R, G, B, W, K, R}},
        {"4-bit palette", BmpFile(3, 1, 4, palette, Rows({"\x12\x30"s})), 3, 1, {R, G, B}},
        {"1-bit palette",
         BmpFile(10, 1, 1, {0x000000, 0xFFFFFF}, Rows({"\xA0\x40"s})),
         10,
         1,
         {W, K, W, K, K, K, K, K, K, W}},
        {"16-bit 5-5-5", BmpFile(2, 1, 16, {}, Rows({"\x00\x7C\xFF\x7F"s})), 2, 1, {R, W}},
        {"32-bit without alpha",
         BmpFile(2, 1, 32, {}, Rows({"\x00\x00\xFF\x00\xFF\x00\x00\x00"s})),
         2,
         1,
         {R, B}},
        {"32-bit with alpha",
         BmpFile(2, 1, 32, {}, Rows({"\x00\x00\xFF\x80\xFF\x00\x00\x00"s})),
         2,
         1,
         {0x80FF0000, 0x000000FF}},
        // Encoded run of 3 × index 1; absolute run 2, 3, 4; end of line; delta 1 right; 1 × index 2; end.
        {"RLE8",
         BmpFile(4, 2, 8, palette,
                 "\x03\x01\x00\x03\x02\x03\x04\x00\x00\x00\x00\x02\x01\x00\x01\x02\x00\x01"s, 1),
         4,
         2,
         {K, G, K, K, R, R, R, G}},
        {"RLE4", BmpFile(4, 1, 4, palette, "\x04\x12\x00\x01"s, 2), 4, 1, {R, G, R, G}},
    };
    for (const Case& c : cases) {
        DecodedPicture p;
        ASSERT_EQ(DecodeBmp(Data(c.file), c.file.size(), p), BmpResult::Ok) << c.name;
        EXPECT_EQ(p.Width, c.w) << c.name;
        EXPECT_EQ(p.Height, c.h) << c.name;
        EXPECT_EQ(Decoded(p), c.pixels) << c.name;
    }
}

TEST(BmpDecoding, BitFieldsAndTheCoreHeader) {
    // 16-bit 5-6-5 with its masks after a 40-byte header.
    ByteWriter fields;
    // The pixel offset has to count the three masks, 12 bytes between header and pixels. The file
    // size stays 0 here, and decoding must succeed regardless.
    fields.Raw("BM").U32(0).U32(0).U32(14 + 40 + 12);
    // Compression 3 is what announces the masks. Of the two pixels, F800 fills the 5 red bits and
    // 07E0 the 6 green ones, and both must widen to a full FF.
    fields.U32(40).I32(2).I32(1).U16(1).U16(16).U32(3).U32(4).I32(0).I32(0).U32(0).U32(0);
    fields.U32(0xF800).U32(0x07E0).U32(0x001F).U16(0xF800).U16(0x07E0);
    DecodedPicture p;
    ASSERT_EQ(DecodeBmp(Data(fields.Bytes()), fields.Size(), p), BmpResult::Ok);
    EXPECT_EQ(Decoded(p), (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00}));

    // The 12-byte header of the oldest bitmaps: 16-bit sizes, 3-byte palette entries.
    ByteWriter core;
    core.Raw("BM").U32(0).U32(0).U32(14 + 12 + 6);
    core.U32(12).U16(2).U16(1).U16(1).U16(1);
    // Two 3-byte entries make the 6 in the offset above. The pixel byte 40 is 0100 0000, so the
    // first pixel takes entry 0 and the second entry 1. The same `p` is decoded into again and
    // must hold only the new picture.
    core.Raw(Bgr(0x102030)).Raw(Bgr(0x405060));
    core.Raw("\x40\x00\x00\x00"s);
    ASSERT_EQ(DecodeBmp(Data(core.Bytes()), core.Size(), p), BmpResult::Ok);
    EXPECT_EQ(Decoded(p), (std::vector<std::uint32_t>{0xFF102030, 0xFF405060}));
}

TEST(BmpDecoding, DamagedFilesFail) {
    // Each row is 9 bytes plus 3 of padding, so the file has 54 + 24 = 78 bytes. The damage below
    // is done at fixed offsets: 10 is the pixel offset, 14 the header size, 18 to 21 the width and
    // 28 the bits per pixel.
    const std::string good = Bmp24(3, 2, std::vector<std::uint32_t>(6, 0xFF123456));
    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string badHeaderSize = good;
    badHeaderSize[14] = 41;
    std::string badBits = good;
    badBits[28] = 7;
    std::string negativeWidth = good;
    // The top byte of the little-endian width, which becomes 0xFF000003, a negative number.
    negativeWidth[21] = '\xFF';
    std::string pixelsPastTheEnd = good;
    // The pixels would now start at 127, beyond the 78 bytes there are.
    pixelsPastTheEnd[10] = '\x7F';
    // Cutting 5 bytes takes the 3 of padding and 2 of the last pixel, so real data is lacking. The
    // palette case ends at 60 although its four entries run from 54 to 70.
    const std::string cases[] = {
        good.substr(0, good.size() - 5),
        good.substr(0, 30),
        good.substr(0, 2),
        badMagic,
        badHeaderSize,
        badBits,
        negativeWidth,
        pixelsPastTheEnd,
        BmpFile(2, 1, 8, std::vector<std::uint32_t>(4, 0), "\x00\x00\x00\x00"s).substr(0, 60),  // palette cut
    };
    for (const std::string& file : cases) {
        DecodedPicture p;
        EXPECT_EQ(DecodeBmp(Data(file), file.size(), p), BmpResult::Failed) << Hex(file);
        EXPECT_FALSE(p.Pixels);
    }
    // Every prefix of an RLE file decodes or fails without reading past the data.
    const std::string rle =
        BmpFile(4, 2, 8, {0, 0xFF}, "\x03\x01\x00\x03\x01\x00\x01\x00\x00\x02\x05\x05\x00\x01"s, 1);
    for (std::size_t n = 0; n <= rle.size(); ++n) {
        DecodedPicture p;
        DecodeBmp(Data(rle), n, p);
    }
}

// ---- PNG files, written from the layout: signature, then chunks (big-endian length, type, data,
// CRC of type and data); IDAT holds the zlib-compressed rows, each after its filter byte 0 -------

std::string Be32(std::uint32_t v) {
    // Each cast keeps the low byte of the shifted value, so 13 becomes 00 00 00 0D.
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

std::string Chunk(const std::string& type, const std::string& data) {
    // The length counts `data` alone, while the CRC also takes in the four letters of the type. An
    // empty chunk such as IEND is therefore 12 bytes long, a number the cutting test below relies
    // on.
    const std::string body = type + data;
    const auto crc = static_cast<std::uint32_t>(crc32(0, Data(body), static_cast<uInt>(body.size())));
    return Be32(static_cast<std::uint32_t>(data.size())) + body + Be32(crc);
}

// `rows` hold the samples already packed to `depth`, without the filter byte. `extraChunks` are
// complete chunks; they land between IHDR and IDAT because PLTE and tRNS have to come before the
// image data.
std::string PngFile(std::uint32_t w, std::uint32_t h, int depth, int colourType,
                    const std::vector<std::string>& rows, const std::string& extraChunks) {
    std::string raw;
    for (const std::string& r : rows) raw += '\0' + r;
    // `size` goes into compress as the room available and comes back as the bytes used. The buffer
    // must have the full bound beforehand and be trimmed afterwards, or IDAT would end in stray
    // zeros.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, Data(raw), static_cast<uLong>(raw.size()));
    packed.resize(size);
    // The three closing zeros are the compression method, the filter method and no interlacing,
    // for 13 bytes in all.
    const std::string ihdr =
        Be32(w) + Be32(h) + static_cast<char>(depth) + static_cast<char>(colourType) + "\0\0\0"s;
    return "\x89PNG\r\n\x1A\n"s + Chunk("IHDR", ihdr) + extraChunks + Chunk("IDAT", packed) +
           Chunk("IEND", "");
}

TEST(PngDecoding, TransparencyFromChunks) {
    const std::uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF;
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::uint32_t> pixels;
    };
    // Palette of 5 colours, "tRNS" of 3 entries: indices 0..2 take its alphas, the others 255.
    const std::string palette =
        Chunk("PLTE", "\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF\x10\x20\x30"s) +
        Chunk("tRNS", "\x00\x80\xFF"s);
    // A 2-bit index reaches only four entries, so this palette leaves out the fifth colour.
    const std::string palette4 =
        Chunk("PLTE", "\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF"s) + Chunk("tRNS", "\x00\x80\xFF"s);
    // Clear pixels keep their colour: index 0 gives 0x00FF0000, not 0. In the 2-bit case 1B is 00
    // 01 10 11, the indices 0 to 3 in one byte. For the transparent colour, 00 FE 00 misses the
    // key 00 FF 00 by one and stays opaque. Grey 40 with alpha 80 spreads to 0x80404040, without
    // the alpha being multiplied in.
    const Case cases[] = {
        {"palette with tRNS",
         PngFile(5, 1, 8, 3, {"\x00\x01\x02\x03\x04"s}, palette),
         {0x00FF0000, 0x8000FF00, B, W, 0xFF102030}},
        {"2-bit palette with tRNS", PngFile(4, 1, 2, 3, {"\x1B"s}, palette4), {0x00FF0000, 0x8000FF00, B, W}},
        // The transparent colour 00 FF 00 (16-bit samples in "tRNS"): exactly those pixels become clear.
        {"RGB with a transparent colour",
         PngFile(3, 1, 8, 2, {"\xFF\x00\x00\x00\xFF\x00\x00\xFE\x00"s},
                 Chunk("tRNS", "\x00\x00\x00\xFF\x00\x00"s)),
         {R, 0x0000FF00, 0xFF00FE00}},
        {"grey with alpha", PngFile(2, 1, 8, 4, {"\x40\x80\xC0\xFF"s}, ""), {0x80404040, 0xFFC0C0C0}},
        {"RGBA", PngFile(1, 1, 8, 6, {"\x01\x02\x03\x04"s}, ""), {0x04010203}},
        {"RGB", PngFile(2, 1, 8, 2, {"\x00\xFF\x00\xFF\x00\x00"s}, ""), {G, R}},
    };
    for (const Case& c : cases) {
        DecodedPicture p;
        ASSERT_TRUE(DecodePng(Data(c.file), c.file.size(), p)) << c.name;
        EXPECT_EQ(Decoded(p), c.pixels) << c.name;
    }
}

TEST(PngDecoding, DamagedFilesFail) {
    const std::string good =
        PngFile(2, 2, 8, 2, {"\x01\x02\x03\x04\x05\x06"s, "\x07\x08\x09\x0A\x0B\x0C"s}, "");
    DecodedPicture p;
    ASSERT_TRUE(DecodePng(Data(good), good.size(), p));
    // `p` still holds the good picture when the loop begins, so the first round also shows that a
    // failed decode drops an earlier result.
    for (std::size_t n = 0; n < good.size() - 12; ++n) {  // everything short of IEND
        EXPECT_FALSE(DecodePng(Data(good), n, p)) << n;
        EXPECT_FALSE(p.Pixels);
    }
    std::string badCrc = good;
    // Past the 8-byte signature and the chunk's length and type, this is the lowest byte of the
    // width. It turns 2 into 3 while the stored CRC still belongs to the old bytes.
    badCrc[8 + 8 + 3] ^= 1;  // a byte of IHDR's data
    EXPECT_FALSE(DecodePng(Data(badCrc), badCrc.size(), p));
    // The checksums are right here, so the size alone must be what gets the file refused.
    const std::string zeroWidth = PngFile(0, 1, 8, 2, {""}, "");
    EXPECT_FALSE(DecodePng(Data(zeroWidth), zeroWidth.size(), p));
}

// ---- files on disk -------------------------------------------------------------------------------

class ImageFiles : public ::testing::Test {
protected:
    // The folder carries the test's name, so tests of this fixture don't see each other's files.
    // Removing it first clears what an interrupted run left; a stale mask file would change what a
    // load returns.
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("imagefiles-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
        // before the test loads the file. Binary mode keeps 0A bytes from being changed on
        // Windows.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string ReadBack(const std::string& name) const {
        // A file that can't be opened gives an empty string rather than an error.
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
};

// Only a dot in the last part of the path starts an extension: "/a.b/photo" has none, so the
// suffix goes at the very end. With several dots the last one counts.
TEST(MaskFiles, PathHasMBeforeTheExtension) {
    EXPECT_EQ(MaskFilePath("/a/photo.jpg"), "/a/photo_M.jpg");
    EXPECT_EQ(MaskFilePath("/a/x.tar.bmp"), "/a/x.tar_M.bmp");
    EXPECT_EQ(MaskFilePath("/a.b/photo"), "/a.b/photo_M");
    EXPECT_EQ(MaskFilePath("photo"), "photo_M");
}

// A picture is read by what it holds, whatever its name says; what shows no known format keeps
// its name's extension.
TEST_F(ImageFiles, TheFormatComesFromTheFilesFirstBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* ext;       // the extension of the name
        const char* expected;  // the format read
    };
    // A few leading bytes are enough, since the PNG and JPEG entries are no complete pictures. A
    // JPEG is reported as ".jpeg", and a bitmap named ".dib" keeps that extension instead of
    // becoming ".bmp". Two bytes of the PNG signature are too few to tell, so the name decides.
    const Case cases[] = {
        {"png.jpeg", "\x89PNG\r\n\x1A\n...."s, ".jpeg", ".png"},
        {"jpeg.png", "\xFF\xD8\xFF\xE0\x00\x10JFIF"s, ".png", ".jpeg"},
        {"bmp.jpg", Bmp24(1, 1, {0xFF000000}), ".jpg", ".bmp"},
        {"bmp.dib", Bmp24(1, 1, {0xFF000000}), ".dib", ".dib"},
        {"gif.png", "GIF89a\x01\x00"s, ".png", ".gif"},
        {"text.jpeg", "not a picture"s, ".jpeg", ".jpeg"},
        {"short.png", "\x89P"s, ".png", ".png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.name, c.bytes);
        EXPECT_EQ(PictureExtensionOf(Path(c.name), c.ext), c.expected);
    }
    // A file that can't be read falls back on the extension passed in.
    EXPECT_EQ(PictureExtensionOf(Path("missing.png"), ".png"), ".png");
}

TEST_F(ImageFiles, BmpTakesItsSizeAndIsOpaqueWithoutAMask) {
    const std::uint32_t px[] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
    Write("pic.bmp", Bmp24(3, 2, std::vector<std::uint32_t>(px, px + 6)));
    // The 7 x 7 size must vanish completely: buffer and both rectangles take the file's size,
    // placed at the origin.
    TImg img(7, 7);
    ASSERT_TRUE(img.LoadBmpFile(Path("pic.bmp")));
    EXPECT_EQ(img.Width, 3);
    EXPECT_EQ(img.Height, 2);
    EXPECT_EQ(img.PlaceRect, (IntRect{0, 0, 3, 2}));
    EXPECT_EQ(img.FullRect, (IntRect{0, 0, 3, 2}));
    EXPECT_EQ(AllPixels(img), std::vector<std::uint32_t>(px, px + 6));

    // A 32-bit file's own alpha does not count without a mask either.
    Write("alpha.bmp", BmpFile(1, 1, 32, {}, "\x01\x02\x03\x40"s));
    ASSERT_TRUE(img.LoadBmpFile(Path("alpha.bmp")));
    // The fourth byte, 40, is replaced by FF. The test with a mask of another size shows the
    // contrast, where the file's alpha stays.
    EXPECT_EQ(img.Pixels[0], 0xFF030201u);
}

TEST_F(ImageFiles, BmpMaskGivesAlphaFromItsBlueChannel) {
    Write("pic.bmp", Bmp24(3, 1, {0xFF112233, 0xFF445566, 0xFF778899}));
    // Red and green of the mask differ from its blue, which alone counts.
    Write("pic_M.bmp", Bmp24(3, 1, {0xFFFFFF00, 0xFF000080, 0xFF0000FF}));
    TImg img(1, 1);
    ASSERT_TRUE(img.LoadBmpFile(Path("pic.bmp")));
    // The blue bytes 00, 80 and FF become the alphas, and the colours stay as they were, even
    // under alpha 0.
    EXPECT_EQ(AllPixels(img), (std::vector<std::uint32_t>{0x00112233, 0x80445566, 0xFF778899}));
}

TEST_F(ImageFiles, BmpMaskOfAnotherSizeIsIgnored) {
    // A mask that exists but doesn't fit is not the same as no mask: the picture isn't forced
    // opaque, so the 40 and the 00 of this file survive as alpha.
    Write("pic.bmp", BmpFile(2, 1, 32, {}, "\x01\x02\x03\x40\x04\x05\x06\x00"s));
    Write("pic_M.bmp", Bmp24(1, 1, {0xFF000000}));
    TImg img(1, 1);
    ASSERT_TRUE(img.LoadBmpFile(Path("pic.bmp")));
    // The alpha stays as the file's own conversion gave it.
    EXPECT_EQ(AllPixels(img), (std::vector<std::uint32_t>{0x40030201, 0x00060504}));

    Write("plain.bmp", Bmp24(1, 1, {0xFF123456}));
    Write("plain_M.bmp", Bmp24(2, 2, std::vector<std::uint32_t>(4, 0)));
    ASSERT_TRUE(img.LoadBmpFile(Path("plain.bmp")));
    EXPECT_EQ(img.Pixels[0], 0xFF123456u);
}

TEST_F(ImageFiles, UnreadableBmpMaskFailsWithThePictureLoaded) {
    Write("pic.bmp", Bmp24(1, 1, {0xFF123456}));
    Write("pic_M.bmp", "not a bitmap");
    TImg img(5, 5);
    // The return value covers picture and mask together, so false doesn't mean the image is
    // unchanged: the 5 x 5 one is already replaced. The alpha is masked out below because this
    // test makes no promise about it.
    EXPECT_FALSE(img.LoadBmpFile(Path("pic.bmp")));
    EXPECT_EQ(img.Width, 1);
    EXPECT_EQ(img.Pixels[0] & 0x00FFFFFFu, 0x123456u);
}

TEST_F(ImageFiles, BmpFailuresLeaveTheImageOrEmptyIt) {
    TImg img(IntRect{0, 0, 2, 2});
    // A fill value that none of the files contains, so any overwritten pixel shows.
    img.Fill(0x12345678);
    EXPECT_FALSE(img.LoadBmpFile(Path("missing.bmp")));
    // 60 bytes hold the whole header but only 6 of the 16 pixel bytes, so the failure comes late,
    // and the image must still be untouched.
    Write("bad.bmp", Bmp24(2, 2, std::vector<std::uint32_t>(4, 0)).substr(0, 60));
    EXPECT_FALSE(img.LoadBmpFile(Path("bad.bmp")));
    EXPECT_EQ(img.Width, 2);
    EXPECT_EQ(AllPixels(img), std::vector<std::uint32_t>(4, 0x12345678));

    // The other outcome: a bitmap of width 0 also returns false, but the image loses its buffer
    // and its size instead of keeping the old picture.
    Write("empty.bmp", BmpFile(0, 5, 24, {}, ""));
    EXPECT_FALSE(img.LoadBmpFile(Path("empty.bmp")));
    EXPECT_FALSE(img.HasBuffer());
    EXPECT_EQ(img.Width, 0);
    EXPECT_EQ(img.Height, 0);
}

// A picture in flat 8 x 8 blocks, which a JPEG of quality 100 keeps almost exactly.
TImg Blocks(int w, int h, std::uint32_t left, std::uint32_t right) {
    TImg img(IntRect{0, 0, w, h});
    // The colours change at w / 2, so a width of 16 puts the edge exactly between two blocks. With
    // a width of 8 it would run through the middle of one.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.Row(y)[x] = x < w / 2 ? left : right;
    return img;
}

TEST_F(ImageFiles, JpegWithMaskFromBlackAndWhite) {
    // The mask is black on the left and white on the right, so the left half must become clear
    // with its grey kept, and the right half stay opaque. The checks look at the outer columns, 0
    // and 15.
    ASSERT_TRUE(Blocks(16, 16, 0xFF808080, 0xFFC0C0C0).SaveJpegFile(Path("pic.jpg"), 100));
    ASSERT_TRUE(Blocks(16, 16, 0xFF000000, 0xFFFFFFFF).SaveJpegFile(Path("pic_M.jpg"), 100));
    TImg img(3, 3);
    ASSERT_TRUE(img.LoadJpegFile(Path("pic.jpg")));
    EXPECT_EQ(img.PlaceRect, (IntRect{0, 0, 16, 16}));
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(img.Row(y)[0], 0x00808080u) << y;
        EXPECT_EQ(img.Row(y)[15], 0xFFC0C0C0u) << y;
    }

    // Without the mask, or with one of another size, the picture is opaque.
    fs::remove(Path("pic_M.jpg"));
    ASSERT_TRUE(img.LoadJpegFile(Path("pic.jpg")));
    EXPECT_EQ(img.Row(0)[0], 0xFF808080u);
    // This mask is all black: if it were applied despite its size, the alpha would be 0 and not
    // FF.
    ASSERT_TRUE(Blocks(8, 8, 0xFF000000, 0xFF000000).SaveJpegFile(Path("pic_M.jpg"), 100));
    ASSERT_TRUE(img.LoadJpegFile(Path("pic.jpg")));
    EXPECT_EQ(img.Row(0)[0], 0xFF808080u);
}

TEST_F(ImageFiles, UnreadableJpegMaskFailsWithThePictureOpaque) {
    ASSERT_TRUE(Blocks(8, 8, 0xFF808080, 0xFF808080).SaveJpegFile(Path("pic.jpeg"), 100));
    Write("pic_M.jpeg", "\xFF\xD8 broken");
    TImg img(1, 1);
    // As with BMP, the picture is in place although the call fails. Here its alpha is settled too:
    // the image is left opaque.
    EXPECT_FALSE(img.LoadJpegFile(Path("pic.jpeg")));
    EXPECT_EQ(img.Width, 8);
    EXPECT_EQ(img.Pixels[0], 0xFF808080u);
}

TEST_F(ImageFiles, JpegFailuresLeaveTheImage) {
    TImg img(IntRect{0, 0, 1, 1});
    img.Pixels[0] = 0x12345678;
    const std::string good = [&] {
        Blocks(8, 8, 0xFF808080, 0xFF101010).SaveJpegFile(Path("good.jpg"), 90);
        return ReadBack("good.jpg");
    }();
    // No data, no JPEG at all, the start marker alone, and a file that breaks off within its
    // headers. Each must fail and leave the 1 x 1 image with its pixel.
    const std::string cases[] = {"", "garbage", good.substr(0, 2), good.substr(0, 100)};
    for (const std::string& bytes : cases) {
        Write("bad.jpg", bytes);
        EXPECT_FALSE(img.LoadJpegFile(Path("bad.jpg"))) << bytes.size();
        EXPECT_EQ(img.Width, 1);
        EXPECT_EQ(img.Pixels[0], 0x12345678u);
    }
    EXPECT_FALSE(img.LoadJpegFile(Path("missing.jpg")));
    // Damage past the headers still decodes as far as the data goes, without crashing.
    for (std::size_t n = 100; n < good.size(); n += 13) {
        Write("cut.jpg", good.substr(0, n));
        // The result is ignored because it depends on where the cut falls. From here on `img` may
        // hold any of the pictures, so nothing after the loop can rely on it.
        img.LoadJpegFile(Path("cut.jpg"));
    }
}

// A flat w x h CMYK JPEG as print software writes it: an Adobe marker and the inks stored inverted.
std::string CmykJpeg(int w, int h, std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be set before the compressor is created, which may already report
    // through it. The standard handler ends the process on a fatal error, so there is no failure
    // return to check.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, libjpeg allocates the memory itself and grows it as needed.
    // The caller then owns `out`.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // The defaults depend on the input colour space, so that must be set first. For CMYK they also
    // turn on the Adobe marker, and the quality has to follow them or it would be overwritten.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row;
    for (int x = 0; x < w; ++x)
        row.insert(row.end(), {std::uint8_t(255 - c), std::uint8_t(255 - m), std::uint8_t(255 - y),
                               std::uint8_t(255 - k)});
    // The same row is written h times; next_scanline moves on with each call and ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    // Only finishing flushes the data and gives `out` and `size` their final values, so the copy
    // must come after it and before the free. Destroying the compressor doesn't release `out`.
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    jpeg_destroy_compress(&info);
    return bytes;
}

TEST(JpegDecoding, CmykBecomesRgb) {
    struct Case {
        std::uint8_t c, m, y, k;
        std::uint32_t pixel;
    };
    // Inks run from 0 for none to 255 for full: full magenta and yellow leave red, full cyan and
    // yellow leave green, and black alone covers everything. Flat blocks at quality 100 allow an
    // exact comparison of all 64 pixels.
    for (const Case t : {Case{0, 255, 255, 0, 0xFFFF0000}, Case{0, 0, 0, 0, 0xFFFFFFFF},
                         Case{0, 0, 0, 255, 0xFF000000}, Case{255, 0, 255, 0, 0xFF00FF00}}) {
        const std::string jpeg = CmykJpeg(8, 8, t.c, t.m, t.y, t.k);
        DecodedPicture p;
        ASSERT_TRUE(DecodeJpeg(Data(jpeg), jpeg.size(), p));
        EXPECT_EQ(Decoded(p), std::vector<std::uint32_t>(64, t.pixel)) << Hex(Be32(t.pixel));
    }
}

// The quantisation values of every DQT segment of a JPEG file.
std::vector<int> QuantValues(const std::string& jpeg) {
    std::vector<int> values;
    // Starts behind the 2-byte start marker and hops from segment to segment. A length counts its
    // own two bytes but not the marker, hence the step of 2 + length. The walk ends at DA, after
    // which compressed data follows instead of segments. The file must be complete and its tables
    // 8-bit.
    for (std::size_t i = 2; i + 4 <= jpeg.size();) {
        if (static_cast<std::uint8_t>(jpeg[i]) != 0xFF) break;
        const int marker = static_cast<std::uint8_t>(jpeg[i + 1]);
        const int length =
            static_cast<std::uint8_t>(jpeg[i + 2]) << 8 | static_cast<std::uint8_t>(jpeg[i + 3]);
        if (marker == 0xDA) break;
        if (marker == 0xDB) {
            // `k` is measured from the marker, so the segment ends at length + 2. A length of 67
            // holds one table, at k = 4; a length of 132 holds two, at 4 and 69.
            for (int k = 4; k + 1 < length + 2; k += 65) {  // table id byte, then 64 8-bit values
                for (int j = 1; j <= 64; ++j) values.push_back(static_cast<std::uint8_t>(jpeg[i + k + j]));
            }
        }
        i += 2 + static_cast<std::size_t>(length);
    }
    return values;
}

TEST_F(ImageFiles, SaveJpegSettings) {
    TImg one(IntRect{0, 0, 1, 1});
    one.Pixels[0] = 0xFF336699;
    // Quality -1 stands for the best one, as the table values below show.
    ASSERT_TRUE(one.SaveJpegFile(Path("one.jpg"), -1));
    const std::string bytes = ReadBack("one.jpg");
    // JFIF marker right after the start of the image; a baseline frame.
    EXPECT_EQ(Hex(bytes.substr(0, 10)), "FF D8 FF E0 00 10 4A 46 49 46");
    EXPECT_NE(bytes.find("\xFF\xC0"s), std::string::npos);
    EXPECT_EQ(bytes.find("\xFF\xC2"s), std::string::npos);
    // Quality 100: every quantisation value is 1.
    const std::vector<int> q = QuantValues(bytes);
    // Without this, a file in which no table was found would pass the next line by comparing two
    // empty vectors.
    ASSERT_FALSE(q.empty());
    EXPECT_EQ(q, std::vector<int>(q.size(), 1));

    TImg back(1, 1);
    ASSERT_TRUE(back.LoadJpegFile(Path("one.jpg")));
    // A single pixel doesn't keep its size through a save and a load: it comes back as 2 x 2.
    EXPECT_EQ(back.Width, 2);
    EXPECT_EQ(back.Height, 2);

    ASSERT_TRUE(one.SaveJpegFile(Path("fifty.jpg"), 50));
    const std::vector<int> q50 = QuantValues(ReadBack("fifty.jpg"));
    EXPECT_NE(q50, std::vector<int>(q50.size(), 1));

    TImg empty(0, 0);
    EXPECT_FALSE(empty.SaveJpegFile(Path("empty.jpg"), 80));
    // Saving doesn't create folders on the way; it reports failure.
    EXPECT_FALSE(one.SaveJpegFile(Path("no/such/folder/x.jpg"), 80));
}

TEST_F(ImageFiles, WriteJpegAppendsAtThePosition) {
    test::ScratchStreams streams;
    auto stream = streams.Open("board");
    // Leaves the stream's position at 3, where the JPEG has to begin. Writing from the start would
    // destroy "abc".
    test::ScratchStreams::Put(*stream, "abc");
    Blocks(8, 8, 0xFF808080, 0xFF808080).WriteJpeg(*stream, 80);
    const std::string bytes = test::ScratchStreams::Contents(*stream);
    // Must stop the test here, since bytes.size() - 3 below would wrap around for a shorter
    // stream.
    ASSERT_GT(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(0, 3), "abc");
    DecodedPicture p;
    ASSERT_TRUE(DecodeJpeg(Data(bytes) + 3, bytes.size() - 3, p));
    EXPECT_EQ(p.Width, 8);
    // JPEG centres its samples on 128, so a flat grey of 80 has only zero coefficients and returns
    // exactly even at quality 80.
    EXPECT_EQ(Decoded(p)[0], 0xFF808080u);
}

TEST_F(ImageFiles, PngRoundTripsWithAndWithoutAlpha) {
    TImg img(IntRect{0, 0, 3, 2});
    // Includes a pixel with alpha 0 and one with alpha 1, whose colours would be lost if they were
    // multiplied by the alpha or cleared on the way.
    const std::uint32_t px[] = {0x00123456, 0x80FF0000, 0xFF00FF00, 0x400000FF, 0xFFFFFFFF, 0x01020304};
    std::copy(px, px + 6, img.Pixels.get());
    ASSERT_TRUE(img.SavePngFile(Path("a.png"), true));
    TImg back(IntRect{0, 0, 1, 1});
    ASSERT_TRUE(back.LoadPngFile(Path("a.png")));
    EXPECT_EQ(AllPixels(back), std::vector<std::uint32_t>(px, px + 6));
    EXPECT_EQ(back.PlaceRect, (IntRect{0, 0, 3, 2}));

    // Without alpha the colour bytes go over as they are, transparent or not.
    ASSERT_TRUE(img.SavePngFile(Path("b.png"), false));
    ASSERT_TRUE(back.LoadPngFile(Path("b.png")));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back.Pixels[i], px[i] | 0xFF000000u) << i;
    // Offset 25 is 8 of signature, 8 of length and type, 8 of width and height, and 1 of bit
    // depth.
    EXPECT_EQ(static_cast<std::uint8_t>(ReadBack("b.png")[25]), 2);  // IHDR colour type: RGB
}

TEST_F(ImageFiles, PngPlacementFollowsTheCanvasRule) {
    Write("p.png", PngFile(3, 2, 8, 2, {std::string(9, '\x10'), std::string(9, '\x20')}, ""));
    // The placement depends on the image before the load. This one, made from a size, gets the 3 x
    // 2 picture around the point 0,0: the left edge is -(3 / 2) = -1 and the right one -1 + 3 = 2.
    // The one made from a rectangle below gets it at 0,0, and its old top of 5 is not kept.
    TImg centred(4, 4);
    centred.Quality = 50;
    ASSERT_TRUE(centred.LoadPngFile(Path("p.png")));
    EXPECT_EQ(centred.PlaceRect, (IntRect{-1, -1, 2, 1}));
    EXPECT_EQ(centred.FullRect, centred.PlaceRect);
    // Loading resets the quality, so the 50 set above must not survive.
    EXPECT_EQ(centred.Quality, 0);
    TImg origin(IntRect{0, 5, 1, 6});
    ASSERT_TRUE(origin.LoadPngFile(Path("p.png")));
    EXPECT_EQ(origin.PlaceRect, (IntRect{0, 0, 3, 2}));
    EXPECT_EQ(origin.Row(1)[2], 0xFF202020u);
}

TEST_F(ImageFiles, PngFailuresLeaveTheImage) {
    TImg img(IntRect{0, 0, 1, 1});
    img.Pixels[0] = 0x12345678;
    EXPECT_FALSE(img.LoadPngFile(Path("missing.png")));
    // The signature is right, so the file passes for a PNG and fails only at its chunks.
    Write("bad.png", "\x89PNG\r\n\x1A\n broken"s);
    EXPECT_FALSE(img.LoadPngFile(Path("bad.png")));
    EXPECT_EQ(img.Pixels[0], 0x12345678u);
    TImg empty(0, 0);
    EXPECT_FALSE(empty.SavePngFile(Path("empty.png"), true));
}

}  // namespace
}  // namespace tallisk
