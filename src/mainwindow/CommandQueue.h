#pragma once
// Deferred commands: nothing changes the open board while an input event, a dialog or a script
// step is in progress; it posts a command that the update cycle executes later.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace tallisk {

class TObj;

// One deferred command: a code (the dispatcher knows 0..90), two pointer-sized arguments (a part,
// a number or nothing, by code) and a text that only PostTextCommand fills.
struct TEventData {
    std::uint8_t Code = 0;
    std::intptr_t Argument1 = 0;
    std::intptr_t Argument2 = 0;
    std::string Text;
};

inline std::intptr_t PartArgument(const TObj* part) { return reinterpret_cast<std::intptr_t>(part); }
inline TObj* ArgumentPart(std::intptr_t argument) { return reinterpret_cast<TObj*>(argument); }

// The main window's command queue, oldest first.  Posting sets BoardUpdatePending so that the next
// run tick runs the update cycle.
class TCommandQueue {
public:
    using Executor = std::function<void(const TEventData&)>;
    explicit TCommandQueue(Executor execute) : execute_(std::move(execute)) {}

    // Set while the update cycle drains the queue: a command posted meanwhile runs at once, nested.
    bool ExecutingCommands = false;
    // Set when a command that must not meet later keys is posted into an empty queue; the key
    // handlers drop keys while it is set and the end of a drain clears it.
    bool KeysBlocked = false;

    // Codes from 89 up are queued every time; any other code is not posted again while the same
    // code with the same arguments waits.
    void PostCommand(std::intptr_t argument1, std::intptr_t argument2, std::uint8_t code);
    // Never tested for duplicates; code 82 always waits for the next cycle.
    void PostTextCommand(std::intptr_t argument1, std::intptr_t argument2, const std::string& text,
                         std::uint8_t code);
    std::int32_t CountQueuedCommands(std::intptr_t argument1, std::intptr_t argument2,
                                     std::uint8_t code) const;

    bool Empty() const { return queue_.empty(); }
    std::size_t Size() const { return queue_.size(); }
    const TEventData& At(std::size_t index) const { return *queue_[index]; }

    // The drain: runs as many commands as are queued now, oldest first (commands they post run
    // nested, except the ones that always wait).  An exception from a command ends the drain and
    // leaves the rest queued; it propagates to the caller.
    void ExecuteQueued();
    // Frees every queued command unexecuted.
    void Clear() { queue_.clear(); }

private:
    void Deliver(std::unique_ptr<TEventData> command, bool mayRunNow);
    static bool BlocksKeys(std::uint8_t code);

    Executor execute_;
    std::deque<std::unique_ptr<TEventData>> queue_;
};

}  // namespace tallisk
