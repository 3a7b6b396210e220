#pragma once
// The links to the outside as the program installs them: web fetches of scripts, downloads of
// dropped links, serial ports of execution parts and mail.
#include <memory>

#include "platform/ServiceSlot.h"

namespace tallisk {

class TConnectToNetF;
class THttpDownloads;
class TUSBCommF;
class TMailSending;

class TLinksInstallation {
public:
    TLinksInstallation();
    ~TLinksInstallation();
    TLinksInstallation(const TLinksInstallation&) = delete;
    TLinksInstallation& operator=(const TLinksInstallation&) = delete;

    void InstallInto(platform::ServiceInstallations& services);
    // Ends a web fetch in progress and waits for its thread: the parts it names are about to go.
    void Stop();

private:
    std::unique_ptr<TConnectToNetF> http_;
    std::unique_ptr<THttpDownloads> downloads_;
    std::unique_ptr<TUSBCommF> serial_;
    std::unique_ptr<TMailSending> mail_;
};

}  // namespace tallisk
