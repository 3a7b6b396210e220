// The board's option words as window state, the caption and title, and the text mask reduction.
#include <gtest/gtest.h>

#include "mainwindow/BoardOptions.h"

namespace tallisk {
namespace {

TEST(BoardOptions, EachOptionBitSetsItsOwnFlag) {
    struct Case {
        std::uint32_t word1;
        bool fast, onTop, overlay, password, noDrop, confirm, hideRun, hideArithmetic;
    };
    // Bit 31 works the other way round: arithmetic errors are hidden while it is clear and shown
    // once it is set. That is why the last column is true in the other rows, even for a word of 0.
    const Case cases[] = {
        {0, false, false, false, false, false, false, false, true},
        {1u << 16, true, false, false, false, false, false, false, true},
        {1u << 19, false, true, false, false, false, false, false, true},
        {1u << 21, false, false, true, false, false, false, false, true},
        {1u << 24, false, false, false, true, false, false, false, true},
        {1u << 28, false, false, false, false, true, false, false, true},
        {1u << 29, false, false, false, false, false, true, false, true},
        {1u << 30, false, false, false, false, false, false, true, true},
        {1u << 31, false, false, false, false, false, false, false, false},
        // Bits this window does not decode change nothing.
        {(1u << 27) | (1u << 17) | 0xFFFFu, false, false, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        const TBoardOptionFlags f = DecodeBoardOptions(c.word1, 0);
        SCOPED_TRACE(c.word1);
        // The undecoded word is kept whole, including bits that set no flag.
        EXPECT_EQ(f.Word1, c.word1);
        EXPECT_EQ(f.FastImageDrawing, c.fast);
        EXPECT_EQ(f.KeepOnTop, c.onTop);
        EXPECT_EQ(f.OverlayMode, c.overlay);
        EXPECT_EQ(f.Password, c.password);
        EXPECT_EQ(f.NoDrop, c.noDrop);
        EXPECT_EQ(f.ConfirmQuit, c.confirm);
        EXPECT_EQ(f.HideRunErrors, c.hideRun);
        EXPECT_EQ(f.HideArithmeticErrors, c.hideArithmetic);
    }
}

TEST(BoardOptions, HintLevelIsBits20To23OfWordTwo) {
    struct Case {
        std::uint32_t word2;
        std::int32_t level;
        bool shown;
    };
    // Hints show only for levels 1 to 7; 8 and 15 are decoded but count as off. 0xFF0FFFFF sets
    // every bit except 20 to 23 and gives level 0, and the last row adds bit 24 to show that it
    // does not leak into level 3.
    const Case cases[] = {
        {0, 0, false},
        {1u << 20, 1, true},
        {7u << 20, 7, true},
        {8u << 20, 8, false},
        {0xFu << 20, 15, false},
        {0xFF0FFFFFu, 0, false},
        {0x00300000u | (1u << 24), 3, true},
    };
    for (const Case& c : cases) {
        const TBoardOptionFlags f = DecodeBoardOptions(0, c.word2);
        EXPECT_EQ(f.HintLevel, c.level) << c.word2;
        EXPECT_EQ(f.ShowHints(), c.shown) << c.word2;
    }
}

TEST(BoardOptions, EditorFontSizeOfZeroOrBelowIsFifteen) {
    EXPECT_EQ(EditorFontSizeFromHeader(0), 15);
    EXPECT_EQ(EditorFontSizeFromHeader(-3), 15);
    EXPECT_EQ(EditorFontSizeFromHeader(12), 12);
}

// A next page of -1 means there is none.
TCaptionPages Pages(double position, std::int32_t current, std::int32_t next, std::int32_t count) {
    return {position, current, next, count};
}

TEST(BoardCaption, TitleAndCaptionOfTheOpenBoard) {
    struct Case {
        const char* name;
        TCaptionInputs in;
        const char* title;
        const char* caption;
    };
    // Most of the inputs below copy this one and change a single thing, so a difference in the
    // texts comes from that change.
    TCaptionInputs lesson;
    lesson.DocumentPath = "/home/t/lesson.jpeg";
    lesson.RootPages = Pages(0, 0, -1, 3);
    TCaptionInputs between = lesson;
    // The next page 2 lies within the 3 pages, so it is shown after the position: 1.5:2/3.
    between.RootPages = Pages(1.5, 1, 2, 3);
    TCaptionInputs betweenNoNext = lesson;
    // Page 3 does not exist among pages 0 to 2, so it is left out. The position 1.25 shows with
    // one decimal as 1.3.
    betweenNoNext.RootPages = Pages(1.25, 1, 3, 3);
    TCaptionInputs fresh;
    fresh.RootPages = Pages(0, 0, -1, 1);
    TCaptionInputs upper = lesson;
    // The title drops the extension in either case of letters, while the caption keeps .EXE and
    // drops only .jpeg.
    upper.DocumentPath = "/b/Quiz.EXE";
    TCaptionInputs spaced = lesson;
    // A name of one blank counts as no name for the title, yet the caption still prints the blank.
    spaced.DocumentPath = "/b/ .jpeg";
    TCaptionInputs readOnly = lesson;
    readOnly.ReadOnlyContainer = true;
    TCaptionInputs link = lesson;
    link.LinkEditName = "Sub";
    TCaptionInputs menu = fresh;
    menu.OpenMenuShown = true;
    TCaptionInputs noPages = lesson;
    // Without a page list the caption is the bare name, with no page part and no trailing blank.
    noPages.RootPages.reset();
    TCaptionInputs focus = lesson;
    // The focus part's path and its own page position follow those of the board, so both page
    // counts appear.
    focus.FocusPath = "Group.Pic";
    focus.FocusPages = Pages(2, 2, -1, 4);

    const Case cases[] = {
        {"lesson", lesson, "lesson - Tallisk", "lesson (0/3) "},
        {"between pages", between, "lesson - Tallisk", "lesson (1.5:2/3) "},
        {"next page out of range", betweenNoNext, "lesson - Tallisk", "lesson (1.3/3) "},
        {"new board", fresh, "新規作成 - Tallisk", "ﾌｧｲﾙ名なし (0/1) "},
        {"exe in capitals", upper, "Quiz - Tallisk", "Quiz.EXE (0/3) "},
        {"blank name", spaced, "新規作成 - Tallisk", "  (0/3) "},
        {"read-only", readOnly, "lesson - Tallisk", "保存ﾌｧｲﾙ名なし (0/3) "},
        {"link edit", link, "Sub - Tallisk", "編集中(上書きで更新) Sub (0/3) "},
        {"open menu", menu, "新規作成 - Tallisk", "一覧 - ﾌｧｲﾙ名なし (0/1) "},
        {"no page list", noPages, "lesson - Tallisk", "lesson"},
        {"focus part", focus, "lesson - Tallisk", "lesson (0/3) Group.Pic (2/4) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCaptionTexts texts = BuildCaptionTexts(c.in);
        EXPECT_EQ(texts.Title, c.title);
        EXPECT_EQ(texts.Caption, c.caption);
    }
}

TEST(BoardCaption, RunStateIsAppendedOnlyWithAVolume) {
    struct Case {
        std::int32_t volume;
        bool paused;
        std::int32_t speed;
        bool tools;
        std::optional<std::int32_t> zoom;
        const char* tail;
    };
    // A volume of -1 suppresses the whole tail, even when paused and zoomed. Otherwise only
    // departures from 100% are shown, and a speed of -1 is left out as well. The zoom needs the
    // drawing tools on and is the image width over the zoom width, cut to whole percent: 1024 /
    // 384 gives 266%, 1024 / 2048 gives 50%.
    const Case cases[] = {
        {-1, true, 50, true, 512, ""},
        {100, false, 100, false, std::nullopt, ""},
        {100, false, -1, false, std::nullopt, ""},
        {80, false, 100, false, std::nullopt, "音量Ctrl↓[80%] "},
        {100, true, 100, false, std::nullopt, "[Pause] "},
        {100, false, 150, false, std::nullopt, "速度Ctrl←[150%] "},
        {100, false, 100, true, 384, "拡大[266%] "},
        {100, false, 100, false, 384, ""},
        {0, true, 25, true, 2048, "音量Ctrl↓[0%] [Pause] 速度Ctrl←[25%] 拡大[50%] "},
    };
    for (const Case& c : cases) {
        TCaptionInputs in;
        // No page list is set, so the name part is just "a" and the expected text is that plus the
        // tail.
        in.DocumentPath = "a.jpeg";
        in.Volume = c.volume;
        in.Paused = c.paused;
        in.Speed = c.speed;
        in.DrawingToolsOn = c.tools;
        in.ViewImageWidth = 1024;
        in.ZoomWidth = c.zoom;
        EXPECT_EQ(BuildCaptionTexts(in).Caption, std::string("a") + c.tail) << c.volume << " " << c.speed;
    }
}

TEST(TextMask, EachOutputPixelCountsItsTwoByTwoBlackPixels) {
    // 2 x 1 output: left pixel fully black, right pixel with one black above and one below.
    const std::uint32_t W = 0xFFFFFF;
    // The input has twice the output's width and height: 4 x 2 pixels for a 2 x 1 mask.
    const std::vector<std::uint32_t> doubled = {
        0, 0, 0, W,  //
        0, 0, W, 0,  //
    };
    const auto mask = ReduceTextMask(doubled, 2, 1);
    ASSERT_EQ(mask.size(), 2u);
    // 2 x 255 >> 2 = 127, twice: a covered pixel is 254, not 255.
    EXPECT_EQ(mask[0], 254u << 24);
    // Each row is shifted on its own: one black pixel gives 255 >> 2 = 63, and the two rows add up
    // to 126.
    EXPECT_EQ(mask[1], (63u + 63u) << 24);
}

TEST(TextMask, CoverageLevels) {
    const std::uint32_t W = 0xFFFFFF;
    struct Case {
        std::uint32_t a, b, c, d;
        std::uint32_t alpha;
    };
    // The first two pixels are the upper row, the last two the lower. Three black ones give 127 +
    // 63 = 190; adding up all four before the shift would give 191, and 255 for full coverage, so
    // the order of the arithmetic shows in the result.
    const Case cases[] = {
        {W, W, W, W, 0}, {0, W, W, W, 63}, {0, 0, W, W, 127}, {0, 0, 0, W, 190}, {0, 0, 0, 0, 254},
    };
    for (const Case& c : cases) {
        const auto mask = ReduceTextMask({c.a, c.b, c.c, c.d}, 1, 1);
        ASSERT_EQ(mask.size(), 1u);
        EXPECT_EQ(mask[0], c.alpha << 24);
    }
}

TEST(TextMask, ABitmapOfTheWrongSizeGivesNoMask) {
    // A 1 x 1 mask needs four input pixels, and three are refused. A 0 x 0 mask matches its empty
    // input in size but still gives nothing.
    EXPECT_TRUE(ReduceTextMask({0, 0, 0}, 1, 1).empty());
    EXPECT_TRUE(ReduceTextMask({}, 0, 0).empty());
}

}  // namespace
}  // namespace tallisk
