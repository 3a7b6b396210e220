#pragma once
// The window's side of the cameras: the camera part editor and the camera's still pictures of
// the board tools, the settings dialog's camera and recording-format buttons, the capture page
// part behind camera pages, and the end of a camera part's recording (command 39).
#include "kinds/ExeServices.h"
#include "mainwindow/BoardToolNeighbours.h"
#include "mainwindow/SettingsDialogLink.h"

namespace tallisk {

class TMediaInstallation;
class TScreenPartLink;

class TCameraWindowLink final : public TMediaPartEditors, public TSettingsMediaDialogs, public TExeMainWindow {
public:
    TCameraWindowLink(TMediaInstallation& media, TScreenPartLink& placer) : media_(media), placer_(placer) {}

    void InstallInto(platform::ServiceInstallations& services);

    // --- the board tools ---
    void EditCameraPart(TObj& part) override;
    void AddCameraImage() override;
    // --- the settings dialog ---
    void EditRecordingFormat(std::int32_t& format) override;
    void EditCameraDefaults() override;
    // --- execution parts ---
    void EndCameraRecording(TObj& part) override;

    // Command 39: the part's recorded frames become the pages of an image part in its place.
    static void CameraRecordingToImage(TObj& part);

private:
    TMediaInstallation& media_;
    TScreenPartLink& placer_;
};

}  // namespace tallisk
