#pragma once
// The main window's side of the lower folders' service interfaces: what the part tree, the
// renderer, the save, the compiler, the script commands, the figures and tables and the drawing
// engine ask of the window.  Each call reaches the main window while it exists and does nothing
// otherwise (no window, nothing to act on).
#include <functional>
#include <memory>

#include "platform/ServiceSlot.h"

namespace tallisk {

class TMainWindowLinks;
class TBoardWindowLinks;
class TRunWindowLinks;
class TRunEnginePointerLinks;
class TMainWindowForms;
class TWindowModesLink;

// Holds the implementations; the program's start-up installs them into its ordered list.
class TMainWindowInstallation {
public:
    // Installs the hook that frees the window's cached image memory when an image allocation fails.
    TMainWindowInstallation();
    ~TMainWindowInstallation();
    TMainWindowInstallation(const TMainWindowInstallation&) = delete;
    TMainWindowInstallation& operator=(const TMainWindowInstallation&) = delete;

    void InstallInto(platform::ServiceInstallations& services);

private:
    std::unique_ptr<TMainWindowLinks> links_;
    std::unique_ptr<TBoardWindowLinks> board_;
    std::unique_ptr<TRunWindowLinks> run_;
    std::unique_ptr<TRunEnginePointerLinks> runPointer_;
    std::unique_ptr<TMainWindowForms> forms_;
    std::unique_ptr<TWindowModesLink> modes_;
    // The image allocation's hook that this installation replaced, put back when it goes.
    std::function<void()> previousReleaseHook_;
};

}  // namespace tallisk
