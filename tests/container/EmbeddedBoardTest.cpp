/*
 * Opens containers carried inside other files: in a picture of layout 5.71, in one of layout 5.70,
 * and behind the marker of a program. The helpers build such carriers byte by byte, and the tests
 * open them with NewPFile. In a picture the trailer at the end names the layout, which decides
 * whether the container is read in place or first unpacked into another file. A carrier without
 * trailer or marker must fail without a message.
 */
#include <gtest/gtest.h>

#include "ContainerFixture.h"

namespace tallisk::test {
namespace {

using EmbeddedBoardTest = ContainerTest;

// A JPEG comment segment: FF FE, then the length 0x0025, which is 37. That counts its own 2 bytes,
// 27 of text and two words of 4, so the version must have four characters. The number p tells
// where the picture ends and the segments behind it begin.
std::string Trailer(const std::string& version, std::int32_t p, bool endMarker = true) {
    ByteWriter w;
    w.U8(0xFF).U8(0xFE).U8(0x00).U8(0x25).Raw("Image + Quorvelan Data " + version).I32(p).U32(0x33CCA55A);
    if (endMarker) w.U8(0xFF).U8(0xD9);
    return w.Bytes();
}

// Gives exactly the size asked for, end marker included; the size must be at least 4. The filler
// runs from 'p' to 'v', so no FF byte can pass for a marker inside.
std::string Picture(std::size_t size) {
    std::string jpeg = "\xFF\xD8";
    while (jpeg.size() < size - 2) jpeg += static_cast<char>('p' + jpeg.size() % 7);
    return jpeg + "\xFF\xD9";
}

// The layout 5.71: preview, decoy segment, the container at 0x10000 with file positions.
std::string Layout571(const std::vector<FixtureEntry>& entries, bool endMarker = true,
                      const std::string& trailerVersion = "5.71") {
    const std::string preview = Picture(1000);
    ByteWriter w;
    // The length 0x1002 covers its own 2 bytes and the 4096 of the decoy, which is as long as a
    // container header. The filler stays below 200, so it holds no FF.
    w.Raw(preview).U8(0xFF).U8(0xFE).U8(0x10).U8(0x02);
    for (int i = 0; i < 4096; ++i) w.U8(static_cast<std::uint8_t>(i * 131 % 200));
    w.U8(0xFF).U8(0xD9);
    std::string bytes = w.Bytes();
    // The decoy starts at 1004, behind the preview and four bytes of segment head. Its magic names
    // version 1211, so a reader that takes it for the container refuses it as too new.
    bytes.replace(1004 + 2254, 16, "Quorvelan 021211");
    ByteWriter c;
    c.Raw(bytes).PadTo(0x10000 + 2254).Raw("Quorvelan 021211").PadTo(0x11000);
    std::vector<std::int32_t> starts;
    for (const auto& e : entries) {
        // Positions count from the start of the whole picture file, not from the container at
        // 0x10000.
        starts.push_back(static_cast<std::int32_t>(c.Size()));
        c.Raw(e.data);
    }
    const auto directory = static_cast<std::int32_t>(c.Size());
    c.I32(static_cast<std::int32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i)
        c.Str(entries[i].name).I32(8).I32(starts[i]).I32(static_cast<std::int32_t>(entries[i].data.size()));
    // The directory lies behind the data, so its place and size are known only now.
    c.PatchI32(0x10000 + 2272, directory)
        .PatchI32(0x10000 + 2276, static_cast<std::int32_t>(c.Size()) - directory);
    c.Raw(Trailer(trailerVersion, 1000, endMarker));
    return c.Bytes();
}

TEST_F(EmbeddedBoardTest, Layout571OpensOnTheJpegFileItself) {
    // Stream bytes of FF must come back as they are, since this layout stores them without
    // stuffing.
    const std::vector<FixtureEntry> entries = {{"/", "tree"}, {"DrawData.0", std::string(5000, '\xFF')}};
    for (const bool endMarker : {true, false}) {
        SCOPED_TRACE(endMarker);
        const std::string path = WriteFile("board.jpeg", Layout571(entries, endMarker));
        auto pfile = cache_->NewPFile(path);
        ASSERT_FALSE(pfile->Failed());
        EXPECT_EQ(LastOpenResult, 0);
        EXPECT_EQ(pfile->CurrentPath, path);
        // Version 1211 is accepted here, although a plain container file is refused from 1001 on.
        EXPECT_EQ(pfile->ContainerVersion, 1211);
        EXPECT_EQ(ReadAll(pfile.get(), "/"), "tree");
        EXPECT_EQ(ReadAll(pfile.get(), "DrawData.0"), std::string(5000, '\xFF'));
    }
}

TEST_F(EmbeddedBoardTest, Layout570IsExtractedFromStuffedSegments) {
    std::string blob(70000, '\0');
    // A third of the bytes are FF, so that the stuffing has plenty to undo, also where one segment
    // ends and the next begins.
    for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = i % 3 == 0 ? '\xFF' : static_cast<char>(i);
    const std::string image = BuildContainer({{"/", "tree"}, {"a;1", blob}}, "Quorvelan 020700");
    const std::string picture = Picture(800).substr(0, 798);  // without its end marker
    ByteWriter w;
    w.Raw(picture);
    // 0x7000 bytes at most double to 57344 when stuffed. With the 2 length bytes that makes 57346,
    // which still fits the 16-bit length field.
    for (std::size_t at = 0; at < image.size(); at += 0x7000) {
        std::string stuffed;
        for (char c : image.substr(at, 0x7000)) {
            stuffed += c;
            // A zero follows each FF, so the stored data cannot be mistaken for a marker; the
            // reader has to drop it again.
            if (c == '\xFF') stuffed += '\0';
        }
        ASSERT_LE(stuffed.size() + 2, 57346u);
        w.U8(0xFF).U8(0xFE).U8(static_cast<std::uint8_t>((stuffed.size() + 2) >> 8));
        w.U8(static_cast<std::uint8_t>(stuffed.size() + 2)).Raw(stuffed);
    }
    w.Raw(Trailer("5.70", static_cast<std::int32_t>(picture.size())));
    const std::string path = WriteFile("old.jpg", w.Bytes());
    auto pfile = cache_->NewPFile(path);
    ASSERT_FALSE(pfile->Failed());
    EXPECT_EQ(pfile->ContainerVersion, 700);
    // The container is unpacked into a file of its own, and CurrentPath names that file instead of
    // the picture. The picture itself must stay byte for byte as it was.
    EXPECT_EQ(pfile->CurrentPath, pfile->MainFile->Path());
    EXPECT_NE(pfile->CurrentPath, path);
    EXPECT_EQ(pfile->FileNames(), (std::vector<std::string>{"/", "a!1"}));
    EXPECT_EQ(ReadAll(pfile.get(), "a!1"), blob);
    EXPECT_EQ(ReadFile(path), w.Bytes());
}

TEST_F(EmbeddedBoardTest, ReadingA571FileAsA570OneMeetsTheDecoy) {
    // The trailer says 5.70 over a 5.71 layout, so the reader unpacks the segment at 1000 and
    // finds the decoy.
    const std::string path = WriteFile("decoy.jpeg", Layout571({{"/", "tree"}}, true, "5.70"));
    auto pfile = cache_->NewPFile(path);
    EXPECT_TRUE(pfile->Failed());
    EXPECT_EQ(LastOpenResult, 3);
    ASSERT_EQ(Boxes().size(), 1u);
    // rfind from position 0 tests for a prefix; the rest of the message is left open.
    EXPECT_EQ(Boxes()[0].rfind(path + "\r読み込みｴﾗｰが発生しました。\r\r新しいﾊﾞｰｼﾞｮﾝ Ver. 1211 ", 0), 0u);
}

TEST_F(EmbeddedBoardTest, APhotographIsNotABoard) {
    auto pfile = cache_->NewPFile(WriteFile("photo.jpg", Picture(5000)));
    EXPECT_TRUE(pfile->Failed());
    // A picture without a trailer fails to open, but the result stays 0, unlike the 3 given for
    // damage.
    EXPECT_EQ(LastOpenResult, 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(EmbeddedBoardTest, BrokenSegmentsAreReported) {
    ByteWriter w;
    // The segment claims 0x7FFF, or 32767 bytes, in a file of only 150.
    w.Raw(Picture(100)).U8(0xFF).U8(0xFE).U8(0x7F).U8(0xFF).Raw("short").Raw(Trailer("5.70", 100));
    const std::string path = WriteFile("broken.jpg", w.Bytes());
    auto pfile = cache_->NewPFile(path);
    EXPECT_TRUE(pfile->Failed());
    EXPECT_EQ(LastOpenResult, 3);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ﾌｧｲﾙ " + path + " 読み込みエラー\r読み込み出来ません。"});
}

std::string Program(std::size_t playerSize, const std::string& container, bool marker = true) {
    ByteWriter w;
    w.Raw(std::string(playerSize, 'P'));
    // Keeps the 64-byte marker block inside one stretch of 16384 bytes. A player of 16320 bytes
    // gets 64 zeros, which puts the marker at 16384; one of 16319 gets none, and its marker ends
    // at 16383.
    if (playerSize % 16384 > 16319) w.Zeros(64);
    if (marker) {
        const std::size_t m = w.Size();
        // The text stands at m, the number at m + 40 and 20 zeros behind it, 64 bytes in all, with
        // the container right after.
        w.Raw("**** <<< Quorvelan 0200J0 >>> ****").PadTo(m + 40).I32(1234).Zeros(20);
    }
    w.Raw(container);
    return w.Bytes();
}

TEST_F(EmbeddedBoardTest, SelfRunningProgramOpensTheContainerBehindItsMarker) {
    // Offsets in this container count from its own start, and the streams must still be found
    // behind the player.
    const std::string container = BuildContainer({{"/", "tree"}, {"a!0", "data"}});
    // Written before with the Windows ending, or as programs are named here, without one.
    for (const auto& [name, player] : {std::pair{"board.exe", std::size_t{16320}}, std::pair{"board.exe", std::size_t{16319}},
                                       std::pair{"board", std::size_t{16320}}}) {
        SCOPED_TRACE(name + std::string(" ") + std::to_string(player));
        const std::string path = WriteFile(name, Program(player, container));
        auto pfile = cache_->NewPFile(path);
        ASSERT_FALSE(pfile->Failed());
        EXPECT_TRUE(pfile->ProgramFlag);
        EXPECT_TRUE(pfile->NoWrite);
        // The program block starts with the number at m + 40; the low byte of 1234 is 210.
        EXPECT_EQ(pfile->ProgramBlock[0], 1234 % 256);
        EXPECT_EQ(pfile->FileNames(), (std::vector<std::string>{"/", "a!0"}));
        EXPECT_EQ(ReadAll(pfile.get(), "a!0"), "data");
    }
    auto none = cache_->NewPFile(WriteFile("plain.bak", Program(20000, container, false)));
    EXPECT_TRUE(none->Failed());
    EXPECT_EQ(LastOpenResult, 3);
    EXPECT_TRUE(Boxes().empty());
}

// A program is told by its Windows ending, or, without an ending, by the marker in it.
TEST_F(EmbeddedBoardTest, AProgramFileIsToldByItsOldEndingOrByItsMarker) {
    const std::string container = BuildContainer({{"/", "tree"}});
    // The ending .exe is enough in either case, even without a marker. Another ending rules a
    // program out even with one, and the dot in "dir.v2" belongs to the folder, so "lesson" counts
    // as having no ending.
    const struct {
        const char* name;
        bool marker;
        bool program;
    } cases[] = {
        {"old.exe", true, true},       {"OLD.EXE", false, true},      {"lesson", true, true},
        {"notes", false, false},       {"picture.jpeg", true, false}, {"dir.v2/lesson", true, true},
    };
    ASSERT_TRUE(platform::MakePrivateFolder(folder_ + "/dir.v2"));
    for (const auto& c : cases) {
        const std::string path = WriteFile(c.name, Program(20000, container, c.marker));
        EXPECT_EQ(IsProgramFile(path), c.program) << c.name;
    }
    EXPECT_FALSE(IsProgramFile(folder_ + "/missing")) << "a file that is not there";
    EXPECT_FALSE(IsProgramFile(folder_)) << "a folder";
}

}  // namespace
}  // namespace tallisk::test
