#pragma once
#include <vector>

#include "platform/Screen.h"

namespace tallisk::platform {

// A screen whose facts the test writes into its fields.
class HeadlessScreen final : public ScreenService {
public:
    std::vector<Monitor> Monitors() override { return monitors; }
    ScreenPoint CursorPos() override { return cursor; }
    std::vector<TopmostWindow> TopmostWindowsOfOtherPrograms() override { return topmost; }

    std::vector<Monitor> monitors;
    ScreenPoint cursor;
    std::vector<TopmostWindow> topmost;
};

// Installs a headless screen for the lifetime of the object.
class ScopedHeadlessScreen {
public:
    ScopedHeadlessScreen() { InstallScreen(&screen); }
    ~ScopedHeadlessScreen() { InstallScreen(nullptr); }
    ScopedHeadlessScreen(const ScopedHeadlessScreen&) = delete;
    ScopedHeadlessScreen& operator=(const ScopedHeadlessScreen&) = delete;

    HeadlessScreen screen;
};

}  // namespace tallisk::platform
