/*
 * Holds printed lines back and moves them to the shown text in limited portions, so that a burst
 * of output is spread over several steps. The linesPending_ flag ties this together: queueing
 * raises it, Step takes it down and raises it again while lines remain. Step touches no window but
 * returns what the caller has to do. The functions after the queue work on their arguments alone,
 * for the speed box, for finding the part a line names and for dragging the window's grip.
 */
#include "run/PrintQueue.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "common/NumberText.h"
#include "common/TextHelpers.h"

namespace tallisk {

bool PrintQueue::QueueLine(const std::string& text) {
    if (pending_.size() > kMaxPendingLines) return false;
    pending_.push_back(text);
    linesPending_ = true;
    return true;
}

void PrintQueue::ClearForErrors() {
    // Below the threshold nothing is dropped; from it on, one notice replaces all waiting lines,
    // while those already shown stay.
    if (pending_.size() < kClearForErrorsAt) return;
    pending_.clear();
    QueueLine(kClearedForErrorsNotice);
}

void PrintQueue::Clear() {
    linesPending_ = true;
    pending_.clear();
    shown_.clear();
}

PrintStep PrintQueue::Step(bool visible, bool mouseButtonHeld, bool boardRunning) {
    PrintStep step;
    if (!linesPending_) return step;
    linesPending_ = false;
    if (pending_.empty()) return step;
    if (!visible) {
        // A hidden window does not pop up in the middle of a drag.
        if (mouseButtonHeld) {
            linesPending_ = true;
            return step;
        }
        step.show = true;
    }
    for (std::size_t moved = 0; moved < kLinesPerStep && !pending_.empty() && shown_.size() < kMaxShownLines;
         ++moved) {
        shown_.push_back(std::move(pending_.front()));
        pending_.pop_front();
    }
    // The notice takes the count one past the limit, so this test does not hold again, and the
    // notice is not repeated, until Clear.
    if (shown_.size() == kMaxShownLines) {
        shown_.emplace_back(kShownFullNotice);
        pending_.clear();
    }
    if (!pending_.empty()) {
        step.updateBoard = boardRunning;
        linesPending_ = true;
    }
    return step;
}

bool PrintQueue::SaveShown(const std::string& path) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : shown_) file << line << '\n';
    file.close();
    // Closing writes out what is still buffered, so the result is asked for afterwards.
    return !file.fail();
}

SpeedBoxText SpeedText(std::int64_t speed) {
    const auto s = static_cast<std::int32_t>(std::clamp<std::int64_t>(speed, 0, 99999));
    const char* word = s == 100 ? ":標準" : s > 100 ? ":高速" : s == 0 ? ":停止" : ":低速";
    return {s, std::to_string(s) + word};
}

// Takes the number in front and ignores the rest, so a text such as "100:標準" reads back as 100.
// Text without digits gives 0, and so does -20.
SpeedBoxText ApplySpeedBox(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t value = 0;
    // The cap keeps a long row of digits from overflowing.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), 1'000'000'000);
    return SpeedText(negative ? -value : value);
}

// From "? #3 box(12)=5" the marks and the "#3" are skipped, 12 becomes the position and "box" the
// path.
LineTarget ParseLineTarget(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '?' || c == '|' || c == '>' || c == '-' || c == ' ' || c == '\t') {
            ++i;
        } else if (c == '#') {
            const std::size_t blank = line.find(' ', i);
            i = blank == std::string::npos ? i + 1 : blank;
        } else {
            break;
        }
    }
    std::string text = line.substr(i);
    LineTarget target;
    if (const std::size_t open = text.find('('); open != std::string::npos) {
        const std::string number = text.substr(open + 1);
        // Any text may follow the "(": a number beyond what a position holds is held to its range.
        target.position = TruncToInt32(std::strtod(number.c_str(), nullptr));
        text.erase(open);
    }
    if (const std::size_t eq = text.find('='); eq != std::string::npos) text.erase(eq);
    if (const std::size_t gt = text.find('>'); gt != std::string::npos) text.erase(gt);
    target.path = Trim(text);
    return target;
}

// The top and the side away from the grip stay in place.
WindowBounds GripDragBounds(const WindowBounds& start, bool fromLeft, std::int32_t dx, std::int32_t dy) {
    WindowBounds bounds = start;
    (fromLeft ? bounds.left : bounds.right) += dx;
    bounds.bottom += dy;
    return bounds;
}

}  // namespace tallisk
