// The message window's decisions, kept apart from the window so they run without a display: the
// queue of lines waiting to be shown, the speed box's text and the part named by a clicked line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tallisk {

// A line is dropped when more than this many wait.
inline constexpr std::size_t kMaxPendingLines = 10000;
// Lines moved to the text area per timer step.
inline constexpr std::size_t kLinesPerStep = 10;
// The text area takes no more lines than this (plus the closing notice).
inline constexpr std::size_t kMaxShownLines = 10000;
// Pending lines from which an error burst clears the queue first.
inline constexpr std::size_t kClearForErrorsAt = 9901;

inline constexpr const char* kShownFullNotice = "---- 10000行を超えました ----";
inline constexpr const char* kClearedForErrorsNotice = "---- ｴﾗｰ表示のために行をｸﾘｱしました ----";

// What one timer step asks of the window.
struct PrintStep {
    bool show = false;         // make the hidden window visible
    bool updateBoard = false;  // lines still wait: run the board's update cycle now
};

class PrintQueue {
public:
    // Queues one line; false when the queue is full and the line was dropped.
    bool QueueLine(const std::string& text);
    // Drops a long queue ahead of a burst of error lines.
    void ClearForErrors();
    // Empties both the queue and the shown lines.
    void Clear();
    // One timer step; only acts when lines were queued since the last step.
    PrintStep Step(bool visible, bool mouseButtonHeld, bool boardRunning);

    // Writes the shown lines to a text file, one line each; false when it cannot be written.
    bool SaveShown(const std::string& path) const;

    bool LinesPending() const { return linesPending_; }
    const std::deque<std::string>& Pending() const { return pending_; }
    const std::vector<std::string>& Shown() const { return shown_; }

private:
    std::deque<std::string> pending_;
    std::vector<std::string> shown_;
    bool linesPending_ = false;
};

// The speed box: `speed` clamped to 0..99999 and its text, e.g. "250:高速".
struct SpeedBoxText {
    std::int32_t speed = 0;
    std::string text;
};
SpeedBoxText SpeedText(std::int64_t speed);
// The speed the box's text stands for: its leading integer, 0 when there is none.
SpeedBoxText ApplySpeedBox(const std::string& text);

// The part a clicked line names, and the expression position in it.
struct LineTarget {
    std::string path;
    std::int32_t position = 0;
};
LineTarget ParseLineTarget(const std::string& line);

// The window's bounds on the screen.
struct WindowBounds {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const WindowBounds&) const = default;
};
// The resize grip along the window's bottom, dragged (dx, dy) since it was taken: the grip's left
// half moves the left edge, its right half the right edge, and both the bottom edge.
WindowBounds GripDragBounds(const WindowBounds& start, bool fromLeft, std::int32_t dx, std::int32_t dy);

}  // namespace tallisk
