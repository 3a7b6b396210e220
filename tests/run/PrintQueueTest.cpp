// The message window's queue, speed box and line clicks, without a window.
#include <gtest/gtest.h>

#include "run/PrintQueue.h"

namespace tallisk::test {
namespace {

TEST(PrintQueueTest, TwentyFiveLinesIntoAHiddenWindowShowItAndArriveTenPerStep) {
    PrintQueue queue;
    // 25 lines drain as 10, 20 and 25. The window is hidden only for the first step, so only that
    // step asks to show it. The first step also asks for a board update with 15 lines still
    // waiting, while the third takes the last five and asks for none.
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(queue.QueueLine("line " + std::to_string(i)));
    const PrintStep first = queue.Step(false, false, true);
    EXPECT_TRUE(first.show);
    EXPECT_TRUE(first.updateBoard);
    EXPECT_EQ(queue.Shown().size(), 10u);
    const PrintStep second = queue.Step(true, false, true);
    EXPECT_FALSE(second.show);
    EXPECT_EQ(queue.Shown().size(), 20u);
    const PrintStep third = queue.Step(true, false, true);
    EXPECT_FALSE(third.updateBoard);
    EXPECT_FALSE(queue.LinesPending());
    ASSERT_EQ(queue.Shown().size(), 25u);
    EXPECT_EQ(queue.Shown().front(), "line 0");
    EXPECT_EQ(queue.Shown().back(), "line 24");
}

TEST(PrintQueueTest, AHeldMouseButtonKeepsAHiddenWindowHidden) {
    PrintQueue queue;
    queue.QueueLine("a");
    // The held button blocks the whole step: the line stays pending, so the step after the release
    // can still show it.
    EXPECT_FALSE(queue.Step(false, true, true).show);
    EXPECT_TRUE(queue.Shown().empty());
    EXPECT_TRUE(queue.LinesPending());
    EXPECT_TRUE(queue.Step(false, false, true).show);
    EXPECT_EQ(queue.Shown(), std::vector<std::string>{"a"});
}

TEST(PrintQueueTest, TheTextAreaEndsWithANoticeAtTenThousandLinesUntilCleared) {
    PrintQueue queue;
    // 1000 steps of ten lines bring exactly 10000, and the notice is one entry more, hence the
    // limit plus one.
    for (int step = 0; step < 1000; ++step) {
        for (int i = 0; i < 10; ++i) queue.QueueLine("x");
        queue.Step(true, false, false);
    }
    ASSERT_EQ(queue.Shown().size(), kMaxShownLines + 1);
    EXPECT_EQ(queue.Shown().back(), "---- 10000行を超えました ----");
    EXPECT_TRUE(queue.Pending().empty());
    // At the limit a further line must neither grow the text nor add a second notice.
    queue.QueueLine("y");
    queue.Step(true, false, false);
    EXPECT_EQ(queue.Shown().size(), kMaxShownLines + 1);

    // Clear also lifts the limit: "z" stands alone, without the old text, the notice or "y".
    queue.Clear();
    queue.QueueLine("z");
    queue.Step(true, false, false);
    EXPECT_EQ(queue.Shown(), std::vector<std::string>{"z"});
}

TEST(PrintQueueTest, TheQueueHoldsAtMostTenThousandAndOneLines) {
    PrintQueue queue;
    // The loop includes the limit itself, so one line more than kMaxPendingLines is accepted
    // before QueueLine returns false.
    for (std::size_t i = 0; i <= kMaxPendingLines; ++i) ASSERT_TRUE(queue.QueueLine("x"));
    EXPECT_FALSE(queue.QueueLine("dropped"));
    EXPECT_EQ(queue.Pending().size(), kMaxPendingLines + 1);
}

TEST(PrintQueueTest, ClearForErrorsDropsOnlyALongQueue) {
    struct Case {
        std::size_t pending;
        std::size_t after;
    };
    // 9900 pending lines survive and 9901 is the first count to be dropped. The notice replaces
    // them, so one line remains, not none.
    for (const Case c : {Case{9900, 9900}, Case{9901, 1}, Case{10001, 1}}) {
        PrintQueue queue;
        for (std::size_t i = 0; i < c.pending; ++i) queue.QueueLine("x");
        queue.ClearForErrors();
        EXPECT_EQ(queue.Pending().size(), c.after) << c.pending;
        if (c.after == 1) {
            EXPECT_EQ(queue.Pending().front(), "---- ｴﾗｰ表示のために行をｸﾘｱしました ----");
        }
    }
}

TEST(PrintQueueTest, SpeedBoxTexts) {
    struct Case {
        std::string typed;
        std::int32_t speed;
        std::string shown;
    };
    // The number is held between 0 and 99999, and text without a number counts as 0. A box that
    // already carries its label, such as "100:標準", reads back as the same speed.
    for (const Case& c :
         {Case{"250", 250, "250:高速"}, Case{"100000", 99999, "99999:高速"}, Case{"", 0, "0:停止"},
          Case{"100:標準", 100, "100:標準"}, Case{"50:低速", 50, "50:低速"}, Case{"1", 1, "1:低速"},
          Case{"-5", 0, "0:停止"}, Case{"abc", 0, "0:停止"}}) {
        const SpeedBoxText box = ApplySpeedBox(c.typed);
        EXPECT_EQ(box.speed, c.speed) << c.typed;
        EXPECT_EQ(box.text, c.shown) << c.typed;
    }
}

TEST(PrintQueueTest, AClickedLineNamesAPartAndAPosition) {
    struct Case {
        std::string line;
        std::string path;
        std::int32_t position;
    };
    // Leading marks and a "#12" number are skipped. The position comes only from an opening
    // bracket, so "Ball=5" gives 0. It is cut to a whole number (3.7 gives 3), held to the 32-bit
    // range, and 0 for nan; the closing bracket may be absent.
    for (const Case& c : {Case{"-- > Page1.Ball(12) error", "Page1.Ball", 12}, Case{"?|Ball(3.7)", "Ball", 3},
                          Case{"#12 Ball=5", "Ball", 0}, Case{"#Ball", "Ball", 0},
                          Case{"  A.B > C", "A.B", 0}, Case{"----", "", 0}, Case{"Ball(1e20", "Ball", 2147483647},
                          Case{"Ball(-1e300)", "Ball", -2147483647 - 1}, Case{"Ball(nan)", "Ball", 0}}) {
        const LineTarget target = ParseLineTarget(c.line);
        EXPECT_EQ(target.path, c.path) << c.line;
        EXPECT_EQ(target.position, c.position) << c.line;
    }
}

TEST(MessageGrip, TheGripsHalfChoosesTheSideEdgeAndTheBottomAlwaysFollows) {
    const WindowBounds start{100, 50, 500, 350};
    // The left half moves the first value, 100 - 20 = 80; the right half moves the third, 500 + 25
    // = 525. The fourth follows the vertical drag in both cases, and the top stays at 50.
    EXPECT_EQ(GripDragBounds(start, true, -20, 30), (WindowBounds{80, 50, 500, 380}));
    EXPECT_EQ(GripDragBounds(start, false, 25, -10), (WindowBounds{100, 50, 525, 340}));
    EXPECT_EQ(GripDragBounds(start, false, 0, 0), start);
}

}  // namespace
}  // namespace tallisk::test
