// Pictures and movies of a board: the stored choices, the size lists, numbered file names, the BMP
// and GIF layouts written by hand, still files of every format, GIF animations timed by the real
// run engine, the AVI split plan and movies read back through libav.
#include <gif_lib.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <filesystem>
#include <fstream>

#include "MediaEnv.h"
#include "common/Globals.h"
#include "container/PFile.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "media/ExportBoard.h"
#include "media/SaveAVICore.h"
#include "media/SaveImageCore.h"
#include "media/SaveWMVCore.h"
#include "media/Soundobjdata.h"
#include "media/forms/ExportLinks.h"
#include "parts/Obj.h"
#include "run/RunStartup.h"
#include "run/SimMain.h"

namespace tallisk::test {
namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes. A file that cannot be opened gives an empty string, so callers
// check the size before they look at offsets.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The last extension picks the loader, and whatever is neither .png nor .bmp goes to the JPEG
// reader, which covers both .jpg and .jpeg. The path must contain a dot: without one, rfind
// returns npos and substr throws.
bool LoadAny(TImg& image, const std::string& path) {
    const std::string ext = path.substr(path.rfind('.'));
    if (ext == ".png") return image.LoadPngFile(path);
    if (ext == ".bmp") return image.LoadBmpFile(path);
    return image.LoadJpegFile(path);
}

// Takes ints so that characters and values such as 0x80 can stand in one braced list without
// narrowing errors. The cast keeps the low eight bits of each.
std::vector<std::uint8_t> Vec(std::initializer_list<int> bytes) {
    std::vector<std::uint8_t> v;
    for (int b : bytes) v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

// What a movie file holds, read back with libavformat.
struct MovieInfo {
    // The defaults double as the result for a file that cannot be opened. An empty audioCodec also
    // means that no audio stream was found.
    std::string videoCodec, audioCodec;
    int width = 0, height = 0, frames = 0, sampleRate = 0, channels = 0;
    std::int64_t audioBytes = 0;
};

// Counts packets without decoding them: frames is the number of video packets, and audioBytes the
// payload as stored in the file. That payload equals the sample data for PCM but not for a
// compressed codec.
MovieInfo ReadMovie(const std::string& path) {
    MovieInfo info;
    // Must start as null, because avformat_open_input allocates the context itself when it is
    // given a null pointer.
    AVFormatContext* f = nullptr;
    if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0) return info;
    avformat_find_stream_info(f, nullptr);
    for (unsigned i = 0; i < f->nb_streams; ++i) {
        const AVCodecParameters* p = f->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            info.videoCodec = avcodec_get_name(p->codec_id);
            info.width = p->width;
            info.height = p->height;
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            info.audioCodec = avcodec_get_name(p->codec_id);
            info.sampleRate = p->sample_rate;
            info.channels = p->ch_layout.nb_channels;
        }
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(f, packet) >= 0) {
        if (f->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            ++info.frames;
        else
            info.audioBytes += packet->size;
        // Each successful read hands the packet a new reference to its data, which has to be
        // released before the packet is used for the next read.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&f);
    return info;
}

// A GIF read back with giflib: its frames with their delays (hundredths) and the loop extension.
struct GifInfo {
    bool opened = false;
    int width = 0, height = 0, colours = 0;
    std::vector<int> delays;
    int repeat = -1;  // -1: no loop extension
};

// Opened becomes true after the whole file has been parsed, so a file with a valid header but
// broken image data still counts as unopened. The handle is closed on both of those paths.
GifInfo ReadGif(const std::string& path) {
    GifInfo info;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return info;
    if (DGifSlurp(gif) == GIF_OK) {
        info.opened = true;
        info.width = gif->SWidth;
        info.height = gif->SHeight;
        // A GIF may have no global colour table, in which case the pointer is null and the count
        // stays 0.
        info.colours = gif->SColorMap ? gif->SColorMap->ColorCount : 0;
        for (int i = 0; i < gif->ImageCount; ++i) {
            GraphicsControlBlock gcb;
            DGifSavedExtensionToGCB(gif, i, &gcb);
            info.delays.push_back(gcb.DelayTime);
        }
        // The loop extension comes before the first image, which keeps it among its own blocks.
        const SavedImage* first = gif->ImageCount > 0 ? &gif->SavedImages[0] : nullptr;
        // giflib keeps the application name and its data in neighbouring blocks, so the loop looks
        // at pairs and stops one short of the end. In the data block byte 0 is the sub-block's id,
        // and bytes 1 and 2 are the repeat count, low byte first. A null first image ends the loop
        // at once.
        for (int i = 0; first && i + 1 < first->ExtensionBlockCount; ++i) {
            const ExtensionBlock& b = first->ExtensionBlocks[i];
            const ExtensionBlock& data = first->ExtensionBlocks[i + 1];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && data.ByteCount >= 3)
                info.repeat = data.Bytes[1] | data.Bytes[2] << 8;
        }
    }
    DGifCloseFile(gif, &error);
    return info;
}

// Gives each test a temporary folder, the registered image and sound kinds and a board built on
// demand. The process id in the folder's name keeps test processes that run side by side from
// deleting each other's files.
class ExportTest : public ::testing::Test {
protected:
    ExportTest() {
        folder = (fs::temp_directory_path() / ("tallisk-export-" + std::to_string(::getpid()))).string();
        fs::create_directories(folder);
        RegisterImageKind();
        RegisterSoundKind();
    }
    ~ExportTest() override {
        // The board has to go while its kinds are still registered. Left to the member's own
        // destruction, it would go after this body, when both kinds are already unregistered.
        board.reset();
        UnregisterSoundKind();
        UnregisterKindData(KindImage);
        UnregisterKindData(KindImage8);
        fs::remove_all(folder);
    }
    // A board of `pages` pages, each filled by a picture of its own colour, `pageMs` per page.
    TObj& Board(std::int32_t width, std::int32_t height, std::int32_t pages, std::int32_t pageMs = 1000) {
        // Replaces and destroys any board from an earlier call, so a reference returned before is
        // dead from here on.
        board = std::make_unique<TObj>(nullptr, "board", KindImage, 0);
        board->SetSize(width, height, nullptr);
        // A new board already has one page, so the loop starts at 1: three pages take two
        // insertions.
        for (std::int32_t p = 1; p < pages; ++p) board->InsertPage(p, std::to_string(p), -1);
        board->Settings.SetDefaultPageTime(pageMs);
        for (std::int32_t p = 0; p < pages; ++p) board->SetPageTime(p, pageMs);
        for (std::int32_t p = 0; p < pages; ++p) {
            // Passing the board as parent makes the part one of its Children, and the last
            // argument puts it on page p.
            auto* part = new TObj(board.get(), "page" + std::to_string(p), KindImage, p);
            part->SetSize(width, height, nullptr);
            part->KindData->SetPageImage(0, Solid(width, height, Colour(p)), nullptr);
        }
        return *board;
    }
    // Opaque ARGB values that repeat after four pages: page 4 has the colour of page 0. A test
    // with more pages needs another way to tell them apart.
    static std::uint32_t Colour(std::int32_t page) {
        static const std::uint32_t colours[] = {0xFFE02020u, 0xFF20C040u, 0xFF2040E0u, 0xFFE0E020u};
        return colours[page % 4];
    }
    static TImg Solid(std::int32_t w, std::int32_t h, std::uint32_t colour) {
        TImg image(w, h);
        image.Fill(colour);
        return image;
    }
    std::string Path(const std::string& name) const { return folder + "/" + name; }

