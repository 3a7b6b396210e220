// Icon files: the directory, bitmap images with their masks, 32-bit images with alpha, PNG images,
// damaged files, and the transparency the board gives an icon.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/IcoFile.h"
#include "imaging/Image.h"
#include "imaging/Png.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace tallisk {
namespace {

void U8(std::string& out, std::uint32_t v) { out += static_cast<char>(v & 0xFF); }
void U16(std::string& out, std::uint32_t v) {
    U8(out, v);
    U8(out, v >> 8);
}
void U32(std::string& out, std::uint32_t v) {
    U16(out, v & 0xFFFF);
    U16(out, v >> 16);
}

struct IconImage {
    std::int32_t dirWidth;  // 0 stands for 256
    std::int32_t dirHeight;
    std::int32_t bits;
    std::string data;
};

// The file: the directory (reserved 0, type, count), a 16-byte entry per image, the images.
std::string IcoFile(const std::vector<IconImage>& images, std::uint32_t type = 1) {
    std::string out;
    U16(out, 0);
    U16(out, type);
    U16(out, static_cast<std::uint32_t>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const IconImage& image : images) {
        U8(out, image.dirWidth);
        U8(out, image.dirHeight);
        U8(out, 0);
        U8(out, 0);
        U16(out, 1);
        U16(out, image.bits);
        U32(out, static_cast<std::uint32_t>(image.data.size()));
        U32(out, offset);
        offset += static_cast<std::uint32_t>(image.data.size());
    }
    for (const IconImage& image : images) out += image.data;
    return out;
}

// The 40-byte info header of an icon image: the height counts colour and mask rows.
std::string InfoHeader(std::int32_t w, std::int32_t h, std::int32_t bits, std::uint32_t colours = 0) {
    std::string out;
    U32(out, 40);
    U32(out, static_cast<std::uint32_t>(w));
    U32(out, static_cast<std::uint32_t>(2 * h));
    U16(out, 1);
    U16(out, bits);
    for (std::uint32_t v : {0u, 0u, 0u, 0u, colours, 0u}) U32(out, v);
    return out;
}

// The mask rows, bottom row first, padded to 4 bytes; `clear` lists the pixels that show through.
std::string MaskRows(std::int32_t w, std::int32_t h, const std::vector<bool>& clear) {
    std::string out;
    const std::int32_t stride = (w + 31) / 32 * 4;
    for (std::int32_t row = h - 1; row >= 0; --row) {
        std::string line(static_cast<std::size_t>(stride), '\0');
        for (std::int32_t x = 0; x < w; ++x)
            if (clear[static_cast<std::size_t>(row * w + x)])
                line[x / 8] |= static_cast<char>(0x80 >> (x % 8));
        out += line;
    }
    return out;
}

// A 24-bit image of top-down 0x00RRGGBB colours and its mask.
std::string Dib24(std::int32_t w, std::int32_t h, const std::vector<std::uint32_t>& colours,
                  const std::vector<bool>& clear) {
    std::string out = InfoHeader(w, h, 24);
    const std::int32_t stride = (w * 3 + 3) / 4 * 4;
    for (std::int32_t row = h - 1; row >= 0; --row) {
        std::string line;
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint32_t c = colours[static_cast<std::size_t>(row * w + x)];
            U8(line, c);
            U8(line, c >> 8);
            U8(line, c >> 16);
        }
        line.resize(static_cast<std::size_t>(stride), '\0');
        out += line;
    }
    return out + MaskRows(w, h, clear);
}

// A 32-bit image of top-down 0xAARRGGBB pixels, its mask all set.
std::string Dib32(std::int32_t w, std::int32_t h, const std::vector<std::uint32_t>& pixels) {
    std::string out = InfoHeader(w, h, 32);
    for (std::int32_t row = h - 1; row >= 0; --row)
        for (std::int32_t x = 0; x < w; ++x) U32(out, pixels[static_cast<std::size_t>(row * w + x)]);
    return out + MaskRows(w, h, std::vector<bool>(static_cast<std::size_t>(w * h), true));
}

