// Writing boards embedded in JPEG files, checked against the board layouts.
#include <gtest/gtest.h>

#include <functional>

#include "ContainerFixture.h"
#include "ScopedFileSizeLimit.h"
#include "container/ImageBoard.h"

namespace tallisk::test {
namespace image_board_test {

// Builds the value from the highest byte down: bytes 04 03 02 01 give 0x01020304. The cast to an
// unsigned byte matters where char is signed, as 0xFF would otherwise widen to -1 and overwrite
// the upper bits. The caller must leave four readable bytes at the position.
std::int32_t LeI32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return static_cast<std::int32_t>(v);
}

// A stand-in for the image module's encoder: a picture of the size the test asks for, made of
// a start marker, the quality, the picture's width and an end marker.
struct FakeEncoder {
    std::function<std::size_t(std::int32_t quality, std::int32_t width)> size =
        [](std::int32_t, std::int32_t) { return std::size_t{600}; };
    // Each attempt is logged here, rejected sizes included, so a test can check the path of a
    // quality search and not just its result.
    std::vector<std::pair<std::int32_t, std::int32_t>> calls;  // (quality, width)
};
// Encode is a plain function with no object of its own, so it finds the running test's settings
// and log through this pointer. It is null between tests, and Encode does not check it.
FakeEncoder* fake = nullptr;

// The size comes from the test's callback but is raised to at least 8, so that the four leading
// bytes and the two-byte end marker never overlap. Quality and width are cut to one byte each,
// which is enough for the values used here, such as 100 and 40.
bool Encode(const TPreviewPicture& picture, std::int32_t quality, std::vector<std::uint8_t>& out) {
    fake->calls.emplace_back(quality, picture.Width);
    const std::size_t size = std::max<std::size_t>(fake->size(quality, picture.Width), 8);
    out.assign(size, 0x11);
    out[0] = 0xFF;
    out[1] = 0xD8;
    out[2] = static_cast<std::uint8_t>(quality);
    out[3] = static_cast<std::uint8_t>(picture.Width);
    out[size - 2] = 0xFF;
    out[size - 1] = 0xD9;
    return true;
}

// The factor 13 is odd, so 256 bytes in a row take every value once, 0xFF and 0 included; long
// patterns therefore exercise the byte stuffing as well. The seed shifts the start: seed 1 begins
// 7, 20, 33.
std::string Pattern(std::size_t size, int seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 13 + seed * 7) % 256);
    return s;
}

// The segment length 0x0025 is 37: its own two bytes, 27 of text and two four-byte numbers. With
// the two marker bytes before it and the end marker after it that makes 41. The text keeps this
// size only while the version has four characters. p is the offset at which the picture's bytes
// stop and the next segment starts.
std::string Trailer(const std::string& version, std::int32_t p) {
    ByteWriter w;
    w.U8(0xFF).U8(0xFE).U8(0x00).U8(0x25).Raw("Image + Quorvelan Data " + version).I32(p).U32(0x33CCA55A);
    w.U8(0xFF).U8(0xD9);
    return w.Bytes();
}

// A comment segment of length 0x1002, which is 4096 bytes of filler plus the length field, closed
// by an end marker: 4102 bytes in all. The remainder by 200 keeps the filler below 0xFF, so no
// marker can arise inside it. The signature sits at 2254 behind the four leading bytes, the same
// place as in a real container header, and replaces exactly 16 bytes so that the size holds.
std::string Decoy() {
    ByteWriter w;
    w.U8(0xFF).U8(0xFE).U8(0x10).U8(0x02);
    for (int i = 0; i < 4096; ++i) w.U8(static_cast<std::uint8_t>(i * 131 % 200));
    w.U8(0xFF).U8(0xD9);
    std::string bytes = w.Bytes();
    bytes.replace(4 + 2254, 16, "Quorvelan 021211");
    return bytes;
}

