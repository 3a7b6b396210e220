// The animation window's rules without widgets: time texts and parsing, the scroll scale, the
// wait and time steps, the jump-page list, effect words and the page-time arithmetic.
#include <gtest/gtest.h>

#include "editors/AnimEditRules.h"

namespace tallisk {
namespace {

// Checks the calculations behind editing an animation: time texts, the scroll scale, steps, lists,
// effect words and page times. Page times are milliseconds, while typed texts are read as seconds,
// and a stopped page holds kStopPageTime instead of a duration. The effect and page-time functions
// change the object they are given, so several tests apply a call to the result of the one before.
// A page-time set either lists a time for each page or, without a list, uses Default for them all.
TEST(AnimTimeText, ShowsSecondsMinutesAndStops) {
    const struct {
        std::int32_t ms;
        // Leaves out the leading blank that pads the stop text in the list form.
        bool forEdit;
        const char* text;
    } cases[] = {
        {1500, false, "   1.500"},
        {0, false, "   0.000"},
        {59999, false, "  59.999"},
        {75000, false, " 1'15.00"},
        {3600000, false, "60'00.00"},
        // The hundredths carry into the seconds and the minutes.
        {60995, false, " 1'01.00"},
        {119996, false, " 2'00.00"},
        {-5, false, " -1:停止"},
        {-1000, true, "-1:停止"},
    };
    for (const auto& c : cases) EXPECT_EQ(PageTimeText(c.ms, c.forEdit), c.text) << c.ms;
}

TEST(AnimTimeText, ParsesMinutesSecondsAndLeadingNumbers) {
    const struct {
        const char* text;
        // The results fit adding half a millisecond and cutting towards zero: 0.0005 s gives 1,
        // 0.0004 s gives 0, and -1 s gives -999 rather than -1000. Huge numbers end at 1000000000.
        std::int32_t ms;
    } cases[] = {{"8", 8000},   {"  2.5", 2500},   {"1'30.5", 90500},   {" 1'15.00", 75000},
                 {"-1", -999},  {"-1:停止", -999}, {"abc", 0},          {"", 0},
                 {"0.0004", 0}, {"0.0005", 1},     {"1e30", 1000000000}};
    for (const auto& c : cases) EXPECT_EQ(ParsePageTime(c.text), c.ms) << c.text;
}

TEST(AnimTimeScroll, MapsPositionsToTimesAndBack) {
    const struct {
        // The pairs are the ends of ranges with growing steps: 10 ms up to position 19, then 50,
        // 100, 1000, 5000 and 60000 ms, with the stop after the last time. Position 35, for
        // example, is 200 + 15 * 50 = 950.
        std::int32_t position, ms;
    } cases[] = {{0, 0},        {19, 190},      {20, 200},           {35, 950},    {36, 1000},
                 {125, 9900},   {126, 10000},   {145, 29000},        {146, 30000}, {175, 175000},
                 {176, 180000}, {233, 3600000}, {234, kStopPageTime}};
    for (const auto& c : cases) {
        EXPECT_EQ(ScrollPosToTime(c.position), c.ms) << c.position;
        EXPECT_EQ(TimeToScrollPos(c.ms), c.position) << c.ms;
    }
    // Times beyond the scale's hour stay on the last time position; negative ones go to the stop.
    EXPECT_EQ(TimeToScrollPos(1000000000), 233);
    EXPECT_EQ(TimeToScrollPos(-1), 234);
}

TEST(AnimWaits, TypedWaitsAreLimitedAndStepsRound) {
    EXPECT_EQ(WaitTextToMs("75"), 60000);
    EXPECT_EQ(WaitTextToMs("-3"), 0);
    EXPECT_EQ(WaitTextToMs(" 0.1234"), 123);
    EXPECT_EQ(WaitText(125), "  0.125");
    // The result lands on a multiple of the step: 0.125 goes up to 0.14 in steps of 0.01 and to
    // 0.2 in steps of 0.1.
    EXPECT_NEAR(StepWait(0.125, true, true, false), 0.14, 1e-9);
    EXPECT_NEAR(StepWait(0.125, true, false, false), 0.2, 1e-9);
    EXPECT_NEAR(StepWait(0.05, false, false, false), 0.0, 1e-9);
    EXPECT_NEAR(StepWait(599.5, true, false, true), 600.0, 1e-9);
    EXPECT_EQ(StepPageTime(250, true, false, true), 1000);
    EXPECT_EQ(StepPageTime(250, true, true, false), 260);
    EXPECT_EQ(StepPageTime(0, false, false, false), 0);
    // 1234 - 100 = 1134, brought to the multiple 1100.
    EXPECT_EQ(StepPageTime(1234, false, false, false), 1100);
}

TEST(AnimLists, LoopCountsAndJumpPages) {
    EXPECT_EQ(LoopCountItems().size(), 16u);
    EXPECT_EQ(LoopCountText(0), "連続");
    EXPECT_EQ(LoopCountText(15), "15回");
    // A count past the 16 listed ones, 0 to 15, still gets its text.
    EXPECT_EQ(LoopCountText(20), "20回");

    const std::vector<std::string> names{"表紙", "問題"};
    EXPECT_EQ(JumpPageShownText(-9, names), "-7:ｸﾘｯｸで移動しない");
    // Values below -7 count as -7, the first of the seven special entries.
    EXPECT_EQ(JumpPageIndex(-9), 0);
    EXPECT_EQ(JumpPageShownText(-1, names), "-1:ひとつ後のﾍﾟｰｼﾞ");
    EXPECT_EQ(JumpPageShownText(1, names), "1:問題");
    EXPECT_EQ(JumpPageShownText(4, names), "4:");
    // Seven special entries, then pages 0 to 4. Page n sits at index 7 + n, and the list reaches
    // the stored page even though only two pages have names.
    const auto items = JumpPageItems(4, names);
    ASSERT_EQ(items.size(), 7u + 5u);
    EXPECT_EQ(items[6], "-1:ひとつ次のﾍﾟｰｼﾞ");
    EXPECT_EQ(items[7], "0:表紙");
    EXPECT_EQ(items[9], "(2):");
    EXPECT_EQ(items[JumpPageIndex(4)], "(4):");
    // Without a parent there is one page; a huge value lists at most 1001 pages.
    EXPECT_EQ(JumpPageItems(-3, {}).size(), 8u);
    EXPECT_EQ(JumpPageItems(30000, {}).size(), 7u + 1001u);
}

TEST(AnimEffects, PerPageWordsKeepTheirPageKind) {
    // Starts without words, so the answer comes from the default alone: its top bit marks a word
    // set per page.
    std::optional<std::vector<std::int32_t>> words;
    EXPECT_FALSE(EffectSetPerPage(words, 0, 0x10000));
    EXPECT_TRUE(EffectSetPerPage(words, 0, static_cast<std::int32_t>(0x80010000u)));

    // Per page: only the current page changes, marked; the page kind stays its own.
    words = std::vector<std::int32_t>{0x01000000, 0x02000000, 0};
    StoreEffectWord(words, 3, 1, true, 0x00020304, 0);
    EXPECT_EQ((*words)[0], 0x01000000);
    // The mark 0x80000000, the page's own kind 0x02000000 and the new effect 0x00020304 together.
    EXPECT_EQ(static_cast<std::uint32_t>((*words)[1]), 0x82020304u);
    EXPECT_TRUE(EffectSetPerPage(words, 0, 0));
    // Unticked: every page takes the word, unmarked.
    StoreEffectWord(words, 3, 1, false, static_cast<std::int32_t>(0x80050008u), 0);
    // The mark in the given word is dropped, and the top byte of each page stays as it was.
    EXPECT_EQ((*words)[0], 0x01050008);
    EXPECT_EQ((*words)[1], 0x02050008);
    EXPECT_EQ((*words)[2], 0x00050008);
    // Page kinds alone do not make the words differ.
    EXPECT_FALSE(EffectSetPerPage(words, 2, 0));
    // A part without words gets one per page; set for one page, the others keep the default's.
    std::optional<std::vector<std::int32_t>> none;
    StoreEffectWord(none, 3, 1, true, 0x10000, 0x40002);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, (std::vector<std::int32_t>{0x40002, static_cast<std::int32_t>(0x80010000u), 0x40002}));
}

TPageTimeSet Times(std::vector<std::int32_t> list) {
    TPageTimeSet set;
    // The count is read before the list is moved, as the moved-from vector's size can no longer be
    // relied on.
    set.Pages = static_cast<std::int32_t>(list.size());
    set.Default = 0;
    set.List = std::move(list);
    return set;
}

TEST(AnimPageTimes, SelectedTimesKeepTheirRatios) {
    TPageTimeSet set = Times({1000, 3000, 500});
    // The selected 1000 + 3000 doubles to 8000, so each of the two doubles; the third page is
    // outside the selection.
    EXPECT_TRUE(SetSelectedTotal(set, 0, 1, 8000));
    EXPECT_EQ(*set.List, (std::vector<std::int32_t>{2000, 6000, 500}));
    // The total is already 8000, so no change is reported.
    EXPECT_FALSE(SetSelectedTotal(set, 0, 1, 8000));

    set = Times({0, 0, 700});
    // Times of 0 have no ratio to keep, so the total is split evenly.
    SetSelectedTotal(set, 0, 1, 5000);
    EXPECT_EQ(*set.List, (std::vector<std::int32_t>{2500, 2500, 700}));

    // Without a list the selected pages get one, made from the default.
    TPageTimeSet plain;
    plain.Pages = 3;
    plain.Default = 1000;
    // The selection's end, 9, lies past the last page and is limited to it.
    SetSelectedTotal(plain, 2, 9, 4000);
    EXPECT_EQ(*plain.List, (std::vector<std::int32_t>{1000, 1000, 4000}));
}

TEST(AnimPageTimes, EachSelectedAndWholeSelection) {
    TPageTimeSet set = Times({1000, 2000, 3000});
    SetEachSelected(set, 1, 2, 500);
    EXPECT_EQ(*set.List, (std::vector<std::int32_t>{1000, 500, 500}));
    SetEachSelected(set, 0, 2, 700);
    // Selecting every page changes the default as well, unlike the partial selection before.
    EXPECT_EQ(set.Default, 700);
    EXPECT_EQ(*set.List, (std::vector<std::int32_t>{700, 700, 700}));
}

TEST(AnimPageTimes, TotalSharesOutAndLeavesStops) {
    TPageTimeSet set = Times({1000, 2000, kStopPageTime});
    // The stopped page takes no share: 1000 and 2000 double to make 6000.
    SetTotalTime(set, 6000);
    EXPECT_EQ(*set.List, (std::vector<std::int32_t>{2000, 4000, kStopPageTime}));
    SetTotalTime(set, 3000);
    EXPECT_EQ(*set.List, (std::vector<std::int32_t>{1000, 2000, kStopPageTime}));

    // Every page stopped: all start again from 0 and share the total evenly.
    set = Times({kStopPageTime, kStopPageTime});
    SetTotalTime(set, 3000);
    EXPECT_EQ(*set.List, (std::vector<std::int32_t>{1500, 1500}));
    // A negative total stops every page.
    SetTotalTime(set, -1);
    EXPECT_EQ(*set.List, (std::vector<std::int32_t>{kStopPageTime, kStopPageTime}));

    TPageTimeSet plain;
    plain.Pages = 4;
    plain.Default = 1000;
    SetTotalTime(plain, 10000);
    // 10000 / 4 pages goes into the default, and no list is made.
    EXPECT_EQ(plain.Default, 2500);
    EXPECT_FALSE(plain.List);
}

TEST(AnimPageTimes, NormalizingDropsACommonList) {
    TPageTimeSet set = Times({1000, 1000, 1000});
    NormalizePageTimes(set);
    EXPECT_FALSE(set.List);
    EXPECT_EQ(set.Default, 1000);
    set = Times({1000, 2000});
    NormalizePageTimes(set);
    ASSERT_TRUE(set.List);
    // Different times keep their list, and the default stays as it was.
    EXPECT_EQ(set.Default, 0);
}

TEST(AnimPages, DeletesKeepTheLastPageAndMovesStayInside) {
    // All three pages are selected, so the last one stays. The higher index comes first, so a
    // deletion does not shift the pages still to be deleted.
    EXPECT_EQ(PagesToDelete(0, 2, 3), (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(PagesToDelete(1, 1, 3), (std::vector<std::int32_t>{1}));
    // An end before the start leaves just the start page.
    EXPECT_EQ(PagesToDelete(2, 0, 3), (std::vector<std::int32_t>{2}));
    EXPECT_TRUE(PagesToDelete(0, 0, 1).empty());

    std::int32_t from = 0, to = 0;
    // Moving pages 0 and 1 back by one is done by taking the page behind them, 2, to the front at
    // 0.
    EXPECT_TRUE(PageMoveOf(0, 1, 3, true, from, to));
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 0);
    EXPECT_TRUE(PageMoveOf(1, 2, 3, false, from, to));
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 2);
    // The selection already touches that end, so there is no neighbour to move across.
    EXPECT_FALSE(PageMoveOf(0, 1, 3, false, from, to));
    EXPECT_FALSE(PageMoveOf(1, 2, 3, true, from, to));
}

}  // namespace
}  // namespace tallisk
