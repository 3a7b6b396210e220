/*
 * These tests run a text part through its whole path: SetText or the shared rich edit gives it
 * content, the layout sizes the part and renders it, and Draw puts the result into a view. The
 * stored picture goes into stream "1" and a raw copy for drawing into stream "2", so the sizes of
 * those streams show which path a draw took. Glyph shapes depend on the installed fonts, so most
 * checks look at the box and the number of inked pixels. The layout tests skip the part and work
 * on the shared form's RichEdit directly, which has to be filled before a layout or measure call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "TextPartEnv.h"
#include "common/Globals.h"
#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "parts/ObjRender.h"
#include "platform/Files.h"
#include "platform/RichTextRtf.h"
#include "platform/headless/Headless.h"
#include "platform/qt/QtRichText.h"

namespace tallisk {
namespace {

// An image without ink keeps these starting values, and Width() then gives -1 - 2^30 + 1, a
// negative number. Tests that rely on the extents therefore check count first.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// A pixel counts as ink as soon as its alpha is not zero, so faint edge pixels widen the box too.
Ink InkOf(const TImg& image) {
    Ink ink;
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            if ((image.Row(y)[x] >> 24) == 0) continue;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

// The first six numbers map the view back to the part and the last six map the part to the view,
// so both halves must agree: Scaled(2) holds 0.5 in the first half and 2 in the second.
TObjMatrix Scaled(double s) { return TObjMatrix{{1 / s, 0, 0, 0, 1 / s, 0, s, 0, 0, 0, s, 0}}; }

class TextRenderTest : public test::TextPartEnv {
protected:
    // Decodes stream "1" into an image of the part's present size, so the part must have been laid
    // out before this is called.
    TImg Picture() {
        TVFile file(root->PFile.get(), "R/t!1");
        TImg image(part->Width, part->Height);
        image.LoadStored(file);
        return image;
    }
    // Every character of the stored RTF has a real glyph in its own attributes.
    void ExpectRealGlyphs() {
        platform::RichDocument doc;
        ASSERT_TRUE(platform::LoadRtf(Data().Rtf, doc));
        for (std::int32_t i = 0; i < doc.Length(); ++i) {
            const char16_t c = doc.Chars()[static_cast<std::size_t>(i)];
            // A paragraph break has no glyph to look up.
            if (c == u'\r') continue;
            platform::RichCharFormat f = doc.FormatAt(i);
            // The leading "@" names the vertical form of a font face, so vertical text is checked
            // against the face it is drawn with.
            if (Data().Vertical) f.Face = "@" + f.Face;
            const std::vector<std::uint32_t> glyphs = engine.GlyphIndexes(f, 40, std::u16string_view(&c, 1));
            ASSERT_EQ(glyphs.size(), 1u) << i;
            // Glyph 0 is the font's "missing character" box.
            EXPECT_NE(glyphs[0], 0u) << "character " << i;
        }
    }

    // The form's rich edit holding only `text`, in 30-point characters of the default format.
    platform::RichCharFormat FillRichEdit(std::u16string_view text) {
        // The format goes in before the text so that the text takes it. 30 points are 40 pixels
        // here, the height that the layout tests pass to engine.Measure.
        platform::RichCharFormat f;
        f.Size = 30;
        platform::RichDocument& edit = TextObjDataF().RichEdit;
        edit.Clear();
        edit.SetDefaultFormat(f);
        edit.SetText(text);
        return f;
    }

    // Declared before the guard that points to it, so the guard is destroyed first and the engine
    // outlives its installation.
    platform::QtRichText engine;
    platform::ScopedRichText installed{&engine};
};

TEST_F(TextRenderTest, HorizontalJapaneseAndLatinRenderIntoBothStreams) {
    Data().SetText(u"漢字とかな ｶﾀｶﾅ\r\nLatin text 123", 20, nullptr);
    ExpectRealGlyphs();
    EXPECT_FALSE(Data().RenderPending);
    // Auto-sized: wider than high, two lines of 20 points (26 pixels) and the 6-pixel margins.
    EXPECT_GT(part->Width, part->Height);
    EXPECT_GE(part->Height, 2 * 26 + 12);
    EXPECT_GT(StreamSize("1"), 0);
    // The raw copy has no header or padding: four bytes for each pixel.
    EXPECT_EQ(StreamSize("2"), part->Width * 4 * part->Height);
    const Ink ink = InkOf(Picture());
    ASSERT_GT(ink.count, 100);
    // The margin is 6 pixels; asking for 4 leaves two for glyphs that reach over their cell.
    EXPECT_GE(ink.left, 4);
    EXPECT_GE(ink.top, 4);
    EXPECT_LT(ink.right, part->Width - 2);
}

TEST_F(TextRenderTest, VerticalTextRunsDownInColumns) {
    // Set before SetText, which lays the text out at once.
    Data().Vertical = true;
    Data().SetText(u"縦書きの文章ABC", 20, nullptr);
    ExpectRealGlyphs();
    // Nine characters in a single column give a tall, narrow part; laid out as a row they would
    // fail this.
    EXPECT_GT(part->Height, 3 * part->Width);
    const Ink ink = InkOf(Picture());
    ASSERT_GT(ink.count, 100);
    EXPECT_GT(ink.Height(), 3 * ink.Width());
}

TEST_F(TextRenderTest, StoredPictureIsShownWithoutLayingTheTextOutAgain) {
    part->Width = 20;
    part->Height = 10;
    TImg red(20, 10);
    red.Fill(0xFFFF0000u);
    {
        // The picture has to be in the stream before CreateKindData runs, as that is what leaves
        // RenderPending false. The inner block closes the file first.
        TVFile picture(root->PFile.get(), "R/t!1");
        red.SaveStored(picture, 100);
    }
    part->Text = "text that would draw glyphs";
    part->CreateKindData();
    ASSERT_FALSE(Data().RenderPending);
    for (const bool fonts : {true, false}) {
        // The second pass has no text engine at all, so the same pixels can come only from the
        // stored picture.
        platform::ScopedRichText headless(fonts ? &engine : nullptr);
        TImg view(20, 10);
        Data().Draw(view, TObjMatrix::Identity(), 255);
        const Ink ink = InkOf(view);
        // All 20 x 10 pixels are red; glyphs would leave gaps.
        EXPECT_EQ(ink.count, 200) << fonts;
        EXPECT_EQ(view.Row(5)[10], 0xFFFF0000u) << fonts;
    }
    EXPECT_EQ(StreamSize("2"), 20 * 4 * 10);
}

TEST_F(TextRenderTest, HighQualityZoomThresholds) {
    struct Case {
        double scale;
        std::int32_t zoom;
    };
    // The zoom is the scale rounded to the nearest whole number with halves going up: 1.4 gives 1,
    // 1.5 gives 2, 2.5 gives 3. At 0.4 it is 0.
    for (const Case& c : {Case{1.0, 1}, Case{1.4, 1}, Case{1.5, 2}, Case{2.5, 3}, Case{0.4, 0}})
        EXPECT_EQ(TTextObjData::HighQualityZoom(Scaled(c.scale)), c.zoom) << c.scale;
    // A quarter turn at double size. Its diagonal entries are 0, so a zoom read from those alone
    // would miss the scale of 2.
    const TObjMatrix turned{{0, 0.5, 0, -0.5, 0, 0, 0, -2, 0, 2, 0, 0}};
    EXPECT_EQ(TTextObjData::HighQualityZoom(turned), 2);

    struct Limit {
        std::int32_t zoom, width, height, expected;
    };
    // The zoom is capped at 4 and lowered for long sides: 2000 pixels may grow to 6000 at zoom 3
    // but not to 8000 at zoom 4. It does not fall below 1, even for a side of 9000.
    for (const Limit& l : {Limit{2, 100, 100, 2}, Limit{3, 5000, 10, 1}, Limit{5, 10, 10, 4},
                           Limit{4, 2000, 10, 3}, Limit{3, 10, 9000, 1}})
        EXPECT_EQ(TTextObjData::LimitZoom(l.zoom, l.width, l.height), l.expected) << l.zoom << " " << l.width;
}

TEST_F(TextRenderTest, HighQualityDrawKeepsTheCacheAt1_4AndLaysOutAgainAt1_5) {
    Data().SetText(u"拡大 Zoom", 20, nullptr);
    TextHighQuality = true;
    for (const double scale : {1.4, 1.5}) {
        // Emptying stream "2" before the draw lets its size afterwards tell which path was taken.
        Data().DropRenderCache(100);
        ASSERT_EQ(StreamSize("2"), 0);
        TImg view(static_cast<int>(part->Width * scale) + 4, static_cast<int>(part->Height * scale) + 4);
        Data().Draw(view, Scaled(scale), 255);
        EXPECT_GT(InkOf(view).count, 50) << scale;
        // The cached picture is rebuilt only when it is drawn from.
        EXPECT_EQ(StreamSize("2") != 0, scale < 1.45) << scale;
    }
}

TEST_F(TextRenderTest, TranslationByWholePixelsAndByHalfAPixelDrawTheSamePlace) {
    Data().SetText(u"位置", 20, nullptr);
    // Twenty extra pixels leave ten on each side of the centred part, enough for a shift of five.
    TImg direct(part->Width + 20, part->Height + 20);
    Data().Draw(direct, TObjMatrix{{1, 0, -5, 0, 1, -5, 1, 0, 5, 0, 1, 5}}, 255);
    TImg half(part->Width + 20, part->Height + 20);
    Data().Draw(half, TObjMatrix{{1, 0, -5.5, 0, 1, -5.5, 1, 0, 5.5, 0, 1, 5.5}}, 255);
    const Ink a = InkOf(direct);
    const Ink b = InkOf(half);
    ASSERT_GT(a.count, 50);
    // A half-pixel shift can spread an edge into the neighbouring pixel, hence the tolerance of
    // one.
    EXPECT_NEAR(a.left, b.left, 1);
    EXPECT_NEAR(a.top, b.top, 1);
    EXPECT_NEAR(a.right, b.right, 1);
}

TEST_F(TextRenderTest, MeasuringCountsEmptyLinesOnlyBetweenText) {
    auto measure = [&](const std::u16string& text) {
        Data().SetText(text, 20, nullptr);
        return Data().MeasureText(0);
    };
    const IntRect one = measure(u"A");
    // Empty lines after the last text add no height, while the one between A and B in the next
    // check does.
    EXPECT_EQ(measure(u"A\r\n\r\n").Height(), one.Height());
    EXPECT_GT(measure(u"A\r\n\r\nB").Height(), measure(u"A\r\nB").Height());
    // The rectangle is centred on the origin, with the half rounded down: a width of 31 gives a
    // left edge of -15.
    EXPECT_EQ(one.left, -(one.Width() / 2));

    // An italic last character makes the line half a character wider.
    const IntRect plain = measure(u"AB");
    // Loading, changing and taking back is the round trip an edit makes; the part measures the
    // italic text only after TakeFromRichEdit.
    Data().LoadIntoRichEdit();
    platform::RichDocument& edit = TextObjDataF().RichEdit;
    edit.ChangeFormat(0, edit.Length(), [](platform::RichCharFormat& f) { f.Italic = true; });
    Data().TakeFromRichEdit(&edit, false, nullptr);
    platform::RichCharFormat italic = edit.FormatAt(1);
    const std::int32_t b = engine.Measure(italic, 26, u"B").Width;
    const std::int32_t a = engine.Measure(italic, 26, u"A").Width;
    // The last term but one is the overhang of the italic B, in whole pixels, and 12 is both
    // margins. If A and B were 17 wide each, the sum would be 17 + 17 + 8 + 12 = 54.
    EXPECT_EQ(Data().MeasureText(0).Width(), a + b + b / 2 + 12);
    EXPECT_EQ(plain.Height(), Data().MeasureText(0).Height());
}

TEST_F(TextRenderTest, LinesBelowThePictureAreNotDrawn) {
    TTextObjDataF& form = TextObjDataF();
    const platform::RichCharFormat f = FillRichEdit(u"A\r\nB\r\nC\r\nD");
    std::int32_t w = 0, h = 0, wBig = 0, hBig = 0;
    TImg small(100, 50);
    form.LayoutHorizontal(small, 0, 0, 1.0, w, h);
    TImg big(100, 400);
    form.LayoutHorizontal(big, 0, 0, 1.0, wBig, hBig);
    const std::int32_t line = std::max(40, engine.Measure(f, 40, u"A").Height);
    // The second line starts at 6 + line, inside the 50 rows; the third would start below them.
    ASSERT_LT(6 + line, 50);
    // A line that starts inside the picture counts with its full height even if it ends below it,
    // and margins are left out. With lines of 40 the second starts at 46 and counts; the third
    // would start at 86 and does not.
    EXPECT_EQ(h, 2 * line);
    EXPECT_EQ(hBig, 4 * line);
}

// A size far outside what any font can be is as
// tall as the largest font, whichever its sign, in the measure and in the layout alike.
TEST_F(TextRenderTest, SizesBeyondAnyFontMeasureAndLayOutAsTheLargestFont) {
    TTextObjDataF& form = TextObjDataF();
    auto layOut = [&](std::int32_t size) {
        FillRichEdit(u"AB");
        form.RichEdit.ChangeFormat(0, form.RichEdit.Length(),
                                   [size](platform::RichCharFormat& f) { f.Size = size; });
        // The part has no text of its own here, so the 1 makes it measure what the rich edit
        // holds.
        const IntRect measured = Data().MeasureText(1);
        TImg image(64, 64);
        std::int32_t w = 0, h = 0;
        form.LayoutHorizontal(image, 0, 0, 1.0, w, h);
        return std::pair{measured.Height(), h};
    };
    const auto largest = layOut(std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(largest.first, 8192 + 12);                  // the measuring canvas's height and the margins
    EXPECT_GE(largest.second, platform::kMaxFontPixels);  // one line as high as the largest font
    // These values break careless arithmetic: the smallest int32 has no positive counterpart, and
    // 1610612736 points at 4/3 pixels each make 2147483648, one more than an int32 holds.
    for (const std::int32_t size : {std::numeric_limits<std::int32_t>::min(), -2000000000, 1610612736})
        EXPECT_EQ(layOut(size), largest) << size;
    // An ordinary size ignores its sign as well.
    EXPECT_EQ(layOut(-30), layOut(30));
}

TEST_F(TextRenderTest, CentredLineWiderThanThePictureIsClippedOnBothSides) {
    TTextObjDataF& form = TextObjDataF();
    FillRichEdit(u"中央揃えの長い行");
    form.RichEdit.SetAllAlignment(platform::RichAlign::Centre);
    // Eight full-width characters of about 40 pixels need some 320, so centring starts the line
    // far left of column 0 and ends it far right of column 99. Ink at both edges shows that the
    // line was cut, not moved to fit.
    TImg narrow(100, 60);
    std::int32_t w = 0, h = 0;
    form.LayoutHorizontal(narrow, 0, 0, 1.0, w, h);
    const Ink ink = InkOf(narrow);
    EXPECT_LE(ink.left, 1);
    EXPECT_GE(ink.right, 98);
}

}  // namespace
}  // namespace tallisk