class ImageBoardTest : public ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        // The pointer is set before the encoder is installed and cleared after it is removed, so
        // Encode cannot be reached through the module while the pointer is null.
        fake = &encoder_;
        SetJpegEncoder(Encode);
    }
    void TearDown() override {
        SetJpegEncoder(nullptr);
        fake = nullptr;
        ContainerTest::TearDown();
    }

    // A board without a path, holding three entries. Their order is the order in which the layout
    // test expects data and directory. The 20000 bytes of 0xFF are the worst case for stuffing, as
    // each one doubles.
    std::unique_ptr<TPFile> Board() {
        auto pfile = cache_->NewPFile("");
        Put(pfile.get(), "/", "tree");
        Put(pfile.get(), "a!0", Pattern(9000, 1));
        Put(pfile.get(), "b!1", std::string(20000, '\xFF'));
        return pfile;
    }
    // Writes over the existing bytes from the given position and leaves the rest of the entry:
    // four bytes put at 0 into the 9000 of "a!0" still leave 9000.
    static void Put(TPFile* pfile, const std::string& name, const std::string& bytes, std::int32_t at = 0) {
        TVFile f(pfile, name);
        f.Seek(at);
        f.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }

    // Must stay declared before picture_, which takes the address of these pixels when it is
    // initialised.
    std::vector<std::uint32_t> pixels_ = std::vector<std::uint32_t>(40 * 30, 0xFF336699u);
    TPreviewPicture picture_{pixels_.data(), 40, 30};
    FakeEncoder encoder_;
};

TEST_F(ImageBoardTest, Layout571IsThePreviewTheDecoyAndTheContainerAt0x10000) {
    auto pfile = Board();
    const std::string path = folder_ + "/board.jpeg";
    ASSERT_EQ(pfile->SaveImageBoard(path, &picture_), 0);
    EXPECT_EQ(pfile->ContainerVersion, 1211);
    EXPECT_TRUE(pfile->CurrentPath.empty());  // the container stays where it was

    ByteWriter w;
    std::vector<std::uint8_t> preview;
    Encode(picture_, 100, preview);
    w.Raw(std::string(preview.begin(), preview.end())).Raw(Decoy()).PadTo(0x10000);
    // The header is taken from the board after the save, so only the signature is checked
    // independently here; the two directory fields are patched in further down.
    std::string header(reinterpret_cast<const char*>(pfile->Header.Bytes.data()), 4096);
    header.replace(2254, 16, "Quorvelan 021211");
    w.Raw(header);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"/", "tree"}, {"a!0", Pattern(9000, 1)}, {"b!1", std::string(20000, '\xFF')}};
    for (const auto& [name, data] : files) w.Raw(data);
    const std::int32_t directoryAt = static_cast<std::int32_t>(w.Size());
    w.I32(3);
    // Directory positions count from the start of the JPEG, not of the container: 0x10000 plus the
    // 4096-byte header gives 0x11000. "tree" lies there, "a!0" at 0x11004 and "b!1" 9000 bytes
    // later.
    std::int32_t at = 0x11000;
    for (const auto& [name, data] : files) {
        w.Str(name).I32(8).I32(at).I32(static_cast<std::int32_t>(data.size()));
        at += static_cast<std::int32_t>(data.size());
    }
    // Position and length of the directory. The length is the size so far minus the start, so this
    // has to run before the trailer is added. Here the directory starts at 0x11000 + 29004 =
    // 98636.
    w.PatchI32(0x10000 + 2272, directoryAt)
        .PatchI32(0x10000 + 2276, static_cast<std::int32_t>(w.Size()) - directoryAt);
    w.Raw(Trailer("5.71", 600));
    const std::string bytes = ReadFile(path);
    // Sizes are asserted first because the substr calls below need the file to reach the
    // directory. The hex comparisons of both ends make a mismatch readable; the last one covers
    // the data between them.
    ASSERT_EQ(bytes.size(), w.Size());
    EXPECT_EQ(Hex(bytes.substr(0, 0x11000)), Hex(w.Bytes().substr(0, 0x11000)));
    EXPECT_EQ(Hex(bytes.substr(directoryAt)), Hex(w.Bytes().substr(directoryAt)));
    EXPECT_EQ(bytes, w.Bytes());

    auto reopened = cache_->NewPFile(path);
    ASSERT_FALSE(reopened->Failed());
    EXPECT_EQ(reopened->ContainerVersion, 1211);
    EXPECT_EQ(reopened->CurrentPath, path);
    EXPECT_EQ(Contents(reopened.get()), (std::map<std::string, std::string>(files.begin(), files.end())));
}

