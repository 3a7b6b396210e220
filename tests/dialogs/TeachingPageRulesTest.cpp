// The teaching-page builder's rules: which parts hide answers, the generated scripts byte for byte,
// the button row and the answers' row.
#include <gtest/gtest.h>

#include <memory>

#include "dialogs/TeachingPageRules.h"
#include "parts/Obj.h"

namespace tallisk {
namespace {

// Checks which parts count as hiding an answer, the exact text of the generated scripts, and where
// the buttons and answers are put. AddPart makes a part under the board with a chosen number of
// pages and a mouse mode in settings byte 5, which the filter test varies one at a time. The other
// tests pass plain numbers and texts. Positions are centres measured from the middle of the board,
// so the expected ones end by subtracting half its width or height.
TObj& AddPart(TObj& board, const char* name, std::int32_t kind, std::int32_t pages, std::uint8_t mouse) {
    auto& part = *new TObj(&board, name, kind, 0);
    for (std::int32_t p = 1; p < pages; ++p) part.InsertPage(p, "", part.NewPageId());
    part.Settings.Bytes[5] = mouse;
    return part;
}

TEST(TeachingPageRules, OnlyPartsThatHideAnAnswerAreTaken) {
    TObj board(nullptr, "board", KindImage, 0);
    AddPart(board, "hidden", KindImage, 2, 1);
    AddPart(board, "mode2", KindImage, 3, 2);
    AddPart(board, "mode3", KindImage, 2, 3);
    AddPart(board, "onepage", KindImage, 1, 1);
    // This part and the next have the same pages and mouse byte as "hidden", so only their kind
    // rules them out.
    AddPart(board, "sound", 10, 2, 1);
    AddPart(board, "recording", 6, 2, 1);
    std::vector<std::string> names;
    for (TObj* part : HiddenParts(board)) names.push_back(part->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"hidden", "mode2"}));
}

TEST(TeachingPageRules, ScriptsAreWrittenByteForByte) {
    const std::vector<TScriptButtonText> drill = StepDrillButtons();
    ASSERT_EQ(drill.size(), 6u);
    EXPECT_EQ(drill[0].Caption, "0%");
    EXPECT_EQ(drill[0].Script, "if(@d){@@Set(\"Card\",\"Step0\");}\r\n");
    EXPECT_EQ(drill[5].Caption, "100%");
    EXPECT_EQ(drill[5].Script, "if(@d){@@Set(\"Card\",\"Step100\");}\r\n");
    const std::vector<TScriptButtonText> fill = FillInButtons(true);
    ASSERT_EQ(fill.size(), 3u);
    EXPECT_EQ(fill[0].Caption, "答え");
    EXPECT_EQ(fill[0].Script, "if(@d){@@Set(\"Card\",\"Anser\");}\r\n");
    EXPECT_EQ(fill[1].Caption, "もう一度");
    EXPECT_EQ(fill[1].Script, "@@Set(\"Card\",\"Move\"!!@d);\r\n");
    EXPECT_EQ(fill[2].Caption, "シャッフル");
    EXPECT_EQ(fill[2].Script, "if(@d){@@Set(\"Card\",\"Shuffle\");}\r\n");
    // Without the flag the shuffle button is left out.
    EXPECT_EQ(FillInButtons(false).size(), 2u);
    // A group of -1 writes no Group line; a colour such as 0xFF0000 is written in lower-case hex.
    EXPECT_EQ(
        AnswerScript("Hide1", -1),
        "@r,@t=\"BoxAnser_Hide1\";\r\nif(@r){@@Set(\"Card\",\"Show\");}else{@@Set(\"Card\",\"Hide\");}\r\n");
    EXPECT_EQ(AnswerScript("Hide2", 0xFF0000),
              "@r,@t=\"BoxAnser_Hide2\";\r\nGroup=0xff0000;\r\nif(@r){@@Set(\"Card\",\"Show\");}else{@@Set("
              "\"Card\",\"Hide\");}\r\n");
}

TEST(TeachingPageRules, VariantsTwoAndFiveNeedTwoPageFrames) {
    const bool fills[6] = {true, true, true, false, false, false};
    const bool lines[6] = {true, true, false, true, true, false};
    for (std::int32_t v = 0; v < 6; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(FillInVariant(v).Fill, fills[v]);
        EXPECT_EQ(FillInVariant(v).Lines, lines[v]);
        // Variants count from 0 here, so the second and the fifth are 1 and 4.
        EXPECT_EQ(NeedsTwoPageFrames(v), v == 1 || v == 4);
    }
}

TEST(TeachingPageRules, TheButtonRowSitsAboveTheToolButtons) {
    std::vector<TRowButton> row = {{60, 40, 7, 7}, {80, 40, 7, 7}, {100, 40, 7, 7}};
    // A gap of 5 comes first and another after each button, 260 in all.
    EXPECT_EQ(RowWidth(row), 5 + 65 + 85 + 105);
    // Fill-in order (k + 2) mod 3: the third button first.
    PlaceButtonRow(row, {2, 0, 1}, RightRowStart(800, RowWidth(row)), 800, 600, 50);
    // The row starts at 800 - 260 = 540 and the first centre lies half of 100 further; the next
    // button starts 100 + 5 later.
    EXPECT_EQ(row[2].X, (800 - 260) - 400 + 50);
    EXPECT_EQ(row[0].X, (800 - 260) - 400 + 105 + 30);
    EXPECT_EQ(row[1].X, (800 - 260) - 400 + 105 + 65 + 40);
    EXPECT_EQ(row[0].Y, 50 + 20 - 300);
    // A board narrower than the row keeps the buttons where they were made.
    std::vector<TRowButton> narrow = {{300, 40, 7, 7}};
    PlaceButtonRow(narrow, {0}, CentredRowStart(200, RowWidth(narrow)), 200, 600, 50);
    // The row needs 5 + 305 = 310, more than the board's 200.
    EXPECT_EQ(narrow[0].X, 7);
    EXPECT_EQ(CentredRowStart(800, 260), 270 - 400);
}

TEST(TeachingPageRules, AnswersSpreadOverTheirSlots) {
    EXPECT_EQ(ShuffleSlots({0, 0, 0}), (std::vector<std::int32_t>{0, 1, 2}));
    // Repeated draws and draws past the last slot still give each slot once: 2, 2, 5 become 2, 0,
    // 1.
    EXPECT_EQ(ShuffleSlots({2, 2, 5}), (std::vector<std::int32_t>{2, 0, 1}));
    // Three answers divide the 540 beside the row into four gaps; the first sits one gap in, at
    // 135 - 400 = -265.
    EXPECT_EQ(AnswerSlotX(0, 3, 800, 260), 1 * 540 / 4 - 400);
    // A board narrower than the row spreads them with a negative step.
    EXPECT_LT(AnswerSlotX(1, 2, 200, 300), AnswerSlotX(0, 2, 200, 300));
}

}  // namespace
}  // namespace tallisk
