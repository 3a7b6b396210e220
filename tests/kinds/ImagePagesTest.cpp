// The page streams of image parts: repeats, one-value pages, decoded copies and the page list
// operations, checked against page bytes written by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImagePagesTestEnv.h"
#include "imaging/Image.h"

namespace tallisk::test {
namespace {

// Three distinct raw pages of a 2 x 2 part (the smallest part there is).
const std::string kA = PixelBytes({0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00});
const std::string kB = PixelBytes({0xFF0000FF, 0xFF000000, 0xFF0000FF, 0xFF000000});
const std::string kC = PixelBytes({0x80FFFFFF, 0x00000000, 0x80FFFFFF, 0x00000000});
// The length is given because a constructor taking only the literal would stop at the first zero
// byte and make an empty string, which means a repeat, not a transparent page.
const std::string kTransparentValue("\0\0\0\0", 4);

class ImagePages : public ::testing::Test {
protected:
    // A 2 x 2 part whose page streams hold `pages` (the part has that many pages).
    TObj& Part(const std::vector<std::string>& pages) {
        TObj& part = env.AddImage("img", 2, 2, static_cast<std::int32_t>(pages.size()));
        // The bytes go straight into the container, past the kind data, so a test can set up page
        // forms that SetPageImage would not write itself. An empty string makes the page a repeat
        // of the nearest earlier page that has bytes.
        for (std::size_t i = 0; i < pages.size(); ++i) env.Write(Page(part, i), pages[i]);
        return part;
    }
    std::string Page(const TObj& part, std::size_t n) {
        return ImageEnv::Page(part, static_cast<std::int32_t>(n));
    }
    // Reads the streams as stored, so a repeat shows up as "" here, whereas GetPageFile would
    // follow it back to the page it repeats.
    std::vector<std::string> Pages(const TObj& part, std::size_t count) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < count; ++i) out.push_back(env.Read(Page(part, i)));
        return out;
    }
    // A stored (encoded) picture of the part's size in one colour.
    std::string Stored(std::int32_t w, std::int32_t h, std::uint32_t pixel, std::int32_t quality) {
        // Emptied first, so the result cannot carry bytes of an earlier picture written under the
        // same name.
        env.Write("scratch", "");
        TVFile file(&env.Container(), "scratch");
        Solid(w, h, pixel).SaveStored(file, quality);
        return env.Read("scratch");
    }

    ImageEnv env;
};

TEST_F(ImagePages, InsertMakesTransparentCopiedOrRepeatingPages) {
    struct Case {
        std::int32_t position, source;
        std::vector<std::string> expected;
    };
    // Source -1 gives a transparent page. With position 1, source 0 copies kA into the new page.
    // Source 1 is the page being pushed back: its bytes land in new page 1 and the old page, now
    // page 2, becomes an empty repeat of it.
    const Case cases[] = {
        {1, -1, {kA, kTransparentValue, kB, kC}},
        {1, 0, {kA, kA, kB, kC}},
        {1, 1, {kA, kB, "", kC}},
        {3, -1, {kA, kB, kC, kTransparentValue}},
    };
    for (const Case& c : cases) {
        TObj& part = Part({kA, kB, kC});
        ImageData(part).InsertPage(c.position, c.source);
        EXPECT_EQ(Pages(part, 4), c.expected) << c.position << "," << c.source;
        EXPECT_EQ(ImageData(part).PageStreamCount(), 4);
        // The open stream objects have to be renumbered along with the container names. Page 3 has
        // raw bytes of its own in each case, so GetPageFile neither steps back to an earlier page
        // nor hands out a decoded copy.
        EXPECT_EQ(ImageData(part).GetPageFile(3, false).Name(), Page(part, 3));
    }
}