TEST_F(ImageBoardTest, TheTrailerIsFortyOneBytes) {
    // Four different bytes, so a number written in the wrong byte order would show.
    EXPECT_EQ(Hex(image_board::Trailer(image_board::Layout571, 0x01020304)),
              Hex(Trailer("5.71", 0x01020304)));
    EXPECT_EQ(Hex(image_board::Trailer(image_board::Layout570, 77)), Hex(Trailer("5.70", 77)));
    EXPECT_EQ(image_board::Trailer(image_board::Layout571, 1).size(), 41u);
    EXPECT_EQ(Hex(image_board::DecoySegment()), Hex(Decoy()));
}

TEST_F(ImageBoardTest, TheOlderReaderMeetsTheDecoyOfA571File) {
    auto pfile = Board();
    const std::string path = folder_ + "/board.jpeg";
    ASSERT_EQ(pfile->SaveImageBoard(path, &picture_), 0);
    auto reopened = cache_->NewPFile(path);
    ASSERT_FALSE(reopened->Failed());
    // 600 is the length of the preview and so the offset of the decoy. Read as an old-style
    // container, the decoy yields the signature's version 1211, which this reader turns down with
    // a message.
    EXPECT_FALSE(reopened->ReadJpegBoard(600));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("新しいﾊﾞｰｼﾞｮﾝ Ver. 1211 で作成されたﾌｧｲﾙです。"), std::string::npos);
}

TEST_F(ImageBoardTest, Layout570StuffsTheContainerIntoCommentSegments) {
    auto pfile = Board();
    const std::string path = folder_ + "/old.jpg";
    encoder_.size = [](std::int32_t, std::int32_t) { return std::size_t{900}; };
    ASSERT_EQ(pfile->SaveJpegBoard(path, &picture_), 0);
    // An encoded size of 900 less the two bytes of the end marker gives the 898 used below: the
    // segments have to come before the picture's end marker, and the trailer supplies the final
    // one.
    const std::string bytes = ReadFile(path);
    // The picture without its end marker, then segments up to the trailer.
    const std::int32_t p = 898;
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[2]), 100);
    EXPECT_EQ(bytes.substr(bytes.size() - 41), Trailer("5.70", p));
    std::string image;
    std::size_t at = p;
    int segments = 0;
    while (at < bytes.size() - 41) {
        ASSERT_EQ(static_cast<std::uint8_t>(bytes[at]), 0xFF);
        ASSERT_EQ(static_cast<std::uint8_t>(bytes[at + 1]), 0xFE);
        const std::size_t length =
            static_cast<std::uint8_t>(bytes[at + 2]) << 8 | static_cast<std::uint8_t>(bytes[at + 3]);
        // Segment lengths are big-endian and include their own two bytes. The largest piece is
        // 0x7000 = 28672 bytes; if every one is 0xFF it doubles to 57344, plus 2 is 57346, which
        // still fits the 16-bit field.
        EXPECT_LE(length, 57346u);
        const std::string stuffed = bytes.substr(at + 4, length - 2);
        std::string piece;
        for (std::size_t i = 0; i < stuffed.size(); ++i) {
            piece += stuffed[i];
            // A 0xFF in the data is followed by a zero so that it cannot be taken for a marker.
            // The zero is checked and dropped to get the original bytes back.
            if (stuffed[i] == '\xFF') {
                EXPECT_EQ(stuffed[i + 1], '\0');
                ++i;
            }
        }
        // Pieces are cut by their size before stuffing, and only the one that ends at the trailer
        // may be shorter.
        EXPECT_TRUE(piece.size() == 0x7000 || at + 2 + length == bytes.size() - 41);
        image += piece;
        // The length does not count the two marker bytes, hence the extra 2.
        at += 2 + length;
        ++segments;
    }
    EXPECT_EQ(at, bytes.size() - 41);
    EXPECT_EQ(segments, static_cast<int>((image.size() + 0x6FFF) / 0x7000));
    // The joined segments are a plain container with positions relative to its start.
    EXPECT_EQ(image.substr(2254, 16), "Quorvelan 021000");
    // In this layout the directory comes directly after the 4096-byte header, whereas layout 571
    // puts it behind the data.
    EXPECT_EQ(LeI32(image, 2272), 4096);
    auto plain = cache_->NewPFile(WriteFile("joined.qzr", image));
    EXPECT_EQ(Contents(plain.get()), Contents(pfile.get()));

    auto reopened = cache_->NewPFile(path);
    ASSERT_FALSE(reopened->Failed());
    EXPECT_EQ(Contents(reopened.get()), Contents(pfile.get()));
}

