#pragma once
// Start-up of the drawing engine: creates TQzExeDM (reached through `QzExeDM` from then on) and
// installs its side of the lower folders' interfaces: the drawing module of the part tree and the
// renderer, the script machine's pen layer, and the active tool the cursors ask for.
#include <memory>

namespace tallisk {

class TQzExeDM;
class TQzExeLinks;

// Owns the engine and its installed services; destroying it removes both, in reverse order.
class TBoardEngineInstallation {
public:
    TBoardEngineInstallation();
    ~TBoardEngineInstallation();
    TBoardEngineInstallation(const TBoardEngineInstallation&) = delete;
    TBoardEngineInstallation& operator=(const TBoardEngineInstallation&) = delete;

    TQzExeDM& Engine() { return *engine_; }

private:
    std::unique_ptr<TQzExeDM> engine_;
    std::unique_ptr<TQzExeLinks> links_;
};

// Call once at start-up after the run engine; keep the result until exit.
std::unique_ptr<TBoardEngineInstallation> StartBoardEngine();

}  // namespace tallisk
