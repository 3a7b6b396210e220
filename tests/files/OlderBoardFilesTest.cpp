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
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk::test {
namespace older_board_files_test {

// Texts of older boards are in the system code page (Shift-JIS).
// "ﾎﾞｰﾄﾞ" = CE DE B0 C4 DE; "赤い絵" = 90 D4 82 A2 8A 47; "ﾍﾟｰｼﾞ1" = CD DF B0 BC DE 31.
const std::string kBoardSjis = "\xCE\xDE\xB0\xC4\xDE";
const std::string kPictureSjis = "\x90\xD4\x82\xA2\x8A\x47";
const std::string kPageSjis = "\xCD\xDF\xB0\xBC\xDE\x31";
const std::string kBoardName = "ﾎﾞｰﾄﾞ";
const std::string kPictureName = "赤い絵";
const std::string kPageName = "ﾍﾟｰｼﾞ1";

constexpr std::uint32_t kBackground = 0x00C0FFC0;
constexpr std::uint32_t kRed = 0xFFFF0000;

// The 48-byte settings block of a part (animation and mouse settings) as older versions wrote it:
// byte 6 with both top bits set, one animation, a default page time of 1000 ms.
std::string SettingsBlock() {
    ByteWriter w;
    w.Zeros(6).U8(0xC4).U8(1).U8(1).Zeros(7).I32(1000).Zeros(4).I32(-1).I32(0x40000).F64(0).F64(-1.0);
    return w.Bytes();
}

struct Placement {
    std::int32_t id;
    double x, y;
};

// One part record of the layout of versions 555 and later; `text` strings are already in the
// form of the version (code page text for versions below 980).
void PartRecord(ByteWriter& w, const std::string& name, std::int8_t kind, std::int32_t width,
                std::int32_t height, double x, double y, const std::vector<std::string>& pages,
                const std::vector<std::pair<std::int32_t, std::string>>& children,
                const std::vector<std::vector<Placement>>& placements, bool root, int placementBytes = 52) {
    w.Str(name).Str("");  // name, comment
    // Fixed block, 112 bytes.
    w.U8(static_cast<std::uint8_t>(kind)).Zeros(3).U32(0).I32(width).I32(height).F64(x).F64(y);
    w.I16(255).U16(0).I32(0);                 // alpha, option word, data lines
    w.F64(1).F64(1).F64(0).F64(0);            // scale x, scale y, angle, page position
    w.I32(static_cast<std::int32_t>(pages.size())).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0);
    w.I32(static_cast<std::int32_t>(children.size())).I32(0);
    w.Str("").Str("");  // text property, script
    w.Raw(SettingsBlock()).I32(0);  // settings, no per-page lists
    for (const auto& [id, record] : children) w.I32(id).Raw(record);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        w.Str(pages[p]);
        const std::vector<Placement> none;
        const auto& list = p < placements.size() ? placements[p] : none;
        w.I32(static_cast<std::int32_t>(list.size()));
        for (const Placement& place : list) {
            w.I32(place.id).I16(255).I16(-1).F64(place.x).F64(place.y).F64(1).F64(1).F64(0);
            if (placementBytes == 52) w.F64(0);
        }
    }
    if (root) w.I32(0);  // no compile messages
}

// A plain container: header (magic, directory place, background colour), directory, data.
std::string Container(const std::vector<std::pair<std::string, std::string>>& files, const std::string& magic) {
    ByteWriter directory;
    directory.I32(static_cast<std::int32_t>(files.size()));
    std::int32_t size = 4;
    for (const auto& [name, bytes] : files) size += 4 + static_cast<std::int32_t>(name.size()) + 4 + 8;
    std::int32_t at = 4096 + size;
    for (const auto& [name, bytes] : files) {
        directory.Str(name).I32(8).I32(at).I32(static_cast<std::int32_t>(bytes.size()));
        at += static_cast<std::int32_t>(bytes.size());
    }
    ByteWriter image;
    image.PadTo(2254).Raw(magic).PadTo(2272).I32(4096).I32(size);
    image.PadTo(2320).U32(kBackground).PadTo(4096);
    image.Raw(directory.Bytes());
    for (const auto& [name, bytes] : files) image.Raw(bytes);
    return image.Bytes();
}