    MediaEnv media;
    std::string folder;
    std::unique_ptr<TObj> board;
};

// Each entry after the first three has a fixed height and a width rounded to the nearest pixel:
// 240 rows of a 1280x720 board give 426.67, shown as 427, while 480 rows give 853.33, shown as
// 853.
TEST(ExportRules, SizeListFollowsTheBoardsAspect) {
    EXPECT_EQ(ExportSizeEntries(1280, 720),
              (std::vector<std::string>{"今のｻｲｽﾞ", "２倍ｻｲｽﾞ", "1/2ｻｲｽﾞ", "213x120", "427x240", "853x480",
                                        "1067x600"}));
    EXPECT_EQ(ExportSizeEntries(640, 480)[5], "640x480");
    // Entry 0 takes the board's size and ignores the fields. Entries 1 and 2 work on the fields,
    // halving rounds down and the result is at least 1: 301 gives 150, 3 gives 1 and 0 gives 1.
    // The other entries give the size they name.
    struct Case {
        int index;
        const char* entry;
        int fieldW, fieldH, w, h;
    } cases[] = {
        {0, "今のｻｲｽﾞ", 10, 10, 1280, 720}, {1, "２倍ｻｲｽﾞ", 300, 200, 600, 400},
        {2, "1/2ｻｲｽﾞ", 301, 3, 150, 1},     {2, "1/2ｻｲｽﾞ", 0, 0, 1, 1},
        {5, "853x480", 0, 0, 853, 480},
    };
    for (const Case& c : cases) {
        std::int32_t w, h;
        SizeOfEntry(c.index, c.entry, c.fieldW, c.fieldH, 1280, 720, w, h);
        EXPECT_EQ(w, c.w) << c.entry;
        EXPECT_EQ(h, c.h) << c.entry;
    }
    std::int32_t w, h;
    // The true flag limits the height to 480 rows and scales the width along: 1280 x 480 / 960 =
    // 640. Here the width is cut, not rounded as in the size list: 641 x 480 / 481 is 639.67 and
    // gives 639.
    MovieSize(1280, 960, true, w, h);
    EXPECT_EQ(std::pair(w, h), std::pair(640, 480));
    MovieSize(1280, 960, false, w, h);
    EXPECT_EQ(std::pair(w, h), std::pair(1280, 960));
    MovieSize(641, 481, true, w, h);
    EXPECT_EQ(std::pair(w, h), std::pair(639, 480));
}

TEST(ExportRules, NumberedNamesLoseAnOldNumberAndKeepThreeDigits) {
    // An underscore at the end goes together with the digits after it, even when there are none. A
    // number without an underscore stays, and so does an underscore followed by a letter.
    const std::pair<const char*, const char*> bases[] = {
        {"/d/pic_007", "/d/pic"}, {"/d/pic_", "/d/pic"}, {"/d/pic7", "/d/pic7"}, {"/d/a_b", "/d/a_b"}};
    for (const auto& [stripped, base] : bases) EXPECT_EQ(PageSeriesBase(stripped), base) << stripped;
    // Three digits are a minimum width, not a limit: page 1000 gets four digits and no truncation.
    EXPECT_EQ(PageFileName("pic", 0), "pic_000");
    EXPECT_EQ(PageFileName("pic", 42), "pic_042");
    EXPECT_EQ(PageFileName("pic", 1000), "pic_1000");
    // The leading number counts and the text after it is ignored. Text without a number gives 0,
    // the same value as the endless entry.
    EXPECT_EQ(LoopCountOf("0 (連続)"), 0);
    EXPECT_EQ(LoopCountOf("3"), 3);
    EXPECT_EQ(LoopCountOf("abc"), 0);
}

TEST(ExportRules, BmpIsBottomUpWithRowsPaddedToFourBytes) {
    TImg image(3, 2);
    image.Row(0)[0] = 0xFF010203u;  // top left
    image.Row(1)[2] = 0x80A0B0C0u;  // bottom right, alpha dropped
    const std::vector<std::uint8_t> bmp = EncodeBmp24(image);
    const std::uint32_t stride = 12;  // 3 x 3 bytes padded to 12
    ASSERT_EQ(bmp.size(), 54u + stride * 2);
    // The first 30 bytes hold the file size 78 (54 + 2 x 12), the pixel offset 54, the info
    // header's size 40, width 3, height 2, one plane and 24 bits. A positive height is what marks
    // the rows as bottom-up.
    const std::vector<std::uint8_t> header(bmp.begin(), bmp.begin() + 30);
    EXPECT_EQ(header, Vec({'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                           0,   0,   0,  3, 0, 0, 0, 2, 0, 0, 0,  1, 0, 24, 0}));
    // The first stored row is the bottom one: its third pixel is blue, green, red.
    EXPECT_EQ(bmp[54 + 6], 0xC0);
    EXPECT_EQ(bmp[54 + 7], 0xB0);
    EXPECT_EQ(bmp[54 + 8], 0xA0);
    // The top row is stored second, at 54 + 12 = 66, and 0xFF010203 is written there as 03, 02,
    // 01.
    EXPECT_EQ(bmp[54 + stride + 0], 0x03);
    EXPECT_EQ(bmp[54 + stride + 2], 0x01);
}

TEST(ExportRules, GifHeaderSizesItsTableAndLoopsAsAsked) {
    std::uint8_t palette[768] = {};
    palette[0] = 0x11;
    palette[1] = 0x22;
    palette[2] = 0x33;
    // One colour: packed 0x80 and a table of two entries, the second black.
    EXPECT_EQ(GifHeader(5, 4, palette, 1, 1, 0),
              Vec({'G', 'I', 'F', '8', '9', 'a', 5, 0, 4, 0, 0x80, 0, 0, 0x11, 0x22, 0x33, 0, 0, 0}));
    // The low three bits n of the packed byte stand for a table of 2^(n+1) entries, so the colour
    // count is rounded up to a power of two: 3 colours take 4 entries (0x81), 9 take 16 (0x83) and
    // 129 take 256 (0x87).
    const std::pair<int, int> tables[] = {{2, 0x80}, {3, 0x81}, {9, 0x83}, {129, 0x87}, {256, 0x87}};
    for (const auto& [colours, packed] : tables)
        EXPECT_EQ(GifHeader(1, 1, palette, colours, 1, 0)[10], packed);
    const std::vector<std::uint8_t> loopEndless = GifHeader(1, 1, palette, 1, 2, 0);
    // The header alone is 6 signature bytes, 7 screen bytes and a table of two 3-byte entries, 19
    // in all. The loop extension happens to add 19 more.
    ASSERT_EQ(loopEndless.size(), 19u + 19u);
    EXPECT_EQ(std::vector<std::uint8_t>(loopEndless.begin() + 19, loopEndless.end()),
              Vec({0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0}));
    EXPECT_EQ(GifHeader(1, 1, palette, 1, 2, 1).size(), 19u) << "one pass needs no loop extension";
    // The count sits at byte 16 of the extension and holds repeats after the first pass, with 0
    // meaning endless. Three passes are therefore stored as 2, and a single pass has to leave the
    // extension out.
    EXPECT_EQ(GifHeader(1, 1, palette, 1, 2, 3)[19 + 16], 2) << "three passes repeat twice";
    EXPECT_EQ(GifHeader(1, 1, palette, 1, 1, 0).size(), 19u) << "a still picture never loops";
}

TEST(ExportRules, DitherClearsPartialTransparencyInAPattern) {
    // A 4 x 2 image: for pixel i, row y; alpha levels by quarter.
    struct Case {
        // The middle levels keep a quarter, a half and three quarters of the pixels. At 40 the
        // even pixels of the even row stay, at 100 those where pixel number plus row is even, at
        // 150 all but the odd pixels of the odd row. The patterns do not nest: pixel 5 stays at
        // 100 but is cleared at 150.
        std::uint32_t alpha;
        std::vector<bool> kept;  // pixels 0..7
    } cases[] = {
        {200, {1, 1, 1, 1, 1, 1, 1, 1}}, {10, {0, 0, 0, 0, 0, 0, 0, 0}},  {40, {1, 0, 1, 0, 0, 0, 0, 0}},
        {100, {1, 0, 1, 0, 0, 1, 0, 1}}, {150, {1, 1, 1, 1, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        TImg image(4, 2);
        image.Fill(c.alpha << 24 | 0x123456u);
        DitherAlpha(image);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ((image.Row(i / 4)[i % 4] >> 24) != 0, static_cast<bool>(c.kept[i]))
                << "alpha " << c.alpha << " pixel " << i;
    }
    // The pattern follows the pixel's number, not its column: in an odd-width image pixel 3 opens
    // row 1 and is cleared (y 1, i 3, both odd), pixel 4 beside it stays.
    TImg image(3, 2);
    image.Fill(150u << 24);
    DitherAlpha(image);
    EXPECT_EQ(image.Row(1)[0] >> 24, 0u);
    EXPECT_EQ(image.Row(1)[1] >> 24, 150u);
}

TEST(ExportRules, ChangedRectangleOfAFrame) {
    TImg before(8, 6), now(8, 6);
    before.Fill(0xFFFFFFFFu);
    now.Fill(0xFFFFFFFFu);
    EXPECT_TRUE(SameFrame(now, before));
    now.Row(2)[3] = 0xFFFFFFFCu;  // 3 apart: the same picture
    EXPECT_TRUE(SameFrame(now, before));
    now.Row(4)[5] = 0xFF000000u;
    now.Row(1)[2] = 0xFF00FF00u;
    EXPECT_FALSE(SameFrame(now, before));
    // Right and bottom are exclusive. The changes at column 2, row 1 and column 5, row 4 give left
    // 2, top 1, right 5 + 1 and bottom 4 + 1.
    const IntRect r = GifFrameRect(now, before, false);
    EXPECT_EQ(r, (IntRect{2, 1, 6, 5}));
    // A wholly transparent frame still gets a rectangle of one pixel, so the frame written for it
    // has an image and can carry its delay.
    TImg clear(8, 6);
    clear.Fill(0);
    EXPECT_EQ(GifFrameRect(clear, before, true), (IntRect{0, 0, 1, 1}));
}

TEST_F(ExportTest, ChoicesSitAtTheirHeaderOffsets) {
    TObj& b = Board(320, 240, 1);
    TImageExportChoices c;
    // Stored low byte first: 0x06 is the format, 0x1A the 26 frames a second, and the top byte
    // 0x20 gives movie format 2.
    c.Options = 0x20051A06u;
    c.Width = 160;
    c.Height = 120;
    c.BoardWidth = 320;
    c.BoardHeight = 240;
    c.Write(b);
    // A reference, so the checks after the later writes see the new header contents. Of the board
    // width 320, which is 0x140, the byte at 2580 is the low one, 0x40.
    const auto& bytes = b.PFile->Header.Bytes;
    EXPECT_EQ(Vec({bytes[2568], bytes[2569], bytes[2570], bytes[2571], bytes[2572], bytes[2576], bytes[2580],
                   bytes[2584]}),
              Vec({0x06, 0x1A, 0x05, 0x20, 160, 120, 0x40, 240}));
    const TImageExportChoices read = TImageExportChoices::Read(b);
    EXPECT_EQ(read.Format(), 6);
    EXPECT_EQ(read.Fps(), 26);
    EXPECT_TRUE(read.Bit(ChoicePerPage));
    EXPECT_FALSE(read.Bit(ChoiceMasks));
    EXPECT_TRUE(read.Bit(ChoiceGifTransparent));
    EXPECT_EQ(read.MovieFormat(), 2);
    TImageExportChoices zero;
    zero.Write(b);
    EXPECT_EQ(TImageExportChoices::Read(b).Fps(), 10) << "a stored 0 reads as 10 frames a second";
    // The AVI choices start at 2588, right after the four bytes of the board height at 2584.
    // Moving either block would make one overwrite the other.
    TAviExportChoices avi;
    avi.Options = 0x03000F00u;
    avi.Width = 99;
    avi.Write(b);
    EXPECT_EQ(Vec({bytes[2588], bytes[2589], bytes[2591], bytes[2592]}), Vec({0x00, 0x0F, 0x03, 99}));
}

TEST_F(ExportTest, EveryPageBecomesANumberedFileOfItsColour) {
    TObj& b = Board(64, 48, 3);
    struct Case {
        TStillFormat format;
        const char* extension;
        bool jpegLong;
    } cases[] = {{TStillFormat::Png, ".png", false},
                 {TStillFormat::Bmp, ".bmp", false},
                 {TStillFormat::Jpeg, ".jpeg", true},
                 {TStillFormat::Jpeg, ".jpg", false}};
    // Each case has its own extension, so a file left by an earlier case cannot satisfy a later
    // one. The JPEG cases differ in jpegLong, which picks .jpeg or .jpg.
    for (const Case& c : cases) {
        TStillRequest request;
        request.Path = Path("pic_007");
        request.Format = c.format;
        request.PerPage = true;
        request.JpegLong = c.jpegLong;
        request.Width = 0;  // the board's size
        bool error = false;
        ExportStills(b, request, error);
        EXPECT_FALSE(error);
        for (int page = 0; page < 3; ++page) {
            const std::string file = Path("pic_00" + std::to_string(page) + c.extension);
            TImg read(1, 1);
            ASSERT_TRUE(LoadAny(read, file)) << file;
            EXPECT_EQ(read.Width, 64);
            EXPECT_EQ(read.Height, 48);
            // Samples the middle of the 64x48 picture. The tolerance of 8 per channel leaves room
            // for JPEG loss; the alpha byte is not compared.
            const std::uint32_t got = read.Row(24)[32], want = Colour(page);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(static_cast<int>(got >> (8 * ch) & 0xFF),
                            static_cast<int>(want >> (8 * ch) & 0xFF), 8)
                    << file;
        }
        // The old number is stripped before the pages are numbered, so pic_007 yields pic_000 to
        // pic_002 and no file under the requested name itself.
        EXPECT_FALSE(fs::exists(Path("pic_007") + c.extension));
    }
}

TEST_F(ExportTest, MasksGoBesideTheImageAndAStaleMaskIsRemoved) {
    TObj& b = Board(40, 30, 1);
    b.Children[0]->SetSize(20, 30, nullptr);  // the right half is transparent
    TStillRequest request;
    request.Path = Path("m");
    request.Format = TStillFormat::Bmp;
    request.Masks = true;
    bool error = false;
    ExportStills(b, request, error);
    TImg mask(1, 1);
    // The part is placed from the board's centre: 20 columns wide on a board of 40, it covers
    // columns 10 to 29. Column 20 is therefore inside it and column 2 outside.
    ASSERT_TRUE(mask.LoadBmpFile(Path("m_M.bmp")));
    EXPECT_EQ(mask.Row(15)[20] & 0xFFFFFFu, 0xFFFFFFu) << "the part is opaque";
    EXPECT_EQ(mask.Row(15)[2] & 0xFFFFFFu, 0u) << "outside the part nothing shows";
    request.Masks = false;
    // Saving the same path without masks deletes the mask of the earlier save, which would
    // otherwise sit beside an image it no longer belongs to.
    ExportStills(b, request, error);
    EXPECT_FALSE(fs::exists(Path("m_M.bmp")));
    EXPECT_FALSE(error);
}

TEST_F(ExportTest, IconIsTheHeadersIconFileOfTheShownPage) {
    TObj& b = Board(64, 64, 2);
    b.SetPagePos(1);
    TStillRequest request;
    request.Path = Path("icon");
    request.Format = TStillFormat::Icon;
    request.PerPage = true;  // an icon is always one file
    bool error = false;
    ExportStills(b, request, error);
    EXPECT_FALSE(error);
    EXPECT_FALSE(fs::exists(Path("icon_000.ico")));
    const std::string ico = Bytes(Path("icon.ico"));
    // 22 bytes of directory, 40 of bitmap header, 1024 of palette, 1024 of pixels (32 x 32) and
    // 128 of transparency mask (32 rows of 4 bytes) make 2238.
    ASSERT_EQ(ico.size(), 2238u);
    // An icon directory of one 32 x 32 image of 256 colours, its bitmap at byte 22.
    EXPECT_EQ(ico.substr(0, 8), std::string("\0\0\1\0\1\0\x20\x20", 8));
    // The explicit length keeps the zero bytes, at which a plain literal would end. The value is
    // 0x16 = 22, the offset of the bitmap.
    EXPECT_EQ(ico.substr(18, 4), std::string("\x16\0\0\0", 4));
    // The shown page is green: the palette holds its colour.
    const std::string green = "\x40\xC0\x20";  // blue, green, red of 0x20C040
    // The palette starts at 62, after the 22 directory bytes and the 40-byte bitmap header, and
    // has 256 entries of four bytes.
    EXPECT_NE(ico.substr(62, 1024).find(green), std::string::npos);
}

TEST_F(ExportTest, AnUnwritableFolderIsReportedAndTheSaveFails) {
    TObj& b = Board(16, 16, 1);
    TStillRequest request;
    // Neither folder on this path exists, and the save is expected to fail instead of creating
    // them.
    request.Path = Path("missing/folder/x");
    request.Format = TStillFormat::Bmp;
    bool error = false;
    ExportStills(b, request, error);
    EXPECT_TRUE(error);
    // Asserted, not just expected, because the next line reads the first text.
    ASSERT_EQ(media.Ui().boxes.Texts().size(), 1u);
    EXPECT_NE(media.Ui().boxes.Texts()[0].find("ﾌｧｲﾙ保存ｴﾗｰが発生しました。"), std::string::npos);
}

class GifRunTest : public ExportTest {
protected:
    // Runs the board through the engine at its own size, so no scaling blurs the comparison of
    // frames, and reads the result back. Each call writes to the same file, so the returned info
    // is the way to keep an earlier result.
    GifInfo Animate(TObj& b, std::int32_t fps, std::int32_t loop = 0) {
        TExportBoard exported(b);
        TGifRequest request;
        request.Path = Path("run.gif");
        request.Animated = true;
        request.Fps = fps;
        request.LoopCount = loop;
        request.Width = b.Width;
        request.Height = b.Height;
        TSimExportRun run;
        bool error = false;
        SaveAnimatedGif(exported, request, run, error);
        EXPECT_FALSE(error);
        return ReadGif(request.Path);
    }
    // As a member of the derived fixture, the engine is created after the kinds are registered and
    // destroyed before the base destructor releases the board.
    TSimMainF engine;
};

TEST_F(GifRunTest, FramesChangeWithThePagesAndLastUntilTheNextChange) {
    // Pages of 1000 ms at 3 frames a second: samples at 0, 330, 660, 990, 1330 ... ms.  The second
    // page is first seen at 1330 ms, the third at 2330 ms, and the run ends at 3330 ms.
    TObj& b = Board(32, 24, 3);
    const GifInfo gif = Animate(b, 3);
    ASSERT_TRUE(gif.opened);
    EXPECT_EQ(gif.width, 32);
    // The delays add up to 333 hundredths, the 3330 ms at which the run ends: the last frame lasts
    // until the end of the run, not until a further change.
    EXPECT_EQ(gif.delays, (std::vector<int>{133, 100, 100})) << "hundredths between the samples that changed";
    EXPECT_EQ(gif.repeat, 0) << "endless";
}

TEST_F(GifRunTest, AnUnchangedRunIsOneFrameAndAnEmptyRunHasNone) {
    TObj& b = Board(16, 16, 1, 2000);
    // Samples that match the frame before them add no frame but lengthen its delay: one page of
    // 2000 ms gives a single frame of 200 hundredths.
    EXPECT_EQ(Animate(b, 10).delays, std::vector<int>{200});
    TObj& empty = Board(16, 16, 1, 0);
    const GifInfo none = Animate(empty, 10);
    EXPECT_TRUE(none.delays.empty());
}

TEST_F(GifRunTest, APageRangeIsACopyWithItsLayersRenumbered) {
    TObj& b = Board(16, 16, 10);
    for (int page = 0; page < 10; ++page) {
        // Each layer stores its own page number, which lets the copy be traced to its source pages
        // even though the page colours repeat.
        TVFile layer(b.PFile.get(), "DrawData." + std::to_string(page));
        layer.WriteInt(page);
    }
    // The board is set up as the running one while the copy is made. The inner block ends first,
    // so the exported board is destroyed while Root and BoardRunning still hold these values.
    engine.Root = &b;
    BoardRunning = 1;
    {
        TExportBoard exported(b);
        // Both ends are zero-based and included: 2 to 4 gives three pages. Layers DrawData.2 to
        // DrawData.4 become DrawData.0 to DrawData.2, so layer 0 of the copy holds the value 2.
        exported.MakeCopy(2, 4);
        ASSERT_TRUE(exported.HasCopy());
        TObj& copy = exported.Board();
        EXPECT_EQ(copy.PageCount(), 3);
        EXPECT_EQ(copy.Children.size(), 3u);
        for (int page = 0; page < 3; ++page) {
            TVFile layer(copy.PFile.get(), "DrawData." + std::to_string(page));
            layer.Seek(0);
            EXPECT_EQ(layer.ReadInt(), page + 2);
        }
        EXPECT_EQ(b.PageCount(), 10) << "the board itself keeps its pages";
    }
    // BoardRunning is a global, so it has to be put back or the next test in this process would
    // start with a running board.
    BoardRunning = 0;
    engine.Root = nullptr;
}

// The colour of pixel (x, y) of a GIF's first frame.
std::uint32_t FirstFramePixel(const std::string& path, int x, int y) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return 0;
    // Stays 0 when the file or the index cannot be read. A colour that was found has alpha 0xFF,
    // so the two cannot be confused.
    std::uint32_t colour = 0;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
        const SavedImage& frame = gif->SavedImages[0];
        // A frame's own colour table takes precedence over the global one, and either may be
        // missing.
        const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        const int index = frame.RasterBits[y * frame.ImageDesc.Width + x];
        if (map && index < map->ColorCount) {
            const GifColorType& c = map->Colors[index];
            colour = 0xFF000000u | std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
        }
    }
    DGifCloseFile(gif, &error);
    return colour;
}

// A board recording saved as a GIF shows the area chosen in the clip dialog at the chosen size,
// not the whole board squeezed into that size.
TEST_F(GifRunTest, ARecordingsGifShowsTheClipAreaOnly) {
    TObj& b = Board(40, 30, 1);
    auto* left = new TObj(&b, "left", KindImage, 0);
    left->SetSize(20, 30, nullptr);
    left->KindData->SetPageImage(0, Solid(20, 30, Colour(2)), nullptr);
    // Moves the part 10 left of the centred position, from columns 10 to 29 to columns 0 to 19,
    // which is the width of the clip area below.
    left->SetX(-10);
    TRecordingClip clip;
    clip.Width = 20;
    clip.Height = 30;
    clip.Area = {0, 0, 20, 30};
    const std::string path = Path("clip.gif");
    // The run engine's view area reaches the render as the program's start-up installs it.
    TSimMainLinks links(engine);
    platform::SlotOf<TRunViewServices>().installed = &links;
    TExportLinks().SaveGif(b, path, clip);
    // The slot holds a plain pointer to a local object, so it has to be cleared before that object
    // goes out of scope.
    platform::SlotOf<TRunViewServices>().installed = nullptr;
    // Column 15 tells the two outcomes apart. Within the clip area it lies in the left part; with
    // the 40 columns squeezed into 20 it would show board column 30, which has the page's colour.
    const std::uint32_t pixel = FirstFramePixel(path, 15, 15);
    // Compares red, green and blue with a tolerance of 24 each and ignores alpha.
    const auto near = [](std::uint32_t seen, std::uint32_t wanted) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((seen >> shift) & 0xFF) -
                         static_cast<int>((wanted >> shift) & 0xFF)) > 24)
                return false;
        return true;
    };
    EXPECT_TRUE(near(pixel, Colour(2)))
        << std::hex << pixel << ": the right of the area is the left part's colour";
}

TEST_F(GifRunTest, MediaPartsAreHiddenOnlyWhileExporting) {
    TObj& b = Board(16, 16, 1);
    auto* sound = new TObj(&b, "sound", KindSound, 0);
    sound->ExportHidden = 0;
    {
        TExportBoard exported(b);
        // Hiding lasts as long as the exported board: its destructor at the end of this block puts
        // the old value back, which the check after the block relies on.
        exported.HideMediaParts();
        EXPECT_EQ(sound->ExportHidden, 1);
    }
    EXPECT_EQ(sound->ExportHidden, 0);
}

TEST(AviPlan, FilesEndAtPageEndsPastTheMinimumAndNeverPassTheMaximum) {
    auto seconds = [](std::vector<std::int64_t> s) {
        for (auto& v : s) v *= 1000;
        return s;
    };
    auto lengths = [](const std::vector<TAviSegment>& plan) {
        std::vector<std::int64_t> frames;
        for (const TAviSegment& s : plan) frames.push_back(s.Frames / 10);
        return frames;
    };
    // The limits are 180 s and 300 s. With pages of 100 s the first page end is below the minimum,
    // so the file closes at the second, at 200 s. A 700 s page offers no page end in time and is
    // cut at 300 s. An empty board still yields one segment of no frames.
    struct Case {
        const char* what;
        std::vector<std::int64_t> pages;
        bool split;
        std::vector<std::int64_t> expected;  // seconds per file
    } cases[] = {
        {"100 s pages", seconds({100, 100, 100, 100, 100}), true, {200, 200, 100}},
        {"one long page", seconds({700}), true, {300, 300, 100}},
        {"no split", seconds({700, 500}), false, {1200}},
        {"nothing", {}, true, {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lengths(AviSegmentPlan(c.pages, 10, c.split, 180'000, 300'000)), c.expected) << c.what;
    EXPECT_EQ(AviSegmentOf(1000, 3), (TAviSegment{3, 44100}));
    // Ten hours at 100 frames a second do not overflow.
    EXPECT_EQ(AviSegmentOf(36'000'000, 100).Samples, std::int64_t{36'000} * 44100);
}

TEST_F(GifRunTest, AviOfABoardWithoutSoundIsVideoOnlyAndOldPartsGo) {
    TObj& b = Board(62, 46, 2, 500);
    // Numbered parts are removed from 1 upwards until a number is missing. With no clip_3.avi the
    // search ends there, and clip_4.avi survives.
    std::ofstream(Path("clip_1.avi")) << "old";
    std::ofstream(Path("clip_2.avi")) << "old";
    std::ofstream(Path("clip_4.avi")) << "kept: after the gap";
    TAviRequest request;
    request.Path = Path("clip.avi");
    request.Width = 62;
    request.Height = 46;
    request.Fps = 10;
    TExportBoard exported(b);
    TSimExportRun run;
    bool error = false;
    WriteAvi(exported, request, run, error);
    EXPECT_FALSE(error);
    const MovieInfo movie = ReadMovie(Path("clip.avi"));
    EXPECT_EQ(movie.videoCodec, "msvideo1");
    EXPECT_EQ(movie.width, 64) << "rounded up to a multiple of 4";
    EXPECT_EQ(movie.height, 48);
    // Two pages of 500 ms make one second, which is 10 frames at 10 frames a second.
    EXPECT_EQ(movie.frames, 10);
    EXPECT_TRUE(movie.audioCodec.empty());
    EXPECT_FALSE(fs::exists(Path("clip_1.avi")));
    EXPECT_FALSE(fs::exists(Path("clip_2.avi")));
    EXPECT_TRUE(fs::exists(Path("clip_4.avi")));
    EXPECT_FALSE(fs::exists(Path("SaveAVITempFile.avi")));
}

TEST_F(GifRunTest, AviWithASoundPartCarriesMonoPcm) {
    TObj& b = Board(32, 32, 1, 1000);
    // The part has no sound loaded: its presence on the board is enough to give the file an audio
    // track.
    new TObj(&b, "sound", KindSound, 0);
    TAviRequest request;
    request.Path = Path("sound.avi");
    request.Width = 32;
    request.Height = 32;
    TExportBoard exported(b);
    TSimExportRun run;
    bool error = false;
    WriteAvi(exported, request, run, error);
    const MovieInfo movie = ReadMovie(Path("sound.avi"));
    EXPECT_EQ(movie.audioCodec, "pcm_s16le");
    EXPECT_EQ(movie.sampleRate, 22050);
    EXPECT_EQ(movie.channels, 1);
    // One second of 22050 mono samples at two bytes each, 44100 bytes.
    EXPECT_EQ(movie.audioBytes, 22050 * 2)
        << "a second of sound, what the run did not produce filled with silence";
}

TEST(WmvProfiles, SmallProfilesAreDroppedForLargeBoardsAndTheRichestIsChosen) {
    // The result lists indices into WmvProfiles(), whereas PreferredWmvProfile returns a position
    // within that list. Reaching the chosen profile therefore takes two lookups, as in the
    // comparison below.
    const std::vector<std::int32_t> offered = OfferedWmvProfiles(640, 480);
    for (std::int32_t n : offered) EXPECT_NE(WmvProfiles()[static_cast<std::size_t>(n)].Width, 320);
    EXPECT_EQ(OfferedWmvProfiles(320, 240).size(), WmvProfiles().size());
    const std::int32_t best = PreferredWmvProfile(offered);
    // A negative position would mean that nothing was chosen, and the loop below uses it as an
    // index.
    ASSERT_GE(best, 0);
    for (std::int32_t n : offered)
        EXPECT_LE(
            WmvProfiles()[static_cast<std::size_t>(n)].TotalBitRate(),
            WmvProfiles()[static_cast<std::size_t>(offered[static_cast<std::size_t>(best)])].TotalBitRate());
    // The frame time 333,333 is in units of 100 ns, which gives 30 frames a second, and 1000 + 64
    // makes the total of 1064 Kbps. The summary shows the size passed in, not the profile's
    // 640x480.
    TWmvProfile p{"", "", 640, 480, 333'333, 1'000'000, 64'000};
    EXPECT_EQ(WmvProfileSummary(p, 324, 244), "( 324x244 30fps,1064Kbps ,Video=1000Kbps,Audio=64Kbps )");
    EXPECT_EQ(RoundUp4(321), 324);
    EXPECT_EQ(RoundUp4(241), 244);
}

TEST_F(GifRunTest, WmvHasThirtyFramesASecondWithSound) {
    TObj& b = Board(64, 48, 1, 1000);
    TWmvRequest request;
    request.Path = Path("movie.wmv");
    request.Width = 64;
    request.Height = 48;
    request.Profile = 1;  // 30 frames a second
    TExportBoard exported(b);
    TSimExportRun run;
    bool error = false, cancelled = false;
    ASSERT_TRUE(WriteWmv(exported, request, run, error, cancelled));
    EXPECT_FALSE(error);
    const MovieInfo movie = ReadMovie(Path("movie.wmv"));
    EXPECT_EQ(movie.videoCodec, "wmv2");
    // The board has no sound part, yet the file carries audio; an AVI of such a board has no audio
    // stream.
    EXPECT_EQ(movie.audioCodec, "wmav2");
    EXPECT_EQ(movie.frames, 30);
    EXPECT_EQ(movie.width, 64);
}

}  // namespace
}  // namespace tallisk::test