bool Decode(const std::string& bytes, DecodedPicture& out) {
    return DecodeIco(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out);
}

std::vector<std::uint32_t> PixelsOf(const DecodedPicture& picture) {
    return std::vector<std::uint32_t>(picture.Pixels.get(),
                                      picture.Pixels.get() + std::size_t(picture.Width) * picture.Height);
}

class IcoFileTest : public ::testing::Test {
protected:
    IcoFileTest() {
        std::string pattern = platform::SystemTempFolder() + "/tallisk-ico-XXXXXX";
        if (::mkdtemp(pattern.data())) folder = pattern;
    }
    ~IcoFileTest() override {
        if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(platform::WriteFileAtomically(path, bytes));
        return path;
    }

    platform::HeadlessUi ui;
    std::string folder;
};

// Bytes written by hand from the layout: rows bottom-up, the mask's set bits show through.
TEST_F(IcoFileTest, ABitmapImageReadsTopDownWithItsMask) {
    const std::string file = IcoFile(
        {{2, 2, 24, Dib24(2, 2, {0xFF0000, 0x123456, 0x00FF00, 0x0000FF}, {false, true, false, false})}});
    DecodedPicture picture;
    ASSERT_TRUE(Decode(file, picture));
    ASSERT_EQ(picture.Width, 2);
    ASSERT_EQ(picture.Height, 2);
    EXPECT_EQ(PixelsOf(picture),
              (std::vector<std::uint32_t>{0xFFFF0000u, 0x00123456u, 0xFF00FF00u, 0xFF0000FFu}));
}

TEST_F(IcoFileTest, A32BitImageKeepsItsAlphaAndIgnoresItsMask) {
    const std::vector<std::uint32_t> pixels = {0x80FF0000u, 0xFF00FF00u, 0x00000000u, 0x400000FFu};
    DecodedPicture picture;
    ASSERT_TRUE(Decode(IcoFile({{2, 2, 32, Dib32(2, 2, pixels)}}), picture));
    EXPECT_EQ(PixelsOf(picture), pixels);
}

// Our own 256-colour icon data behind a directory and header written from the layout.
TEST_F(IcoFileTest, OurOwn256ColourIconReadsBack) {
    TImg image(32, 32);
    image.Fill(0xFF4080C0u);
    image.Row(0)[0] = 0;              // transparent
    image.Row(31)[31] = 0xFFFFFFFFu;  // another cube colour
    std::array<std::uint8_t, kIcon256Bytes> encoded{};
    ASSERT_TRUE(image.EncodeIcon256(encoded.data()));
    const std::string data = InfoHeader(32, 32, 8, 256) + std::string(encoded.begin(), encoded.end());
    DecodedPicture picture;
    ASSERT_TRUE(Decode(IcoFile({{32, 32, 8, data}}), picture));
    ASSERT_EQ(picture.Width, 32);
    ASSERT_EQ(picture.Height, 32);
    EXPECT_EQ(picture.Pixels[0] >> 24, 0u);
    EXPECT_EQ(picture.Pixels[1], 0xFF4080C0u);
    EXPECT_EQ(picture.Pixels[32 * 32 - 1], 0xFFFFFFFFu);
}

TEST_F(IcoFileTest, TheLargestImageIsChosenAndPngImagesRead) {
    TImg large(48, 40);
    large.Fill(0x80102030u);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(EncodePng(large, true, png));
    const std::string small =
        Dib24(2, 2, {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000}, std::vector<bool>(4, false));
    DecodedPicture picture;
    ASSERT_TRUE(
        Decode(IcoFile({{2, 2, 24, small}, {48, 40, 32, std::string(png.begin(), png.end())}}), picture));
    EXPECT_EQ(picture.Width, 48);
    EXPECT_EQ(picture.Height, 40);
    EXPECT_EQ(picture.Pixels[0], 0x80102030u);
}

