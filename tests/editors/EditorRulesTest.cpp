// The rules of the part editors that need no window: field texts and steps, page entries, the
// expression commit, positions in the memo, find and replace, and the message list's order.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "editors/FindRules.h"
#include "editors/HintEditRules.h"
#include "editors/MessageListRules.h"

namespace tallisk {
namespace {

// Checks the window-free rules of the editors by calling them with literal input and comparing
// texts, numbers and positions with literal results. The tests share no state and can run in any
// order; several walk a local table of cases and stream the input into the failure text, so that a
// failing row names itself. The only objects with a life of their own are the string targets of
// the find test, whose text and selection carry over from one call to the next. Padding blanks and
// Japanese captions are part of the expected texts, so a changed format fails here too.
TEST(InfoWindowTexts, PageItemsAndFractionalPositions) {
    EXPECT_EQ(PageItemText(2, 15, 4, "intro"), "2(15)/4:intro");
    EXPECT_EQ(PageComboText(2, 2, 15, 4, "intro"), "2(15)/4:intro");
    // A fractional position is printed with two decimals in place of the page number, so 1.5 on
    // page 1 reads "1.50", while the whole position 2 above stays "2".
    EXPECT_EQ(PageComboText(1.5, 1, 7, 3, "b"), "1.50(7)/3:b");
}

TEST(InfoWindowTexts, FieldFormats) {
    struct Case {
        THintField field;
        double value;
        bool radians;
        const char* text;
    };
    const double pi = std::numbers::pi;
    // Angles come in as radians and are shown in degrees unless the flag is set: 1.0 gives 57.3.
    // Decimals give way as the number grows, so 3 pi is "540" in degrees and "9.42" in radians,
    // where 1.0 still shows three decimals. The leading blanks pad each text to its field's width.
    const Case cases[] = {
        {THintField::X, 123.4, false, "  123.4"},    {THintField::Layer, 3, false, "   3"},
        {THintField::ScaleX, 1.0, false, " 1.0"},    {THintField::Angle, 1.0, false, "  57.3"},
        {THintField::Angle, 1.0, true, " 1.000"},    {THintField::Angle, 3 * pi, false, "   540"},
        {THintField::Angle, 3 * pi, true, "  9.42"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatField(c.field, c.value, c.radians), c.text) << c.text;
}

// The longest valid number at the start counts and the rest is ignored, so the unfinished exponent
// in "4e" leaves 4. Text without a number gives 0, and so does an overflowing one: 1e999 must not
// put an infinity into a part.
TEST(InfoWindowFields, TypedNumbersReadTheirLeadingNumber) {
    EXPECT_DOUBLE_EQ(ReadFieldNumber("  12.5abc"), 12.5);
    EXPECT_DOUBLE_EQ(ReadFieldNumber("-3e2x"), -300);
    EXPECT_DOUBLE_EQ(ReadFieldNumber("4e"), 4);
    EXPECT_DOUBLE_EQ(ReadFieldNumber("abc"), 0);
    EXPECT_DOUBLE_EQ(ReadFieldNumber(""), 0);
    EXPECT_DOUBLE_EQ(ReadFieldNumber("1e999"), 0);
}

TEST(InfoWindowFields, ArrowKeysStepOnTheGridOfTheTypedDecimals) {
    struct Case {
        const char* text;
        bool up, ctrl, shift, scale;
        double expected;
    };
    // The step is ten times the place of the last typed decimal, and 1 for a whole number; the
    // value is first rounded to that grid and then moved one step. So 123.4 becomes 123 and then
    // 124 or 122, and 0.30 goes down by 0.1. Ctrl takes a tenth of the step and Shift ten times
    // it, which rounds 7 to 10 and gives 20. For a scale, " 1.0" moves by 0.1, with Ctrl as well,
    // and by 1 with Shift.
    const Case cases[] = {
        {"  123.4", true, false, false, false, 124}, {"  123.4", true, true, false, false, 123.5},
        {"  123.4", true, false, true, false, 130},  {"  123.4", false, false, false, false, 122},
        {"7", true, false, false, false, 8},         {"7", true, false, true, false, 20},
        {"1.234", true, false, false, false, 1.24},  {" 1.0", true, false, false, true, 1.1},
        {" 1.0", true, true, false, true, 1.1},      {" 1.0", true, false, true, true, 2},
        {"0.30", false, false, false, false, 0.2},
    };
    // The comparison is exact on purpose: subtracting 0.1 from 0.3 in doubles gives
    // 0.19999999999999998, which would fail against 0.2.
    for (const Case& c : cases)
        EXPECT_EQ(StepFieldValue(c.text, c.up, c.ctrl, c.shift, c.scale, true), c.expected) << c.text;
    // Step buttons take neither Ctrl nor Shift.
    EXPECT_EQ(StepFieldValue("  123.4", true, true, true, false, false), 124);
    EXPECT_EQ(ShortestDecimal(123.5), "123.5");
    EXPECT_EQ(ShortestDecimal(1.1), "1.1");
}

// The range is 0 to 255 and fractions are cut, not rounded. NaN needs its own answer, because
// every ordered comparison with it is false and a plain clamp could let it through.
TEST(InfoWindowFields, AlphaIsClampedThenTruncated) {
    EXPECT_EQ(ClampAlpha(300), 255);
    EXPECT_EQ(ClampAlpha(-5), 0);
    EXPECT_EQ(ClampAlpha(12.9), 12);
    EXPECT_EQ(ClampAlpha(std::nan("")), 0);
}

// A bare number only selects a page, a number with a colon also names it, and other text is only a
// name. Page and name are separate optionals, so a caller has to test each before reading it.
TEST(InfoWindowPages, EnterGoesToAPageRenamesItOrBoth) {
    const auto go = ReadPageEntry("3");
    ASSERT_TRUE(go.Page.has_value());
    EXPECT_EQ(*go.Page, 3);
    EXPECT_FALSE(go.Name.has_value());
    const auto both = ReadPageEntry(" 3:x ");
    EXPECT_EQ(*both.Page, 3);
    EXPECT_EQ(*both.Name, "x");
    const auto rename = ReadPageEntry("x");
    EXPECT_FALSE(rename.Page.has_value());
    EXPECT_EQ(*rename.Name, "x");
}

// Store and Compile are decided separately: Store tells whether the memo, trimmed at its end,
// still differs from the part's script, and Compile whether they differ in more than blanks at
// either end.
TEST(ExpressionCommit, BlanksDecideWhetherToStoreAndCompile) {
    struct Case {
        const char* memo;
        bool store, compile;
        const char* stored;
    };
    const Case cases[] = {
        {"a=1;  \r\n\r\n", false, false, "a=1;"},  // trailing blanks only: trimmed away
        {"  a=1;", true, false, "  a=1;"},         // leading blanks: stored, no compile
        {"a = 1;", true, true, "a = 1;"},          // an inner blank compiles
    };
    for (const Case& c : cases) {
        const TExprCommit commit = DecideExprCommit(c.memo, "a=1;");
        EXPECT_EQ(commit.Store, c.store) << c.memo;
        EXPECT_EQ(commit.Compile, c.compile) << c.memo;
        EXPECT_EQ(commit.Text, c.stored);
    }
    // Line breaks of either style are the same script.
    EXPECT_FALSE(DecideExprCommit("a=1;\r\nb=2;", "a=1;\nb=2;").Store);
    EXPECT_FALSE(DecideExprCommit("a=1;\nb=2;", "a=1;\r\nb=2;").Store);
    // Only the memo is trimmed, not the script it is compared with. The script's final line break
    // therefore counts as a difference worth storing, but not as one worth compiling.
    const TExprCommit trailing = DecideExprCommit("a=1;\r\nb=2;", "a=1;\r\nb=2;\r\n");
    EXPECT_TRUE(trailing.Store);
    EXPECT_FALSE(trailing.Compile);
}

// A line feed that already follows a carriage return is left alone, so converting a text twice
// does not double the carriage returns.
TEST(ExpressionCommit, TheMemosLineFeedsBecomeCrLf) {
    EXPECT_EQ(MemoTextAsSource("a;\nb;\n"), "a;\r\nb;\r\n");
    EXPECT_EQ(MemoTextAsSource("a;\r\nb;"), "a;\r\nb;");
    EXPECT_EQ(MemoTextAsSource("\n"), "\r\n");
    EXPECT_EQ(MemoTextAsSource(""), "");
}

TEST(ExpressionPositions, LineAndColumnSelectToTheEndOfTheLine) {
    // Line and column both count from 1: column 5 of "bb=cc+1" is the second "c". A line below 1
    // or past the last one gives no selection.
    const auto selection = ExprPositionSelection("a\nbb=cc+1", 2, 5);
    ASSERT_TRUE(selection.has_value());
    EXPECT_EQ(QString("a\nbb=cc+1").mid(selection->Start, selection->Length), "c+1");
    EXPECT_FALSE(ExprPositionSelection("a\nb", 0, 1).has_value());
    EXPECT_FALSE(ExprPositionSelection("a\nb", 3, 1).has_value());
}

// Columns are UTF-8 bytes within their own line, while the memo counts UTF-16 units. In the last
// row the ";" is byte 14 but only the twelfth unit, so using the column directly would select past
// it. The "é" on the first line of the second row does not shift the column on the next.
TEST(ExpressionPositions, MessageColumnsCountBytesOfTheScript) {
    struct Case {
        const char* what;
        QString text;
        std::int32_t line, column;
        QString selected;
    } cases[] = {
        // "日本語" is nine bytes and "ｶﾀ" six: the ";" is column 28 of the first line.
        {"Japanese before the token", QString::fromUtf8("s = \"日本語ｶﾀ\" !! (1;"), 1, 28, ";"},
        {"on a later line", QString::fromUtf8("a = \"é\";\nb = (\"①\";"), 2, 11, ";"},
        // "😀" is one character of four bytes and two memo units.
        {"a character beyond the BMP", QString::fromUtf8("t = \"😀\" + ;"), 1, 14, ";"},
    };
    for (const Case& c : cases) {
        const auto selection = ExprPositionSelection(c.text, c.line, c.column);
        ASSERT_TRUE(selection.has_value()) << c.what;
        EXPECT_EQ(c.text.mid(selection->Start, selection->Length), c.selected) << c.what;
    }
}

TEST(ExpressionPositions, CompilerBytesMapToMemoCharacters) {
    // "ä" is two bytes; the carriage return is a byte the memo does not hold.
    const std::string source = "ä=1;\r\nb=2;";
    // Source bytes count from 1 and memo positions from 0, so the first byte maps to position 0.
    EXPECT_EQ(MemoPosOfSourceByte(source, 1), 0);
    EXPECT_EQ(MemoPosOfSourceByte(source, 3), 1);  // after "ä"
    EXPECT_EQ(MemoPosOfSourceByte(source, 8), 5);  // "b": bytes ä(2) = 1 ; \r \n
    EXPECT_EQ(SourceByteOfMemoPos(source, 5), 8);
    EXPECT_EQ(MemoLengthOfSourceBytes(source, 1, 2), 1);
    // Line and column travel in one number, the line above the low sixteen bits and the column in
    // them, both counted from 1.
    EXPECT_EQ(LineAndColumnToByte(source, (2 << 16) + 1), 8);
}

TEST(ExpressionPositions, WordAtCaretForTheHelp) {
    EXPECT_EQ(WordAtCaret("x = @mx + 1", 5, 0), "@mx");
    EXPECT_EQ(WordAtCaret("x = @mx + 1", 3, 0), "@mx");  // blanks after the caret are skipped
    EXPECT_EQ(WordAtCaret("a + b", 2, 0), "+");
    // Between a word and an operator, the word that ends at the caret wins.
    EXPECT_EQ(WordAtCaret("a+b", 1, 0), "a");
    // With a selection the selected text itself is the answer, without its outer blanks.
    EXPECT_EQ(WordAtCaret("  sel  ", 0, 7), "sel");
}

TEST(FindAndReplace, ActionsWrapIgnoreCaseAndReportInTheCaption) {
    // Each search goes on behind the inserted text. Looking at it again would find the "a" of
    // every new "aa" and never end.
    TStringFindTarget all("aaa");
    EXPECT_EQ(RunFindAction(all, TFindAction::ReplaceAll, "a", "aa", ""),
              "検索・置換 - \"a\" を全て置換しました。");
    EXPECT_EQ(all.Text(), "aaaaaa");
    EXPECT_EQ(all.SelectionStart(), 6);  // the caret after the last replacement

    TStringFindTarget wrap("Abc abc");
    // The caret stands at the end, so the match at 0 can only be found by wrapping round.
    wrap.Select(7, 0);
    RunFindAction(wrap, TFindAction::Find, "ABC", "", "");
    EXPECT_EQ(wrap.SelectionStart(), 0);
    EXPECT_EQ(wrap.SelectionLength(), 3);

    TStringFindTarget replace("x1 x2 x3");
    // Only the matched "x" inside the selection is replaced, which is why the 2 survives.
    replace.Select(3, 2);  // "x2" selected: replaced, then the next match selected
    EXPECT_EQ(RunFindAction(replace, TFindAction::Replace, "x", "y", ""),
              "検索・置換 - \"x\" を置換しました。");
    EXPECT_EQ(replace.Text(), "x1 y2 x3");
    EXPECT_EQ(replace.SelectionStart(), 6);

    TStringFindTarget none("abc");
    EXPECT_EQ(RunFindAction(none, TFindAction::Find, "z", "", ""), "検索・置換 - \"z\" が見つかりません。");
    // An empty search text changes nothing and hands back the caption passed in last.
    EXPECT_EQ(RunFindAction(none, TFindAction::ReplaceAll, "", "q", "keep"), "keep");
    EXPECT_EQ(none.Text(), "abc");
}

TEST(MessageList, HeaderVariableOrderAndIfLinesLast) {
    EXPECT_EQ(HeaderLineText(0, ""), "--文法エラーはありません -- (Ctrl+Enterで構築と実行)");
    EXPECT_EQ(HeaderLineText(2, "12:05:09"), "--エラーが 2 あります 12:05:09-- (Ctrl+Enterで構築と実行)");
    std::vector<TListLine> lines;
    // The input is deliberately out of order: the condition comes second and must still end up
    // last, behind a, B and c.
    AppendVariableLines(lines,
                        {{"c = 3", 0x10004}, {"(x>1) = 1", 0x10006}, {"B = 2", 0x30002}, {"a = 1", 0x50000}});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].Text, " =a = 1");
    EXPECT_EQ(lines[1].Text, "? B = 2");
    EXPECT_EQ(lines[2].Text, "  c = 3");
    EXPECT_EQ(lines[3].Text, "if(x>1) = 1");
}

TEST(MessageList, LinesNameTheirPositionAndVariable) {
    const auto position = MessageLinePosition("** ｴﾗｰ ** /a (3,14) \"x\" << bad >>");
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(position->first, 3);
    EXPECT_EQ(position->second, 14);
    EXPECT_FALSE(MessageLinePosition("no numbers").has_value());
    EXPECT_EQ(VariableLineName("? arr[3] = 2"), "arr");
    EXPECT_EQ(VariableLineName("  @X <parent> = 1"), "@X");
    EXPECT_EQ(VariableLineName("  if text"), "");
}

TEST(MessageListGoTo, EntriesAreTheNamesBeforeTheFirstEquals) {
    struct Case {
        const char* line;
        const char* reference;
        std::vector<std::string> entries;
    };
    // Numbers in angle brackets name no place, so "3" and "-1" yield no entry. Only the text
    // before the first "=" is read, which keeps "(a)" out of the fourth row, and a line without
    // "=" has a reference name but no entries.
    const Case cases[] = {
        {"  ball@x = 3", "ball@x", {"ball@x へ移動"}},
        {"? v(other#2) = 5", "v", {"(other#2) へ移動"}},
        {" =v<@@,@s,3> = 1", "v", {"<@@> へ移動", "<@s> へ移動"}},
        {"  w<-1, c> = (a) = b", "w", {"<c> へ移動"}},
        {"  n = 4", "n", {"n へ移動"}},
        {"  plain text", "plain", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GoToReferenceName(c.line), c.reference) << c.line;
        EXPECT_EQ(GoToEntries(c.line), c.entries) << c.line;
    }
}

TEST(MessageListGoTo, CaptionsLeadToTheirPartsAndPendingLines) {
    EXPECT_EQ(GoToToken("(other#2) へ移動").Bracket, '(');
    EXPECT_EQ(GoToToken("(other#2) へ移動").Name, "other#2");
    EXPECT_EQ(GoToToken("<@@> へ移動").Name, "@@");
    EXPECT_EQ(GoToToken("ball@x へ移動").Bracket, 0);
    EXPECT_EQ(GoToToken("ball@x へ移動").Name, "ball@x");
    struct Place {
        const char* name;
        const char* part;
        const char* variable;
    };
    // The split is at the last "@", and a doubled one stays whole as the part. A single leading
    // "@" belongs to the variable's own name, so "@name" has no part.
    const Place places[] = {{"@@v", "@@", "v"}, {"@s@v", "@s", "v"}, {"@name", "", "@name"},
                            {"c@v", "c", "v"},  {"v", "", "v"},      {"@s@", "@s", ""}};
    for (const Place& p : places) {
        EXPECT_EQ(GoToPlainPlace(p.name).Part, p.part) << p.name;
        EXPECT_EQ(GoToPlainPlace(p.name).Variable, p.variable) << p.name;
    }
    // The first argument picks the form; 3 leaves out the name "o" altogether. Forms 1 to 3 have
    // the shapes that the table above splits back into part and variable.
    EXPECT_EQ(GoToPendingText(0, "o", "v"), "v");
    EXPECT_EQ(GoToPendingText(1, "o", "v"), "o@v");
    EXPECT_EQ(GoToPendingText(2, "o", "v"), "@o@v");
    EXPECT_EQ(GoToPendingText(3, "o", "v"), "@@v");
}

}  // namespace
}  // namespace tallisk
