/*
 * Makes the camera client, its settings dialog and its live view on first use, and passes requests
 * from the running board, the page background and the menus on to them. Client() comes first: the
 * dialog and the live view are both built with a reference to it. captureBoard_ remembers the
 * board for which the capture page part was made; ServiceStep compares it with the open board and
 * drops the part once they differ.
 */
#include "media/forms/CameraLinks.h"

#include <QSocketNotifier>

#include "board/QzExe.h"
#include "media/CaptureImage.h"
#include "media/forms/AddCameraImage.h"
#include "media/forms/CaptureImage.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// The stored camera defaults live in the board settings; without a drawing engine (a helper
// instance) a program-wide set stands in.
std::array<std::int32_t, 4>& CameraDefaults() {
    // Handed out by reference, so what the dialog stores lands in the settings themselves.
    static std::array<std::int32_t, 4> loose{};
    return QzExeDM ? QzExeDM->Settings.CameraSettings : loose;
}

}  // namespace

TCameraLinks::TCameraLinks(std::function<std::uint64_t()> window, std::string serverProgram)
    : window_(std::move(window)), serverProgram_(std::move(serverProgram)) {}

// The dialog and the live view were built on the client and the notifier watches its descriptor,
// so all three go before it. The capture page part is disconnected while the client still exists.
TCameraLinks::~TCameraLinks() {
    liveView_.reset();
    notices_.reset();
    dialog_.reset();
    if (client_) {
        if (TObj* page = client_->CapturePagePart()) client_->Disconnect(*page, true);
        client_.reset();
    }
}

void TCameraLinks::InstallInto(platform::ServiceInstallations& services) {
    services.Install<TExeCameraClient>(*this);
    services.Install<TBoardMediaServices>(*this);
}

void TCameraLinks::SetServersStarted(std::function<void()> started) {
    serversStarted_ = std::move(started);
    // A client made later gets the callback in Client() instead, so the order of the two calls
    // does not matter.
    if (client_) client_->ServersStarted = serversStarted_;
}

TCaptureClient& TCameraLinks::Client() {
    if (!client_) {
        // The lambda returns a copy of the defaults as they are at each call, not as they were
        // when the client was made.
        client_ = std::make_unique<TCaptureClient>(window_ ? window_() : 0, serverProgram_,
                                                   [] { return CameraDefaults(); });
        client_->ServersStarted = serversStarted_;
        // Notices are answered as they come, also while no run tick runs (a modal dialog).
        if (client_->Descriptor() >= 0) {
            notices_ = std::make_unique<QSocketNotifier>(client_->Descriptor(), QSocketNotifier::Read);
            QObject::connect(notices_.get(), &QSocketNotifier::activated, this, [this] { client_->PollMessages(); });
        }
    }
    return *client_;
}

TCaptureImageF& TCameraLinks::Dialog() {
    if (!dialog_) dialog_ = std::make_unique<TCaptureImageF>(Client(), CameraDefaults());
    return *dialog_;
}

void TCameraLinks::HandleCameraObj(std::int32_t code, TExeObjData& data) {
    // A part that leaves needs no client made for it.
    if (code == 8 && !client_) return;
    Client().HandleCameraObj(code, data);
}

bool TCameraLinks::CameraCaptureLive() { return client_ && client_->CapturePagePart() && client_->LiveFlag == 1; }

void TCameraLinks::CaptureIntoPage() {
    if (client_) client_->ServiceCapturePage(false);
}

void TCameraLinks::DropCapturePage() {
    if (!client_) return;
    // Ownership passes to this function: the part is still alive for Disconnect and is destroyed
    // on return.
    std::unique_ptr<TObj> page = client_->TakeCapturePagePart();
    if (page) client_->Disconnect(*page, true);
    captureBoard_ = nullptr;
}

void TCameraLinks::ServiceStep() {
    if (!client_) return;
    // The capture page part belongs to the board it was made for.
    if (client_->CapturePagePart() && MainWindowServices().OpenBoard() != captureBoard_) DropCapturePage();
    client_->ServiceFrames();
}

void TCameraLinks::EditCameraDefaults() {
    // Dialog() also makes the client, which is why client_ can be used below without a test.
    TCaptureImageF& dialog = Dialog();
    dialog.ShowSettings(nullptr, false);
    dialog.exec();
    // Changed defaults reach the capture page part at once.
    if (dialog.Applied && dialog.DefaultsChanged) {
        dialog.DefaultsChanged = false;
        if (TObj* page = client_->CapturePagePart()) {
            // Loads the defaults just stored but aims OK at the page part, so OKBtnClick writes
            // them into it without showing the dialog again.
            dialog.ShowSettings(page, true);
            dialog.OKBtnClick();
        }
    }
}

void TCameraLinks::EditCameraPart(TObj& part) {
    TCaptureImageF& dialog = Dialog();
    dialog.ShowSettings(&part, false);
    dialog.exec();
}

void TCameraLinks::CreateCameraPart(TObj& board) {
    // CreateCameraObj keeps a part that already exists, so one made for another board has to go
    // first.
    if (client_ && client_->CapturePagePart() && captureBoard_ != &board) DropCapturePage();
    Dialog().CreateCameraObj(board);
    captureBoard_ = &board;
}

void TCameraLinks::AddCameraPart() {
    TObj* parent = SimMainServices().CurrentPart();
    if (!parent) parent = MainWindowServices().OpenBoard();
    if (parent) AddCameraPart(*parent);
}

TObj* TCameraLinks::AddCameraPart(TObj& parent) {
    TObj* part = Dialog().CreateCameraObjWithButtons(parent);
    if (SimMainF) {
        SimMainF->PrepareObjectsForRun(*part);
        SimMainF->ActivateObjectTree(part);
    }
    ChangeHub().NotifyObjReplaced(nullptr, part, -1, nullptr);
    SimMainServices().SelectRunObject(part);
    return part;
}

std::unique_ptr<TObj> TCameraLinks::AddCameraImage() {
    if (!liveView_) liveView_ = std::make_unique<TAddCameraImageF>(Client(), CameraDefaults());
    if (liveView_->exec() != QDialog::Accepted) return nullptr;
    // Moving the picture out leaves Result empty for the next use of the same view.
    return std::move(liveView_->Result);
}

TObj* TCameraLinks::CapturePagePart(const TObj& board) {
    // Boards are compared by address, so a board other than the one the part was made for gets
    // none.
    return client_ && captureBoard_ == &board ? client_->CapturePagePart() : nullptr;
}

}  // namespace tallisk