TEST_F(IcoFileTest, DamagedFilesAreRefused) {
    const std::string good = IcoFile({{2, 2, 24, Dib24(2, 2, {0, 0, 0, 0}, std::vector<bool>(4, false))}});
    std::string wrongType = good;
    wrongType[2] = 3;
    std::string noImages = good;
    noImages[4] = 0;
    std::string offsetPast = good;
    offsetPast[18] = static_cast<char>(0xF0);
    std::string hugeWidth = good;
    hugeWidth[22 + 5] = 0x20;                                  // 8194 pixels wide
    const std::string cut = good.substr(0, good.size() - 12);  // colour rows cut short
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"directory only", good.substr(0, 6)},
        {"wrong type", wrongType},
        {"no images", noImages},
        {"entry past the end", offsetPast},
        {"wider than an icon", hugeWidth},
        {"colour rows cut short", cut},
        {"a PNG signature alone", IcoFile({{16, 16, 32, "\x89PNG\r\n\x1a\n"}})},
    };
    for (const auto& c : cases) {
        DecodedPicture picture;
        EXPECT_FALSE(Decode(c.bytes, picture)) << c.what;
        EXPECT_EQ(picture.Pixels, nullptr) << c.what;
    }
}

// The board's transparency: the key is the first value no pixel drawn over black has, so black
// pixels stay; a soft pixel is drawn over the key and becomes opaque.
TEST_F(IcoFileTest, TheKeyAvoidsTheIconsOwnColours) {
    DecodedPicture picture;
    picture.Width = 4;
    picture.Height = 1;
    picture.Pixels = NewPixelBuffer(4, 1);
    const std::uint32_t pixels[4] = {0xFF000000u, 0x00ABCDEFu, 0x80FFFFFFu, 0xFF000002u};
    std::copy(pixels, pixels + 4, picture.Pixels.get());
    KeyIconTransparency(picture);
    // Values 0 and 2 are taken (and the transparent pixel drawn over black gives 0): the key is 1.
    EXPECT_EQ(picture.Pixels[0], 0xFF000000u);
    EXPECT_EQ(picture.Pixels[1], 0x00000001u);
    EXPECT_EQ(picture.Pixels[2], 0xFF808080u);
    EXPECT_EQ(picture.Pixels[3], 0xFF000002u);
}

TEST_F(IcoFileTest, AnIconFileThatIsABitmapTakesItsCornerColourAsTransparent) {
    // A 2 x 2 24-bit bitmap file written from the layout: top row grey, blue; bottom row green,
    // grey.  Rows are stored bottom first, 6 bytes padded to 8.
    std::string bmp = "BM";
    U32(bmp, 14 + 40 + 16);
    U32(bmp, 0);
    U32(bmp, 14 + 40);
    U32(bmp, 40);
    U32(bmp, 2);
    U32(bmp, 2);
    U16(bmp, 1);
    U16(bmp, 24);
    for (int i = 0; i < 6; ++i) U32(bmp, 0);
    for (const auto& row : {std::vector<std::uint32_t>{0x00FF00, 0x808080}, {0x808080, 0x0000FF}}) {
        for (std::uint32_t c : row) {
            U8(bmp, c);
            U8(bmp, c >> 8);
            U8(bmp, c >> 16);
        }
        U16(bmp, 0);
    }
    const std::unique_ptr<TImg> image = LoadIconPicture(Write("corner.ico", bmp));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->Width, 2);
    EXPECT_EQ(image->Row(0)[0], 0u);           // top-left, grey
    EXPECT_EQ(image->Row(0)[1], 0xFF0000FFu);  // top-right
    EXPECT_EQ(image->Row(1)[0], 0xFF00FF00u);
    EXPECT_EQ(image->Row(1)[1], 0u);  // grey too

    // "BM" that is no bitmap goes the icon way, and is no icon either.
    EXPECT_EQ(LoadIconPicture(Write("fake.ico", "BMnothing")), nullptr);
    EXPECT_EQ(LoadIconPicture(folder + "/missing.ico"), nullptr);
}

}  // namespace
}  // namespace tallisk
