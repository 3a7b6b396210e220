/*
 * Pins down the text helpers behind the forms: cleaning names, escaping, ordering, the name
 * prompt, tab stops and the message line. Tests whose helper may prompt, warn or print hold a
 * FakeForms, which is given the answer beforehand and records captions, boxes and lines for the
 * checks afterwards. Tab stops are tested first as plain arithmetic, then through a fake text
 * engine with known letter widths. Expected Japanese texts are compared whole, so a change of
 * wording, even of one half-width kana, fails here.
 */
#include <gtest/gtest.h>

#include "FakeForms.h"
#include "common/TextHelpers.h"
#include "platform/RichText.h"

namespace tallisk {
namespace {

using test::FakeForms;

// The box text is compared exactly, so the doubled && and the bare \r used as line break both
// belong to it.
const char kWarning[] =
    ".? \\ ; : + - * / % ,  ! = < > && | ^ @ ~ (  )[  ]{  } \" \r"
    "の半角文字は、部品名に使用できません。\r\r名前から使用できない文字を削除しました。";

// Forbidden characters go first and the start is judged on what remains: "12 a.b" becomes "12ab",
// whose leading digit then earns the underscore. If nothing remains the result is "_0". Full-width
// digits and parentheses are kept.
TEST(MakeValidPartName, RemovesForbiddenCharactersAndFixesTheStart) {
    FakeForms forms;
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"12 a.b", "_12ab"},
        {"...", "_0"},
        {"", "_0"},
        {"ボタン（１）", "ボタン（１）"},
        {"a\"b'c", "ab'c"},
        {".?\\;:+-*%/,!=<>&|^~@()[]{}x", "x"},
        {"9", "_9"},
        {"_1", "_1"},
        {"部品 ２", "部品２"},
    };
    // With false as second argument the cleaning is silent, although several of these names lose
    // characters.
    for (const auto& c : cases) EXPECT_EQ(MakeValidPartName(c.in, false), c.out) << c.in;
    EXPECT_TRUE(forms.ui.boxes.Shown().empty());
}

TEST(MakeValidPartName, WarnsOnlyWhenSomethingWasRemoved) {
    FakeForms forms;
    EXPECT_EQ(MakeValidPartName("ok_name", true), "ok_name");
    EXPECT_TRUE(forms.ui.boxes.Shown().empty());
    EXPECT_EQ(MakeValidPartName("a+b", true), "ab");
    // An ASSERT, because the next checks index the first box.
    ASSERT_EQ(forms.ui.boxes.Shown().size(), 1u);
    EXPECT_EQ(forms.ui.boxes.Shown()[0].title, "警告");
    EXPECT_EQ(forms.ui.boxes.Shown()[0].text, kWarning);
}

// Blanks around the name are trimmed before the digits, which they would otherwise hide. Stripping
// stops at the first non-digit from the end, so "a1b2" keeps its 1, and an empty result is
// replaced by "_".
TEST(StripTrailingDigits, FindsTheBaseOfANumberedName) {
    EXPECT_EQ(StripTrailingDigits("ボタン12"), "ボタン");
    EXPECT_EQ(StripTrailingDigits("  ボタン12  "), "ボタン");
    EXPECT_EQ(StripTrailingDigits("123"), "_");
    EXPECT_EQ(StripTrailingDigits(""), "_");
    EXPECT_EQ(StripTrailingDigits("a1b2"), "a1b");
    EXPECT_EQ(StripTrailingDigits("部品１"), "部品１");  // full-width digits are kept
}

TEST(EscapeText, EscapesTheFiveCharacters) {
    EXPECT_EQ(EscapeText("a\nb\rc\td\"e\\f"), "a\\nb\\rc\\td\\\"e\\\\f");
    EXPECT_EQ(EscapeText("日本語"), "日本語");
}

TEST(CompareByLengthThenText, ShorterFirstThenCaseInsensitive) {
    EXPECT_LT(CompareByLengthThenText("zz", "aaa"), 0);
    EXPECT_GT(CompareByLengthThenText("aaa", "zz"), 0);
    EXPECT_LT(CompareByLengthThenText("abc", "ABD"), 0);
    EXPECT_EQ(CompareByLengthThenText("Abc", "aBC"), 0);
    // In UTF-8 the kana takes three bytes, so comparing byte counts would turn this order round.
    EXPECT_LT(CompareByLengthThenText("あ", "ab"), 0);  // one UTF-16 unit against two
}

