#include "mainwindow/NotAvailable.h"

#include "common/MsgBox.h"

namespace tallisk {

void TellNotAvailable(const std::string& function) {
    ShowInfoBox("「" + function + "」は、まだ使用出来ません。");
}

namespace {

// One class per interface whose owner is not built yet, each naming the function the user tried.

}  // namespace

struct TNotAvailableServices::Implementations {
};

TNotAvailableServices::TNotAvailableServices() : impl_(std::make_unique<Implementations>()) {}

TNotAvailableServices::~TNotAvailableServices() = default;

void TNotAvailableServices::InstallInto(platform::ServiceInstallations& /*services*/) {}

}  // namespace tallisk
