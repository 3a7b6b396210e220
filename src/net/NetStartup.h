#pragma once
// The sharing engine's services for the folders below: the part tree, the change hub, the run
// engine, the drawing tools and the part kinds each reach the sharing through their own
// interface, all answered by the one engine.
#include <memory>

#include "platform/ServiceSlot.h"

namespace tallisk {

class TNetF;
class TNetHost;
struct TBoardSettings;
class TNetLinks;

class TNetInstallation {
public:
    TNetInstallation(TNetHost& host, TBoardSettings& settings);
    ~TNetInstallation();
    TNetInstallation(const TNetInstallation&) = delete;
    TNetInstallation& operator=(const TNetInstallation&) = delete;

    TNetF& Engine() { return *engine_; }
    void InstallInto(platform::ServiceInstallations& services);

private:
    std::unique_ptr<TNetF> engine_;
    std::unique_ptr<TNetLinks> links_;
};

}  // namespace tallisk
