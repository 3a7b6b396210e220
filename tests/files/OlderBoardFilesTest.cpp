// Boards as older versions of the program left them, written byte by byte from the board's file
// layouts (never by our own writer): each opens as it was made, and saved and opened again it has
// lost nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "ByteWriter.h"
#include "FilesTestEnv.h"
#include "OlderBoardBytes.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk::test {
namespace older_board_files_test {

std::string FileBytes(const std::string& path) { return platform::ReadWholeFile(path); }

class OlderBoardFiles : public FilesEnv {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = folder + "/" + name;
        platform::WriteFileAtomically(path, bytes);
        return path;
    }
    // A small picture for the front of a JPEG board.
    std::string Picture() {
        TImg image(16, 12);
        image.Fill(0xFF3060C0);
        const std::string path = folder + "/front.jpg";
        EXPECT_TRUE(image.SaveJpegFile(path, 90));
        return FileBytes(path);
    }
    // A version-600 board: the root "ﾎﾞｰﾄﾞ" (640 x 480, one page "ﾍﾟｰｼﾞ1") with one image part
    // "赤い絵" (60 x 40 at -100, 50) whose picture is a raw red pixel stream.
    std::string Version600() { return Container(Files(), "Quorvelan 020600"); }
    static std::string Red() { return SampleRed(); }
    static std::vector<std::pair<std::string, std::string>> Files(bool utf8 = false,
                                                                  std::int8_t kind = KindImage) {
        return SampleBoardFiles(utf8, kind);
    }
    static std::int32_t GetDefaultPageTime(const TObj& part) {
        std::int32_t t = 0;
        std::memcpy(&t, part.Settings.Bytes.data() + 16, 4);
        return t;
    }
    void ExpectAsMade(TObj& board, std::int8_t rootKind = KindControl) {
        ASSERT_EQ(board.Kind, rootKind);
        EXPECT_EQ(board.Name, kBoardName);
        EXPECT_EQ(board.Width, 640);
        EXPECT_EQ(board.Height, 480);
        EXPECT_EQ(board.PFile->Header.BackgroundColor(), kBackground);
        ASSERT_EQ(board.PageCount(), 1);
        ASSERT_EQ(board.Children.size(), 1u);
        TObj& picture = *board.Children[0];
        EXPECT_EQ(picture.Name, kPictureName);
        EXPECT_EQ(picture.X, -100);
        EXPECT_EQ(picture.Y, 50);
        EXPECT_EQ(picture.Width, 60);
        EXPECT_EQ(picture.Height, 40);
        ASSERT_EQ(board.PageList[0].Placements.size(), 1u);
        EXPECT_EQ(board.PageList[0].Placements[0]->Child, &picture);
        EXPECT_EQ(board.PageList[0].Placements[0]->X, -100);
        EXPECT_EQ(board.PageList[0].Placements[0]->Y, 50);
        TImg page(640, 480);
        page.Fill(0);
        board.RenderPageToImage(page, -1);
        EXPECT_EQ(page.Row(190)[220], kRed);
    }
};

// A version-600 board in the older JPEG layout opens with every name, place, colour and picture
// it was made with, and saved over itself (as the layout 5.71) reads back the same.
TEST_F(OlderBoardFiles, Version600JpegBoardOpensAsMadeAndSavesUnchanged) {
    const std::string path = Write("古い 板.jpeg", Jpeg570(Picture(), Version600()));
    {
        TObj board(path);
        ASSERT_NO_FATAL_FAILURE(ExpectAsMade(board));
        EXPECT_EQ(board.GetPageName(0), kPageName);
        EXPECT_EQ(board.PFile->FileNames(),
                  (std::vector<std::string>{"/", kBoardName + "/" + kPictureName + "!0"}));
        ASSERT_EQ(board.SaveAsImageBoard(path), 0);
    }
    TObj board(path);
    ASSERT_NO_FATAL_FAILURE(ExpectAsMade(board));
    EXPECT_EQ(board.GetPageName(0), kPageName);
    EXPECT_EQ(board.PFile->ContainerVersion, 1211);
    EXPECT_TRUE(ui.boxes.Texts().empty());
}

