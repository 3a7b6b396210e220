#pragma once
// The main window's side of the lower folders' service interfaces: what the part tree, the
// renderer, the save and the script operators ask of the window.  Installed once at start-up,
// before the run engine (which hands the window's operators on); each call reaches the main
// window while it exists and does nothing otherwise.
#include <memory>

namespace tallisk {

class TMainWindowLinks;
class TBoardWindowLinks;

// Installs the implementations for the lifetime of the result; destroying it restores the defaults.
class TMainWindowInstallation {
public:
    TMainWindowInstallation();
    ~TMainWindowInstallation();
    TMainWindowInstallation(const TMainWindowInstallation&) = delete;
    TMainWindowInstallation& operator=(const TMainWindowInstallation&) = delete;

private:
    std::unique_ptr<TMainWindowLinks> links_;
    std::unique_ptr<TBoardWindowLinks> board_;
};

}  // namespace tallisk
