#pragma once
// The execution parts' side of the lower folders' service interfaces (the compiler, the script
// machine and the run engine ask execution parts to re-derive their mode, stop their devices and
// send text), and the run engine's and block cache's side of what execution parts ask.  The
// program's start-up holds one and installs it into its ordered service list.
#include <memory>

#include "platform/ServiceSlot.h"

namespace tallisk {

class TExeKindLinks;

class TExeKindInstallation {
public:
    TExeKindInstallation();
    ~TExeKindInstallation();
    TExeKindInstallation(const TExeKindInstallation&) = delete;
    TExeKindInstallation& operator=(const TExeKindInstallation&) = delete;

    void InstallInto(platform::ServiceInstallations& services);

private:
    std::unique_ptr<TExeKindLinks> links_;
};

}  // namespace tallisk