TEST_F(ImagePages, TreeInsertOfABlankPageStoresOneTransparentValue) {
    TObj& part = Part({kA, kB});
    part.InsertPage(1, "", -1);
    EXPECT_EQ(Pages(part, 3), (std::vector<std::string>{kA, kTransparentValue, kB}));
    // The new page 1 holds the bytes of page 0 in full, not an empty repeat, and the transparent
    // page moves on to index 2.
    part.InsertPageCopy(1, "", -1);
    EXPECT_EQ(Pages(part, 4), (std::vector<std::string>{kA, kA, kTransparentValue, kB}));
}

TEST_F(ImagePages, EmptyPagesReadTheEarlierPageDecodedOnce) {
    TObj& part = env.AddImage("img", 3, 2, 4);
    env.Write(Page(part, 0), Stored(3, 2, 0xFF112233, 90));
    TImageObjData& data = ImageData(part);
    // Pages 1 to 3 are empty, so the lookup walks back to page 0. That page is encoded, so the
    // result is its decoded copy, named with a trailing "i". Equal addresses below show that the
    // pages share one copy. It holds 3 * 2 * 4 = 24 pixel bytes and one mark byte, 25 in all.
    TVFile& last = data.GetPageFile(3, false);
    EXPECT_EQ(&data.GetPageFile(1, false), &last);
    EXPECT_EQ(&data.GetPageFile(0, false), &last);
    EXPECT_EQ(last.Name(), Page(part, 0) + "i");
    // Raw pixels and the trailing mark byte.
    EXPECT_EQ(env.Read(Page(part, 0) + "i"), Fill(6, 0xFF112233) + std::string(1, '\0'));
}

TEST_F(ImagePages, WritingAPageGivesTheRepeatsAfterItTheirOwnCopy) {
    TObj& part = env.AddImage("img", 3, 2, 4);
    const std::string red = Stored(3, 2, 0xFFFF0000, 90);
    env.Write(Page(part, 0), red);
    // Pages 2 and 3 showed red by repeating page 0. Once page 1 has its own bytes they would turn
    // blue, so page 2 first receives the encoded red bytes unchanged. Page 3 can stay empty
    // because it now repeats page 2.
    ImageData(part).SetPageImage(1, Solid(3, 2, 0xFF0000FF), nullptr);
    EXPECT_EQ(env.Read(Page(part, 1)), Fill(6, 0xFF0000FF));
    EXPECT_EQ(env.Read(Page(part, 2)), red);
    EXPECT_EQ(env.Read(Page(part, 3)), "");
    EXPECT_EQ(env.Read(Page(part, 0)), red);
}

TEST_F(ImagePages, APageEqualToThePageBeforeIsStoredAsARepeat) {
    TObj& part = Part({kA, ""});
    TImg same(2, 2);
    // These are the pixels of kA, red then green in both rows, so the new image equals the page
    // before it and is stored as zero bytes.
    for (std::int32_t y = 0; y < 2; ++y) {
        same.Row(y)[0] = 0xFFFF0000;
        same.Row(y)[1] = 0xFF00FF00;
    }
    ImageData(part).SetPageImage(1, same, nullptr);
    EXPECT_EQ(env.Read(Page(part, 1)), "");
    // A null image leaves the repeat empty as well, and page 0, which it reads from, keeps its
    // bytes.
    ImageData(part).SetPageImage(1, static_cast<const TImg*>(nullptr), nullptr);
    EXPECT_EQ(env.Read(Page(part, 1)), "");
    EXPECT_EQ(env.Read(Page(part, 0)), kA);
}

TEST_F(ImagePages, ALargerImageGrowsThePartOnlyWhereItIsLarger) {
    TObj& part = env.AddImage("img", 4, 2, 1);
    // Each side becomes the larger of the two: width max(4, 2) = 4, height max(2, 6) = 6. The
    // image is centred, so its two columns start at (4 - 2) / 2 = 1 and columns 0 and 3 stay
    // transparent.
    ImageData(part).SetPageImage(0, Solid(2, 6, 0xFF00FF00), nullptr);
    EXPECT_EQ(part.Width, 4);
    EXPECT_EQ(part.Height, 6);
    std::string row = PixelBytes({0, 0xFF00FF00, 0xFF00FF00, 0});
    std::string expected;
    for (int y = 0; y < 6; ++y) expected += row;
    EXPECT_EQ(env.Read(Page(part, 0)), expected);
}