// Boards of versions 501..554 hold placements of 44 bytes, and containers below version 800 name
// the data of a part with ';' (path;0 is path!0).
TEST_F(OlderBoardFiles, Version520BoardWithOldStreamNamesOpensAsMade) {
    ByteWriter child;
    PartRecord(child, kPictureSjis, KindImage, 60, 40, -100, 50, {"0\t"}, {}, {}, false, 44);
    ByteWriter tree;
    tree.I32(2);
    PartRecord(tree, kBoardSjis, KindControl, 640, 480, 0, 0, {"0\t" + kPageSjis}, {{1, child.Bytes()}},
               {{{1, -100, 50}}}, true, 44);
    const std::string path = Write(
        "v520.jpeg",
        Jpeg570(Picture(), Container({{"/", tree.Bytes()}, {kBoardSjis + "/" + kPictureSjis + ";0", Red()}},
                                     "Quorvelan 020520")));
    {
        TObj board(path);
        ASSERT_NO_FATAL_FAILURE(ExpectAsMade(board));
        ASSERT_EQ(board.SaveAsImageBoard(path), 0);
    }
    TObj board(path);
    ASSERT_NO_FATAL_FAILURE(ExpectAsMade(board));
}

// The layout of boards below version 501: children inside their placements, y stored upward, an
// old settings block of 40 bytes; the root's old kind code 5 reads as an image (code 1).
TEST_F(OlderBoardFiles, OldestLayoutBoardOpensAsMadeAndSavesUnchanged) {
    OldestPart picture{kPictureSjis, KindImage, 60, 40, -100, -50, {"0\t"}, {}, {}};
    OldestPart root{kBoardSjis,          KindControl,        640,      480, 0, 0,
                    {"0\t" + kPageSjis}, {{{0, -100, -50}}}, {picture}};
    ByteWriter tree;
    OldestRecord(tree, root);
    const std::string path = Write(
        "oldest.jpeg",
        Jpeg570(Picture(), Container({{"/", tree.Bytes()}, {kBoardSjis + "/" + kPictureSjis + ";0", Red()}},
                                     "Quorvelan 020400")));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TObj board(path);
        ASSERT_NO_FATAL_FAILURE(ExpectAsMade(board, KindImage));
        EXPECT_EQ(board.Settings.Bytes[8], 1);  // animation count 0 + 1
        EXPECT_EQ(GetDefaultPageTime(board), 1000);
        if (round == 0) {
            ASSERT_EQ(board.SaveAsImageBoard(path), 0);
        }
    }
}

// A board whose preview picture is damaged still opens whole: the picture is for viewers only.
TEST_F(OlderBoardFiles, BoardWithADamagedPictureOpensAndSaves) {
    std::string preview = Picture();
    for (std::size_t i = 20; i < preview.size() - 2; ++i) preview[i] = static_cast<char>(i * 7);
    const std::string path = Write("damaged front.jpeg", Jpeg571(preview, Files(true)));
    {
        TObj board(path);
        ASSERT_NO_FATAL_FAILURE(ExpectAsMade(board));
        ASSERT_EQ(board.SaveAsImageBoard(path), 0);
    }
    TObj board(path);
    ASSERT_NO_FATAL_FAILURE(ExpectAsMade(board));
}

// A part kind this version does not know opens as a part without content and keeps its kind code
// through a save.
TEST_F(OlderBoardFiles, UnknownPartKindIsKeptThroughASave) {
    const std::string path = Write("unknown.jpeg", Jpeg571(Picture(), Files(true, 40)));
    for (int round = 0; round < 2; ++round) {
        TObj board(path);
        ASSERT_EQ(board.Kind, KindControl);
        ASSERT_EQ(board.Children.size(), 1u);
        EXPECT_EQ(board.Children[0]->Kind, 40);
        EXPECT_EQ(board.Children[0]->X, -100);
        if (round == 0) {
            ASSERT_EQ(board.SaveAsImageBoard(path), 0);
        }
    }
    TObj board(path);
    EXPECT_TRUE(board.PFile->HasFile(kBoardName + "/" + kPictureName + "!0"));
}

