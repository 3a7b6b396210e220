// The deferred command queue: which posts queue, merge, run at once or wait for the next cycle.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/Globals.h"
#include "mainwindow/CommandQueue.h"

namespace tallisk {
namespace {

struct Post {
    int code;
    std::intptr_t a1;
    std::intptr_t a2;
};

TEST(CommandQueue, DuplicatesMergeExceptForHighCodes) {
    struct Case {
        Post first;
        Post second;
        std::size_t queued;
    };
    const Case cases[] = {
        {{5, 1, 2}, {5, 1, 2}, 1},    // the same code and arguments queue once
        {{5, 1, 2}, {5, 1, 3}, 2},    // another argument queues both
        {{5, 1, 2}, {6, 1, 2}, 2},    // another code queues both
        {{89, 0, 0}, {89, 0, 0}, 2},  // 89 and up always queue
        {{127, 7, 7}, {127, 7, 7}, 2},
        {{128, 0, 0}, {128, 0, 0}, 1},  // read as a signed byte, 128..255 merge like low codes
        {{255, 0, 0}, {255, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        TCommandQueue queue([](const TEventData&) {});
        queue.PostCommand(c.first.a1, c.first.a2, static_cast<std::uint8_t>(c.first.code));
        queue.PostCommand(c.second.a1, c.second.a2, static_cast<std::uint8_t>(c.second.code));
        EXPECT_EQ(queue.Size(), c.queued) << c.first.code << " then " << c.second.code;
    }
}

TEST(CommandQueue, TextCommandsNeverMerge) {
    TCommandQueue queue([](const TEventData&) {});
    queue.PostTextCommand(1, 2, "a", 40);
    queue.PostTextCommand(1, 2, "a", 40);
    ASSERT_EQ(queue.Size(), 2u);
    EXPECT_EQ(queue.At(1).Text, "a");
}

TEST(CommandQueue, DuplicatePostLeavesTheUpdateFlagAlone) {
    TCommandQueue queue([](const TEventData&) {});
    queue.PostCommand(0, 0, 5);
    BoardUpdatePending = false;
    queue.PostCommand(0, 0, 5);
    EXPECT_FALSE(BoardUpdatePending);
    queue.PostCommand(0, 0, 6);
    EXPECT_TRUE(BoardUpdatePending);
}

TEST(CommandQueue, PostsDuringADrainRunNestedButCode82AndHighCodesWait) {
    std::vector<std::string> log;
    TCommandQueue* self = nullptr;
    TCommandQueue queue([&](const TEventData& c) {
        log.push_back("begin " + std::to_string(c.Code));
        if (c.Code == 1) {
            self->PostCommand(0, 0, 2);            // runs at once, before 1 returns
            self->PostTextCommand(0, 0, "x", 83);  // a text command runs at once too
            self->PostTextCommand(0, 0, "r", 82);  // waits for the next cycle
            self->PostCommand(0, 0, 95);           // waits for the next cycle
        }
        log.push_back("end " + std::to_string(c.Code));
    });
    self = &queue;
    queue.PostCommand(0, 0, 1);
    queue.ExecutingCommands = true;
    queue.ExecuteQueued();
    queue.ExecutingCommands = false;
    const std::vector<std::string> expected = {"begin 1", "begin 2", "end 2", "begin 83", "end 83", "end 1"};
    EXPECT_EQ(log, expected);
    ASSERT_EQ(queue.Size(), 2u);
    EXPECT_EQ(queue.At(0).Code, 82);
    EXPECT_EQ(queue.At(1).Code, 95);
}

TEST(CommandQueue, KeysAreBlockedByListedCodesPostedIntoAnEmptyQueue) {
    struct Case {
        std::vector<int> before;
        int code;
        bool blocked;
    };
    const Case cases[] = {
        {{}, 8, true},                    // save
        {{}, 18, true},                   // save and close
        {{}, 86, true},  {{}, 9, false},  // not in the list
        {{}, 90, false},                  // high codes never block
        {{9}, 8, false},                  // the queue was not empty
    };
    for (const Case& c : cases) {
        TCommandQueue queue([](const TEventData&) {});
        for (int code : c.before) queue.PostCommand(0, 0, static_cast<std::uint8_t>(code));
        queue.PostCommand(0, 0, static_cast<std::uint8_t>(c.code));
        EXPECT_EQ(queue.KeysBlocked, c.blocked) << c.code;
    }
}

TEST(CommandQueue, AFailingCommandEndsTheDrainAndKeepsTheRest) {
    std::vector<int> ran;
    TCommandQueue queue([&](const TEventData& c) {
        ran.push_back(c.Code);
        if (c.Code == 2) throw std::runtime_error("fails");
    });
    for (int code : {1, 2, 3}) queue.PostCommand(0, 0, static_cast<std::uint8_t>(code));
    EXPECT_THROW(queue.ExecuteQueued(), std::runtime_error);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    ASSERT_EQ(queue.Size(), 1u);
    EXPECT_EQ(queue.At(0).Code, 3);
}

TEST(CommandQueue, ADrainRunsOnlyWhatWasQueuedWhenItBegan) {
    TCommandQueue* self = nullptr;
    std::vector<int> ran;
    TCommandQueue queue([&](const TEventData& c) {
        ran.push_back(c.Code);
        if (c.Code == 1) self->PostCommand(0, 0, 100);  // queued behind, for the next drain
    });
    self = &queue;
    queue.PostCommand(0, 0, 1);
    queue.ExecuteQueued();
    EXPECT_EQ(ran, (std::vector<int>{1}));
    EXPECT_EQ(queue.Size(), 1u);
}

}  // namespace
}  // namespace tallisk
