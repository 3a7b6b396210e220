/*
 * Runs a text part's data object through its life with the Qt rich text engine: setting,
 * importing, measuring, restyling, storing and reloading text. Text given to the part is cleaned
 * and laid out, kept as RTF, and written to numbered streams, of which "0" holds the record, "1"
 * the picture and "2" a raw cache. Outside run mode that happens at once, while in run mode
 * RenderPending marks the work until the next save. Several tests clear that flag by hand first,
 * so that a later check shows what the call under test did to it. The rich edit, BoardRunning and
 * the service pointers are global state, and the tests that install local service objects take
 * them out again before returning.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ByteWriter.h"
#include "TextPartEnv.h"
#include "common/Globals.h"
#include "common/NumberText.h"
#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Codec.h"
#include "platform/Files.h"
#include "platform/RichTextRtf.h"
#include "platform/headless/Headless.h"
#include "platform/qt/QtRichText.h"

namespace tallisk {
namespace {

class TextPartTest : public test::TextPartEnv {
protected:
    platform::QtRichText engine;
    // Declared after the engine it points to, so it is destroyed first and the engine outlives its
    // installation.
    platform::ScopedRichText installed{&engine};
};

TEST_F(TextPartTest, SetTextKeepsOnlyCrLfBreaksAndTurnsTabsIntoSpaces) {
    struct Case {
        std::u16string in;
        std::u16string cleaned;
    };
    // In the first row the tab becomes a space, the lone CR and the lone LF vanish and the CR LF
    // pair stays. Other control characters are dropped without a replacement, as \x01 and \x1F are
    // in the fourth row.
    const Case cases[] = {
        {u"a\tb\rc\nd\r\ne", u"a bcd\r\ne"},
        {u"line\n", u"line"},
        {u"tab\t", u"tab "},
        {u"x\x01y\x1Fz", u"xyz"},
        {u"日本\r\n語", u"日本\r\n語"},
    };
    // The cleaned text has to agree in four places: the return value, the edit text, the part's
    // UTF-8 text property and the stored RTF.
    for (const Case& c : cases) {
        EXPECT_EQ(Data().SetText(c.in, 0, nullptr), c.cleaned);
        EXPECT_EQ(Data().GetText(), c.cleaned);
        EXPECT_EQ(part->Text, platform::Utf16ToUtf8(c.cleaned));
        platform::RichDocument stored;
        ASSERT_TRUE(platform::LoadRtf(Data().Rtf, stored));
        EXPECT_EQ(stored.Text(), c.cleaned);
    }
}

// The stored record: RTF length and bytes, direction, spacing word, flags, first-character
// attributes, alignment word, presence word, both frame records, then both corner radii.
test::ByteWriter LayoutRecord(const std::string& rtf) {
    // The two corner radii are left for the caller to append, so the same bytes also serve as a
    // record that ends after the frames.
    test::ByteWriter w;
    w.I32(static_cast<std::int32_t>(rtf.size())).Raw(rtf);
    // The spacing word packs two signed 16-bit values: the high half 5 is the character spacing
    // and the low half 0xFFFD is a line spacing of -3. The three bytes after it are AutoSize, Gray
    // and Reserved.
    w.U8(1).I32((5 << 16) | 0xFFFD).U8(0).U8(1).U8(0);
    // In the word 2 | 0x100 the low part is the alignment and 0x100 is the underline flag. The
    // closing 3 announces both frame records.
    w.I32(30).I32(0x123456).U8(1).U8(0).I32(2 | 0x100).I32(3);
    w.I32(static_cast<std::int32_t>(0x80000002u)).Str("背景").I32(static_cast<std::int32_t>(0xFF00FF00u));
    w.I32(5).I32(4).I32(1).I32(2).I32(0x1000032).I32(-1);
    w.I32(static_cast<std::int32_t>(0xFF112233u))
        .I32(static_cast<std::int32_t>(0x80445566u))
        .I32(6)
        .I32(0x7F000000);
    // The other pages' record differs from the first in every field checked on it, so swapped
    // records would be noticed.
    w.I32(static_cast<std::int32_t>(0xFF000001u)).Str("").I32(-1);
    w.I32(0).I32(3).I32(0).I32(0).I32(0).I32(0);
    w.I32(static_cast<std::int32_t>(0xFF000000u)).I32(-1).I32(0).I32(static_cast<std::int32_t>(0xFF000000u));
    return w;
}

TEST_F(TextPartTest, RecordReadsAndWritesTheStoredLayout) {
    const std::string rtf = "{\\rtf1 x}";
    test::ByteWriter w = LayoutRecord(rtf);
    // Radius 10 belongs to page 0's frame and 0 to that of the other pages.
    w.I32(10).I32(0);
    SetStream("0", w.Bytes());
    Data().Reload();
    TTextObjData& d = Data();
    EXPECT_EQ(d.Rtf, rtf);
    EXPECT_TRUE(d.Vertical);
    EXPECT_EQ(d.LineSpace, -3);
    EXPECT_EQ(d.CharSpace, 5);
    EXPECT_FALSE(d.AutoSize);
    EXPECT_TRUE(d.Gray);
    EXPECT_FALSE(d.Reserved);
    EXPECT_EQ(d.FontSize, 30);
    EXPECT_EQ(d.FontColor, 0x123456);
    EXPECT_TRUE(d.Bold);
    EXPECT_FALSE(d.Italic);
    EXPECT_EQ(d.Alignment, 2);
    EXPECT_TRUE(d.Underline);
    EXPECT_FALSE(d.StrikeOut);
    ASSERT_TRUE(d.Page0Frame && d.OtherPageFrame);
    const TTextBkColorData& a = *d.Page0Frame;
    EXPECT_EQ(static_cast<std::uint32_t>(a.BkType), 0x80000002u);
    EXPECT_EQ(a.BkName, u"背景");
    EXPECT_EQ(static_cast<std::uint32_t>(a.BkColor), 0xFF00FF00u);
    EXPECT_EQ(a.FrameType, 5);
    EXPECT_EQ(a.FrameLineSize, 4);
    EXPECT_EQ(a.FrameAddSizeL, 1);
    EXPECT_EQ(a.FrameAddSizeR, 2);
    EXPECT_EQ(a.FrameAddSizeT, 0x1000032);
    EXPECT_EQ(a.FrameAddSizeB, -1);
    EXPECT_EQ(static_cast<std::uint32_t>(a.FrameColor1), 0xFF112233u);
    EXPECT_EQ(static_cast<std::uint32_t>(a.FrameColor2), 0x80445566u);
    EXPECT_EQ(a.ShadowLength, 6);
    EXPECT_EQ(a.ShadowColor, 0x7F000000);
    EXPECT_EQ(a.FrameLineRSize, 10);
    EXPECT_EQ(static_cast<std::uint32_t>(d.OtherPageFrame->BkType), 0xFF000001u);
    EXPECT_EQ(d.OtherPageFrame->FrameLineSize, 3);
    EXPECT_EQ(d.OtherPageFrame->FrameLineRSize, 0);
    EXPECT_TRUE(d.UsesBackgroundPart("背景"));

    // Written back unchanged, byte for byte.
    d.RenderPending = false;
    // Emptied first, so the bytes compared below can only come from Save.
    SetStream("0", "");
    d.Save(nullptr);
    EXPECT_EQ(test::Hex(Stream("0")), test::Hex(w.Bytes()));
}

TEST_F(TextPartTest, ImpossibleRtfLengthsReadAsNoRtf) {
    // Too long, negative and zero: for each of these no RTF bytes are skipped, and the fields are
    // read from right behind the length word. Skipping any would shift the direction, spacing and
    // font size checked below.
    for (const std::int32_t length : {2000000, -5, 0}) {
        test::ByteWriter w;
        w.I32(length).U8(1).I32(7).U8(0).U8(0).U8(0).I32(44);
        SetStream("0", w.Bytes());
        // Reload must replace RTF left over from earlier, even when the record brings none.
        Data().Rtf = "stale";
        Data().Reload();
        EXPECT_TRUE(Data().Vertical) << length;
        EXPECT_EQ(Data().LineSpace, 7) << length;
        EXPECT_EQ(Data().FontSize, 44) << length;
        // The default RTF is built from the text property on first use.
        EXPECT_TRUE(platform::LooksLikeRtf(Data().Rtf)) << length;
    }
}

TEST_F(TextPartTest, RtfLengthAtTheLimitIsReadWithZerosPastTheStreamsEnd) {
    const std::string rtf = "{\\rtf1 edge}";
    test::ByteWriter w;
    // The limit itself is still a valid length, although the stream holds only a few bytes of it.
    // The missing bytes read as zeros, the text still parses because the RTF group closes before
    // them, and the fields after the RTF come out as 0.
    w.I32(TTextObjData::kMaxRtfSize).Raw(rtf);
    SetStream("0", w.Bytes());
    Data().Reload();
    ASSERT_EQ(Data().Rtf.size(), static_cast<std::size_t>(TTextObjData::kMaxRtfSize));
    EXPECT_EQ(Data().Rtf.substr(0, rtf.size()), rtf);
    EXPECT_EQ(Data().GetText(), u"edge");
    EXPECT_FALSE(Data().Vertical);
    EXPECT_EQ(Data().FontSize, 0);

    w = test::ByteWriter();
    // One past the limit counts as no RTF, so the byte 1 that follows is read as the direction.
    w.I32(TTextObjData::kMaxRtfSize + 1).U8(1);
    SetStream("0", w.Bytes());
    Data().Reload();
    EXPECT_TRUE(Data().Vertical);
}

TEST_F(TextPartTest, RecordEndingAfterTheFramesHasSquareCorners) {
    SetStream("0", LayoutRecord("{\\rtf1 x}").Bytes());
    Data().Reload();
    ASSERT_TRUE(Data().Page0Frame && Data().OtherPageFrame);
    EXPECT_EQ(Data().Page0Frame->FrameLineRSize, 0);
    EXPECT_EQ(Data().OtherPageFrame->FrameLineRSize, 0);
}

TEST_F(TextPartTest, InRunModeTheTextChangesAtOnceAndIsWrittenAtTheNextSave) {
    Data().SetText(u"before", 0, nullptr);
    // The copy is compared with the stream later. That it isn't empty shows that, outside run
    // mode, SetText writes at once.
    const std::string stored = Stream("0");
    ASSERT_FALSE(stored.empty());
    BoardRunning = 1;
    Data().SetText(u"after", 0, nullptr);
    EXPECT_EQ(Data().GetText(), u"after");
    EXPECT_TRUE(Data().RenderPending);
    EXPECT_EQ(Stream("0"), stored);
    Data().Save(nullptr);
    EXPECT_NE(Stream("0"), stored);
    platform::RichDocument doc;
    ASSERT_TRUE(platform::LoadRtf(Data().Rtf, doc));
    EXPECT_EQ(doc.Text(), u"after");
}

TEST_F(TextPartTest, LongTextIsCutTo2048CharactersAndTheUserToldOnce) {
    // 3000 characters are cut to 2048 with one message box naming the limit. The second cut, from
    // 2500, adds no box, so the count stays at 1.
    Data().SetText(std::u16string(3000, u'x'), 0, nullptr);
    EXPECT_EQ(Data().GetText().size(), 2048u);
    ASSERT_EQ(ui.boxes.Texts().size(), 1u);
    EXPECT_NE(ui.boxes.Texts()[0].find("2048"), std::string::npos);
    Data().SetText(std::u16string(2500, u'y'), 0, nullptr);
    EXPECT_EQ(Data().GetText(), std::u16string(2048, u'y'));
    EXPECT_EQ(ui.boxes.Texts().size(), 1u);
    // Exactly at the limit nothing is lost.
    Data().SetText(std::u16string(2048, u'z'), 0, nullptr);
    EXPECT_EQ(Data().GetText().size(), 2048u);
}

// Stands in for the sharing services: the test picks the part being applied, and queued parts are
// recorded in order instead of being sent.
class FakeShare : public TTextShareServicesNone {
public:
    TObj* applying = nullptr;
    bool active = false;
    std::vector<TObj*> queued;
    TObj* ApplyingPart() override { return applying; }
    bool SharingActive() override { return active; }
    void QueueObjForSend(TObj& p) override { queued.push_back(&p); }
};

TEST_F(TextPartTest, MarkChangedFollowsTheSender) {
    FakeShare share;
    SetTextShareServices(&share);
    TObj* other = new TObj(root.get(), "other", 5, 0);
    // When the sender is the very part whose change is being applied, MarkChanged does nothing:
    // the text isn't marked for rendering and nothing is queued.
    share.applying = other;
    Data().RenderPending = false;
    Data().MarkChanged(other);
    EXPECT_FALSE(Data().RenderPending);
    EXPECT_TRUE(share.queued.empty());

    share.applying = nullptr;
    Data().MarkChanged(other);  // a part, while nothing is shared
    EXPECT_TRUE(Data().RenderPending);
    EXPECT_TRUE(share.queued.empty());

    // Without a sender the part itself is queued, even though SharingActive still answers false.
    Data().MarkChanged(nullptr);
    ASSERT_EQ(share.queued.size(), 1u);
    EXPECT_EQ(share.queued[0], part);
    // The share object is local, so its pointer must not stay installed after the test.
    SetTextShareServices(nullptr);
}

TEST_F(TextPartTest, ImportBreaksALongLineIntoLinesOf50) {
    const std::string path = ProgramTempFolder + "/long.txt";
    {
        // The inner scope closes the file, which flushes it before the import reads it.
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 1500; ++i) out << static_cast<char>('a' + i % 26);
    }
    Data().ImportText(path, nullptr, 1000);
    const std::u16string text = Data().GetText();
    std::vector<std::u16string> lines;
    // Splits at each CR LF. The piece after the last break is added too, so 19 breaks give 20
    // lines.
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find(u"\r\n", at);
        lines.push_back(text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at));
        if (end == std::u16string::npos) break;
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 20u);
    for (std::size_t i = 0; i < 19; ++i) EXPECT_EQ(lines[i].size(), 50u) << i;
    // 19 x 50 + 49 = 999 characters remain of the 1500 under a limit of 1000. The breaks put in
    // aren't counted against it: with them the text has 1037.
    EXPECT_EQ(lines[19].size(), 49u);
    EXPECT_EQ(part->Text, platform::Utf16ToUtf8(text));
    std::remove(path.c_str());
}

TEST_F(TextPartTest, FixedSizePartBreaksLinesBeforeTheCharacterThatCrossesItsWidth) {
    Data().AutoSize = false;
    part->Width = 150;
    part->Height = 200;
    platform::RichCharFormat probe;
    // The line lengths below rest on this width, so a font that measures differently stops the
    // test here. Five characters take 130 of the 138 pixels, and a sixth would need 156.
    ASSERT_EQ(engine.Measure(probe, 26, u"あ").Width, 26);  // full width at 20 points
    const std::u16string text = u"あいうえおかきくけこさしすせそ";
    Data().SetText(text, 20, nullptr);
    // 150 - 12 = 138 pixels a line: five characters of 26.
    EXPECT_EQ(Data().GetText(), u"あいうえお\r\nかきくけこ\r\nさしすせそ");
    // The breaks live in the edit text only; the text property keeps the text as it was given.
    EXPECT_EQ(part->Text, platform::Utf16ToUtf8(text));
    EXPECT_EQ(part->Width, 150);
}

TEST_F(TextPartTest, FixedSizePartShowsANumberInTheDigitsThatFit) {
    Data().AutoSize = false;
    part->Width = 60;
    part->Height = 30;
    platform::RichCharFormat probe;
    const std::int32_t zero = engine.Measure(probe, 26, u"0").Width;
    // The width is a divisor below, so zero must stop the test first.
    ASSERT_GT(zero, 0);
    Data().SetText(u"3.14159265358979", 20, nullptr);
    // Computed rather than written out, because the number of digits that fit depends on the font:
    // 48 usable pixels divided by the width of a "0", rounded down.
    const std::string expected = FormatNumberToWidth(3.14159265358979, (60 - 12) / zero, 255);
    EXPECT_EQ(platform::Utf16ToUtf8(Data().GetText()), expected);
    EXPECT_LT(expected.size(), 16u);
    EXPECT_EQ(part->Text, "3.14159265358979");
}

TEST_F(TextPartTest, PageDeletionAndMovesCarryTheFrameRecords) {
    part->PageList.resize(3);
    Data().Page0Frame = std::make_unique<TTextBkColorData>();
    Data().OtherPageFrame = std::make_unique<TTextBkColorData>();
    Data().OtherPageFrame->BkColor = 0x1234;
    // With page 0 gone, the page that follows becomes the first, so the other pages' record moves
    // into page 0's place and leaves its own empty.
    Data().OnPageDeleted(0);
    ASSERT_TRUE(Data().Page0Frame);
    EXPECT_EQ(Data().Page0Frame->BkColor, 0x1234);
    EXPECT_FALSE(Data().OtherPageFrame);
    // The swap also works with one side empty: page 0 loses its record and the other pages get it.
    Data().SwapFirstPageLook();
    EXPECT_FALSE(Data().Page0Frame);
    EXPECT_TRUE(Data().HasOtherPagesLook());
}

TEST_F(TextPartTest, OuterRectAddsFrameMarginsAndShadow) {
    part->Width = 200;
    part->Height = 100;
    Data().Page0Frame = std::make_unique<TTextBkColorData>();
    TTextBkColorData& r = *Data().Page0Frame;
    // The percentage is the growth over both sides together: 50% of 200 puts 50 pixels on the left
    // and on the right, 50% of 100 puts 25 above and below.
    r.FrameAddSizeL = r.FrameAddSizeR = r.FrameAddSizeT = r.FrameAddSizeB = 0x1000000 + 50;
    EXPECT_EQ(Data().GetOuterRect(), (IntRect{-150, -75, 150, 75}));  // "50%" on every side: 300 x 150
    r.FrameType = 1;
    r.FrameLineSize = 3;
    // Only the low part, 5, adds to the size. The line width 3 widens all four sides to -153, -78,
    // 153, 78, and the shadow then extends the right and bottom to 158 and 83.
    r.ShadowLength = 0x10005;
    EXPECT_EQ(Data().GetOuterRect(), (IntRect{-153, -78, 158, 83}));
}

TEST_F(TextPartTest, PartWithoutRtfTakesItsTextPropertyInTheDefaultFace) {
    part->Text = "abc";
    // With no RTF, the text property and the font fields set here are all that LoadIntoRichEdit
    // has to build from.
    Data().Rtf.clear();
    Data().FontSize = 30;
    Data().FontColor = 0x0000FF;
    Data().LoadIntoRichEdit();
    EXPECT_EQ(Data().GetText(), u"abc");
    const platform::RichCharFormat& f = TextObjDataF().RichEdit.FormatAt(0);
    EXPECT_EQ(f.Face, "ＭＳ ゴシック");
    EXPECT_EQ(f.Size, 30);
    EXPECT_EQ(f.Colour, 0x0000FFu);
    EXPECT_FALSE(f.Bold || f.Italic || f.Underline);
}

TEST_F(TextPartTest, ReloadKeepsThePictureThatArrivedAndEmptiesTheRawCache) {
    Data().SetText(u"受信", 20, nullptr);
    const std::string picture = Stream("1");
    ASSERT_FALSE(picture.empty());
    ASSERT_FALSE(Stream("2").empty());
    Data().RenderPending = false;
    Data().Reload();
    EXPECT_FALSE(Data().RenderPending);
    EXPECT_EQ(Stream("1"), picture);
    EXPECT_TRUE(Stream("2").empty());
    EXPECT_EQ(Data().GetText(), u"受信");
}

TEST_F(TextPartTest, ColourSpacingAndDeletionChangeTheStoredText) {
    Data().SetText(u"abcdef", 20, nullptr);
    Data().RenderPending = false;
    Data().SetTextColor(0x00FF00, nullptr);
    EXPECT_TRUE(Data().RenderPending);
    platform::RichDocument doc;
    ASSERT_TRUE(platform::LoadRtf(Data().Rtf, doc));
    for (std::int32_t i = 0; i < doc.Length(); ++i) EXPECT_EQ(doc.FormatAt(i).Colour, 0x00FF00u) << i;

    const std::int32_t width = part->Width;
    Data().SetCharSpacing(10, nullptr);
    EXPECT_EQ(Data().CharSpace, 10);
    // The last character gets no spacing after it, hence 5 x 10 = 50 pixels and not 60.
    EXPECT_EQ(part->Width, width + 5 * 10);  // auto-sized: five gaps between six characters

    // The arguments are a start and a count: from position 1 two characters go, "bc".
    Data().DeleteTextRange(1, 2);
    EXPECT_EQ(Data().GetText(), u"adef");
    EXPECT_EQ(part->Text, "adef");
}

TEST_F(TextPartTest, FittingFontsToAHalvedBoxHalvesTheSizes) {
    // Set before the text, so that the spacing is part of the size measured below.
    Data().LineSpace = 8;
    Data().SetText(u"半分\r\nHalf", 40, nullptr);
    const IntRect before = Data().MeasureText(0);
    // Whole-number halving rounds an odd size down, so the scale can fall slightly below 0.5.
    const auto w = static_cast<std::int32_t>(before.Width() / 2);
    const auto h = static_cast<std::int32_t>(before.Height() / 2);
    Data().FitFontsToSize(w, h, nullptr);
    // The smaller of the two ratios, so that the text fits both ways. Sizes are cut to whole
    // numbers after scaling: 40 gives 20 at exactly 0.5, but 19 just below it.
    const double s =
        std::min(static_cast<double>(w) / before.Width(), static_cast<double>(h) / before.Height());
    platform::RichDocument doc;
    ASSERT_TRUE(platform::LoadRtf(Data().Rtf, doc));
    for (std::int32_t i = 0; i < doc.Length(); ++i)
        EXPECT_EQ(doc.FormatAt(i).Size, static_cast<std::int32_t>(40 * s)) << i;
    EXPECT_EQ(Data().LineSpace, static_cast<std::int32_t>(8 * s));
    EXPECT_LE(s, 0.5);
}

TEST_F(TextPartTest, CopyTakesRecordAndPictureButNotTheRawCache) {
    Data().SetText(u"複製", 20, nullptr);
    ASSERT_FALSE(Stream("2").empty());
    // The limit 1 takes in streams "0" and "1"; the raw cache in "2" lies beyond it and is emptied
    // as well.
    EXPECT_EQ(Data().CopySuffixLimit(), 1);
    Data().PrepareFilesForCopy();
    EXPECT_TRUE(Stream("2").empty());
    EXPECT_FALSE(Stream("0").empty());
    EXPECT_FALSE(Stream("1").empty());
}

TEST_F(TextPartTest, ImportOfStarGivesAnEmptyTextInTheStylePartsLook) {
    TObj* style = new TObj(root.get(), "style", KindText, 0);
    auto* styleData = dynamic_cast<TTextObjData*>(style->KindData.get());
    styleData->SetText(u"見本", 33, nullptr);
    // "*" in place of a path reads no file: the text becomes empty and the look comes from the
    // style part.
    Data().ImportText("*", style, 1000);
    EXPECT_EQ(Data().GetText(), u"");
    platform::RichDocument doc;
    ASSERT_TRUE(platform::LoadRtf(Data().Rtf, doc));
    // An empty document still has a format at position 0, which is where the size of 33 is kept.
    EXPECT_EQ(doc.FormatAt(0).Size, 33);
}

// The drawing module's choice of a model text part and the main window's open board, noting the
// board each search was made on.
class StyleSourceServices final : public TDrawingModuleServicesNone, public TMainWindowServicesNone {
public:
    // Checked inside the call, so each search DefaultTextFont makes must ask for kind 0 and
    // exclude no part.
    TObj* FindTextStyleSource(TObj* board, std::int32_t kind, TObj* excluded) override {
        searched.push_back(board);
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(excluded, nullptr);
        return source;
    }
    TObj* OpenBoard() override { return openBoard; }

    TObj* source = nullptr;
    TObj* openBoard = nullptr;
    std::vector<TObj*> searched;
};

TEST_F(TextPartTest, DefaultTextFontIsThatOfTheTextPartOrOfTheModelOnTheBoard) {
    // A text part in a font of its own, 33 points, blue.
    Data().SetText(u"見本", 33, nullptr);
    Data().LoadIntoRichEdit();
    platform::RichDocument& edit = TextObjDataF().RichEdit;
    // The face is changed in the shared rich edit, so it reaches the part only when
    // TakeFromRichEdit takes the text back.
    edit.ChangeFormat(0, edit.Length(), [](platform::RichCharFormat& f) { f.Face = "IPAexGothic"; });
    Data().TakeFromRichEdit(&edit, false, nullptr);
    Data().SetTextColor(0x0000FF, nullptr);
    Data().RenderIfMarked();  // size and colour are those of the text as last drawn
    TObj* other = new TObj(root.get(), "other", KindControl, 0);

    // Neither -1 is a default, so the checks show that both output values are written.
    std::int32_t size = -1;
    std::int32_t colour = -1;
    // No model anywhere: the built-in default.
    EXPECT_EQ(DefaultTextFont(nullptr, nullptr, size, colour), "ＭＳ ゴシック");
    EXPECT_EQ(size, 20);
    EXPECT_EQ(colour, 0);

    StyleSourceServices services;
    // One object answers both services: the search for a model part and the question of which
    // board is open.
    SetBoardToolServices(&services);
    SetMainWindowServices(&services);
    services.openBoard = root.get();
    struct Case {
        TObj* textPart;
        TObj* parent;
        TObj* source;
        TObj* searchedOn;  // null: no search
        const char* face;
        std::int32_t size;
        std::int32_t colour;
    };
    // The order of choice: a text part given directly supplies its own font without a search;
    // otherwise the model is searched for on the parent, or on the open board when there is no
    // parent. A first argument that is no text counts as none, as the third row shows. When the
    // model is missing or is no text, the built-in default is returned.
    const Case cases[] = {
        {part, nullptr, nullptr, nullptr, "IPAexGothic", 33, 0x0000FF},
        {nullptr, other, part, other, "IPAexGothic", 33, 0x0000FF},
        {other, nullptr, part, root.get(), "IPAexGothic", 33, 0x0000FF},
        {other, other, other, other, "ＭＳ ゴシック", 20, 0},  // a model that is no text
        {nullptr, nullptr, nullptr, root.get(), "ＭＳ ゴシック", 20, 0},
    };
    // c has to stay a reference into the array, because &c - cases gives the row number shown on
    // failure.
    for (const Case& c : cases) {
        services.source = c.source;
        services.searched.clear();
        EXPECT_EQ(DefaultTextFont(c.textPart, c.parent, size, colour), c.face) << (&c - cases);
        EXPECT_EQ(size, c.size) << (&c - cases);
        EXPECT_EQ(colour, c.colour) << (&c - cases);
        EXPECT_EQ(services.searched, c.searchedOn ? std::vector<TObj*>{c.searchedOn} : std::vector<TObj*>{})
            << (&c - cases);
    }
    // Both pointers lead to a local object and are removed before it goes out of scope.
    SetMainWindowServices(nullptr);
    SetBoardToolServices(nullptr);
}

}  // namespace
}  // namespace tallisk