// The JPEG board layout 5.70: the picture without its end marker, the container stuffed into
// comment segments of at most 0x7000 bytes before stuffing, then the 41-byte trailer.
std::string Jpeg570(const std::string& picture, const std::string& container) {
    ByteWriter w;
    w.Raw(picture.substr(0, picture.size() - 2));
    const auto p = static_cast<std::int32_t>(w.Size());
    for (std::size_t at = 0; at < container.size(); at += 0x7000) {
        std::string stuffed;
        for (const char c : container.substr(at, 0x7000)) {
            stuffed += c;
            if (static_cast<std::uint8_t>(c) == 0xFF) stuffed += '\0';
        }
        w.U8(0xFF).U8(0xFE).U8(static_cast<std::uint8_t>((stuffed.size() + 2) >> 8))
            .U8(static_cast<std::uint8_t>((stuffed.size() + 2) & 0xFF)).Raw(stuffed);
    }
    w.U8(0xFF).U8(0xFE).U8(0x00).U8(0x25).Raw("Image + Quorvelan Data 5.70").I32(p).U32(0x33CCA55A);
    w.U8(0xFF).U8(0xD9);
    return w.Bytes();
}

// The JPEG board layout 5.71: the preview at 0, the decoy segment at P (its bytes i*131 mod 200 with
// the 5.71 magic at 2254), padding to 0x10000, the container there with file positions, the trailer.
std::string Jpeg571(const std::string& preview, const std::vector<std::pair<std::string, std::string>>& files,
                    const std::string& magic = "Quorvelan 021211") {
    ByteWriter w;
    w.Raw(preview);
    const auto p = static_cast<std::int32_t>(w.Size());
    std::string decoy(4096, '\0');
    for (int i = 0; i < 4096; ++i) decoy[static_cast<std::size_t>(i)] = static_cast<char>(i * 131 % 200);
    decoy.replace(2254, 16, "Quorvelan 021211");
    w.U8(0xFF).U8(0xFE).U8(0x10).U8(0x02).Raw(decoy).U8(0xFF).U8(0xD9).PadTo(0x10000);
    std::int32_t at = 0x11000;
    ByteWriter directory;
    directory.I32(static_cast<std::int32_t>(files.size()));
    for (const auto& [name, bytes] : files) {
        directory.Str(name).I32(8).I32(at).I32(static_cast<std::int32_t>(bytes.size()));
        at += static_cast<std::int32_t>(bytes.size());
    }
    w.PadTo(0x10000 + 2254).Raw(magic).PadTo(0x10000 + 2272).I32(at).I32(static_cast<std::int32_t>(directory.Size()));
    w.PadTo(0x10000 + 2320).U32(kBackground).PadTo(0x11000);
    for (const auto& [name, bytes] : files) w.Raw(bytes);
    w.Raw(directory.Bytes());
    w.U8(0xFF).U8(0xFE).U8(0x00).U8(0x25).Raw("Image + Quorvelan Data 5.71").I32(p).U32(0x33CCA55A);
    w.U8(0xFF).U8(0xD9);
    return w.Bytes();
}

// A part record of the oldest layout (versions below 501, magic beginning with "Quorvelan"): no
// lock bytes, tag 0 (no text), an old settings block of 40 bytes, a page per name; each placement
// names its child, whose whole record follows the first placement that names it.
struct OldestPart {
    std::string name;
    std::uint8_t kind;
    std::int32_t width, height;
    double x, y;  // as stored: y upward
    std::vector<std::string> pages;
    // Per page: (child index, x, y as stored).
    std::vector<std::vector<std::tuple<int, double, double>>> placements;
    std::vector<OldestPart> children;
};

