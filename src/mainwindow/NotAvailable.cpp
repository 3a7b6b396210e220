#include "mainwindow/NotAvailable.h"

#include "board/BoardNeighbours.h"
#include "board/BoardWindow.h"
#include "common/FormServices.h"
#include "common/MsgBox.h"
#include "dialogs/QzNew.h"
#include "files/Import.h"
#include "kinds/ExeServices.h"
#include "kinds/TextObjData.h"
#include "machine/ExecServices.h"
#include "machine/RunCommandServices.h"
#include "mainwindow/BoardToolNeighbours.h"
#include "mainwindow/EditorFontSize.h"
#include "mainwindow/SettingsDialogLink.h"
#include "mainwindow/WindowNeighbours.h"
#include "parts/ObjRender.h"
#include "parts/Services.h"
#include "recording/RecordingNeighbours.h"
#include "tables/TableServices.h"

namespace tallisk {

void TellNotAvailable(const std::string& function) {
    ShowInfoBox("「" + function + "」は、まだ使用出来ません。");
}

namespace {

// One class per interface whose owner is not built yet, each naming the function the user tried.
// Queries answer as the missing function's own greyed-out road does, and what the program calls
// by itself (between steps, after a compile, on every page turn) stays quiet: no box every tick.

// Each entry stands in only where no owner installed its own implementation before.
template <class T>
void InstallUnlessOwned(platform::ServiceInstallations& services, std::type_identity_t<T>& implementation) {
    if (!platform::SlotOf<T>().installed) services.Install<T>(implementation);
}

// --- owners of the lower folders' interfaces ---

// No remote-control port.
class TNoRemoteControl final : public TRemoteControl::None {};

}  // namespace

struct TNotAvailableServices::Implementations {
    TNoRemoteControl remoteControl;
};

TNotAvailableServices::TNotAvailableServices() : impl_(std::make_unique<Implementations>()) {}

TNotAvailableServices::~TNotAvailableServices() = default;

void TNotAvailableServices::InstallInto(platform::ServiceInstallations& services) {
    Implementations& n = *impl_;
    InstallUnlessOwned<TRemoteControl>(services, n.remoteControl);
}

}  // namespace tallisk
