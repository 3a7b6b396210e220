/*
 * Owns the four objects behind the program's outside links and offers them as five services, the
 * serial object answering for two; the services are valid only while this object lives.
 */
#include "net/LinksStartup.h"

#include "net/ConnectToNet.h"
#include "net/SendMailTh.h"
#include "net/USBComm.h"

namespace tallisk {

TLinksInstallation::TLinksInstallation()
    : http_(std::make_unique<TConnectToNetF>()),
      downloads_(std::make_unique<THttpDownloads>()),
      serial_(std::make_unique<TUSBCommF>()),
      mail_(std::make_unique<TMailSending>()) {}

// Defined here because deleting through unique_ptr needs the complete classes.
TLinksInstallation::~TLinksInstallation() = default;

void TLinksInstallation::InstallInto(platform::ServiceInstallations& services) {
    services.Install<TScriptHttp>(*http_);
    services.Install<TUrlDownload>(*downloads_);
    services.Install<TExeSerialModule>(*serial_);
    services.Install<TRunSerial>(*serial_);
    services.Install<TMailSender>(*mail_);
}

void TLinksInstallation::Stop() { http_->StopScriptHttp(); }

}  // namespace tallisk
