// The tool-button catalogue's keys, captions, pen numbers, colour codes and button-part scripts.
#include <gtest/gtest.h>

#include <QFont>
#include <QRawFont>
#include <string>

#include "dialogs/ToolButtonActions.h"
#include "dialogs/ToolButtonCatalogue.h"
#include "parts/Obj.h"
#include "platform/TextRaster.h"

namespace tallisk {
namespace {

TEST(ToolButtonCatalogue, KeysFindTheirButtonInAnyLetterCase) {
    const struct {
        const char* key;
        std::int32_t id;
    } cases[] = {
        {"PEN0", 6},          {"pen4", 10},         {"Rec", 0},           {"pageno", 12},
        {"save", 15},         {"hidetoolbtn", 76},  {"editconnctor", 62}, {"clearundo", 77},
        {"captureimage", 78}, {"exchangedrawandimage", 65},
        // Not keys: the page number's other name, an empty word, a key with a blank.
        {"pagenumber", -1},   {"", -1},             {"pen0 ", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyToButtonId(c.key), c.id) << c.key;
    // Undo and redo have no key; every other button has its own.
    EXPECT_EQ(ButtonKey(66), "");
    EXPECT_EQ(ButtonKey(67), "");
    for (std::int32_t id = 0; id < kToolButtonIdCount; ++id) {
        if (id != 66 && id != 67) {
            EXPECT_EQ(KeyToButtonId(ButtonKey(id)), id) << id;
        }
    }
}

TEST(ToolButtonCatalogue, CaptionsNameThePenSlotsByNumber) {
    EXPECT_EQ(ButtonCaption(6), "ペン 0 ボタン");
    EXPECT_EQ(ButtonCaption(10), "ペン 4 ボタン");
    EXPECT_EQ(ButtonCaption(15), "上書き保存");
    EXPECT_EQ(ButtonCaption(78), "PC画面の取込み");
    EXPECT_EQ(ButtonCaption(79), "");
    EXPECT_EQ(ButtonCaption(-1), "");
}

TEST(ToolButtonCatalogue, ColourCodesGiveFourLevelsPerChannelAndNothingBeyondSixBits) {
    EXPECT_EQ(ColourOfCode(0), 0x000000u);
    EXPECT_EQ(ColourOfCode(3), 0x00FF00u);
    EXPECT_EQ(ColourOfCode(24), 0xFF0000u);
    EXPECT_EQ(ColourOfCode(36), 0x0000FFu);
    EXPECT_EQ(ColourOfCode(63), 0xFFFFFFu);
    EXPECT_EQ(ColourOfCode(9), 0x555500u);
    for (const std::int32_t beyond : {64, 88, 1000, -1}) EXPECT_FALSE(ColourOfCode(beyond).has_value()) << beyond;
    // Every code comes back from its colour, whatever the top byte holds.
    for (std::int32_t code = 0; code < 64; ++code) EXPECT_EQ(CodeOfColour(*ColourOfCode(code) | 0xAB000000u), code);
    EXPECT_EQ(CodeOfColour(0x00FF0000u), 24);
    // Channels between the levels round down.
    EXPECT_EQ(CodeOfColour(0x00FE0000u), 16);
}

TEST(ToolButtonCatalogue, NumbersAreReadFromTheStartOfTheText) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {{"12", 12}, {"  +4abc", 4}, {"-3 7", -3}, {"x5", 0}, {"", 0}, {"-", 0}, {"99999999999", INT32_MAX}};
    for (const auto& c : cases) EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
}

TEST(ToolButtonCatalogue, APenTypeSetsTheKindWithItsStartingSizeAndAnOptionalParameter) {
    const TPenSlotValues start{1, 3, 0xFF0000u, 0x1234};
    const struct {
        const char* text;
        bool applied;
        TPenSlotValues after;
    } cases[] = {
        // The hide pen starts at size 7 without a region size...
        {"5", true, {5, 7, 0xFF0000u, 0x0034}},
        // ...unless a parameter replaces the whole options word.
        {"5 300", true, {5, 7, 0xFF0000u, 300}},
        {"6", true, {10, 0, 0xFF0000u, 0x0034}},
        {"1", true, {2, 1, 0xFF0000u, 0x1234}},
        {"3", true, {4, 4, 0xFF0000u, 0x1234}},
        // The pseudo-pressure pen keeps the size.
        {"2", true, {9, 3, 0xFF0000u, 0x1234}},
        {"8", true, {7, 0, 0xFF0000u, 0x1234}},
        // A text without a number is type 0, the pen.
        {"pen", true, {1, 1, 0xFF0000u, 0x1234}},
        {"11", false, start},
        {"-1 5", false, start},
    };
    for (const auto& c : cases) {
        TPenSlotValues slot = start;
        EXPECT_EQ(ApplyPenType(slot, c.text), c.applied) << c.text;
        EXPECT_EQ(slot.Kind, c.after.Kind) << c.text;
        EXPECT_EQ(slot.Size, c.after.Size) << c.text;
        EXPECT_EQ(slot.Options, c.after.Options) << c.text;
        EXPECT_EQ(slot.Colour, c.after.Colour) << c.text;
    }
    // Type numbers and kinds map both ways; both transparent types give the same kind.
    for (std::int32_t type = 0; type <= 9; ++type) EXPECT_EQ(TypeOfPenKind(*PenKindOfType(type)), type) << type;
    EXPECT_EQ(PenKindOfType(10), 10);
    EXPECT_EQ(TypeOfPenKind(0), 0);
    EXPECT_EQ(TypeOfPenKind(42), 0);
}

TEST(ToolButtonCatalogue, SizesStayWithinTheToolsRange) {
    const struct {
        bool eraser;
        const char* text;
        std::int32_t size;
    } cases[] = {{true, "12", 9}, {false, "12", 7}, {false, "-3", 0}, {true, "5", 5}, {false, "size", 0}};
    for (const auto& c : cases) {
        TPenSlotValues slot;
        ApplyPenSize(slot, c.eraser, c.text);
        EXPECT_EQ(slot.Size, c.size) << c.text;
    }
}

TEST(ToolButtonCatalogue, AButtonPartsScriptPressesTheButtonAndSetsItsSlot) {
    EXPECT_EQ(ToolButtonScript(15, {}), "Btn#=@d;\r\nif(Btn){\r\n  Btn=0,@d=0,@Set(\"Tool\",\"save\");\r\n}\r\n");
    EXPECT_EQ(ToolButtonScript(6, {1, 3, 0x00FF0000u, 0}),
              "Btn#=@d;\r\nif(Btn){\r\n  Btn=0,@d=0,@Set(\"Tool\",\"pen0\");\r\n"
              "  @Set(\"Tool\",\"pen0 type 0 0\"),\r\n"
              "  @Set(\"Tool\",\"pen0 size 3\"),\r\n"
              "  @Set(\"Tool\",\"pen0 color 24\")\r\n}\r\n");
    EXPECT_EQ(ToolButtonScript(5, {1, 6, 0, 0}),
              "Btn#=@d;\r\nif(Btn){\r\n  Btn=0,@d=0,@Set(\"Tool\",\"eraser\");\r\n"
              "  @Set(\"Tool\",\"eraser size 6\")\r\n}\r\n");
    EXPECT_EQ(ToolButtonScript(9, {5, 7, 0x000055u, 0x300}),
              "Btn#=@d;\r\nif(Btn){\r\n  Btn=0,@d=0,@Set(\"Tool\",\"pen3\");\r\n"
              "  @Set(\"Tool\",\"pen3 type 5 768\"),\r\n"
              "  @Set(\"Tool\",\"pen3 size 7\"),\r\n"
              "  @Set(\"Tool\",\"pen3 color 4\")\r\n}\r\n");
    // Undo has no key to press.
    EXPECT_EQ(ToolButtonScript(66, {}), "Btn#=@d;\r\nif(Btn){\r\n  Btn=0,@d=0,@Set(\"Tool\",\"\");\r\n}\r\n");
}

// The switches of moving and clicks: for the board they look at every part of its page but pens and
// fills, and turn on when any counted part has it on.
TEST(ToolButtonCatalogue, MoveAndClickSwitchesCountThePagesPartsButPensAndFills) {
    TObj board(nullptr, "board", KindControl, 0);
    TObj& pen = *new TObj(&board, "pen", KindPen, 0);
    TObj& picture = *new TObj(&board, "picture", KindImage, 0);
    pen.Settings.DragByte() = 0;
    pen.Settings.MouseByte() = 1;
    picture.Settings.DragByte() = 4;
    picture.Settings.MouseByte() = 0;
    EXPECT_FALSE(AnyMovable(board, board)) << "a pen counts for nothing";
    EXPECT_FALSE(AnyClickable(board, board));
    EXPECT_TRUE(AnyMovable(pen, board)) << "a part chosen itself counts";
    picture.Settings.DragByte() = 6;
    EXPECT_TRUE(AnyMovable(board, board));
    picture.Settings.DragByte() = 2;
    picture.Settings.MouseByte() = 1;
    EXPECT_FALSE(AnyMovable(picture, board));
    EXPECT_TRUE(AnyClickable(board, board));
}

// The command buttons' faces are drawn with the program's Japanese font: every character of every
// label has a real glyph there, not the missing-glyph box.
TEST(ToolButtonCatalogue, EveryButtonLabelHasRealGlyphs) {
    QFont font(QString::fromLatin1(platform::kDefaultJapaneseFont));
    font.setPixelSize(17);
    font.setBold(true);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    ASSERT_EQ(raw.familyName(), QString::fromLatin1(platform::kDefaultJapaneseFont)) << "the font is not installed";
    for (std::int32_t id = 14; id < kToolButtonIdCount; ++id) {
        const QString label = QString::fromStdString(ButtonArtLabel(id));
        EXPECT_EQ(label.isEmpty(), id == 66 || id == 67) << id;
        for (const quint32 glyph : raw.glyphIndexesForString(label))
            EXPECT_NE(glyph, 0u) << id << " " << label.toStdString();
    }
}

}  // namespace
}  // namespace tallisk
