// The board settings record "QzExeConfig.dat": hand-written records read as the layout says and
// are written back byte for byte; older layouts, defaults, sharing consent and the password digest.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BoardTestEnv.h"
#include "EngineTestEnv.h"
#include "board/QzExe.h"
#include "common/Password.h"
#include "files/Folders.h"
#include "files/Open.h"

namespace tallisk {
namespace {

using test::BoardEnv;
using test::ByteWriter;

// Already in digest form, so reading keeps it as it is. A clear password would be turned into a
// digest and the byte comparison would fail.
constexpr char kDigest[] = "$P1$AAAAAAAAAAABBBBBBBBBBBBBBBB";

// The words of a record that the tests vary; the rest is fixed below.
struct Record {
    // The top byte 1 marks the low part as a size to take as it stands, here 5. Without the mark
    // the number is an old size and gets translated, such as 2 to 6.
    std::uint32_t barSize = 0x01000005;
    // The slots not listed are zero. The number of buttons in use comes from the tag, not from the
    // zeros, since 0 is itself a valid entry in the list.
    std::array<std::int32_t, 100> buttons{1, 2, 0, 66, 67, 3, 4, 5, 6, 7, 8, 11, 12, 13};
    // The top byte names the layout of the list and the low part counts its buttons: 0x0E is 14,
    // the number of ids above.
    std::uint32_t buttonTag = 0x5B00000E;
    // Decides which parts of the block are believed: with 20110811 the carried styles and the
    // start tool are not taken from the record.
    std::int32_t stamp = 20110831;
    // The sharing bits work in reverse: 0 asks for serving and connecting, while 0x60 leaves
    // serving off.
    std::uint32_t word80 = 0x60;
    // When false, the words for kind and size stay zero and the reader must fall back on the
    // legacy codes.
    bool penWords = true;
    // Hint delay times 1000 plus the font size index: 2000004 reads as 2000 and 4.
    std::int32_t item29 = 2000 * 1000 + 4;
    std::string password = kDigest;
    std::int32_t checkWordA = -100;
    std::int32_t startTool = 7;
};

// Styles 13..15, carried in the size words of styles 4..12.
constexpr std::uint32_t kCarried[3][3] = {
    {0xFFFF00FF, 0xFFFFFFFF, 32}, {0xFF000000, 0xFFFFFFFF, 77}, {0xFF00C000, 0xFFFFFFFF, 32}};
// Kind and size of tool ids 5..14, their legacy codes and colours.
constexpr std::int32_t kPens[10][4] = {
    {1, 4, 4, 15},        {1, 2, 1, 0},  {2, 7, 7, 0xFF0000}, {6, 7, 13, 0x0000FF}, {7, 0, 11, 0x00FF00},
    {3, 3, 15, 0xAAAAAA}, {1, 1, 14, 0}, {1, 1, 14, 0},       {1, 1, 14, 0},        {1, 1, 14, 0}};

// Lays the record out item by item without using the engine's writer, so a mistake shared by
// reader and writer can't hide. The order and width of each item is the layout; moving one shifts
// all that follows.
std::string HandWritten(const Record& r) {
    ByteWriter w;
    w.U32(0x00000102).I32(3).U32(r.barSize);
    // Only the legacy code and the colour stand here. The kind and size of the same tools come
    // later, in words 100 to 109 of the block.
    for (const auto& pen : kPens) w.I32(pen[2]).I32(pen[3]);
    // Three words and ten pairs come before, 12 + 80 bytes, so the length word of this string lies
    // at offset 92.
    w.Str("reply@example.jp").I32(0);
    // Four values share the first word, lowest byte first; the lowest is UiFlags with 0x40 and the
    // third is the mail quality, 8.
    w.U32(0x40 | 0x10 << 8 | 8 << 16 | 10u << 24).U32(0x00070000).Str("本文").I32(300 << 16 | 200);

    // Starts all zero, so only words with another value are set below.
    std::array<std::uint32_t, 210> b{};
    b[2] = 7 | 1 << 4 | 2 << 12 | 1 << 21;
    b[3] = 2u << 24;
    b[6] = 128;
    b[7] = 1, b[8] = 2, b[9] = 3;
    for (int i = 0; i < 4; ++i) b[10 + i] = 1;
    b[20] = static_cast<std::uint32_t>(r.stamp);
    for (std::uint32_t i = 0; i < 13; ++i) {
        // Styles 0 to 3 have real sizes. The nine words of styles 4 to 12 hold three values for
        // each of styles 13 to 15: style 7 gives row 1, column 0, the colour of style 14, and
        // style 9 gives its alpha, 77.
        const std::uint32_t size = i < 4 ? i * 10 : kCarried[(i - 4) / 3][(i - 4) % 3];
        b[21 + 4 * i] = size;
        b[22 + 4 * i] = 0x100 + i;
        b[23 + 4 * i] = 0x200 + i;
        b[24 + 4 * i] = 16 + i;
    }
    // Word 28 is the alpha word of style 1. The flag at bit 16 shares it, so the alpha must still
    // read as 17 and not as 65553.
    b[24 + 4] |= 1u << 16;
    b[80] = r.word80;
    for (std::uint32_t i = 0; i < 4; ++i) b[81 + i] = 1001 + i;
    b[85] = 0xFFFFFFFF;
    b[87] = 0x21AC44;
    b[88] = 10, b[89] = 20, b[90] = 300, b[91] = 400;
    b[92] = 0x105;
    b[93] = 5000;
    b[94] = 0x20;
    b[95] = static_cast<std::uint32_t>(r.startTool);
    b[96] = 0x20;
    b[97] = 500;
    b[98] = 10;
    b[99] = 4;
    // Bit 31 says that the word is filled in, the size starts at bit 8 and the kind is in the low
    // byte. Tool 3 of the table, kind 6 and size 7, becomes 0x80000706.
    for (std::uint32_t i = 0; i < 10; ++i)
        if (r.penWords)
            b[100 + i] = 0x80000000u | static_cast<std::uint32_t>(kPens[i][1]) << 8 |
                         static_cast<std::uint32_t>(kPens[i][0]);
    b[111] = 2;
    b[112] = 3;
    b[115] = 65536, b[116] = 65536;
    for (const std::uint32_t word : b) w.U32(word);

    w.I32(2).I32(3).I32(150).Str("to@example.jp");
    // Only 99 of the 100 slots are stored; the tag follows directly after them.
    for (std::size_t i = 0; i < 99; ++i) w.I32(r.buttons[i]);
    w.U32(r.buttonTag);
    w.I32(5).I32(r.checkWordA).I32(-100).U8(0).U8(1).I32(12).I32(3).I32(1920).I32(1080).I32(0);
    w.U8(0x81).U8(0x04).U8(1).Str(r.password).I32(2).I32(r.item29).U8(1).I32(3);
    // The text style part's stream goes in as its length and then its bytes, which come back as
    // "abc" in Text!0.
    w.I32(3).Raw("abc").I32(0);
    // The monitor is in the upper half of the word and the window state in the lower, so this is
    // monitor 1, state 2. The four numbers after it are the window rectangle.
    w.U32(1u << 16 | 2).I32(10).I32(20).I32(1290).I32(740);
    w.I32(0).U32(TBoardSettings::ReservedCheck).I32(0).I32(1);
    w.Str("授業").Str(".\\").Str(".\\").Str(".\\記録").Str("教室A").Str("").U8(1);
    // A count, then a value and a path for each recent file.
    w.I32(2).I32(3).Str("a.jpeg").I32(0).Str("b.jpeg");
    return w.Bytes();
}

class SettingsRecordTest : public ::testing::Test {
protected:
    // Passes the bytes through a real stream of the board. The engine is the fixture's, so a
    // second call in one test reads over what the first one left.
    void Read(const std::string& bytes) {
        BoardEnv::WriteStream(*board, "rec", bytes);
        TVFile in(board->PFile.get(), "rec");
        engine.ReadExeConfig(&in);
    }
    // The writer is closed by the inner scope before the bytes are fetched, and the stream is
    // cleared since tests call this more than once.
    std::string Written() {
        {
            TVFile out(board->PFile.get(), "out");
            out.Clear();
            engine.WriteExeConfig(&out);
        }
        return BoardEnv::StreamBytes(*board, "out");
    }
    // Only the first ButtonCount entries count; the rest of the array is left out of comparisons.
    std::vector<std::int32_t> Buttons() const {
        return {engine.ButtonIds.begin(), engine.ButtonIds.begin() + engine.ButtonCount};
    }

