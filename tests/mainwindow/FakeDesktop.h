/*
 * Stands in for the desktop in window tests by answering both platform interfaces from plain
 * public data. A test fills the window list and the active window; queries read them, while
 * requests such as closing or raising a window only append a line to a log that the test compares
 * afterwards. Requests do not change the window list or the focus, so a test that needs their
 * effect must edit the data itself.
 */
#pragma once
// A desktop as a window test sets it up: its windows, the processes that made them and the one that
// has the focus; what the program asked of them is written down.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/DesktopWindows.h"
#include "platform/WindowControl.h"

namespace tallisk::test {

class FakeDesktop final : public platform::DesktopWindows, public platform::WindowControl {
public:
    // Window id and process id, in the order ClientWindows() returns them. A window listed with
    // process 0 counts as not visible.
    std::vector<std::pair<platform::WindowId, std::int64_t>> windows;
    // The window that has the focus; 0: none known.
    platform::WindowId active = 0;
    // One entry per logged request, oldest first: closing window 7 adds "close 7".
    std::vector<std::string> done;

    bool Available() override { return true; }
    std::vector<platform::WindowId> ClientWindows() override {
        std::vector<platform::WindowId> ids;
        for (const auto& w : windows) ids.push_back(w.first);
        return ids;
    }
    platform::WindowId ActiveWindow() override { return active; }
    bool IsVisible(platform::WindowId window) override { return Process(window) != 0; }
    bool BringToFront(platform::WindowId window) override { return Did("front", window); }
    std::vector<platform::StackedWindow> StackedWindows() override { return {}; }
    std::vector<platform::TopmostWindow> TopmostWindowsOfOtherPrograms() override { return {}; }
    bool CompositorRunning() override { return true; }
    // Accepted without an entry in the log, as is SetInputWithin().
    bool TakeInputEverywhere(platform::WindowId) override { return true; }
    bool SetInputWithin(platform::WindowId, const platform::ShapeRect&,
                        const std::vector<platform::ShapeRect>&) override {
        return true;
    }
    std::int64_t WindowProcess(platform::WindowId window) override { return Process(window); }
    bool CloseWindow(platform::WindowId window) override { return Did("close", window); }
    bool MinimizeWindow(platform::WindowId window) override { return Did("minimize", window); }
    bool KeepAbove(platform::WindowId window, bool above) override {
        return Did(above ? "above" : "not above", window);
    }
    // Reports failure and leaves the bitmap untouched.
    bool GrabScreen(std::int32_t, std::int32_t, std::int32_t, std::int32_t, platform::Bitmap&) override {
        return false;
    }
    bool PressPageDown(platform::WindowId window) override { return Did("pagedown", window); }

private:
    // The first entry with this id decides; an id that is not listed gives 0, which IsVisible()
    // reads as hidden.
    std::int64_t Process(platform::WindowId window) const {
        for (const auto& w : windows)
            if (w.first == window) return w.second;
        return 0;
    }
    // Succeeds for an id that is not listed too, so a request to an unknown window shows up only
    // in the log.
    bool Did(const std::string& what, platform::WindowId window) {
        done.push_back(what + " " + std::to_string(window));
        return true;
    }
};

}  // namespace tallisk::test
