/*
 * Turns each post into a TEventData and either runs it on the spot or appends it to a deque that
 * ExecuteQueued empties from the front. The choice depends on ExecutingCommands, which is only
 * read here: the update cycle has to set it around the drain, or commands posted by a running
 * command would wait too. Both routes end in the same executor.
 */
#include "mainwindow/CommandQueue.h"

#include <algorithm>

#include "common/Globals.h"

namespace tallisk {

namespace {

constexpr std::uint8_t kTextWaitsCode = 82;  // 'R'
constexpr std::int8_t kFirstAlwaysQueued = 89;

}  // namespace

bool TCommandQueue::BlocksKeys(std::uint8_t code) {
    static constexpr std::uint8_t kCodes[] = {0,  1,  2,  3,  5,  6,  7,  8,  10, 11, 12,
                                              14, 15, 16, 18, 19, 24, 25, 27, 28, 29, 30,
                                              31, 59, 60, 63, 70, 71, 74, 75, 76, 77, 86};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

std::int32_t TCommandQueue::CountQueuedCommands(std::intptr_t argument1, std::intptr_t argument2,
                                                std::uint8_t code) const {
    return static_cast<std::int32_t>(std::count_if(queue_.begin(), queue_.end(), [&](const auto& c) {
        return c->Code == code && c->Argument1 == argument1 && c->Argument2 == argument2;
    }));
}

// A command run here overtakes everything still queued, because it finishes inside the command
// that posted it.
void TCommandQueue::Deliver(std::unique_ptr<TEventData> command, bool mayRunNow) {
    if (mayRunNow && ExecutingCommands) {
        execute_(*command);
    } else {
        queue_.push_back(std::move(command));
    }
}

void TCommandQueue::PostCommand(std::intptr_t argument1, std::intptr_t argument2, std::uint8_t code) {
    auto command = std::make_unique<TEventData>();
    command->Code = code;
    command->Argument1 = argument1;
    command->Argument2 = argument2;
    // Read as a signed byte: 89..127 always queue; 128..255 count as negative like 0..88.
    if (static_cast<std::int8_t>(code) >= kFirstAlwaysQueued) {
        queue_.push_back(std::move(command));
        BoardUpdatePending = true;
        return;
    }
    // The running command has already left the queue, so it does not count as its own duplicate.
    // Text is not compared either: a waiting text command with the same code and arguments also
    // suppresses this post.
    if (CountQueuedCommands(argument1, argument2, code) > 0) return;
    // Tested before Deliver, whose push would make the queue non-empty.
    if (queue_.empty() && BlocksKeys(code)) KeysBlocked = true;
    Deliver(std::move(command), true);
    BoardUpdatePending = true;
}

void TCommandQueue::PostTextCommand(std::intptr_t argument1, std::intptr_t argument2, const std::string& text,
                                    std::uint8_t code) {
    if (queue_.empty() && BlocksKeys(code)) KeysBlocked = true;
    auto command = std::make_unique<TEventData>();
    command->Code = code;
    command->Argument1 = argument1;
    command->Argument2 = argument2;
    command->Text = text;
    Deliver(std::move(command), code != kTextWaitsCode);
    BoardUpdatePending = true;
}

void TCommandQueue::ExecuteQueued() {
    // The count is fixed first, so commands queued meanwhile wait for the next call: with three
    // queued and the first posting code 89, three run and one remains. The empty test covers a
    // command that clears the queue.
    const std::size_t n = queue_.size();
    for (std::size_t i = 0; i < n && !queue_.empty(); ++i) {
        // Taken out before it runs, so the command outlives a Clear made by its own execution and
        // is not repeated after an exception.
        std::unique_ptr<TEventData> command = std::move(queue_.front());
        queue_.pop_front();
        execute_(*command);
    }
}

}  // namespace tallisk
