#pragma once
// DisplayModes on X through RandR: the modes of the screen's primary output (else its first
// output that shows something), switched on that output's CRTC with the screen resized to match.
// The first switch leaves a watcher process behind that puts the old mode back should this
// program end without doing so itself.
#include <memory>
#include <string>

#include "platform/DisplayModes.h"

namespace tallisk::platform {

class X11DisplayModes final : public DisplayModes {
public:
    // `display` names the X display as DISPLAY does; empty takes DISPLAY.
    explicit X11DisplayModes(std::string display = {});
    ~X11DisplayModes() override;
    X11DisplayModes(const X11DisplayModes&) = delete;
    X11DisplayModes& operator=(const X11DisplayModes&) = delete;

    bool CanChange() override;
    std::vector<DisplayMode> Modes() override;
    DisplayMode Current() override;
    bool Switch(const DisplayMode& mode) override;
    void Restore() override;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace tallisk::platform