// A version-600 text part takes its text property from its rendered rich text.
TEST_F(OlderBoardFiles, Version600TextPartTakesItsTextFromTheRichText) {
    // RTF of "Hello こん" (U+3053 U+3093).
    const std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs40 Hello \\u12371?\\u12435?\\par}";
    ByteWriter record;  // the text record: RTF, vertical, spacing, auto size, grey, reserved, size, colour...
    record.I32(static_cast<std::int32_t>(rtf.size())).Raw(rtf).U8(0).I32(0).U8(0).U8(1).U8(0).I32(20);
    record.I32(0x0000FF).U8(0).U8(0).I32(0).I32(0);
    const std::string textSjis = "\x95\xB6\x8E\x9A";  // "文字"
    ByteWriter child;
    PartRecord(child, textSjis, KindText, 120, 30, 0, 0, {"0\t"}, {}, {}, false);
    ByteWriter tree;
    tree.I32(2);
    PartRecord(tree, kBoardSjis, KindControl, 640, 480, 0, 0, {"0\t"}, {{1, child.Bytes()}}, {{{1, 0, 0}}},
               true);
    const std::string path =
        Write("text.jpeg",
              Jpeg570(Picture(),
                      Container({{"/", tree.Bytes()}, {kBoardSjis + "/" + textSjis + "!0", record.Bytes()}},
                                "Quorvelan 020600")));
    for (int round = 0; round < 2; ++round) {
        TObj board(path);
        ASSERT_EQ(board.Kind, KindControl);
        ASSERT_EQ(board.Children.size(), 1u);
        EXPECT_EQ(board.Children[0]->Name, "文字");
        EXPECT_EQ(board.Children[0]->Text, "Hello こん");
        if (round == 0) {
            ASSERT_EQ(board.SaveAsImageBoard(path), 0);
        }
    }
}

// Everything a part record holds arrives as stored and survives a save: flags and state word,
// alpha, option word, scales, angle, page position, the comment, the text, two pages with their
// names and placements (alpha, target page, place, scales, angle, page position) and the
// settings block.
std::string PartSummary(const TObj& part) {
    std::string out;
    char line[400];
    std::snprintf(line, sizeof line,
                  "%s kind %d lock %d local %d clip %d state %u option %u %dx%d at %g,%g alpha %d "
                  "scale %g,%g angle %g page %g/%d memo '%s' text '%s'\n",
                  part.Name.c_str(), part.Kind, part.Lock, part.Local, part.Clip, part.StateWord,
                  part.OptionWord, part.Width, part.Height, part.X, part.Y, part.Alpha, part.ScaleX,
                  part.ScaleY, part.Angle, part.PagePos, part.CurPage, part.Memo.c_str(), part.Text.c_str());
    out += line;
    out += " settings " +
           Hex(std::string(reinterpret_cast<const char*>(part.Settings.Bytes.data()),
                           part.Settings.Bytes.size())) +
           "\n";
    for (const TPageEntry& page : part.PageList) {
        out += " page '" + page.Text + "'\n";
        for (const auto& place : page.Placements) {
            std::snprintf(line, sizeof line,
                          "  %s alpha %d target %d at %g,%g scale %g,%g angle %g page %g\n",
                          place->Child ? place->Child->Name.c_str() : "-", place->Alpha, place->TargetPage,
                          place->X, place->Y, place->ScaleX, place->ScaleY, place->Angle, place->PagePos);
            out += line;
        }
    }
    for (const auto& child : part.Children) out += PartSummary(*child);
    return out;
}

