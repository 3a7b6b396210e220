/*
 * Opens hand-made container images and checks what the reader makes of them: version, names,
 * contents, header bytes and the way a refusal is reported. BuildContainer supplies well-formed
 * files, and ByteWriter writes raw bytes where a test needs a special or damaged layout. The bytes
 * go to disk and through NewPFile, except in the last test, which hands them to NewPFileFromStream
 * and meets different naming rules. LastOpenResult is not part of the opened object, so it has to
 * be checked before the next open. A refusal shows as result 3, and only some refusals also put up
 * a message box.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ContainerFixture.h"
#include "container/MemoryStream.h"

namespace tallisk::test {
namespace {

using ContainerFormatTest = ContainerTest;

TEST_F(ContainerFormatTest, FixtureWrittenFromTheTablesOpensWithItsDirectoryAndContents) {
    // The explicit length of 8 keeps the zero bytes inside the "/" stream; without it the string
    // would end after the byte 05. The entries are given out of order on purpose, because
    // FileNames is expected in byte order.
    const std::string path =
        WriteFile("board.qzb", BuildContainer({{"/", std::string("\x05\x00\x00\x00tree", 8)},
                                               {"QzExeConfig.dat", "settings"},
                                               {"DrawData.0", std::string(70000, 'd')},
                                               {"root!0", ""}}));
    auto pfile = cache_->NewPFile(path);
    EXPECT_EQ(LastOpenResult, 0);
    EXPECT_FALSE(pfile->Failed());
    EXPECT_FALSE(pfile->NoWrite);
    EXPECT_EQ(pfile->ContainerVersion, 1000);
    EXPECT_EQ(pfile->FileNames(), (std::vector<std::string>{"/", "DrawData.0", "QzExeConfig.dat", "root!0"}));
    EXPECT_EQ(ReadAll(pfile.get(), "/"), std::string("\x05\x00\x00\x00tree", 8));
    EXPECT_EQ(ReadAll(pfile.get(), "QzExeConfig.dat"), "settings");
    EXPECT_EQ(ReadAll(pfile.get(), "DrawData.0"), std::string(70000, 'd'));
    EXPECT_EQ(ReadAll(pfile.get(), "root!0"), "");
    TVFile tree(pfile.get(), "/");
    // The first four bytes, 05 00 00 00, are read as a little-endian integer, which gives 5.
    EXPECT_EQ(tree.ReadInt32(), 5);
    EXPECT_TRUE(Boxes().empty());
}

// One magic and its expected outcome. The message is null for accepted files, and version is
// compared only for those.
struct VersionCase {
    const char* magic;
    bool accepted;
    int version;
    const char* message;  // after the path
};

TEST_F(ContainerFormatTest, MagicGivesTheVersionOrRefusesTheFile) {
    // The four characters after "Quorvelan 02" carry the version: "0315" gives 315, while "00J0"
    // is accepted and counts as 0. 1000 is the last version taken here and 1001 is refused as too
    // new. A magic of another shape is refused with a different text, saying that the version
    // cannot be read.
    const VersionCase cases[] = {
        {"Quorvelan 021000", true, 1000, nullptr},
        {"Quorvelan 020315", true, 315, nullptr},
        {"Quorvelan 0200J0", true, 0, nullptr},
        {"Quorvelan 021001", false, 0,
         "\r読み込みｴﾗｰが発生しました。\r\r新しいﾊﾞｰｼﾞｮﾝ Ver. 1001 で作成されたﾌｧｲﾙです。\r"
         "最新バージョンのｱﾌﾟﾘｹｰｼｮﾝをご使用下さい。"},
        {"QS2_Beta_0619___", false, 0, "\r読み込みｴﾗｰが発生しました。\r\rﾊﾞｰｼﾞｮﾝ情報が読込めません。"},
        {"QS0200A_00000000", false, 0, "\r読み込みｴﾗｰが発生しました。\r\rﾊﾞｰｼﾞｮﾝ情報が読込めません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.magic);
        // Boxes pile up over the loop, so without this the second refusal would find two messages
        // instead of one.
        ui_.boxes.Clear();
        const std::string path = WriteFile("v.qzb", BuildContainer({{"a!0", "xyz"}}, c.magic));
        auto pfile = cache_->NewPFile(path);
        if (c.accepted) {
            EXPECT_EQ(LastOpenResult, 0);
            EXPECT_EQ(pfile->ContainerVersion, c.version);
            EXPECT_EQ(ReadAll(pfile.get(), "a!0"), "xyz");
            EXPECT_TRUE(Boxes().empty());
        } else {
            EXPECT_EQ(LastOpenResult, 3);
            EXPECT_TRUE(pfile->Failed());
            EXPECT_TRUE(pfile->Entries().empty());
            EXPECT_EQ(Boxes(), std::vector<std::string>{path + c.message});
        }
    }
}

TEST_F(ContainerFormatTest, VersionZeroFilesGetDefaultOptionWordsUnlessTheirMagicIsTheLateOne) {
    // Both magics give version 0 and differ only in the tenth character, a space or an underscore.
    // That character decides whether the stored option words count.
    for (const std::string magic : {"Quorvelan 0200J0", "Quorvelan_0200J0"}) {
        std::string bytes = BuildContainer({{"a!0", "x"}}, magic);
        ByteWriter options;
        options.U32(0x12345678).U32(0x00ABCDEF).U32(0x00000007);
        // Twelve bytes replace twelve, so the positions in the directory stay right. The three
        // words are, in order, board options, background colour and save options.
        bytes.replace(2316, 12, options.Bytes());
        auto pfile = cache_->NewPFile(WriteFile("old.qzb", bytes));
        ASSERT_FALSE(pfile->Failed());
        EXPECT_EQ(pfile->ContainerVersion, 0);
        // With the space the stored words are ignored and fixed defaults appear; with the
        // underscore they come through unchanged.
        if (magic[9] == ' ') {
            EXPECT_EQ(pfile->Header.BoardOptions(), 0u);
            EXPECT_EQ(pfile->Header.BackgroundColor(), 0xFFFFFFu);
            EXPECT_EQ(pfile->Header.SaveOptions(), 0x804D0000u);
        } else {
            EXPECT_EQ(pfile->Header.BoardOptions(), 0x12345678u);
            EXPECT_EQ(pfile->Header.BackgroundColor(), 0x00ABCDEFu);
            EXPECT_EQ(pfile->Header.SaveOptions(), 7u);
        }
    }
}

TEST_F(ContainerFormatTest, OldVersionsRenameSemicolonEntries) {
    const std::vector<FixtureEntry> entries = {{"root;2", "1"}, {"a;b;c", "2"}, {"plain", "3"}};
    // At version 700 the first semicolon turns into '!' and later ones are dropped, so "a;b;c"
    // becomes "a!bc". The stream is then found under the new name.
    auto v700 = cache_->NewPFile(WriteFile("v700.qzb", BuildContainer(entries, "Quorvelan 020700")));
    EXPECT_EQ(v700->FileNames(), (std::vector<std::string>{"a!bc", "plain", "root!2"}));
    EXPECT_EQ(ReadAll(v700.get(), "a!bc"), "2");
    // At version 800 the same names stay as they were written.
    auto v800 = cache_->NewPFile(WriteFile("v800.qzb", BuildContainer(entries, "Quorvelan 020800")));
    EXPECT_EQ(v800->FileNames(), (std::vector<std::string>{"a;b;c", "plain", "root;2"}));
}

TEST_F(ContainerFormatTest, NamesInTheSystemCodePageAndInUtf16ReadAsUtf8) {
    const std::string utf8 = "\xE9\x83\xA8\xE5\x93\x81!0";  // 部品!0
    // The same two characters take two bytes each in code page 932 and three each in UTF-8.
    // Version 900 names are read in the system code page, version 1000 names as UTF-8, and both
    // must end up as the same UTF-8 string.
    const std::string cp932 = "\x95\x94\x95\x69!0";
    auto v900 = cache_->NewPFile(WriteFile("v900.qzb", BuildContainer({{cp932, "p"}}, "Quorvelan 020900")));
    auto v1000 = cache_->NewPFile(WriteFile("v1000.qzb", BuildContainer({{utf8, "p"}})));
    EXPECT_EQ(v900->FileNames(), std::vector<std::string>{utf8});
    EXPECT_EQ(v1000->FileNames(), std::vector<std::string>{utf8});

    // Length word -10: ten bytes of UTF-16, five characters.
    const std::string utf16("\xE8\x90\xC1\x54!\0x\0y\0", 10);  // 部品!xy
    // The third field sets the name's length word by hand; a negative one marks UTF-16 and counts
    // bytes. The pairs are little-endian, so E8 90 is U+90E8.
    auto wide = cache_->NewPFile(WriteFile("w.qzb", BuildContainer({{utf16, "w", -10}})));
    EXPECT_EQ(wide->FileNames(), std::vector<std::string>{"\xE9\x83\xA8\xE5\x93\x81!xy"});
    EXPECT_EQ(ReadAll(wide.get(), "\xE9\x83\xA8\xE5\x93\x81!xy"), "w");
}

TEST_F(ContainerFormatTest, ReservedNamesAreNotVisible) {
    // A leading ':' or '*' hides an entry from FileNames, and so does the single zero byte with
    // length word -1. None of them makes the open fail, unlike the names in the damage cases.
    auto pfile = cache_->NewPFile(WriteFile(
        "r.qzb",
        BuildContainer(
            {{":old!1", "o"}, {"*scratch", "s"}, {"kept!1", "k"}, {std::string("\0", 1), "e", -1}})));
    ASSERT_FALSE(pfile->Failed());
    EXPECT_EQ(pfile->FileNames(), std::vector<std::string>{"kept!1"});
}

TEST_F(ContainerFormatTest, PairOfLengthZeroAddsNoBytes) {
    ByteWriter w;
    // The magic stands at 2254, the directory offset at 2272 and the directory size at 2276. The
    // size is left at 0 although a directory follows, and the file still opens.
    w.PadTo(2254).Raw("Quorvelan 021000").PadTo(2272).I32(4096).I32(0).PadTo(4096);
    // One entry whose list size of 24 bytes means three pairs of offset and length: (123456, 0),
    // (4200, 3) and (0, 0). The first offset lies far outside this file of 4203 bytes, which is no
    // damage because its length is zero.
    w.I32(1).I32(3).Raw("a!0").I32(24).I32(123456).I32(0).I32(4200).I32(3).I32(0).I32(0);
    w.PadTo(4200).Raw("abc");
    auto pfile = cache_->NewPFile(WriteFile("z.qzb", w.Bytes()));
    ASSERT_FALSE(pfile->Failed());
    EXPECT_EQ(ReadAll(pfile.get(), "a!0"), "abc");
    TVFile f(pfile.get(), "a!0");
    EXPECT_EQ(f.Extents(), (std::vector<TExtent>{{4200, 3}}));
}

// Directory damage opens an empty container with a cleared header and no message.
TEST_F(ContainerFormatTest, DamagedDirectoriesOpenEmptyAndQuiet) {
    // The function writes the directory from position 4096 on, behind a sound header.
    struct Case {
        const char* what;
        std::function<void(ByteWriter&)> directory;
    };
    // Each case breaks one rule. A list size must be a multiple of 8, so 12 fails, while
    // 0x7FFFFFF8 is such a multiple and fails only against the bytes left. The extent of 100000
    // bytes is longer than the whole file, which sets it apart from a merely truncated stream.
    const Case cases[] = {
        {"name longer than 300 bytes",
         [](ByteWriter& w) { w.I32(1).I32(301).Raw(std::string(301, 'n')).I32(0); }},
        {"UTF-16 name longer than 300 bytes",
         [](ByteWriter& w) { w.I32(1).I32(-302).Raw(std::string(302, 'n')).I32(0); }},
        {"empty name", [](ByteWriter& w) { w.I32(1).I32(0).I32(0); }},
        {"extent past the end", [](ByteWriter& w) { w.I32(1).I32(1).Raw("a").I32(8).I32(4096).I32(100000); }},
        {"extent offset past the end",
         [](ByteWriter& w) { w.I32(1).I32(1).Raw("a").I32(8).I32(0x7FFFFFF0).I32(1); }},
        {"negative length", [](ByteWriter& w) { w.I32(1).I32(1).Raw("a").I32(8).I32(0).I32(-4096); }},
        {"negative offset", [](ByteWriter& w) { w.I32(1).I32(1).Raw("a").I32(8).I32(-8).I32(4); }},
        {"list size not whole pairs",
         [](ByteWriter& w) { w.I32(1).I32(1).Raw("a").I32(12).I32(0).I32(4).I32(0); }},
        {"list size past the end", [](ByteWriter& w) { w.I32(1).I32(1).Raw("a").I32(0x7FFFFFF8); }},
        {"negative list size", [](ByteWriter& w) { w.I32(1).I32(1).Raw("a").I32(-8); }},
        {"negative count", [](ByteWriter& w) { w.I32(-1); }},
        {"count beyond the bytes left", [](ByteWriter& w) { w.I32(0x7FFFFFFF).I32(1).Raw("a").I32(0); }},
        {"entries missing", [](ByteWriter& w) { w.I32(2).I32(1).Raw("a").I32(8).I32(0).I32(4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui_.boxes.Clear();
        ByteWriter w;
        // Directory size 99 and board options 0xFF are there to be wiped: the zeros expected below
        // could not tell a cleared header from an untouched one if these fields began at zero.
        w.PadTo(2254).Raw("Quorvelan 021000").PadTo(2272).I32(4096).I32(99).PadTo(2316).U32(0xFF).PadTo(4096);
        c.directory(w);
        auto pfile = cache_->NewPFile(WriteFile("d.qzb", w.Bytes()));
        EXPECT_TRUE(pfile->Failed());
        EXPECT_TRUE(pfile->Entries().empty());
        EXPECT_EQ(LastOpenResult, 3);
        EXPECT_EQ(pfile->Header.DirectoryOffset(), 0);
        EXPECT_EQ(pfile->Header.DirectorySize(), 0);
        EXPECT_EQ(pfile->Header.BoardOptions(), 0u);
        EXPECT_TRUE(Boxes().empty());
        // Still a usable container: a stream lives in the temporary file.
        TVFile f(pfile.get(), "x");
        EXPECT_EQ(f.Write("abc", 3), 3);
        EXPECT_EQ(ReadAll(pfile.get(), "x"), "abc");
    }
}

// A file cut short: the last stream's extent runs past the end, its offset and its length each
// within the file's size.  The board keeps every other stream, and the cut one reads as far as
// the file holds.
TEST_F(ContainerFormatTest, AnExtentRunningPastTheEndCostsOnlyItsOwnStream) {
    const std::string whole =
        BuildContainer({{"/", "tree"}, {"a!0", "intact"}, {"z!0", std::string(3000, 'z')}});
    // The cut takes 1000 bytes off the data of "z!0", which BuildContainer puts at the end of the
    // file, so the directory stays whole.
    const std::string cut = whole.substr(0, whole.size() - 1000);
    auto pfile = cache_->NewPFile(WriteFile("cut.qzb", cut));
    ASSERT_FALSE(pfile->Failed());
    EXPECT_EQ(LastOpenResult, 0);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ReadAll(pfile.get(), "/"), "tree");
    EXPECT_EQ(ReadAll(pfile.get(), "a!0"), "intact");
    // The stream keeps its recorded length of 3000: 2000 bytes come from the file and the missing
    // 1000 read as zeros.
    EXPECT_EQ(ReadAll(pfile.get(), "z!0"), std::string(2000, 'z') + std::string(1000, '\0'));
}

TEST_F(ContainerFormatTest, DirectoryOffsetOutsideTheFileIsDamage) {
    // One offset before the start and one, 1073741824, far behind the end of a file of 4100 bytes.
    for (const std::int32_t offset : {-4, 1 << 30}) {
        ByteWriter w;
        w.PadTo(2254).Raw("Quorvelan 021000").PadTo(2272).I32(offset).PadTo(4100);
        auto pfile = cache_->NewPFile(WriteFile("o.qzb", w.Bytes()));
        EXPECT_TRUE(pfile->Failed());
        EXPECT_TRUE(Boxes().empty());
    }
}

TEST_F(ContainerFormatTest, OpeningKeepsEveryHeaderByte) {
    std::string bytes = BuildContainer({{"a!0", "x"}});
    for (int i = 0; i < 4096; ++i) {
        // Bytes 2254 to 2279 must stay valid or the file would not open.
        if (i >= 2254 && i < 2280) continue;  // magic and directory fields
        bytes[i] = static_cast<char>(i * 37 + 11);
    }
    auto pfile = cache_->NewPFile(WriteFile("h.qzb", bytes));
    ASSERT_FALSE(pfile->Failed());
    EXPECT_EQ(std::string(pfile->Header.Bytes.begin(), pfile->Header.Bytes.end()), bytes.substr(0, 4096));
    // Byte 2297 holds the font size. 2297 * 37 + 11 is 85000, which leaves 8 in one byte.
    EXPECT_EQ(pfile->Header.EditorFontSize(), static_cast<std::uint8_t>(2297 * 37 + 11));
}

TEST_F(ContainerFormatTest, MemoryImageTakesNamesAsWritten) {
    // Version 700 and a leading ':' would rename and hide these entries in a file opened by path;
    // from a memory image both names come through untouched.
    const std::string bytes = BuildContainer({{":old!1", "o"}, {"a;b", "s"}}, "Quorvelan 020700");
    auto pfile = cache_->NewPFileFromStream(TMemoryStream(bytes));
    ASSERT_FALSE(pfile->Failed());
    EXPECT_EQ(pfile->FileNames(), (std::vector<std::string>{":old!1", "a;b"}));
    EXPECT_EQ(ReadAll(pfile.get(), "a;b"), "s");

    ui_.boxes.Clear();
    auto newer = cache_->NewPFileFromStream(TMemoryStream(BuildContainer({}, "Quorvelan 021100")));
    EXPECT_TRUE(newer->Failed());
    ASSERT_EQ(Boxes().size(), 1u);
    // The wording differs from the one for files, and only this part of the message is compared.
    EXPECT_NE(Boxes()[0].find("新しいﾊﾞｰｼﾞｮﾝ Ver. 1100 で作成されています。\r"), std::string::npos);

    ui_.boxes.Clear();
    // The name is proper UTF-16: length word -2 and the bytes of "a". NewPFile reads such names,
    // but a memory image holding one fails, without a box.
    ByteWriter w;
    w.PadTo(2254)
        .Raw("Quorvelan 021000")
        .PadTo(2272)
        .I32(4096)
        .PadTo(4096)
        .I32(1)
        .I32(-2)
        .Raw(std::string("a\0", 2))
        .I32(0);
    auto wide = cache_->NewPFileFromStream(TMemoryStream(w.Bytes()));
    EXPECT_TRUE(wide->Failed());
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace tallisk::test
