// Filling image parts from a camera recording and from GIF files written byte by byte.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ImagePagesTestEnv.h"
#include "container/MemoryStream.h"
#include "kinds/ImageObjDataGif.h"
#include "parts/Obj.h"

namespace tallisk::test {
namespace image_draw_import_test {

// --- GIF files by hand: header, logical screen, a 4-entry palette, then the blocks. ---

struct GifFrameSpec {
    // Position and size are in canvas pixels. The defaults give one pixel at the top left corner,
    // but indexes starts empty, so a spec must supply width * height entries itself.
    std::int32_t left = 0, top = 0, width = 1, height = 1;
    std::vector<std::uint8_t> indexes;  // rows from the top
    // When false, no graphic control block is written for the frame, and disposal, delay and
    // transparent have no effect on the file.
    bool control = true;
    // The code applied after the frame has been shown: 1 leaves the canvas, 2 clears, 3 brings
    // back what was there before the frame.
    std::int32_t disposal = 0;
    // In hundredths of a second, the GIF unit: 5 is expected back as a page time of 50 ms.
    std::int32_t delay = 0;
    // A palette index whose pixels are not drawn. A negative value clears the transparency flag,
    // so index 0 can still be an ordinary colour.
    std::int32_t transparent = -1;
    // indexes stays in display order even when this is set; GifFile rearranges the rows while
    // writing.
    bool interlaced = false;
};

// LZW image data with a minimum code size of 2 and a clear code before every index, so that
// every code is 3 bits wide: clear 4, end 5.
std::string LzwData(const std::vector<std::uint8_t>& indexes) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t acc = 0;
    int bits = 0;
    // Codes are packed from the low bits up. For the single index 1 the codes 4, 1, 5 give 4 + (1
    // << 3) + (5 << 6) = 0x14C, stored as the bytes 4C 01.
    auto put = [&](std::uint32_t code) {
        acc |= code << bits;
        bits += 3;
        // Fewer than 8 bits are left over from the call before, so 3 more complete at most one
        // byte and the next shift stays small.
        while (bits >= 8) {
            bytes.push_back(static_cast<std::uint8_t>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (std::uint8_t index : indexes) {
        // The clear code empties the decoder's table, so it never grows far enough to need 4-bit
        // codes. Indexes must stay within 0 to 3, because 4 and 5 are the control codes.
        put(4);
        put(index);
    }
    put(5);
    // The end code seldom finishes on a byte boundary; without this step its last bits would be
    // lost. The unused high bits stay zero.
    if (bits > 0) bytes.push_back(static_cast<std::uint8_t>(acc & 0xFF));
    ByteWriter out;
    out.U8(2);
    // GIF image data is split into blocks of a length byte and up to 255 bytes, so 300 bytes
    // become blocks of 255 and 45. The zero length written after the loop ends the data.
    for (std::size_t at = 0; at < bytes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, bytes.size() - at);
        out.U8(static_cast<std::uint8_t>(n));
        out.Raw(std::string(reinterpret_cast<const char*>(bytes.data() + at), n));
    }
    out.U8(0);
    return out.Bytes();
}

// Without loops the file has no repeat block, and without palette it has no colour table at all,
// since frames never bring one of their own.
std::string GifFile(std::int32_t width, std::int32_t height, const std::vector<GifFrameSpec>& frames,
                    std::optional<std::uint16_t> loops = std::nullopt, bool palette = true) {
    ByteWriter w;
    w.Raw("GIF89a").U16(static_cast<std::uint16_t>(width)).U16(static_cast<std::uint16_t>(height));
    // 0x80 announces a global palette and the low bits 1 give its size as 2 << 1 = 4 entries,
    // matching the 12 bytes written next. The two zeros are background index and aspect ratio.
    w.U8(palette ? 0x81 : 0x00).U8(0).U8(0);
    // Palette: black, red, green, blue.
    if (palette) w.Raw(std::string("\x00\x00\x00\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 12));
    // The application block that carries the repeat count: an 11-byte identifier, then a 3-byte
    // block holding 1 and the count, then the closing zero. It has to come before the first frame.
    if (loops) w.U8(0x21).U8(0xFF).U8(11).Raw("NETSCAPE2.0").U8(3).U8(1).U16(*loops).U8(0);
    for (const GifFrameSpec& f : frames) {
        if (f.control) {
            // Disposal sits from bit 2 upwards and bit 0 says that the transparent index counts:
            // disposal 2 with a transparent index gives 2 << 2 | 1 = 9.
            const int packed = f.disposal << 2 | (f.transparent >= 0 ? 1 : 0);
            w.U8(0x21)
                .U8(0xF9)
                .U8(4)
                .U8(static_cast<std::uint8_t>(packed))
                .U16(static_cast<std::uint16_t>(f.delay));
            // The index byte has a fixed place in the block, so a 0 fills it when there is no
            // transparency; the cleared flag makes readers ignore it.
            w.U8(static_cast<std::uint8_t>(f.transparent >= 0 ? f.transparent : 0)).U8(0);
        }
        w.U8(0x2C).U16(static_cast<std::uint16_t>(f.left)).U16(static_cast<std::uint16_t>(f.top));
        w.U16(static_cast<std::uint16_t>(f.width)).U16(static_cast<std::uint16_t>(f.height));
        // 0x40 marks interlaced rows. The bit for a local palette, 0x80, is never set, so the
        // frame depends on the global one.
        w.U8(f.interlaced ? 0x40 : 0x00);
        std::vector<std::uint8_t> stored = f.indexes;
        if (f.interlaced) {
            stored.clear();
            // Interlaced files store rows 0, 8, 16 and so on first, then 4, 12, then 2, 6, 10,
            // then the odd rows. A frame 5 rows high is stored in the order 0, 4, 2, 1, 3.
            const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < f.height; y += step[pass])
                    for (int x = 0; x < f.width; ++x)
                        stored.push_back(f.indexes[static_cast<std::size_t>(y * f.width + x)]);
        }
        w.Raw(LzwData(stored));
    }
    w.U8(0x3B);
    return w.Bytes();
}

// The ARGB values of the palette that GifFile writes: index 0 is black, 1 red, 2 green, 3 blue,
// all opaque.
constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kBlack = 0xFF000000;

class ImageImport : public ::testing::Test {
protected:
    std::string Page(const TObj& part, std::int32_t n) { return ImageEnv::Page(part, n); }
    // Passes the size along with the pointer, as the file contains zero bytes. The result is the
    // number of pages, 0 for an unreadable file or -1 after a cancel.
    std::int32_t Load(TObj& part, const std::string& bytes) {
        return TImageObjData::LoadAnimatedGifFromMemory(
            part, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    // Page n's pixels as the part shows them.
    std::string Shown(TObj& part, std::int32_t n) {
        // Uses the part's present size, which a load may have changed. A page that cannot be read
        // gives an empty string, so the comparison fails instead of a missing image being
        // dereferenced.
        auto image = ImageData(part).ReadPageImage(n, part.Width, part.Height);
        return image ? ImageBytes(*image) : std::string();
    }

    ImageEnv env;
};

TEST_F(ImageImport, GifFramesBecomePagesOnOneCanvas) {
    TObj& part = env.AddImage("gif", 32, 32);
    // The second frame covers (1, 0) and (2, 0) with indexes 2 and 0, of which 0 is transparent:
    // one pixel turns green and the other keeps the red of the first frame.
    const std::string file = GifFile(3, 2,
                                     {
                                         {0, 0, 3, 2, {1, 1, 1, 1, 1, 1}, true, 0, 0, -1},
                                         {1, 0, 2, 1, {2, 0}, true, 0, 5, 0},
                                     },
                                     0x0103);
    EXPECT_EQ(Load(part, file), 2);
    EXPECT_EQ(part.Width, 3);
    EXPECT_EQ(part.Height, 2);
    EXPECT_EQ(part.PageCount(), 2);
    EXPECT_EQ(Shown(part, 0), Fill(6, kRed));
    // The transparent index leaves the canvas as it was.
    EXPECT_EQ(Shown(part, 1), PixelBytes({kRed, kGreen, kRed, kRed, kRed, kRed}));
    EXPECT_EQ(part.GetPageTime(0), 100) << "a zero delay shows for 100 ms";
    EXPECT_EQ(part.GetPageTime(1), 50);
    EXPECT_EQ(part.GetMouseMode(), 4);
    // The file asks for 0x0103 = 259 repeats; the expected count is its low byte, 3.
    EXPECT_EQ(part.Settings.AnimCount(), 3);
    EXPECT_EQ(part.GetPageAnimEffect(1), 0);
}

// Saved and read back, the board gives the part the pages it stored: every page carries its id
// from the load on, a GIF of one frame as well as one of several.
TEST_F(ImageImport, GifPagesReadBackAsTheyWereStored) {
    for (const std::size_t frames : {std::size_t{1}, std::size_t{2}}) {
        TObj& part = env.AddImage("gif", 3, 2);
        const std::vector<GifFrameSpec> specs(frames, GifFrameSpec{0, 0, 3, 2, {1, 1, 1, 1, 1, 1}});
        ASSERT_EQ(Load(part, GifFile(3, 2, specs)), static_cast<std::int32_t>(frames));
        // The page texts are collected before saving, so the comparison is with what the load
        // itself assigned and not with something the save filled in.
        std::vector<std::string> stored;
        for (const TPageEntry& page : part.PageList) stored.push_back(page.Text);
        TMemoryStream stream;
        ASSERT_EQ(env.board->SaveToStream(stream, 100), 0);
        TObj reread(stream);
        const TObj* again = reread.FindChildByPath(part.Name);
        ASSERT_NE(again, nullptr) << frames;
        std::vector<std::string> read;
        for (const TPageEntry& page : again->PageList) read.push_back(page.Text);
        EXPECT_EQ(read, stored) << frames << " frames";
    }
}

TEST_F(ImageImport, DisposalRestoresOrClearsTheCanvasForTheNextFrame) {
    struct Case {
        std::int32_t disposal;
        std::string third;
    };
    // Disposal takes effect after the second frame has been shown, so page 1 is the same in all
    // cases and the third page differs. For 2 the whole canvas is expected clear, not just the one
    // pixel that the frame covered.
    const Case cases[] = {
        {3, PixelBytes({kRed, kRed, kRed, kRed, kRed, kBlue})},
        {2, PixelBytes({0, 0, 0, 0, 0, kBlue})},
        {1, PixelBytes({kGreen, kRed, kRed, kRed, kRed, kBlue})},
    };
    for (const Case& c : cases) {
        TObj& part = env.AddImage("gif", 3, 2);
        const std::string file = GifFile(3, 2,
                                         {
                                             {0, 0, 3, 2, {1, 1, 1, 1, 1, 1}},
                                             {0, 0, 1, 1, {2}, true, c.disposal},
                                             {2, 1, 1, 1, {3}},
                                         });
        ASSERT_EQ(Load(part, file), 3);
        EXPECT_EQ(Shown(part, 1), PixelBytes({kGreen, kRed, kRed, kRed, kRed, kRed})) << c.disposal;
        EXPECT_EQ(Shown(part, 2), c.third) << c.disposal;
    }
}

TEST_F(ImageImport, InterlacedRowsComeBackInOrder) {
    TObj& part = env.AddImage("gif", 3, 2);
    // Each row has its own colours, so a wrong order shows: the file holds rows 0, 4, 2, 1, 3,
    // which read straight through would be black, red, green, red, blue.
    GifFrameSpec frame{0, 0, 2, 5, {0, 0, 1, 1, 2, 2, 3, 3, 1, 1}};
    frame.interlaced = true;
    ASSERT_EQ(Load(part, GifFile(2, 5, {frame})), 1);
    EXPECT_EQ(Shown(part, 0),
              PixelBytes({kBlack, kBlack, kRed, kRed, kGreen, kGreen, kBlue, kBlue, kRed, kRed}));
}

TEST_F(ImageImport, TheScreenIsLimitedAndFramesAreCutToIt) {
    TObj& part = env.AddImage("gif", 3, 2);
    // The canvas is cut from 20000 to 10000 columns. The frame spans columns 9998 to 10001, so its
    // first two pixels remain, and column 9999 shows the second one, green.
    ASSERT_EQ(Load(part, GifFile(20000, 2, {{9998, 0, 4, 1, {1, 2, 3, 1}}})), 1);
    EXPECT_EQ(part.Width, 10000);
    EXPECT_EQ(part.Height, 2);
    EXPECT_EQ(ImageData(part).GetPixel(9999, 0), kGreen);
}

TEST_F(ImageImport, UnreadableFilesGiveZeroAndChangeNothing) {
    TObj& part = env.AddImage("gif", 3, 2);
    EXPECT_EQ(Load(part, "not a picture"), 0);
    // Nine bytes end in the middle of the screen size, after the signature has already been
    // accepted.
    EXPECT_EQ(Load(part, GifFile(3, 2, {}).substr(0, 9)), 0);
    EXPECT_EQ(TImageObjData::LoadAnimatedGif(part, env.folder + "/missing.gif"), 0);
    EXPECT_EQ(part.Width, 3);
    EXPECT_EQ(part.PageCount(), 1);
}

TEST_F(ImageImport, AFileBreakingOffKeepsTheFramesRead) {
    TObj& part = env.AddImage("gif", 3, 2);
    const std::string file =
        GifFile(2, 2, {{0, 0, 2, 2, {1, 1, 1, 1}}, {0, 0, 2, 2, {2, 2, 2, 2}}, {0, 0, 2, 2, {3, 3, 3, 3}}});
    // Cut inside the third frame's image data.
    const std::string cut = file.substr(0, file.size() - 4);
    // The cut removes the trailer, the closing zero and two of the third frame's four data bytes.
    // Whether that partial frame becomes a page is left open; the two complete ones must be there.
    EXPECT_GE(Load(part, cut), 2);
    EXPECT_EQ(Shown(part, 1), Fill(4, kGreen));
}

TEST_F(ImageImport, CancellingKeepsThePagesLoadedSoFar) {
    TObj& part = env.AddImage("gif", 3, 2);
    const std::string file =
        GifFile(2, 2, {{0, 0, 2, 2, {1, 1, 1, 1}}, {0, 0, 2, 2, {2, 2, 2, 2}}, {0, 0, 2, 2, {3, 3, 3, 3}}});
    const CancellingProgress user(2);
    // The result -1 reports the cancel, yet the pages finished before it are not taken back.
    EXPECT_EQ(Load(part, file), -1);
    EXPECT_EQ(part.PageCount(), 2);
    EXPECT_EQ(Shown(part, 1), Fill(4, kGreen));
}

TEST_F(ImageImport, AFrameWithoutPaletteIsReportedAndDrawnBlack) {
    TObj& part = env.AddImage("gif", 3, 2);
    EXPECT_EQ(Load(part, GifFile(2, 2, {{0, 0, 2, 2, {1, 2, 3, 0}}}, std::nullopt, false)), 1);
    EXPECT_EQ(env.ui.boxes.Texts(), (std::vector<std::string>{"GIFImageのパレット所得に失敗しました。"}));
    // Indexes 1, 2, 3 and 0 all come out opaque black, so the frame still counts as a page.
    EXPECT_EQ(Shown(part, 0), Fill(4, kBlack));
}

TEST_F(ImageImport, GifFromAFile) {
    TObj& part = env.AddImage("gif", 3, 2);
    const std::string path = env.folder + "/two.gif";
    {
        // Binary mode keeps line-end translation away from the bytes, and the enclosing block
        // closes the stream so that the data is on disk before the load opens it.
        std::ofstream out(path, std::ios::binary);
        out << GifFile(2, 2, {{0, 0, 2, 2, {1, 2, 3, 0}}, {0, 0, 1, 1, {3}}});
    }
    EXPECT_EQ(TImageObjData::LoadAnimatedGif(part, path), 2);
    EXPECT_EQ(Shown(part, 0), PixelBytes({kRed, kGreen, kBlue, kBlack}));
}

// --- camera recordings ---

struct FakeRunClock final : TImageKindServicesNone {
    // Supplies the present tick, which gives the last recorded frame its end; no later frame
    // exists to measure against.
    std::optional<std::int32_t> RunTickCount() override { return ticks; }
    std::optional<std::int32_t> ticks;
};

TEST_F(ImageImport, CameraFramesReplaceThePagesAndKeepTheDisplayedSize) {
    FakeRunClock clock;
    clock.ticks = 600;
    SetImageKindServices(&clock);
    TObj& part = env.AddImage("cam", 640, 480, 2);
    const std::uint32_t colours[3] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
        // The loader gets no picture data as an argument: it finds frame i under the part's path
        // followed by !rec and i, so these files must be written first.
        TVFile frame(&env.Container(), part.GetPath() + "!rec" + std::to_string(i));
        Solid(320, 240, colours[i]).SaveStored(frame, 100);
    }
    // Height in the upper 16 bits, width in the lower 16.
    const std::int32_t size = 240 * 65536 + 320;
    // Frames 2 s apart (200 ticks); the last one ends at the run's present tick.
    ImageData(part).LoadCameraRecording({100, 300, 350}, {size, size, size}, nullptr);
    // The services pointer refers to a local clock, so it is withdrawn before the first ASSERT,
    // which could leave the test early.
    SetImageKindServices(nullptr);

    EXPECT_EQ(part.Width, 320);
    EXPECT_EQ(part.Height, 240);
    // The part was 640 wide and the frames are 320, so a scale of 640 / 320 = 2 keeps the size on
    // screen.
    EXPECT_DOUBLE_EQ(part.ScaleX, 2);
    EXPECT_DOUBLE_EQ(part.ScaleY, 2);
    ASSERT_EQ(part.PageCount(), 3);
    // A tick is 10 ms. The gaps are 200, 50 and 600 - 350 = 250 ticks, that is 2000, 500 and 2500
    // ms; the expected times stop at 1000 ms.
    EXPECT_EQ(part.GetPageTime(0), 1000);
    EXPECT_EQ(part.GetPageTime(1), 500);
    EXPECT_EQ(part.GetPageTime(2), 1000);
    for (int i = 0; i < 3; ++i) {
        part.SetPagePos(i);
        EXPECT_EQ(ImageData(part).GetPixel(10, 10), colours[i]) << i;
        // The recording's own file may be either gone or empty after the import; both count as
        // released.
        EXPECT_FALSE(env.Container().HasFile(part.GetPath() + "!rec" + std::to_string(i)) &&
                     !env.Read(part.GetPath() + "!rec" + std::to_string(i)).empty())
            << i;
    }
    EXPECT_EQ(part.GetMouseMode(), 0);
    EXPECT_FALSE(part.Children.empty()) << "the page controls are made";
    EXPECT_EQ(part.Settings.AnimModeCode(), 3);
    EXPECT_EQ(part.Settings.AutoZeroPage(), 1);
}

TEST_F(ImageImport, CameraFramesOfAnotherSizeAreResampledToThePart) {
    TObj& part = env.AddImage("cam", 4, 4);
    // The second frame is half as large as the part. It is one solid colour, so resampling cannot
    // change its value, and (2, 2) lies outside the original 2 x 2 picture.
    const std::int32_t sizes[2] = {4 * 65536 + 4, 2 * 65536 + 2};
    {
        TVFile first(&env.Container(), part.GetPath() + "!rec0");
        Solid(4, 4, kRed).SaveStored(first, 100);
        TVFile second(&env.Container(), part.GetPath() + "!rec1");
        Solid(2, 2, kBlue).SaveStored(second, 100);
    }
    ImageData(part).LoadCameraRecording({0, 10}, {sizes[0], sizes[1]}, nullptr);
    EXPECT_EQ(part.Width, 4);
    ASSERT_EQ(part.PageCount(), 2);
    part.SetPagePos(1);
    EXPECT_EQ(ImageData(part).GetPixel(2, 2), kBlue);
    EXPECT_EQ(part.GetPageTime(0), 100);
}

}  // namespace image_draw_import_test
}  // namespace tallisk::test
