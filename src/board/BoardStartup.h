#pragma once
// Start-up of the drawing engine: creates TQzExeDM (reached through `QzExeDM` from then on) and
// its side of the lower folders' interfaces: the drawing module of the part tree and the renderer,
// the script machine's pen layer, and the active tool the cursors ask for.
#include <memory>

#include "platform/ServiceSlot.h"

namespace tallisk {

class TQzExeDM;
class TQzExeLinks;

// Owns the engine and its side of the services; the program's start-up installs them.
class TBoardEngineInstallation {
public:
    TBoardEngineInstallation();
    ~TBoardEngineInstallation();
    TBoardEngineInstallation(const TBoardEngineInstallation&) = delete;
    TBoardEngineInstallation& operator=(const TBoardEngineInstallation&) = delete;

    TQzExeDM& Engine() { return *engine_; }
    void InstallInto(platform::ServiceInstallations& services);

private:
    std::unique_ptr<TQzExeDM> engine_;
    std::unique_ptr<TQzExeLinks> links_;
};

// Call once at start-up after the run engine; keep the result until exit.
std::unique_ptr<TBoardEngineInstallation> StartBoardEngine();

}  // namespace tallisk