TEST_F(ImageBoardTest, Layout570OverTheFileTheBoardWorksOnKeepsTheBoardWhole) {
    auto pfile = Board();
    const std::string path = folder_ + "/board.jpeg";
    ASSERT_EQ(pfile->SaveImageBoard(path, &picture_), 0);
    auto board = cache_->NewPFile(path);
    ASSERT_FALSE(board->Failed());
    const auto before = Contents(board.get());
    ASSERT_EQ(board->SaveJpegBoard(path, &picture_), 0);
    // The save has replaced the file at this path with stuffed segments, in which the board's old
    // data positions no longer hold, so the board must go on working elsewhere.
    EXPECT_NE(board->CurrentPath, path);
    EXPECT_EQ(Contents(board.get()), before);
    Put(board.get(), "a!0", "edit");
    board->SaveImageBoard(path, &picture_);
    board.reset();
    auto reopened = cache_->NewPFile(path);
    auto expected = before;
    expected["a!0"].replace(0, 4, "edit");
    EXPECT_EQ(Contents(reopened.get()), expected);
}

TEST_F(ImageBoardTest, PreviewQualitySearch) {
    struct Case {
        std::int32_t quality;
        std::int64_t size;
        std::int32_t next;
    };
    // At quality 100 the step depends on the size, with turns at 2 x 61435 = 122870 and 3 x 61435
    // = 184305: below the first it goes to 90, below the second to 50, otherwise to 30. From 90
    // down to 20 the cases drop by 10, or by 20 from the second turn on; 10 and 6 drop by 2, 4 and
    // 1 by 1. A result of 0 means that no quality is left to try.
    const Case cases[] = {
        {100, 130000, 50}, {100, 400000, 30}, {100, 100000, 90}, {100, 122869, 90}, {100, 122870, 50},
        {100, 184304, 50}, {100, 184305, 30}, {90, 100000, 80},  {90, 200000, 70},  {20, 200000, 0},
        {30, 100000, 20},  {10, 90000, 8},    {6, 90000, 4},     {4, 90000, 3},     {1, 90000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextPreviewQuality(c.quality, c.size), c.next) << c.quality << " " << c.size;
    }

    std::vector<std::uint8_t> out;
    // 130000 at quality 100 leads to 50, 70000 there leads to 40, and 61433 is accepted. With the
    // 4102 bytes of the decoy that ends at 65535, just short of the container at 0x10000.
    encoder_.size = [](std::int32_t quality, std::int32_t) {
        return quality == 100 ? std::size_t{130000} : quality == 50 ? std::size_t{70000} : std::size_t{61433};
    };
    ASSERT_TRUE(EncodeBoardPicture(&picture_, true, out));
    EXPECT_EQ(encoder_.calls,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{100, 40}, {50, 40}, {40, 40}}));
    EXPECT_EQ(out.size(), 61433u);

    // Nothing small enough: the black 16 x 16 picture at quality 100.
    encoder_.calls.clear();
    encoder_.size = [](std::int32_t, std::int32_t width) {
        return width == 16 ? std::size_t{300} : std::size_t{500000};
    };
    ASSERT_TRUE(EncodeBoardPicture(&picture_, true, out));
    EXPECT_EQ(encoder_.calls.back(), std::make_pair(100, 16));
    EXPECT_EQ(out.size(), 300u);
    encoder_.calls.clear();
    // Without a picture the search is skipped: the log holds the single call for the small black
    // one.
    ASSERT_TRUE(EncodeBoardPicture(nullptr, true, out));
    EXPECT_EQ(encoder_.calls, (std::vector<std::pair<std::int32_t, std::int32_t>>{{100, 16}}));
}

