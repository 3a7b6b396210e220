// What the run engine asks of its message window, which lives with the forms.
#pragma once

#include <cstdint>

namespace tallisk {

class TMessageWindow {
public:
    virtual ~TMessageWindow() = default;
    virtual bool Visible() const = 0;
    // Shows a run speed in the speed box.
    virtual void ShowSpeed(std::int32_t percent) = 0;
    virtual void SetPauseButton(bool down) = 0;
    // Makes room in the queue before a burst of error lines.
    virtual void MakeRoomForError() = 0;
};

}  // namespace tallisk