    BoardEnv env;
    std::unique_ptr<TObj> board = BoardEnv::NewBoard(400, 300, 1);
    TQzExeDM engine;
};

TEST_F(SettingsRecordTest, AHandWrittenRecordReadsAsItsLayoutAndIsWrittenBackByteForByte) {
    const std::string bytes = HandWritten({});
    // Item 5 starts at its fixed offset.
    ASSERT_EQ(bytes.substr(92, 4), std::string("\x10\0\0\0", 4));
    Read(bytes);
    const TBoardSettings& s = engine.Settings;
    EXPECT_EQ(s.WindowMode, 2);
    EXPECT_EQ(s.PageBackMode, 1);
    EXPECT_EQ(engine.BarPosition, 3);
    EXPECT_EQ(engine.BarSize, 5);
    EXPECT_EQ(engine.PenKind[3], 6);
    EXPECT_EQ(engine.PenSize[3], 7);
    EXPECT_EQ(engine.PenColour[2], 0xFF0000u);
    EXPECT_EQ(s.MailReplyAddress, "reply@example.jp");
    EXPECT_EQ(s.MailText, "本文");
    EXPECT_EQ(s.MailQuality, 8);
    EXPECT_EQ(engine.UiFlags, 0x40);
    EXPECT_EQ(engine.EraseButtonAction, 1);
    EXPECT_EQ(s.CameraSettings, (std::array<std::int32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(engine.StyleAlpha[1], 17);
    EXPECT_TRUE(engine.GridShowsHidden);
    EXPECT_EQ(engine.StyleColour[14], 0xFF000000u);
    EXPECT_EQ(engine.StyleAlpha[14], 77);
    EXPECT_EQ(s.NetPorts, (std::array<std::int32_t, 4>{1001, 1002, 1003, 1004}));
    EXPECT_FALSE(s.NetAutoServe);
    EXPECT_TRUE(s.NetWriteShareFile);
    EXPECT_EQ(s.RemotePort, 5000);
    EXPECT_EQ(engine.StartTool, 7);
    EXPECT_EQ(engine.WheelMode, 2);
    EXPECT_EQ(Buttons(), (std::vector<std::int32_t>{1, 2, 0, 66, 67, 3, 4, 5, 6, 7, 8, 11, 12, 13}));
    EXPECT_EQ(s.BoardSizeW, 1920);
    EXPECT_TRUE(s.HideRunErrors);
    EXPECT_TRUE(engine.GridOn);
    EXPECT_TRUE(s.PinchZoom);
    EXPECT_TRUE(engine.FineDrawing);
    EXPECT_EQ(s.Password, kDigest);
    EXPECT_EQ(s.HintDelay, 2000);
    EXPECT_EQ(s.FontSizeIndex, 4);
    ASSERT_NE(engine.TextStylePart, nullptr);
    EXPECT_EQ(BoardEnv::StreamBytes(*engine.TextStylePart, "Text!0"), "abc");
    EXPECT_EQ(s.Monitor, 1);
    EXPECT_EQ(s.WindowState, 2);
    EXPECT_EQ(s.WindowRect, (IntRect{10, 20, 1290, 740}));
    EXPECT_EQ(s.AutoSaveMode, 1);
    EXPECT_EQ(s.DefaultName, "授業");
    EXPECT_EQ(s.RecFolder, ".\\記録");
    EXPECT_EQ(s.LinkName, "教室A");
    ASSERT_EQ(s.RecentFiles.size(), 2u);
    EXPECT_EQ(s.RecentFiles[0].Value, 3);
    EXPECT_EQ(s.RecentFiles[1].Path, "b.jpeg");

    // This also covers the words that no expectation above names: they too must survive reading
    // and writing unchanged.
    EXPECT_EQ(Written(), bytes);
}

TEST_F(SettingsRecordTest, TheButtonListFollowsItsLayoutTag) {
    struct Case {
        std::uint32_t tag;
        std::vector<std::int32_t> stored, expected;
    };
    std::array<std::int32_t, 100> standard{};
    std::int32_t count = 0;
    // The standard list comes from the engine, so the test holds whatever that list contains.
    TQzExeDM::DefaultToolButtons(standard, count);
    const std::vector<std::int32_t> defaults(standard.begin(), standard.begin() + count);
    // Layout 0x5A has its ids translated, 22 to 26, 23 to 27 and 29 to 74. A count of 0 means an
    // empty list only under 0x5B; elsewhere it gives the standard buttons. A small tag without a
    // layout byte is a plain count. One id that is not accepted, 79, rejects the whole list.
    const Case cases[] = {
        {0x5A000003, {22, 23, 29}, {26, 27, 74}},
        {0x5A000000, {22, 23, 29}, defaults},
        {0x5B000000, {1, 2}, {}},
        {0x00000000, {1, 2}, defaults},
        {0x00000002, {1, 2}, {1, 2}},
        {0x5B000002, {1, 79}, defaults},
    };
    for (const Case& c : cases) {
        Record r;
        // Clears the default ids first, so none of them remain behind a shorter stored list.
        r.buttons = {};
        std::copy(c.stored.begin(), c.stored.end(), r.buttons.begin());
        r.buttonTag = c.tag;
        Read(HandWritten(r));
        EXPECT_EQ(Buttons(), c.expected) << std::hex << c.tag;
    }
}

TEST_F(SettingsRecordTest, OldBarSizesAndHintWordsAreTranslated) {
    struct Case {
        std::uint32_t barSize;
        std::int32_t item29;
        std::int32_t size, delay, font;
    };
    // Unmarked sizes 2 and 7 become 6 and 8, while a marked 2 stays 2. A hint word without a delay
    // part, such as 6, keeps its font index and gets a delay of 600; 200015 splits into 200 and
    // 15.
    for (const Case& c : {Case{2, 1000 * 1000 + 6, 6, 1000, 6}, Case{7, 6, 8, 600, 6},
                          Case{0x01000002, 200 * 1000 + 15, 2, 200, 15}}) {
        Record r;
        r.barSize = c.barSize;
        r.item29 = c.item29;
        Read(HandWritten(r));
        EXPECT_EQ(engine.BarSize, c.size) << c.barSize;
        EXPECT_EQ(engine.Settings.HintDelay, c.delay) << c.item29;
        EXPECT_EQ(engine.Settings.FontSizeIndex, c.font) << c.item29;
    }
}

TEST_F(SettingsRecordTest, AnOlderBlockKeepsTheNewerStylesAtTheirDefaultsAndStartsWithTheEraser) {
    engine.ResetDisplayStyles(-1);
    // Taken after the styles are reset and before the record is read, so it is the default that
    // must survive.
    const std::uint32_t colour15 = engine.StyleColour[15];
    Record r;
    r.stamp = 20110811;
    Read(HandWritten(r));
    EXPECT_EQ(engine.StyleColour[13], 0xFFFF00FFu);
    // The record carries 77 for this style, so 32 shows that the carried words were ignored.
    EXPECT_EQ(engine.StyleAlpha[14], 32);
    EXPECT_EQ(engine.StyleColour[15], colour15);
    EXPECT_EQ(engine.StartTool, ToolEraser);
}

TEST_F(SettingsRecordTest, LegacyPenCodesGiveTheTableWhenThePenWordsAreMissing) {
    Record r;
    // The legacy codes hold less than the words: the tool stored as kind 3, size 3 comes back from
    // code 15 as kind 1, size 3.
    r.penWords = false;
    Read(HandWritten(r));
    // Codes 4, 1, 7 (with option bit 0: 16), 13, 11, 15, 14.
    const std::int32_t expected[7][2] = {{-1, 4}, {1, 2}, {4, 1}, {6, 7}, {7, 0}, {1, 3}, {1, 1}};
    EXPECT_EQ(engine.PenSize[0], 4);
    // Starts at 1 because the table has no expected kind for tool 0, only the -1 that fills its
    // place; its size is checked above.
    for (std::size_t i = 1; i < 7; ++i) {
        EXPECT_EQ(engine.PenKind[i], expected[i][0]) << i;
        EXPECT_EQ(engine.PenSize[i], expected[i][1]) << i;
    }
}

TEST_F(SettingsRecordTest, ABoardWithoutRecordGetsTheDefaultsWrittenIntoIt) {
    test::RecordingWindow window;
    // The window is a local object, so the global pointer to it is set just for the attach and
    // cleared before the object goes.
    SetBoardWindowServices(&window);
    engine.AttachBoard(board.get());
    SetBoardWindowServices(nullptr);
    EXPECT_FALSE(BoardEnv::StreamBytes(*board, TBoardSettings::StreamName).empty());
    const TBoardSettings& s = engine.Settings;
    EXPECT_EQ(engine.BarPosition, 11);
    EXPECT_EQ(engine.BarSize, 4);
    EXPECT_EQ(engine.ButtonCount, 14);
    EXPECT_EQ(engine.ActiveTool, ToolPenFirst);
    EXPECT_EQ(engine.PenColour[2], 0xFF0000u);
    EXPECT_EQ(engine.PenSize[0], 4);
    // The size comes from the board itself, which the fixture made 400 x 300.
    EXPECT_EQ(s.BoardSizeW, 400);
    EXPECT_EQ(s.BoardSizeH, 300);
    EXPECT_EQ(s.NetPorts[0], 55089);
    EXPECT_FALSE(s.NetAutoServe);
    EXPECT_FALSE(s.NetAutoConnect);
    EXPECT_TRUE(s.Password.empty());
    EXPECT_EQ(s.DefaultName, "Qz");
}

TEST_F(SettingsRecordTest, ABoardOpensWithItsStartToolsLookAndItsGrid) {
    // The record has the grid switched on; the scissors tint the parts red from the first frame.
    const struct {
        std::int32_t startTool;
        std::uint32_t tint;
    } cases[] = {{ToolScissors, 0xFF0000u}, {ToolPenFirst + 1, 0}};
    for (const auto& c : cases) {
        Record r;
        r.startTool = c.startTool;
        // Stored under the name that attaching looks for, so the board counts as having its own
        // settings and no defaults are written.
        BoardEnv::WriteStream(*board, TBoardSettings::StreamName, HandWritten(r));
        test::RecordingWindow window;
        SetBoardWindowServices(&window);
        // A global switch, on only while the board is attached, so that later tests find it off
        // again.
        DrawingToolsOn = true;
        engine.AttachBoard(board.get());
        DrawingToolsOn = false;
        SetBoardWindowServices(nullptr);
        EXPECT_EQ(engine.ActiveTool, c.startTool);
        // The same engine serves both rounds, so the 0 of the second also shows that the red of
        // the scissors was taken away.
        EXPECT_EQ(engine.ToolTint, c.tint) << c.startTool;
        EXPECT_TRUE(engine.GridOn);
        EXPECT_EQ(engine.GridStyle, 3) << c.startTool;
        EXPECT_EQ(engine.GridStep, 30) << c.startTool;
    }
}

TEST_F(SettingsRecordTest, ReadOrResetSettingsSendTheFileOpenDialogToTheirLoadingFolder) {
    TQzExeDM* const kept = QzExeDM;
    // The global engine pointer is aimed at the fixture's engine for this test and put back at the
    // end, because that engine dies with the fixture.
    QzExeDM = &engine;
    engine.ResetSettings(false, 0);
    engine.Settings.LoadFolder = "/boards/in";
    const std::string record = Written();
    // Moves the dialog to another folder first, so that the following read has something to
    // change; the same is done before the reset below.
    RememberFileOpenFolder("/pictures/photo.png");
    ASSERT_EQ(FileOpenDialogStart(), "/pictures");
    Read(record);
    EXPECT_EQ(FileOpenDialogStart(), ResolveFolderPath("/boards/in"));
    RememberFileOpenFolder("/pictures/photo.png");
    engine.ResetSettings(false, 0);
    EXPECT_EQ(FileOpenDialogStart(), ResolveFolderPath(".\\"));
    QzExeDM = kept;
}

TEST_F(SettingsRecordTest, SettingsSavedAndReloadedAreIdentical) {
    engine.ResetSettings(false, 2);
    engine.Settings.BoardSizeW = 800;
    engine.Settings.BoardSizeH = 600;
    engine.StyleAlpha[14] = 99;
    engine.PenKind[4] = PenKindBucket;
    engine.Settings.RecentFiles = {{1, "x.jpeg"}};
    // Changes the template part as well, so its streams have to travel in the record along with
    // the plain values.
    BoardEnv::WriteStream(*engine.TextStylePart, "Text!Effect", "\x01\x02\x03");
    const std::string first = Written();
    // A fresh engine, so a value that the record fails to carry can't be left over from the one
    // that wrote it.
    TQzExeDM other;
    BoardEnv::WriteStream(*board, "rec", first);
    {
        TVFile in(board->PFile.get(), "rec");
        other.ReadExeConfig(&in);
    }
    EXPECT_EQ(other.StyleAlpha[14], 99);
    EXPECT_EQ(other.Settings.HintLevel, 4);
    EXPECT_EQ(other.PenKind[4], PenKindBucket);
    {
        TVFile out(board->PFile.get(), "again");
        other.WriteExeConfig(&out);
    }
    EXPECT_EQ(BoardEnv::StreamBytes(*board, "again"), first);
}

TEST_F(SettingsRecordTest, ARecordAskingForSharingWaitsForTheUsersConsent) {
    Record r;
    r.word80 = 0;  // serve and connect
    Read(HandWritten(r));
    TBoardSettings& s = engine.Settings;
    EXPECT_TRUE(s.NetAutoServe);
    EXPECT_TRUE(s.SharingAwaitsConsent());
    EXPECT_FALSE(s.StartsServing());
    EXPECT_FALSE(s.StartsConnecting());
    // The board's wish alone starts nothing; serving and connecting need this consent on top of
    // it.
    s.SharingConsented = true;
    EXPECT_TRUE(s.StartsServing());
    EXPECT_TRUE(s.StartsConnecting());
    // The board's wish is written back as it was.
    EXPECT_EQ(Written(), HandWritten(r));
    // Reading a record again takes the consent back, even when it is the same record.
    Read(HandWritten(r));
    EXPECT_FALSE(s.StartsServing());
}

TEST_F(SettingsRecordTest, AClearPasswordOfAnOldBoardBecomesADigestInRecordAndHeader) {
    Record r;
    r.password = "himitsu";
    Read(HandWritten(r));
    // A reference, so the later comparisons see what the engine holds after the settings are
    // applied, not an earlier copy.
    const std::string& stored = engine.Settings.Password;
    EXPECT_TRUE(IsBoardPasswordDigest(stored));
    EXPECT_TRUE(CheckBoardPassword("himitsu", stored));
    EXPECT_FALSE(CheckBoardPassword("himitsv", stored));
    // The clear text must not be anywhere in the bytes, not only absent from the password's own
    // place.
    EXPECT_EQ(Written().find("himitsu"), std::string::npos);

    engine.Board = board.get();
    // Carries the settings over into the header of the board's file, where the digest and the
    // option bits are checked next.
    engine.ApplySettingsToBoard();
    const TPFileHeader& header = board->PFile->Header;
    const std::string field(reinterpret_cast<const char*>(header.RunPassword()));
    EXPECT_EQ(field, stored);
    EXPECT_TRUE(header.BoardOptions() & 1u << 24);
    EXPECT_TRUE(header.BoardOptions() & 1u << 30);
    // The shift binds tighter than the mask, so this is the four bits from bit 20 up.
    EXPECT_EQ(header.SaveOptions() >> 20 & 15, 2u);
    EXPECT_EQ(header.SaveOptions() & 0xFF, 3u);
    // The header holds a size, not the index: index 4 plus 9 gives 13.
    EXPECT_EQ(header.EditorFontSize(), 4 + 9);
}

TEST_F(SettingsRecordTest, ATruncatedRecordFallsBackToTheDefaults) {
    const std::string bytes = HandWritten({});
    // The cuts are an empty record, one ending inside its third word, one at 1000 bytes and one
    // that lacks just its last 40 bytes.
    for (const std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{1000}, bytes.size() - 40}) {
        Read(bytes.substr(0, size));
        EXPECT_GT(engine.ButtonCount, 0) << size;
        // 99 is the number of button slots in a record, so a count above it would point past the
        // stored list.
        EXPECT_LE(engine.ButtonCount, 99) << size;
    }
    Read(bytes.substr(0, 1000));
    EXPECT_EQ(engine.Settings.CheckWordA, -100);
    // A record that breaks off counts for nothing: the full one gives position 3, yet the default
    // 11 is expected here.
    EXPECT_EQ(engine.BarPosition, 11);
}

}  // namespace
}  // namespace tallisk