TEST_F(ImageBoardTest, InPlaceUpdateRewritesPreviewDataDirectoryAndTrailer) {
    auto pfile = Board();
    const std::string path = folder_ + "/board.jpeg";
    ASSERT_EQ(pfile->SaveImageBoard(path, &picture_), 0);
    auto board = cache_->NewPFile(path);
    ASSERT_FALSE(board->Failed());
    Put(board.get(), "a!0", "CHANGED", 100);
    Put(board.get(), "c!0", Pattern(5000, 3));
    // The new preview is longer than the 600 bytes saved first, so the decoy and the number in the
    // trailer have to move to 1500 while the container stays at 0x10000.
    encoder_.size = [](std::int32_t, std::int32_t) { return std::size_t{1500}; };
    ASSERT_EQ(board->SaveImageBoardInPlace(&picture_), 0);
    auto expected = Contents(board.get());
    EXPECT_EQ(expected["a!0"].substr(100, 7), "CHANGED");

    const std::string bytes = ReadFile(path);
    EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), board->RecordedLength);
    EXPECT_EQ(bytes.substr(bytes.size() - 41), Trailer("5.71", 1500));
    EXPECT_EQ(bytes.substr(1500, 4102), Decoy());
    EXPECT_EQ(bytes.substr(0x10000 + 2254, 16), "Quorvelan 021211");
    const std::int32_t directoryAt = LeI32(bytes, 0x10000 + 2272);
    // An in-place update starts the directory on a 4096-byte boundary, unlike the fresh save,
    // where it follows the data directly.
    EXPECT_EQ(directoryAt % 4096, 0);
    // Nothing may lie between the directory and the trailer or after the trailer: position, length
    // and 41 add up to the file size.
    EXPECT_EQ(directoryAt + LeI32(bytes, 0x10000 + 2276) + 41, static_cast<std::int32_t>(bytes.size()));
    board.reset();
    auto reopened = cache_->NewPFile(path);
    ASSERT_FALSE(reopened->Failed());
    EXPECT_EQ(Contents(reopened.get()), expected);
}