void OldestRecord(ByteWriter& w, const OldestPart& part) {
    w.U8(part.kind).U8(0).Str(part.name).Str("").U8(0);  // kind, unused, name, comment, flags
    w.U8(0).U8(0).I32(part.width).I32(part.height).F64(part.x).F64(part.y).I32(0);
    w.I32(255).F64(1).F64(1).F64(0).F64(0);  // alpha, scales, angle, page position
    w.Str("");                               // script
    w.I32(0).I32(0);                         // connectors, variables
    // Old settings block: 40 bytes, default page time 1000 at 12..15, page times off (byte 6 0).
    w.I32(40).Zeros(12).I32(1000).Zeros(24);
    w.I32(static_cast<std::int32_t>(part.pages.size()));
    std::vector<bool> written(part.children.size(), false);
    for (std::size_t p = 0; p < part.pages.size(); ++p) {
        w.Str(part.pages[p]).Zeros(24);
        const auto& list = p < part.placements.size() ? part.placements[p] : decltype(part.placements[0]){};
        w.I32(static_cast<std::int32_t>(list.size()));
        for (const auto& [index, px, py] : list) {
            const OldestPart& child = part.children[static_cast<std::size_t>(index)];
            w.Str(child.name).I32(255).F64(px).F64(py).F64(1).F64(1).F64(0).F64(0);
            if (!written[static_cast<std::size_t>(index)]) {
                written[static_cast<std::size_t>(index)] = true;
                OldestRecord(w, child);
            }
        }
    }
}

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
    std::string Version600() {
        return Container(Files(), "Quorvelan 020600");
    }
    // The picture of "赤い絵": raw pixels, opaque red (bytes blue, green, red, alpha).
    static std::string Red() {
        std::string red;
        for (int i = 0; i < 60 * 40; ++i) red += std::string("\x00\x00\xFF\xFF", 4);
        return red;
    }
    // The files of the board above, with texts in the code page (`current` false) or in UTF-8.
    std::vector<std::pair<std::string, std::string>> Files(bool current = false, std::int8_t kind = KindImage) {
        const std::string board = current ? kBoardName : kBoardSjis;
        const std::string pic = current ? kPictureName : kPictureSjis;
        ByteWriter child;
        PartRecord(child, pic, kind, 60, 40, -100, 50, {"0\t"}, {}, {}, false);
        ByteWriter tree;
        tree.I32(2);
        PartRecord(tree, board, KindControl, 640, 480, 0, 0, {"0\t" + (current ? kPageName : kPageSjis)}, {{1, child.Bytes()}},
                   {{{1, -100, 50}}}, true);
        return {{"/", tree.Bytes()}, {board + "/" + pic + "!0", Red()}};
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
        EXPECT_EQ(board.PFile->FileNames(), (std::vector<std::string>{"/", kBoardName + "/" + kPictureName + "!0"}));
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
    const std::string path = Write("v520.jpeg", Jpeg570(Picture(), Container({{"/", tree.Bytes()},
                                                                               {kBoardSjis + "/" + kPictureSjis + ";0", Red()}},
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
    OldestPart root{kBoardSjis, KindControl, 640, 480, 0, 0, {"0\t" + kPageSjis}, {{{0, -100, -50}}}, {picture}};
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
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs40 Hello \\u12371?\\u12435?\\par}";
    ByteWriter record;  // the text record: RTF, vertical, spacing, auto size, grey, reserved, size, colour...
    record.I32(static_cast<std::int32_t>(rtf.size())).Raw(rtf).U8(0).I32(0).U8(0).U8(1).U8(0).I32(20);
    record.I32(0x0000FF).U8(0).U8(0).I32(0).I32(0);
    const std::string textSjis = "\x95\xB6\x8E\x9A";  // "文字"
    ByteWriter child;
    PartRecord(child, textSjis, KindText, 120, 30, 0, 0, {"0\t"}, {}, {}, false);
    ByteWriter tree;
    tree.I32(2);
    PartRecord(tree, kBoardSjis, KindControl, 640, 480, 0, 0, {"0\t"}, {{1, child.Bytes()}}, {{{1, 0, 0}}}, true);
    const std::string path = Write(
        "text.jpeg", Jpeg570(Picture(), Container({{"/", tree.Bytes()}, {kBoardSjis + "/" + textSjis + "!0", record.Bytes()}},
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
        for (const std::string& p : {dir, inside, dir + "/temp", path}) ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
    }
    ::chmod(dir.c_str(), 0755);
    ::chmod((dir + "/temp").c_str(), 0700);
    ::chmod(path.c_str(), 0644);
    ::chmod(inside.c_str(), 0555);
    const std::string expected = "ﾌｧｲﾙ " + path +
                                 " が開けません。\rﾌｫﾙﾀﾞが書込み禁止なので保存出来ません。\r名前を付けて保存で別のﾌｫﾙﾀﾞに保存して下さい。";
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
        if (copy.Children.size() != 1 || copy.Children[0]->Name != kPictureName || copy.Children[0]->X != -100)
            _exit(8);
        _exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(inside.c_str(), 0755);
    std::system(("rm -rf '" + dir + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no other user to save as";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3 did not open, 4 saved, 5 no reason given, 6 file changed, 7/8 board lost";
}

}  // namespace older_board_files_test
}  // namespace tallisk::test
