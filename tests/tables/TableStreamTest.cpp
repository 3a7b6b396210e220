// The table part's stream "!0": the layout written by hand from the format, the new-table
// defaults, the packed counts and margins, older layouts, damaged counts and the text fields.
#include <cstring>

#include "TableTestEnv.h"
#include "imaging/Image.h"
#include "platform/Codec.h"

namespace tallisk::test {
namespace {

// Reads four bytes with the lowest first. The cast to an unsigned byte matters: a char above 0x7F
// could otherwise extend its sign over the bytes already gathered. The caller keeps at + 3 inside
// the text.
std::uint32_t Word(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
}

// The bits are copied, not converted, so 12.5f gives the word that the stream stores for it.
std::uint32_t FloatBits(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// A settings record written byte by byte at its fields' offsets.
std::string SettingsRecord(std::int32_t version, std::uint32_t fontSizeBits) {
    // The writer starts empty, so each PadTo counts from the record's own start and fixes the
    // place of the following field. The record ends at 208 bytes, a length other tests count on.
    ByteWriter w;
    // The font name is stored in code page 932, while backname below is stored as UTF-8. Both
    // fields are 64 bytes wide.
    w.I32(version).Raw(platform::Utf8ToCp932("ＭＳ ゴシック")).PadTo(68);
    // The font size comes in as raw bits, so that a test can store either a float or a plain
    // integer here.
    w.U32(0x112233).U32(fontSizeBits).U8(1).U8(0).PadTo(80);
    // The first word carries two numbers: the margin in use, 3, in the high half and the
    // configured leftoff, 5, in the low half. The next word holds rightoff 7 with a margin of 0.
    w.I32(3 << 16 | 5).I32(7).I32(0).I32(100);
    w.U8(2).PadTo(100).U32(0xFFFFFF).U32(0x00FF00).Raw("背景").PadTo(172);
    w.U8(1).U8(2).U8(3).U8(4).U8(5).PadTo(180);
    w.U32(0x10).U32(0x20).U32(0x30).U32(0x40).U32(0x50);
    w.U8(6).U8(7).U8(8).U8(9).U8(10).U8(2).U8(3).PadTo(208);
    return w.Bytes();
}

// A display record written byte by byte at its fields' offsets: a bar chart over columns 1..2 with titles.
std::string DisplayRecord() {
    // The record is 672 bytes long. The first words are the type, then cols at offset 4 and cole
    // at 8, with rows at 16; a later test overwrites cols and rows at these places.
    ByteWriter w;
    w.I32(3).I32(1).I32(3).I32(1).I32(0).I32(4).I32(0).U8(1).PadTo(32);
    w.U32(0xFFFFFF).U32(0).Raw("壁").PadTo(104);
    w.U8(1).PadTo(108).U32(0).U32(255).I32(2).U8(1).PadTo(124).U32(255).U32(0xFF0000).I32(4);
    w.Raw("印").PadTo(200);
    w.U8(0).U8(1).U8(0).U8(0).U8(1).Raw("横軸の題").PadTo(269).U8(20);
    // The X range texts take 32 bytes each, from 270, 302 and 334, and the number format 64 bytes
    // from 366. The Y texts repeat this pattern from 502.
    w.Raw("0").PadTo(302).Raw("10").PadTo(334).Raw("2").PadTo(366).Raw("0.0").PadTo(430);
    w.U8(1).U8(0).U8(100).U8(0).U8(1).U8(0).U8(0).Raw("縦軸").PadTo(501).U8(20);
    // A number text that fills its whole field has no terminating zero.
    w.Raw(std::string(32, '1')).Raw("5").PadTo(566).PadTo(598).Raw("#0").PadTo(662);
    w.U8(2).U8(0).U8(100).U8(0).U8(0).U8(0).U8(0).PadTo(672);
    return w.Bytes();
}

std::string StoredTable(std::uint32_t fontSizeBits) {
    ByteWriter w;
    // The low 16 bits hold the 3 columns and the 2 rows. Bits 16 to 27 hold the cell count, its
    // upper part in the first word and its lower part, 6, in the second. The top four bits mark
    // the layout.
    w.I32(0).U32(0x90000003u).U32(0x80060002u);
    // Three column widths come first, then two row heights; the counts above decide how many of
    // each are read.
    w.I32(64).I32(80).I32(64).I32(16).I32(20);
    for (const char* cell : {"月", "1", "火", "2", "水", "3"}) w.Str(cell);
    w.Raw(SettingsRecord(330, fontSizeBits)).I32(1).Raw(DisplayRecord());
    // This tail is 4 + 10 + 1 bytes: the text is a 4-byte length and 6 bytes of UTF-8. Tests that
    // damage a record count back from the end with these sizes.
    w.I32(77).Str("余り").U8(1);
    return w.Bytes();
}

// A part reads its stream when AddTable creates it. Tests therefore call SetStream first, or call
// Reload to make an existing part read again.
class TableStream : public TableEnv {};

TEST_F(TableStream, ANewTableHasTheDefaultsAndSavesThemInTheirWords) {
    TTableObjData& d = Data(AddTable());
    EXPECT_EQ(d.colcount, 2);
    EXPECT_EQ(d.rowcount, 5);
    EXPECT_EQ(d.ColWidths, (std::vector<std::int32_t>{64, 64}));
    EXPECT_EQ(d.RowHeights, (std::vector<std::int32_t>(5, 16)));
    EXPECT_EQ(d.Cells.size(), 10u);
    ASSERT_EQ(d.Displays.size(), 1u);
    EXPECT_EQ(d.Displays[0]->walltype, 1);
    EXPECT_EQ(d.Displays[0]->imgcolore, 0xFF0000u);
    EXPECT_EQ(d.Settings.fontsize, 20.0f);

    d.Save(false);
    const std::string bytes = Stream("R/T!0");
    EXPECT_EQ(Word(bytes, 4), 0x90000002u);
    // Ten cells, 0x00A, in the middle bits and five rows in the low half.
    EXPECT_EQ(Word(bytes, 8), 0x800A0005u);
    // The parts are the three leading words, the widths, the heights, ten empty cells of a 4-byte
    // length each, the settings, the display count, one display, and the tail of a number, an
    // empty text and a flag. Widths, heights and cells end at 12 + 8 + 20 + 40 = 80.
    EXPECT_EQ(bytes.size(), 12u + 2 * 4 + 5 * 4 + 10 * 4 + 208 + 4 + 672 + 4 + 4 + 1);
    EXPECT_EQ(Word(bytes, 80), 330u) << "the settings record starts after the cells";
}

TEST_F(TableStream, ReadsTheLayoutWrittenByHandAndWritesItBackByteForByte) {
    // The size 12.5 can only come from the float reading, as no integer word stands for it.
    const std::string stream = StoredTable(FloatBits(12.5f));
    SetStream("R/T!0", stream);
    TTableObjData& d = Data(AddTable());
    EXPECT_EQ(d.colcount, 3);
    EXPECT_EQ(d.rowcount, 2);
    EXPECT_EQ(d.ColWidths, (std::vector<std::int32_t>{64, 80, 64}));
    EXPECT_EQ(d.Cells, (std::vector<std::string>{"月", "1", "火", "2", "水", "3"}));
    EXPECT_EQ(d.CellText(1, 0), "火");
    EXPECT_EQ(d.Settings.fontname, "ＭＳ ゴシック");
    EXPECT_EQ(d.Settings.fontsize, 12.5f);
    EXPECT_EQ(d.Settings.leftoff, 5);
    // MarginLeft and leftoff come out of the same stored word, 3 << 16 | 5.
    EXPECT_EQ(d.MarginLeft, 3);
    EXPECT_EQ(d.Settings.rightoff, 7);
    EXPECT_EQ(d.MarginRight, 0);
    EXPECT_EQ(d.Settings.backname, "背景");
    EXPECT_EQ(d.Settings.vsublinecount, 3);
    ASSERT_EQ(d.Displays.size(), 1u);
    const TTableDisplay& disp = *d.Displays[0];
    EXPECT_EQ(disp.disptype, 3);
    EXPECT_EQ(disp.cole, 3);
    EXPECT_EQ(disp.wallname, "壁");
    EXPECT_EQ(disp.imgname, "印");
    EXPECT_EQ(disp.xtitle, "横軸の題");
    EXPECT_EQ(disp.xmax, "10");
    EXPECT_EQ(disp.ymin, std::string(32, '1')) << "a full field ends at its width";
    EXPECT_EQ(disp.ymax, "5");
    EXPECT_EQ(disp.yscalefmt, "#0");
    EXPECT_EQ(disp.ydispepos, 100);
    EXPECT_EQ(d.ExtraValue, 77);
    EXPECT_EQ(d.ExtraText, "余り");
    EXPECT_EQ(d.ExtraFlag, 1);
    EXPECT_EQ(d.LegacyCardFormat, 0);

    d.Save(false);
    // The texts are compared as hex digits, so a failure shows which bytes differ. The match
    // covers padding and the text without an end mark, not just the values checked above.
    EXPECT_EQ(Hex(Stream("R/T!0")), Hex(stream));
}

TEST_F(TableStream, AFontSizeStoredAsAnIntegerReadsAsThatNumber) {
    // Read as float bits, the word 12 would be a number close to zero, so it has to be taken as an
    // integer. The second word, 0x41400000, is the float 12 and must not be mistaken for a huge
    // integer.
    SetStream("R/T!0", StoredTable(12));
    EXPECT_EQ(Data(AddTable()).Settings.fontsize, 12.0f);
    SetStream("R/F!0", StoredTable(0x41400000u));
    EXPECT_EQ(Data(AddTable(200, 100, "F")).Settings.fontsize, 12.0f);
}

TEST_F(TableStream, MarginsArePackedIntoOneWordAndTheConfiguredOnesStayInMemory) {
    TTableObjData& d = Data(AddTable());
    d.Settings.leftoff = 5;
    d.MarginLeft = 3;
    d.Save(false);
    // The offset passes the leading words, two widths, five heights, ten empty cells and the first
    // 80 bytes of the settings record.
    EXPECT_EQ(Word(Stream("R/T!0"), 12 + 8 + 20 + 40 + 80), 0x00030005u);
    // Packing must not reach the table itself: if leftoff kept the packed word, the next save
    // would pack it once more.
    EXPECT_EQ(d.Settings.leftoff, 5);
}

TEST_F(TableStream, FiveThousandCellsSplitTheirCountOverBothWords) {
    TTableObjData& d = Data(AddTable());
    // The cell count is stored apart from the grid, which stays at 2 x 5 here. Each word has 12
    // bits for it, at most 4095, so 5000 is split as 1 * 4096 + 904.
    d.Cells.assign(5000, "x");
    d.Save(false);
    const std::string bytes = Stream("R/T!0");
    EXPECT_EQ((Word(bytes, 4) >> 16) & 0xFFF, 1u);
    EXPECT_EQ((Word(bytes, 8) >> 16) & 0xFFF, 904u);
    d.Reload();
    EXPECT_EQ(d.Cells.size(), 5000u);
}

TEST_F(TableStream, TheCardTableWritersMarkLoadsAsCurrentAndIsRemembered) {
    std::string stream = StoredTable(FloatBits(20));
    // Byte 7 is the top byte of the first count word. Changing it from 0x90 to 0x80 alters only
    // the layout mark, whose 8 is what LegacyCardFormat keeps.
    stream[7] = static_cast<char>(0x80);
    SetStream("R/T!0", stream);
    TTableObjData& d = Data(AddTable());
    EXPECT_EQ(d.LegacyCardFormat, 8);
    EXPECT_EQ(d.colcount, 3);
    EXPECT_EQ(d.Cells.size(), 6u);
}

TEST_F(TableStream, SavingAnUnchangedTableTouchesNothingAndReportsNothing) {
    TTableObjData& d = Data(AddTable());
    // The first save has something to write and, called with true, reports the file. The second
    // finds nothing changed and adds no report.
    d.Save(true);
    EXPECT_EQ(hub.Count("file"), 1);
    EXPECT_EQ(hub.calls.back().file, "R/T!0");
    d.Save(true);
    EXPECT_EQ(hub.Count("file"), 1);
    d.Cells[0] = "1";
    d.Save(false);
    EXPECT_EQ(hub.Count("file"), 1) << "the document save reports nothing";
}

TEST_F(TableStream, MoreThanAHundredDisplaysGiveTheDefaultsWithTheCellsKept) {
    std::string stream = StoredTable(FloatBits(20));
    // Counted back from the end: the flag, the text, the number, one display record, and the count
    // word itself. The assertion below proves the place before it is overwritten.
    const std::size_t countAt = stream.size() - 1 - 10 - 4 - 672 - 4;
    ASSERT_EQ(Word(stream, countAt), 1u);
    stream[countAt] = 101;
    SetStream("R/T!0", stream);
    TTableObjData& d = Data(AddTable());
    EXPECT_EQ(d.Cells[0], "月");
    ASSERT_EQ(d.Displays.size(), 1u);
    EXPECT_EQ(d.Displays[0]->disptype, 0);
    // The settings record in front of the count could be read, yet it is given up together with
    // the displays; only the cells stay.
    EXPECT_EQ(d.Settings.fontname, "");
    EXPECT_EQ(d.Settings.fontsize, 20.0f);
}

TEST_F(TableStream, ADisplayStartingBeforeTheFirstColumnOrRowStartsAtTheFirst) {
    std::string stream = StoredTable(FloatBits(20));
    const std::size_t displayAt = stream.size() - 1 - 10 - 4 - 672;
    ASSERT_EQ(Word(stream, displayAt + 4), 1u);
    // Both words are negative when read as signed numbers, the second being the lowest one there
    // is.
    const std::uint32_t firstColumn = 0x90000005u;
    const std::uint32_t firstRow = 0x80000000u;
    // The words are written lowest byte first, at the offsets of cols and rows in the record.
    for (int i = 0; i < 4; ++i) {
        stream[displayAt + 4 + i] = static_cast<char>(firstColumn >> (8 * i));
        stream[displayAt + 16 + i] = static_cast<char>(firstRow >> (8 * i));
    }
    SetStream("R/T!0", stream);
    TTableObjData& d = Data(AddTable());
    ASSERT_EQ(d.Displays.size(), 1u);
    // These checks stop the test, because drawing with a negative start would reach before the
    // first cell.
    ASSERT_EQ(d.Displays[0]->cols, 0);
    ASSERT_EQ(d.Displays[0]->rows, 0);
    EXPECT_EQ(d.Displays[0]->cole, 3) << "the other fields as stored";
    // Drawing has no result to compare here; it only has to get through for each of these types.
    for (const std::int32_t type : {0, 1, 3}) {
        d.Displays[0]->disptype = type;
        TImg image(CentredRect(200, 100));
        d.DrawDisplays(image);
    }
}

TEST_F(TableStream, ReloadKeepsItsDisplaysWhenTheCountIsDamaged) {
    TTableObjData& d = Data(AddTable());
    d.Displays.push_back(std::make_unique<TTableDisplay>(TTableDisplay::Defaults()));
    d.Save(false);
    std::string stream = Stream("R/T!0");
    // In a new table's stream the text after the displays is empty, so the tail is 4 + 4 + 1 = 9
    // bytes, and two display records lie before it.
    const std::size_t countAt = stream.size() - 9 - 2 * 672 - 4;
    stream[countAt] = static_cast<char>(200);
    SetStream("R/T!0", stream);
    // A load into a new part answers a damaged count with the default display, but a reload
    // already has displays and keeps both.
    d.Reload();
    EXPECT_EQ(d.Displays.size(), 2u);
}

TEST_F(TableStream, ReloadTakesTheNewSizeCellsAndDisplays) {
    TTableObjData& d = Data(AddTable());
    d.Save(false);
    SetStream("R/T!0", StoredTable(FloatBits(20)));
    d.Reload();
    EXPECT_EQ(d.colcount, 3);
    EXPECT_EQ(d.RowHeights, (std::vector<std::int32_t>{16, 20}));
    EXPECT_EQ(d.Cells[5], "3");
    EXPECT_EQ(d.Displays[0]->disptype, 3);
    // The cached picture still shows the old cells and has to be drawn again.
    EXPECT_TRUE(d.ImageStale);
}

TEST_F(TableStream, DamagedCountsAllocateOnlyWhatTheStreamHolds) {
    // 100 x 65535 with the largest cell count, and nothing behind the words.
    SetStream("R/T!0", ByteWriter().I32(0).U32(0x9FFF0064u).U32(0x8FFFFFFFu).Bytes());
    TTableObjData& d = Data(AddTable());
    EXPECT_EQ(d.colcount, 100);
    // The words claim 4095 * 4096 + 4095 = 16,777,215 cells. The list must grow only with cells
    // actually read, so it stays empty and CellText has to answer for a cell beyond it.
    EXPECT_EQ(d.rowcount, 65535);
    EXPECT_TRUE(d.Cells.empty());
    EXPECT_EQ(d.CellText(99, 65534), "");
    EXPECT_EQ(d.Displays.size(), 1u);
}

TEST_F(TableStream, AGridNoTableCanWriteIsDamage) {
    // 65535 x 65535 cells in either layout, or more columns than a table has: a new table, and a
    // reload keeps the table it has.
    const std::pair<std::string, std::pair<std::uint32_t, std::uint32_t>> cases[] = {
        {"A", {0x9FFFFFFFu, 0x8FFFFFFFu}}, {"B", {0xFFFFu, 0xFFFFu}}, {"C", {0x9000FFFFu, 0x80000001u}}};
    for (const auto& [name, words] : cases) {
        // Each case has its own part name and so its own stream, leaving the parts of earlier
        // cases alone.
        SetStream("R/" + name + "!0", ByteWriter().I32(0).U32(words.first).U32(words.second).Bytes());
        TTableObjData& d = Data(AddTable(200, 100, name));
        EXPECT_EQ(d.colcount, 2);
        EXPECT_EQ(d.rowcount, 5);
        // The changed cell tells a kept table from a fresh one, whose size would also be 2 x 5 but
        // whose first cell would be empty.
        d.SetCell(0, 0, "1");
        d.Reload();
        EXPECT_EQ(d.colcount, 2);
        EXPECT_EQ(d.Cells[0], "1");
    }
}

TEST_F(TableStream, OldestLayoutCountsBeyondTheFormatGiveANewTable) {
    // Without the layout mark the two words are plain counts. Multiplying these would overflow 32
    // bits, so they have to be checked before a product is formed.
    SetStream("R/T!0", ByteWriter().I32(0).I32(0x7FFFFFFF).I32(3).Bytes());
    TTableObjData& d = Data(AddTable());
    EXPECT_EQ(d.colcount, 2);
    EXPECT_EQ(d.rowcount, 5);
}

TEST_F(TableStream, LongTextsAreCutOnCharacterBoundaries) {
    TTableObjData& d = Data(AddTable());
    // 30 kana: 60 bytes in the code page (kept whole), 90 in UTF-8 (cut to 21 characters).
    std::string kana;
    for (int i = 0; i < 30; ++i) kana += "あ";
    d.Displays[0]->xtitle = FitToCodePageField(kana, kTableNameField);
    EXPECT_EQ(d.Displays[0]->xtitle, kana);
    d.Save(false);
    d.Reload();
    std::string expected;
    // The field has 64 bytes: 21 characters take 63, and a 22nd would be split in the middle.
    for (int i = 0; i < 21; ++i) expected += "あ";
    EXPECT_EQ(d.Displays[0]->xtitle, expected);
    // A code-page field is cut before a character that would not fit whole.
    EXPECT_EQ(FitToCodePageField("abcあ", 4), "abc");
}

TEST_F(TableStream, RenderingRefreshesBothPictureStreams) {
    TTableObjData& d = Data(AddTable(20, 10));
    d.Settings.backtype = 1;
    d.Settings.backcolor1 = 0x123456;
    // Without displays the picture is the plain background, so one pixel is enough to check its
    // colour.
    d.Displays.clear();
    d.RenderToCache(nullptr);
    // Stream "!2" holds four bytes for each pixel without a header, while "!1" is read back
    // through LoadStored. Flushing empties "!2".
    EXPECT_EQ(Stream("R/T!2").size(), 20u * 10u * 4u);
    TVFile stored(root->PFile.get(), "R/T!1");
    TImg picture(20, 10);
    picture.LoadStored(stored);
    EXPECT_EQ(picture.PixelAt(9, 4) & 0xFFFFFF, 0x123456u);
    d.FlushCache();
    EXPECT_EQ(Stream("R/T!2").size(), 0u);
}

TEST_F(TableStream, ACopiedTableTakesItsDataAndPicture) {
    TTableObjData& d = Data(AddTable());
    d.Cells[3] = "copied";
    // The copy becomes a child of the root, which frees it in the fixture's destructor. Its
    // streams are found through its own path, since it does not share the name T.
    auto* copy = new TObj(root.get(), *table, true, 0);
    TTableObjData* c = TableData(*copy);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Cells[3], "copied");
    EXPECT_FALSE(Stream(copy->GetPath() + "!1").empty());
}

}  // namespace
}  // namespace tallisk::test