// A picture set aside under a ':' name while its recompressed copy is saved is left out of the
// file: its bytes are not written into the board, and memory keeps them for the rename back,
// also when the board writes new data afterwards.
TEST_F(ImageBoardTest, InPlaceUpdateLeavesAPictureSetAsideOutOfTheFile) {
    auto pfile = Board();
    const std::string path = folder_ + "/board.jpeg";
    ASSERT_EQ(pfile->SaveImageBoard(path, &picture_), 0);
    auto board = cache_->NewPFile(path);
    ASSERT_FALSE(board->Failed());
    const std::string setAside = Pattern(400000, 5);
    Put(board.get(), ":a!0", setAside);
    Put(board.get(), "c!0", Pattern(5000, 3));
    const auto before = static_cast<std::int64_t>(ReadFile(path).size());
    ASSERT_EQ(board->SaveImageBoardInPlace(&picture_), 0);

    // The margin of 100000 leaves room for the 5000 new bytes and any alignment, but not for the
    // 400000 of the picture set aside.
    EXPECT_LT(static_cast<std::int64_t>(ReadFile(path).size()), before + 100000)
        << "the set-aside picture was written into the board";
    EXPECT_EQ(ReadAll(board.get(), ":a!0"), setAside);
    // A large write after the save would damage the picture set aside if its space had been
    // treated as free, so both are read back.
    Put(board.get(), "d!0", Pattern(300000, 4));
    EXPECT_EQ(ReadAll(board.get(), ":a!0"), setAside);
    EXPECT_EQ(ReadAll(board.get(), "d!0"), Pattern(300000, 4));
    board.reset();
    auto reopened = cache_->NewPFile(path);
    ASSERT_FALSE(reopened->Failed());
    const auto saved = Contents(reopened.get());
    EXPECT_EQ(saved.count(":a!0"), 0u);
    EXPECT_EQ(saved.at("c!0"), Pattern(5000, 3));
    EXPECT_EQ(saved.at("a!0"), Pattern(9000, 1));
}

// One failed save must not make every later one fail: only this save's failures count.
TEST_F(ImageBoardTest, AFailedInPlaceUpdateLeavesTheOldBoardAndDoesNotStick) {
    auto pfile = Board();
    const std::string path = folder_ + "/board.jpeg";
    ASSERT_EQ(pfile->SaveImageBoard(path, &picture_), 0);
    const std::string before = ReadFile(path);
    auto board = cache_->NewPFile(path);
    ASSERT_FALSE(board->Failed());
    Put(board.get(), "c!0", Pattern(30000, 3));
    const auto expected = Contents(board.get());

    std::int32_t failed = 0;
    {
        // The file may grow by 4096 bytes, far less than the 30000 just added, so the write fails
        // partway. The block ends the limit before the retry below.
        const ScopedFileSizeLimit limit(before.size() + 4096);
        ASSERT_TRUE(limit.Set());
        failed = board->SaveImageBoardInPlace(&picture_);
    }
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ファイルの書き込みエラーが発生しました。\r\r" + path});
    // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
    EXPECT_TRUE(ReadFile(path) == before);
    EXPECT_EQ(Contents(board.get()), expected);

    ASSERT_EQ(board->SaveImageBoardInPlace(&picture_), 0);
    board.reset();
    auto reopened = cache_->NewPFile(path);
    ASSERT_FALSE(reopened->Failed());
    EXPECT_EQ(Contents(reopened.get()), expected);
}

TEST_F(ImageBoardTest, InPlaceUpdateOfAFileOpenedForReadingOnlyEndsWithTwo) {
    auto pfile = Board();
    const std::string path = folder_ + "/board.jpeg";
    ASSERT_EQ(pfile->SaveImageBoard(path, &picture_), 0);
    const std::string before = ReadFile(path);
    // This handle has to be opened before the board and stay open: it is what makes the board come
    // up with NoWrite set. The later Put still changes the board in memory, and only the save
    // reports the problem, with 2 and a raised error count.
    platform::File reader = platform::File::Open(path, platform::Access::Read, platform::ShareMode::ReadWrite,
                                                 platform::Disposition::OpenExisting);
    auto board = cache_->NewPFile(path);
    ASSERT_TRUE(board->NoWrite);
    Put(board.get(), "a!0", "CHANGED");
    EXPECT_EQ(board->SaveImageBoardInPlace(&picture_), 2);
    EXPECT_GT(board->WriteErrorCount, 0);
    EXPECT_EQ(ReadFile(path), before);
}

}  // namespace image_board_test
}  // namespace tallisk::test