TEST(InputNameDialog, PromptsByKindAndTreatsTheResult) {
    FakeForms forms;
    forms.inputAnswer = {"1 名前", true};
    EXPECT_EQ(InputNameDialog("題", "初期", 0), "1 名前");
    EXPECT_EQ(forms.inputCaption, "題");
    EXPECT_EQ(forms.inputPrompt, "新しいﾍﾟｰｼﾞ名を入力してOKﾎﾞﾀﾝを押して下さい。");

    // Kind 1 passes the answer through the part-name cleaning: the blank goes, which raises the
    // warning, and the leading 1 gets its underscore. Kinds 0 and 2 return the same answer as
    // typed.
    EXPECT_EQ(InputNameDialog("題", "初期", 1), "_1名前");
    EXPECT_EQ(forms.inputPrompt, "新しい部品名を入力してOKﾎﾞﾀﾝを押して下さい。");
    EXPECT_EQ(forms.ui.boxes.Shown().size(), 1u);  // the warning

    EXPECT_EQ(InputNameDialog("題", "初期", 2), "1 名前");
    EXPECT_EQ(forms.inputPrompt, "名前を変更または確認してOKﾎﾞﾀﾝを押して下さい。");
    // A refused prompt of kind 2 is marked by a leading \r, which lets a caller tell it from a
    // confirmed name. Kind 7, given the same refused answer, returns the text without the mark.
    forms.inputAnswer = {"初期", false};
    EXPECT_EQ(InputNameDialog("題", "初期", 2), "\r初期");

    EXPECT_EQ(InputNameDialog("題", "初期", 7), "初期");
    EXPECT_EQ(forms.inputPrompt, "新しい値を入力してOKﾎﾞﾀﾝを押して下さい。");
}

// 400 pixels at 96 dpi are 400 * 72 / 96 = 300 points, so a letter takes 7.5 and two take 15. A
// resolution of 0 gives no stops instead of a division by zero.
TEST(RichEditTabStops, EveryTwoLetterWidths) {
    const std::vector<int> stops = RichEditTabStops(400, 96);  // 300 points for 40 letters
    ASSERT_EQ(stops.size(), 40u);
    EXPECT_EQ(stops[0], 15);
    EXPECT_EQ(stops[1], 30);
    EXPECT_EQ(stops[39], 600);
    EXPECT_TRUE(RichEditTabStops(400, 0).empty());
}

// Fonts whose every character is as wide as the font is high in pixels, quartered.
class QuarterWidthFonts final : public platform::RichTextEngine {
public:
    bool Available() const override { return true; }
    platform::TextExtent Measure(const platform::RichCharFormat& format, std::int32_t pixels,
                                 std::u16string_view text) override {
        // Kept so that the test can tell which font was measured.
        measured = format.Face;
        // Multiplying before dividing rounds once for the whole text, not once per letter: 40
        // letters at 40 pixels give 1600 / 4 = 400.
        return {static_cast<std::int32_t>(text.size()) * pixels / 4, pixels, pixels};
    }
    bool DrawMask(platform::CoverageMask&, const platform::RichCharFormat&, std::int32_t, std::u16string_view,
                  std::int32_t, std::int32_t) override {
        return false;
    }
    bool Draw(platform::Bitmap&, const platform::RichCharFormat&, std::int32_t, std::u16string_view,
              std::int32_t, std::int32_t) override {
        return false;
    }
    std::vector<std::uint32_t> GlyphIndexes(const platform::RichCharFormat&, std::int32_t,
                                            std::u16string_view) override {
        return {};
    }
    bool PasteRich(platform::RichDocument&) override { return false; }
    std::u16string ClipboardText() override { return {}; }

    std::string measured;
};

TEST(SetRichEditTabs, SetsFortyStopsEveryTwoLettersOfTheEditsFont) {
    platform::RichDocument edit;
    platform::RichCharFormat font;
    font.Face = "等幅";
    font.Size = 30;  // 40 pixels: "A" is 10 wide, 40 of them 400 pixels or 300 points
    edit.SetDefaultFormat(font);
    edit.SetText(u"a\tb");

    // Without fonts nothing can be measured and the edit keeps what it had.
    edit.SetTabStops({7});
    SetRichEditTabs(edit);
    EXPECT_EQ(edit.TabStops(), (std::vector<std::int32_t>{7}));

    QuarterWidthFonts fonts;
    // Declared after the engine it points to, so it is destroyed before that engine.
    platform::ScopedRichText installed(&fonts);
    SetRichEditTabs(edit);
    EXPECT_EQ(fonts.measured, "等幅");
    std::vector<std::int32_t> expected;
    for (int k = 1; k <= 40; ++k) expected.push_back(15 * k);
    EXPECT_EQ(edit.TabStops(), expected);
    EXPECT_EQ(edit.LineCount(), 1);  // the text stays as it was
}

// Without a path the line starts with a bare ">>"; with one, the path comes first and the arrows
// have a blank on both sides.
TEST(PrintObjectMessage, PrefixesThePartPath) {
    FakeForms forms;
    PrintObjectMessage(nullptr, "x");
    const std::string path = "ボード/ボタン1";
    PrintObjectMessage(&path, "関係式の呼び出しｴﾗｰが発生しました。");
    EXPECT_EQ(forms.lines,
              (std::vector<std::string>{">>x", "ボード/ボタン1 >> 関係式の呼び出しｴﾗｰが発生しました。"}));
}

}  // namespace
}  // namespace tallisk
