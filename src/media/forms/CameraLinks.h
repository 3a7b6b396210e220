#pragma once
// The cameras of this program instance: the camera client (made on first use), its settings
// dialog and live view, and what the other folders reach of them.
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "board/BoardNeighbours.h"
#include "kinds/ExeServices.h"
#include "platform/ServiceSlot.h"

class QSocketNotifier;

namespace tallisk {

class TObj;
class TCaptureClient;
class TCaptureImageF;
class TAddCameraImageF;

class TCameraLinks final : public QObject, public TExeCameraClient, public TBoardMediaServices {
public:
    // `window` gives the main window's number, under which the servers know this instance;
    // `serverProgram` is the program started as a capture server.
    TCameraLinks(std::function<std::uint64_t()> window, std::string serverProgram);
    ~TCameraLinks() override;

    void InstallInto(platform::ServiceInstallations& services);
    // The main window's number, read when the client is first made.
    void SetWindow(std::function<std::uint64_t()> window) { window_ = std::move(window); }
    // Called when the servers this instance started have all answered.
    void SetServersStarted(std::function<void()> started);

    // --- execution parts ---
    void HandleCameraObj(std::int32_t code, TExeObjData& data) override;

    // --- the page background and the next-page button ---
    bool CameraCaptureLive() override;
    void CaptureIntoPage() override;
    void AddCameraPart() override;

    // --- the run tick ---
    bool Exists() const { return client_ != nullptr; }
    void ServiceStep();

    // --- the window and the dialogs ---
    // "カメラ設定" of the settings dialog: the stored defaults.
    void EditCameraDefaults() override;
    // The settings of one camera part.
    void EditCameraPart(TObj& part);
    // Command 65: the part behind camera capture pages.
    void CreateCameraPart(TObj& board);
    // "部品としてカメラを追加": a camera part with its buttons on the board's current part.
    TObj* AddCameraPart(TObj& parent);
    // The live view; its still picture as a new image part, none when cancelled.
    std::unique_ptr<TObj> AddCameraImage();
    // The part shown behind the capture pages of `board`; none when there is none.
    TObj* CapturePagePart(const TObj& board);

    TCaptureClient& Client();
    TCaptureImageF& Dialog();

private:
    void DropCapturePage();

    std::function<std::uint64_t()> window_;
    std::function<void()> serversStarted_;
    std::string serverProgram_;
    std::unique_ptr<TCaptureClient> client_;
    std::unique_ptr<TCaptureImageF> dialog_;
    std::unique_ptr<TAddCameraImageF> liveView_;
    std::unique_ptr<QSocketNotifier> notices_;
    const TObj* captureBoard_ = nullptr;
};

}  // namespace tallisk