TEST_F(ImagePages, DeletingAPageKeepsThePictureOfARepeatAfterIt) {
    TObj& part = Part({kA, kB, "", kC});
    // Page 2 is empty and shows kB through page 1. It has to take over those bytes before page 1
    // goes, or it would fall back to kA.
    part.DeletePage(1, nullptr);
    EXPECT_EQ(part.PageCount(), 3);
    EXPECT_EQ(Pages(part, 3), (std::vector<std::string>{kA, kB, kC}));
    EXPECT_EQ(ImageData(part).PageStreamCount(), 3);
}

TEST_F(ImagePages, MovingRenumbersTheStreamsAndLeavesNoParkedName) {
    struct Case {
        std::int32_t from, to;
        std::vector<std::string> expected;
    };
    // `to` is the index the page has after the move: 0 to 2 takes A, B, C to B, C, A, and the
    // pages in between close up by one.
    const Case cases[] = {
        {0, 2, {kB, kC, kA}},
        {2, 0, {kC, kA, kB}},
        {0, 1, {kB, kA, kC}},
    };
    for (const Case& c : cases) {
        TObj& part = Part({kA, kB, kC});
        part.MovePage(c.from, c.to, nullptr);
        EXPECT_EQ(Pages(part, 3), c.expected) << c.from << "->" << c.to;
        // The names are searched across the whole container. A stream still holding a '*' would
        // belong to no page number and its picture would be lost to the part.
        for (const auto& [name, list] : env.Container().Entries())
            EXPECT_EQ(name.find('*'), std::string::npos) << name;
        for (std::int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(ImageData(part).GetPageFile(i, false).Name(), Page(part, static_cast<std::size_t>(i)));
    }
}

TEST_F(ImagePages, MovingARepeatGivesItItsPictureFirst) {
    TObj& part = Part({kA, "", kB});
    // Left empty, the moved page would land behind kB and show that instead. It is filled with kA
    // before the move, so its picture stays the same.
    part.MovePage(1, 2, nullptr);
    EXPECT_EQ(Pages(part, 3), (std::vector<std::string>{kA, kB, kA}));
}

TEST_F(ImagePages, ReadingFarBeyondTheLastPageMakesEmptyPages) {
    TObj& part = Part({kA});
    // Asking for page 5 of a one-page part creates streams 1 to 5, making six. All the new ones
    // are empty, so the stream returned is that of page 0, which is raw and needs no decoded copy.
    TVFile& stream = ImageData(part).GetPageFile(5, false);
    EXPECT_EQ(ImageData(part).PageStreamCount(), 6);
    EXPECT_TRUE(env.Container().HasFile(Page(part, 5)));
    EXPECT_EQ(&stream, &ImageData(part).GetPageFile(0, false));
}

TEST_F(ImagePages, ADecodedCopyThatWasOverwrittenGoesBackToThePage) {
    const std::string stored = Stored(2, 2, 0xFF010203, 90);
    {
        TObj& part = Part({stored});
        TVFile& decoded = ImageData(part).GetPageFile(0, false);
        decoded.Clear();
        // These 16 bytes are the four pixels of a 2 x 2 page, without the mark byte that a freshly
        // decoded copy has at its end. Releasing the copy must carry them back to the page, which
        // then holds raw pixels instead of the encoded form.
        decoded.Write(kB.data(), 16);
        ImageData(part).ReleaseDecodedPages(0);
        EXPECT_EQ(env.Read(Page(part, 0)), kB);
        EXPECT_EQ(env.Read(Page(part, 0) + "i"), "");
    }
    TObj& part = Part({stored});
    ImageData(part).GetPageFile(0, false);
    // Nothing wrote to this decoded copy, so releasing it only empties the "i" stream. The page
    // keeps its encoded bytes exactly.
    ImageData(part).ReleaseDecodedPages(-1);
    EXPECT_EQ(env.Read(Page(part, 0)), stored);
    EXPECT_EQ(env.Read(Page(part, 0) + "i"), "");
}

TEST_F(ImagePages, CompactingAndExpandingRepeats) {
    TObj& part = Part({kA, kA, kB, kB, kA});
    // Each page is compared with the picture directly before it. The last kA follows kB, so it
    // must keep its bytes even though page 0 is equal: an empty page there would show kB.
    ImageData(part).CompactRepeatedPages(-1);
    EXPECT_EQ(Pages(part, 5), (std::vector<std::string>{kA, "", kB, "", kA}));
    ImageData(part).ExpandRepeatedPage(-1);
    EXPECT_EQ(Pages(part, 5), (std::vector<std::string>{kA, kA, kB, kB, kA}));

    TObj& blank = env.AddImage("blank", 2, 2, 3);
    // With no earlier page to copy from, each blank page gets the one transparent value.
    ImageData(blank).ExpandRepeatedPage(-1);
    EXPECT_EQ(Pages(blank, 3),
              (std::vector<std::string>{kTransparentValue, kTransparentValue, kTransparentValue}));
}

TEST_F(ImagePages, KeepingTheCurrentPageOnly) {
    TObj& part = Part({kA, kB, ""});
    // Page 2 is a repeat, so the current picture is the kB of page 1. That must be resolved before
    // the streams are emptied. The page count stays 3, with pages 1 and 2 repeating page 0.
    part.SetPagePos(2);
    // Cleared so that the flags checked below can only come from KeepCurrentPageOnly.
    part.DirtyFlags = 0;
    ImageData(part).KeepCurrentPageOnly();
    EXPECT_EQ(Pages(part, 3), (std::vector<std::string>{kB, "", ""}));
    EXPECT_EQ(part.PageCount(), 3);
    EXPECT_EQ(part.DirtyFlags & DirtyAll, DirtyAll);
}

TEST_F(ImagePages, PagesMatchComparesStoredBytes) {
    {
        TObj& part = Part({kA, ""});
        EXPECT_TRUE(ImageData(part).PagesMatch(0, 1));
        EXPECT_EQ(part.Kind, KindImage) << "a repeat needs no encoding";
        EXPECT_EQ(env.Read(Page(part, 0)), kA);
    }
    TObj& part = Part({kA, kA, kB});
    // Comparing two pages with bytes of their own changes the part for good: it becomes KindImage8
    // and its pages are encoded. The third header byte, 0x64, is quality 100.
    EXPECT_TRUE(ImageData(part).PagesMatch(0, 1));
    EXPECT_EQ(part.Kind, KindImage8);
    EXPECT_EQ(part.OptionWord & TImageObjData::kFormatMask, TImageObjData::kEncodedForGood);
    EXPECT_EQ(env.Read(Page(part, 0)).substr(0, 4), std::string("\0\0\x64q", 4));
    EXPECT_FALSE(ImageData(part).PagesMatch(1, 2));
    // Page 3 does not exist here, and a missing page matches nothing.
    EXPECT_FALSE(ImageData(part).PagesMatch(3, 0));
}

TEST_F(ImagePages, PagesMatchFindsTransparentPagesEqual) {
    TObj& part = env.AddImage("img", 3, 2, 2);
    env.Write(Page(part, 0), kTransparentValue);
    env.Write(Page(part, 1), Stored(3, 2, 0, 90));
    // One page holds four zero bytes and the other an encoded picture, so the forms differ at the
    // start, yet both are fully transparent and must match.
    EXPECT_TRUE(ImageData(part).PagesMatch(0, 1));
}

TEST_F(ImagePages, TransparentPageByForm) {
    TObj& part = env.AddImage("img", 3, 2, 1);
    const std::string q = std::string("\0\0\x64q", 4);
    // This form has three more bytes between the mark letter and the alpha plane, so its plane
    // starts at byte 7 instead of byte 4.
    const std::string r = std::string("\0\0\x64r\x10\x20\x30", 7);
    struct Case {
        std::string bytes;
        bool transparent;
    };
    // The part has 6 pixels. A zero run of 6 covers them all, while a run of 3 followed by 0xFF
    // does not. Up to four bytes are one value, judged by alpha alone: 0x00FFFFFF is transparent,
    // 0x01000000 is not. A full-size raw page gives false even when all its pixels are zero, and
    // so does a header whose first byte is not zero.
    const Case cases[] = {
        {"", true},
        {std::string("\xFF\xFF\xFF", 3), true},
        {PixelBytes({0x00FFFFFF}), true},
        {PixelBytes({0x01000000}), false},
        // Alpha planes: the first run (value, value, length), later runs.
        {q + std::string("\0\0\x06", 3), true},
        {q + std::string("\0\0\x03\xFF", 4), false},
        {q + std::string("\0\0\xFF\x00\x06", 5), true},
        {r + std::string("\0\0\x06", 3), true},
        {r + std::string("\x80\x80\x06", 3), false},
        {q + std::string("\0", 1), true},
        {Fill(6, 0), false},
        {std::string("\1\0\x64q\0\0\x06", 7), false},
    };
    for (const Case& c : cases) {
        env.Write("probe", c.bytes);
        TVFile probe(&env.Container(), "probe");
        EXPECT_EQ(ImageData(part).IsTransparentPage(probe, probe.GetSize()), c.transparent) << Hex(c.bytes);
    }
}

TEST_F(ImagePages, FirstPagesAndImagesCompared) {
    TObj& one = Part({kA, kB});
    TObj& two = env.AddImage("other", 2, 2, 1);
    env.Write(Page(two, 0), kA);
    // The parts have two pages and one, which makes no difference, since only page 0 is compared.
    EXPECT_TRUE(ImageData(one).SameFirstPage(ImageData(two)));
    env.Write(Page(two, 0), kB);
    EXPECT_FALSE(ImageData(one).SameFirstPage(ImageData(two)));

    TImg b(2, 2);
    for (std::int32_t y = 0; y < 2; ++y) {
        b.Row(y)[0] = 0xFF0000FF;
        b.Row(y)[1] = 0xFF000000;
    }
    EXPECT_TRUE(ImageData(one).PageEqualsImage(1, b));
    EXPECT_FALSE(ImageData(one).PageEqualsImage(0, b));
    // An image of another size is unequal to the page.
    EXPECT_FALSE(ImageData(one).PageEqualsImage(1, Solid(3, 2, 0xFF0000FF)));
}

TEST_F(ImagePages, RenamingThePartReopensItsPagesUnderTheNewPath) {
    TObj& part = Part({kA, kB});
    part.Rename("renamed", true);
    EXPECT_EQ(part.Name, "renamed");
    // Both names are built after the rename, so this fails if the open stream still carries the
    // old path.
    EXPECT_EQ(ImageData(part).GetPageFile(1, false).Name(), Page(part, 1));
    EXPECT_EQ(env.Read(Page(part, 1)), kB);
}

TEST_F(ImagePages, EncodedFormIsToldBySize) {
    TObj& part = env.AddImage("img", 3, 2, 1);
    // Raw is 0 to 4 bytes or exactly 3 * 2 * 4 = 24. Other sizes count as encoded without a look
    // at the content, so 25 bytes of plain pixels and the text "12345" both do.
    const struct {
        std::string bytes;
        bool encoded;
    } cases[] = {{"", false},
                 {kTransparentValue, false},
                 {Fill(6, 1), false},
                 {Fill(6, 1) + "x", true},
                 {"12345", true}};
    for (const auto& c : cases) {
        env.Write("probe", c.bytes);
        TVFile probe(&env.Container(), "probe");
        EXPECT_EQ(ImageData(part).IsEncoded(probe), c.encoded) << c.bytes.size();
    }
}

}  // namespace
}  // namespace tallisk::test