TEST_F(OlderBoardFiles, EveryFieldOfAVersion600RecordArrivesAndSurvivesASave) {
    // The child's record, then its fixed block patched: flags and state word (offset 4), alpha
    // (32), option word (34), scales (40, 48), angle (56), page position (64).
    ByteWriter child;
    // A control: the kind data of other kinds may own the option word (an image's sets it to 0).
    PartRecord(child, kPictureSjis, KindControl, 60, 40, -100, 50, {"0\t", "1\t\x95\xB6"}, {}, {}, false);
    std::string record = child.Bytes();
    const std::size_t fixed = 4 + kPictureSjis.size() + 4;
    const auto put = [&](std::size_t at, const ByteWriter& w) {
        record.replace(fixed + at, w.Size(), w.Bytes());
    };
    put(4, ByteWriter().U32(0x00050007));
    put(32, ByteWriter().I16(128).U16(0x0102));
    put(40, ByteWriter().F64(1.5).F64(0.5).F64(0.25).F64(1.0));
    // Comment "メモ" in the code page (83 81 83 82) in place of the empty one.
    record.replace(4 + kPictureSjis.size(), 4, ByteWriter().Str("\x83\x81\x83\x82").Bytes());
    ByteWriter tree;
    tree.I32(2);
    PartRecord(tree, kBoardSjis, KindControl, 640, 480, 0, 0, {"0\t" + kPageSjis, "1\t"}, {{1, record}},
               {{{1, -100, 50}}, {{1, 30, -20}}}, true);
    const std::string path =
        Write("fields.jpeg", Jpeg570(Picture(), Container({{"/", tree.Bytes()}}, "Quorvelan 020600")));
    std::string first;
    {
        TObj board(path);
        ASSERT_EQ(board.Kind, KindControl);
        ASSERT_EQ(board.Children.size(), 1u);
        const TObj& part = *board.Children[0];
        EXPECT_TRUE(part.Lock && part.Local && part.Clip);
        EXPECT_EQ(part.StateWord, 5);
        EXPECT_EQ(part.Alpha, 128);
        EXPECT_EQ(part.OptionWord, 0x0102);
        EXPECT_EQ(part.ScaleX, 1.5);
        EXPECT_EQ(part.ScaleY, 0.5);
        EXPECT_EQ(part.Angle, 0.25);
        EXPECT_EQ(part.CurPage, 1);
        EXPECT_EQ(part.Memo, "メモ");
        EXPECT_EQ(board.GetPageName(1), "");
        EXPECT_EQ(part.GetPageName(1), "文");
        ASSERT_EQ(board.PageList[1].Placements.size(), 1u);
        EXPECT_EQ(board.PageList[1].Placements[0]->X, 30);
        EXPECT_EQ(board.PageList[1].Placements[0]->Y, -20);
        first = PartSummary(board);
        ASSERT_EQ(board.SaveAsImageBoard(path), 0);
        EXPECT_EQ(PartSummary(board), first) << "saving changed the board in memory";
    }
    TObj board(path);
    EXPECT_EQ(PartSummary(board), first);
}

// The pictures of the oldest boards are kept in the oldest stored layout: an alpha plane whose
// runs are a value twice and a count byte k for k + 1 values (0 standing for 256), then "M" and a
// JPEG.  It shows the picture, for either image kind, and the board saves and reads back the same.
TEST_F(OlderBoardFiles, PicturesInTheOldestStoredLayoutShowAndSurviveASave) {
    TImg red(60, 40);
    red.Fill(kRed);
    const std::string jpegPath = folder + "/red.jpg";
    ASSERT_TRUE(red.SaveJpegFile(jpegPath, 95));
    const std::string jpeg = FileBytes(jpegPath);
    ByteWriter oldest;  // 2400 opaque values: 9 runs of 256 and one of 96
    for (int i = 0; i < 9; ++i) oldest.U8(255).U8(255).U8(0);
    oldest.U8(255).U8(255).U8(95).Raw("M").Raw(jpeg);
    struct Case {
        const char* what;
        std::int8_t kind;
        std::string stream;
    };
    const Case cases[] = {{"oldest, kind 1", KindImage, oldest.Bytes()},
                          {"oldest, kind 8", KindImage8, oldest.Bytes()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> files = Files(false, c.kind);
        files[1].second = c.stream;
        const std::string path =
            Write("stored.jpeg", Jpeg570(Picture(), Container(files, "Quorvelan 020600")));
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            TObj board(path);
            ASSERT_EQ(board.Kind, KindControl);
            TImg page(640, 480);
            page.Fill(0);
            board.RenderPageToImage(page, -1);
            for (const auto& [x, y] : {std::pair{220, 190}, std::pair{192, 172}, std::pair{248, 208}}) {
                const std::uint32_t pixel = page.Row(y)[x];
                EXPECT_TRUE((pixel >> 24) == 0xFF && (pixel >> 16 & 0xFF) > 230 && (pixel >> 8 & 0xFF) < 30 &&
                            (pixel & 0xFF) < 30)
                    << x << "," << y << " " << std::hex << pixel;
            }
            EXPECT_EQ(page.Row(190)[260] >> 24, 0u) << "the picture is larger than its part";
            if (round == 0) {
                ASSERT_EQ(board.SaveAsImageBoard(path), 0);
            }
        }
    }
}

