/*
 * Exercises the rich text document and its way in and out of RTF. Most tests build a RichDocument
 * or a literal RTF string, pass it through SaveRtf or LoadRtf, and compare text, line alignments
 * and character formats. Others feed the reader damaged, padded or deeply nested input, edit a
 * document in place, or convert point sizes to pixels. The file test writes bytes to a temporary
 * path and loads them back under a size limit.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/Codec.h"
#include "platform/Files.h"
#include "platform/RichText.h"
#include "platform/RichTextRtf.h"

namespace tallisk::platform {
namespace {

RichCharFormat Format(const std::string& face, std::int32_t charset, std::int32_t size,
                      std::uint32_t colour) {
    RichCharFormat f;
    f.Face = face;
    f.Charset = charset;
    f.Pitch = 1;
    f.Size = size;
    f.Colour = colour;
    return f;
}

// Appends one UTF-16 unit at a time, so a character outside the basic plane arrives as two
// separate halves. A failed ASSERT leaves this helper but not the calling test.
void AppendText(RichDocument& doc, std::u16string_view text, const RichCharFormat& f, RichAlign align) {
    for (char16_t c : text) ASSERT_TRUE(doc.Append(c, f, align));
}

// The text and line counts are asserted first because the loops below index both documents by the
// first one's sizes. On a mismatch the function returns before reading past the end of the second.
void ExpectSameDocument(const RichDocument& a, const RichDocument& b) {
    ASSERT_EQ(Utf16ToUtf8(a.Text()), Utf16ToUtf8(b.Text()));
    ASSERT_EQ(a.LineCount(), b.LineCount());
    for (std::int32_t line = 0; line < a.LineCount(); ++line)
        EXPECT_EQ(a.Alignment(line), b.Alignment(line)) << "line " << line;
    for (std::int32_t i = 0; i < a.Length(); ++i) {
        // A paragraph mark's own character format is not compared, so a round trip may change it
        // without failing here.
        if (a.Chars()[static_cast<std::size_t>(i)] == u'\r') continue;
        const RichCharFormat& fa = a.FormatAt(i);
        const RichCharFormat& fb = b.FormatAt(i);
        EXPECT_EQ(fa.Face, fb.Face) << i;
        EXPECT_EQ(fa.Charset, fb.Charset) << i;
        EXPECT_EQ(fa.Pitch, fb.Pitch) << i;
        EXPECT_EQ(fa.Size, fb.Size) << i;
        EXPECT_EQ(fa.Colour, fb.Colour) << i;
        EXPECT_EQ(fa.Bold, fb.Bold) << i;
        EXPECT_EQ(fa.Italic, fb.Italic) << i;
        EXPECT_EQ(fa.Underline, fb.Underline) << i;
        EXPECT_EQ(fa.StrikeOut, fb.StrikeOut) << i;
        EXPECT_EQ(fa.Protected, fb.Protected) << i;
    }
}

TEST(RichTextRtf, SaveThenLoadKeepsCharactersAttributesAndAlignment) {
    RichDocument doc;
    RichCharFormat gothic = Format("ＭＳ ゴシック", 128, 20, 0xFF0000);
    RichCharFormat arial = Format("Arial", 0, 12, 0x00FF00);
    arial.Bold = true;
    arial.Underline = true;
    // Braces and backslash are RTF's own syntax, so this face name survives only if the writer
    // escapes it and the reader undoes that.
    RichCharFormat odd = Format("Odd{Face}\\", 1, 1, 0x000001);
    odd.Italic = true;
    odd.StrikeOut = true;
    odd.Protected = true;
    AppendText(doc, u"漢字かなｶﾀｶﾅ", gothic, RichAlign::Centre);
    AppendText(doc, u"\U0001F600", gothic, RichAlign::Centre);
    ASSERT_TRUE(doc.Append(u'\r', gothic, RichAlign::Centre));
    AppendText(doc, u"a\tb{c}\\d", arial, RichAlign::Right);
    AppendText(doc, u"e", odd, RichAlign::Right);
    ASSERT_TRUE(doc.Append(u'\r', odd, RichAlign::Right));
    ASSERT_TRUE(doc.Append(u'\r', odd, RichAlign::Left));
    doc.SetLastAlignment(RichAlign::Centre);

    const std::string rtf = SaveRtf(doc);
    EXPECT_TRUE(LooksLikeRtf(rtf));
    RichDocument back;
    ASSERT_TRUE(LoadRtf(rtf, back));
    ExpectSameDocument(doc, back);
    EXPECT_EQ(back.LineCount(), 4);
    // Saving the loaded copy must give the same bytes, which also catches losses the
    // field-by-field comparison does not look at.
    EXPECT_EQ(SaveRtf(back), rtf);
}

TEST(RichTextRtf, EmptyDocumentRoundTrips) {
    RichDocument doc;
    doc.SetAllAlignment(RichAlign::Right);
    RichDocument back;
    ASSERT_TRUE(LoadRtf(SaveRtf(doc), back));
    EXPECT_EQ(back.Length(), 0);
    EXPECT_EQ(back.LineCount(), 1);
    EXPECT_EQ(back.Alignment(0), RichAlign::Right);
}

// As a rich edit writes it: the font name and text in Shift-JIS bytes, \u characters with one
// replacement byte, a generator destination, language words, and the final paragraph mark.
TEST(RichTextRtf, ReadsWhatARichEditWrites) {
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1033\\deflangfe1041{\\fonttbl{"
        "\\f0\\fmodern\\fprq1\\fcharset128 "
        "\\'82\\'6c\\'82\\'72 \\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e;}{\\f1\\fswiss\\fcharset0 Arial;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
        "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
        "\\pard\\qc\\cf1\\lang1041\\f0\\fs40\\'82\\'a0\\u12356?b\\par\r\n"
        "\\pard\\cf0\\b\\f1\\fs24 Bold\\b0  x\\par\r\n"
        "}\r\n";
    RichDocument doc;
    ASSERT_TRUE(LoadRtf(rtf, doc));
    EXPECT_EQ(Utf16ToUtf8(doc.Text()), "あいb\r\nBold x");
    ASSERT_EQ(doc.LineCount(), 2);
    EXPECT_EQ(doc.Alignment(0), RichAlign::Centre);
    EXPECT_EQ(doc.Alignment(1), RichAlign::Left);
    const RichCharFormat& first = doc.FormatAt(0);
    EXPECT_EQ(first.Face, "ＭＳ ゴシック");
    EXPECT_EQ(first.Charset, 128);
    EXPECT_EQ(first.Pitch, 1);
    // \fs counts half points, so \fs40 is size 20 and \fs24 below is 12.
    EXPECT_EQ(first.Size, 20);
    EXPECT_EQ(first.Colour, 0xFF0000u);
    const RichCharFormat& bold = doc.FormatAt(doc.LineStart(1));
    EXPECT_EQ(bold.Face, "Arial");
    EXPECT_EQ(bold.Size, 12);
    EXPECT_EQ(bold.Colour, 0u);
    EXPECT_TRUE(bold.Bold);
    // Four characters into the line is the space after "Bold", the first character behind \b0.
    EXPECT_FALSE(doc.FormatAt(doc.LineStart(1) + 4).Bold);
}

TEST(RichTextRtf, TabStopsAreKeptWithTheTextAndTravelInTheRtf) {
    RichDocument doc;
    // Stops are held in points while RTF uses twips, twenty to the point: 15, 30 and 45 become
    // 300, 600 and 900.
    doc.SetTabStops({15, 30, 45});
    doc.SetText(u"a\tb\r\nc");
    EXPECT_EQ(doc.TabStops(), (std::vector<std::int32_t>{15, 30, 45}));
    const std::string rtf = SaveRtf(doc);
    // Every paragraph carries them, in twips.
    EXPECT_NE(rtf.find("\\pard\\ql\\tx300\\tx600\\tx900\\plain"), std::string::npos) << rtf;
    // Clearing takes the text away but leaves the stops, just as SetText did above.
    doc.Clear();
    EXPECT_EQ(doc.TabStops().size(), 3u);

    RichDocument back;
    // A stop that is not in the RTF, to show that loading replaces the list instead of adding to
    // it.
    back.SetTabStops({99});
    ASSERT_TRUE(LoadRtf(rtf, back));
    EXPECT_EQ(back.TabStops(), (std::vector<std::int32_t>{15, 30, 45}));
    EXPECT_EQ(SaveRtf(back), rtf);

    // RTF without stops takes the document's away, as a rich edit's \pard does; without stops
    // nothing about them is written.
    RichDocument none;
    none.SetText(u"x");
    ASSERT_TRUE(LoadRtf(SaveRtf(none), back));
    EXPECT_TRUE(back.TabStops().empty());
    EXPECT_EQ(SaveRtf(none).find("\\tx"), std::string::npos);

    // A rich edit's own RTF: the first paragraph's stops, whole points, no negative ones.
    ASSERT_TRUE(LoadRtf("{\\rtf1\\pard\\tx720\\tx-20\\tx1450 a\\par\\pard\\tx100 b}", back));
    // 720 / 20 is 36, and 1450 / 20 is 72.5, cut to 72. The negative stop is dropped, and the
    // second paragraph's \tx100 does not count.
    EXPECT_EQ(back.TabStops(), (std::vector<std::int32_t>{36, 72}));

    // RTF that cannot be read leaves them as they were.
    const std::string refused = "{\\rtf1\\pard\\tx100 a\\par " + std::string(200, '{') + "b";
    // The \tx100 stands before the nesting that makes the load fail, so stops must reach the
    // document only once the whole input has been accepted.
    EXPECT_FALSE(LoadRtf(refused, back));
    EXPECT_EQ(back.TabStops(), (std::vector<std::int32_t>{36, 72}));
}

TEST(RichTextRtf, SkipsWhatIsNoText) {
    struct Case {
        const char* rtf;
        const char* text;
    };
    const Case cases[] = {
        {"{\\rtf1 a{\\*\\unknown hidden}b}", "ab"},
        {"{\\rtf1 a{\\info{\\title t}}b}", "ab"},
        {"{\\rtf1 a\\bin3 {}}b}", "ab"},
        {"{\\rtf1\\uc2 \\u26085\\'93\\'fa!}", "日!"},
        {"{\\rtf1 a\\tab b\\line c}", "a\tb\r\nc"},
        {"{\\rtf1 \\{\\}\\\\}", "{}\\"},
        {"{\\rtf1 open without end", "open without end"},
        {"{\\rtf1 x\\'zz}", "x"},
    };
    for (const Case& c : cases) {
        RichDocument doc;
        ASSERT_TRUE(LoadRtf(c.rtf, doc)) << c.rtf;
        EXPECT_EQ(Utf16ToUtf8(doc.Text()), c.text) << c.rtf;
    }
    // A record's RTF cut short and padded with zeros.
    const std::string padded("{\\rtf1 cut\0\0\0", 13);
    RichDocument doc;
    // The explicit length 13 keeps the zeros in the string: seven bytes up to the space, three of
    // text, three of padding. None of the padding may show up as characters.
    ASSERT_TRUE(LoadRtf(padded, doc));
    EXPECT_EQ(Utf16ToUtf8(doc.Text()), "cut");
}

TEST(RichTextRtf, RefusesInputThatIsNoRtfOrNestsTooDeep) {
    const std::string deep = "{\\rtf1 " + std::string(200, '{') + "x" + std::string(200, '}') + "}";
    const std::string notRtf = "plain text";
    for (const std::string* input : {&deep, &notRtf}) {
        RichDocument doc;
        doc.SetText(u"before");
        EXPECT_FALSE(LoadRtf(*input, doc));
        // A refused load still empties the text that was there, so a caller cannot count on
        // keeping the old content.
        EXPECT_EQ(doc.Length(), 0);
    }
    // With the outer group this opens kRtfMaxDepth - 1 groups, a depth the reader must still
    // accept.
    const std::string allowed =
        "{\\rtf1 " + std::string(kRtfMaxDepth - 2, '{') + "x" + std::string(kRtfMaxDepth - 2, '}') + "}";
    RichDocument doc;
    EXPECT_TRUE(LoadRtf(allowed, doc));
    EXPECT_EQ(Utf16ToUtf8(doc.Text()), "x");
}

TEST(RichTextDocument, TextLinesAndEditing) {
    RichDocument doc;
    RichCharFormat f;
    f.Size = 30;
    doc.SetDefaultFormat(f);
    doc.SetAllAlignment(RichAlign::Centre);
    doc.SetText(u"ab\r\ncd\ref\ngh");
    EXPECT_EQ(Utf16ToUtf8(doc.Text()), "ab\r\ncd\r\nef\r\ngh");
    ASSERT_EQ(doc.LineCount(), 4);
    EXPECT_EQ(doc.LineStart(2), 6);
    EXPECT_EQ(doc.LineLength(2), 2);
    EXPECT_EQ(doc.Alignment(3), RichAlign::Centre);
    EXPECT_EQ(doc.FormatAt(10).Size, 30);
    EXPECT_TRUE(doc.Consistent(0, doc.Length()));

    // Position 1 is the "b". A range across it now mixes formats, while one that begins behind it
    // is still uniform.
    doc.ChangeFormat(1, 1, [](RichCharFormat& c) { c.Bold = true; });
    EXPECT_FALSE(doc.Consistent(0, 3));
    EXPECT_TRUE(doc.Consistent(2, 5));

    doc.SetAlignment(1, RichAlign::Right);
    doc.Delete(4, 2);  // "d" and the mark after it: lines 1 and 2 join and keep line 1's alignment
    EXPECT_EQ(Utf16ToUtf8(doc.Text()), "ab\r\ncef\r\ngh");
    EXPECT_EQ(doc.Alignment(1), RichAlign::Right);
    // The stored text is now "ab", mark, "cef", so position 5 lies between "e" and "f". Both
    // halves of the split line keep the right alignment.
    ASSERT_TRUE(doc.Insert(5, u"\r"));
    EXPECT_EQ(Utf16ToUtf8(doc.Text()), "ab\r\nce\r\nf\r\ngh");
    EXPECT_EQ(doc.Alignment(2), RichAlign::Right);
    EXPECT_TRUE(doc.FormatAt(1).Bold);
}

TEST(RichTextFontPixels, AreTheSizesMagnitudeHeldToTheLargestFont) {
    struct Case {
        double points;
        std::int32_t pixels;
    };
    // Pixels are the points times 4/3, cut to a whole number: 22 gives 29.33, so 29, and 0.7 gives
    // 0.93, so 0. The sign is ignored. 49151 gives 65534, the last row before the cap; 49152 and
    // anything larger, infinity included, is held to it, and NaN becomes 0.
    const Case cases[] = {
        {0, 0},
        {22, 29},
        {-22, 29},
        {0.7, 0},
        {1638, 2184},
        {49151, 65534},
        {49152, kMaxFontPixels},
        {-2147483648.0, kMaxFontPixels},
        {2147483647.0, kMaxFontPixels},
        {-1e300, kMaxFontPixels},
        {std::numeric_limits<double>::infinity(), kMaxFontPixels},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FontPixels(c.points), c.pixels) << c.points;
}

TEST(RichTextFile, LoadsRtfUtf8AndShiftJisFiles) {
    struct Case {
        std::string bytes;
        std::int64_t limit;
        bool ok;
        const char* text;
    };
    // The limit is in bytes. Five bytes of the fourth case end inside the three-byte character,
    // which is dropped whole; its literal is split because "def" would otherwise be read as more
    // hex digits. RTF over the limit is refused, not cut. Bytes that are not valid UTF-8 are read
    // as Shift-JIS.
    const Case cases[] = {
        {"{\\rtf1 {\\b r}tf}", 100, true, "rtf"},
        {"\xEF\xBB\xBFutf8 \xE6\x97\xA5\r\nline", 100, true, "utf8 日\r\nline"},
        {"sjis \x93\xfa\x96\x7b", 100, true, "sjis 日本"},
        {"abc\xE6\x97\xA5"
         "def",
         5, true, "abc"},  // cut at the limit, without half a character
        {"{\\rtf1 longer than the limit}", 10, false, ""},
    };
    const std::string path = SystemTempFolder() + "/tallisk-richtext-file.txt";
    for (const Case& c : cases) {
        {
            // The inner block ends the stream's life, so the bytes are flushed and the file closed
            // before it is loaded.
            std::ofstream out(path, std::ios::binary);
            out << c.bytes;
        }
        RichDocument doc;
        EXPECT_EQ(LoadRichTextFile(path, doc, c.limit), c.ok) << c.bytes;
        if (c.ok) {
            EXPECT_EQ(Utf16ToUtf8(doc.Text()), c.text) << c.bytes;
        }
    }
    RichDocument plain;
    // The path still holds the last case's bytes. With the final argument true, the RTF is taken
    // as plain text, markup and all.
    ASSERT_TRUE(LoadRichTextFile(path, plain, 100, true));
    EXPECT_EQ(Utf16ToUtf8(plain.Text()), "{\\rtf1 longer than the limit}");
    std::remove(path.c_str());
    RichDocument missing;
    EXPECT_FALSE(LoadRichTextFile(path, missing, 100));
}

}  // namespace
}  // namespace tallisk::platform