// The header of an older board keeps, through a save, every byte the writers do not set: the
// bytes of earlier versions in the reserved field at 2280, the editor font size, the option words,
// the colour and an old password held as text.
TEST_F(OlderBoardFiles, TheHeaderOfAnOlderBoardKeepsItsBytesThroughASave) {
    std::string container = Version600();
    const auto put = [&](std::size_t at, const std::string& bytes) {
        container.replace(at, bytes.size(), bytes);
    };
    put(2280, "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\x01\x02\x03");  // 17 bytes
    put(2297, "\x0E");                                                                  // font size 14
    put(2316, ByteWriter().U32(0x01000003).U32(kBackground).U32(0x80450002).Bytes());
    put(2456, std::string("abc\0", 4));  // password "abc"
    const std::string path = Write("header.jpeg", Jpeg570(Picture(), container));
    {
        TObj board(path);
        ASSERT_EQ(board.Kind, KindControl);
        ASSERT_EQ(board.SaveAsImageBoard(path), 0);
    }
    const std::string saved = FileBytes(path);
    ASSERT_GT(saved.size(), 0x10000u + 4096u);
    const std::string header = saved.substr(0x10000, 4096);
    EXPECT_EQ(Hex(header.substr(2280, 18)), Hex(container.substr(2280, 18)));
    EXPECT_EQ(Hex(header.substr(2316, 12)), Hex(container.substr(2316, 12)));
    EXPECT_EQ(Hex(header.substr(2456, 32)), Hex(container.substr(2456, 32)));
    EXPECT_EQ(header.substr(2254, 16), "Quorvelan 021211");
}

// An older board in a folder that lets no new file be made, the board file itself writable: the
// save, which writes the new file beside the old one, cannot be made and says why; the file and
// the board in memory stay as they were.  Root may make files anywhere, so the board is opened
// and saved by another user.
TEST_F(OlderBoardFiles, SavingInAReadOnlyFolderSaysWhyAndLosesNothing) {
    const std::string dir = platform::SystemTempFolder() + "/tallisk-ro-" + std::to_string(::getpid());
    const std::string inside = dir + "/ﾌｫﾙﾀﾞ 板";
    const std::string path = inside + "/古い 板.jpeg";
    ASSERT_TRUE(platform::MakeDirectories(inside));
    ASSERT_TRUE(platform::MakeDirectories(dir + "/temp"));
    const std::string bytes = Jpeg570(Picture(), Version600());
    ASSERT_TRUE(platform::WriteFileAtomically(path, bytes));
    const bool root = ::geteuid() == 0;
    if (root) {
        for (const std::string& p : {dir, inside, dir + "/temp", path})
            ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
    }
    ::chmod(dir.c_str(), 0755);
    ::chmod((dir + "/temp").c_str(), 0700);
    ::chmod(path.c_str(), 0644);
    ::chmod(inside.c_str(), 0555);
    const std::string expected = "ﾌｧｲﾙ " + path +
                                 " が開けません。\rﾌｫﾙﾀﾞが書込み禁止なので保存出来ません。\r名前を付けて保存"
                                 "で別のﾌｫﾙﾀﾞに保存して下さい。";
    const pid_t child = ::fork();
    if (child == 0) {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(2);
        ProgramTempFolder = dir + "/temp";
        TObj board(path);
        if (board.Kind != KindControl || board.PFile->NoWrite) _exit(3);
        if (board.SaveAsImageBoard(path) != -1) _exit(4);
        const std::vector<std::string> boxes = ui.boxes.Texts();
        if (std::find(boxes.begin(), boxes.end(), expected) == boxes.end()) _exit(5);
        if (platform::ReadWholeFile(path) != bytes) _exit(6);
        // Nothing of the board is lost: it saves elsewhere and reads back whole.
        const std::string elsewhere = dir + "/temp/copy.jpeg";
        if (board.SaveAsImageBoard(elsewhere) != 0) _exit(7);
        TObj copy(elsewhere);
        if (copy.Children.size() != 1 || copy.Children[0]->Name != kPictureName ||
            copy.Children[0]->X != -100)
            _exit(8);
        _exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(inside.c_str(), 0755);
    std::system(("rm -rf '" + dir + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no other user to save as";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "3 did not open, 4 saved, 5 no reason given, 6 file changed, 7/8 board lost";
}

}  // namespace older_board_files_test
}  // namespace tallisk::test
