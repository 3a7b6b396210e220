/*
 * Registers one object with the window's services for three camera interfaces and passes their
 * calls on. Edit requests go straight to the media installation, and a new still picture is handed
 * to the placer. The end of a recording is only queued, as command 39; CameraRecordingToImage does
 * the conversion later, when that command is executed. Code that needs the main window checks that
 * it exists and otherwise does nothing.
 */
#include "mainwindow/CameraWindowLink.h"

#include "kinds/ExeObjData.h"
#include "kinds/ImageObjData.h"
#include "mainwindow/CommandQueue.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/ScreenPartLink.h"
#include "media/forms/CameraLinks.h"
#include "media/forms/MediaInstallation.h"
#include "parts/Obj.h"
#include "parts/Services.h"

namespace tallisk {

namespace {
constexpr std::uint8_t kCameraRecordingCommand = 39;
}  // namespace

void TCameraWindowLink::InstallInto(platform::ServiceInstallations& services) {
    services.Install<TMediaPartEditors>(*this);
    services.Install<TSettingsMediaDialogs>(*this);
    services.Install<TExeMainWindow>(*this);
    // A server instance starting over the see-through board would leave the board behind it.
    media_.Cameras().SetServersStarted([] {
        if (MainForRunF && MainForRunF->OverlayModeOn()) MainForRunF->BringAboveOtherWindows();
    });
}

void TCameraWindowLink::EditCameraPart(TObj& part) { media_.Cameras().EditCameraPart(part); }

void TCameraWindowLink::AddCameraImage() {
    if (std::unique_ptr<TObj> still = media_.Cameras().AddCameraImage()) placer_.Place(std::move(still), nullptr);
}

void TCameraWindowLink::EditRecordingFormat(std::int32_t& format) {
    if (TObj* board = MainForRunF ? MainForRunF->BoardRoot() : nullptr) media_.EditRecordingFormat(*board, format);
}

void TCameraWindowLink::EditCameraDefaults() { media_.Cameras().EditCameraDefaults(); }

void TCameraWindowLink::EndCameraRecording(TObj& part) {
    if (MainForRunF) MainForRunF->View().PostCommand(0, PartArgument(&part), kCameraRecordingCommand);
}

void TCameraWindowLink::CameraRecordingToImage(TObj& part) {
    auto* data = dynamic_cast<TExeObjData*>(part.KindData.get());
    // Without a parent the copy has no place to go, and without both lists there are no frames to
    // load.
    if (!data || !part.Parent || !data->FrameTicks || !data->FrameSizes) return;
    ChangeHub().NotifyObjReplaced(&part, nullptr, -1, nullptr);
    const double scaleX = part.ScaleX, scaleY = part.ScaleY;
    // The lists leave the part before it is copied and stay alive here until the image has loaded
    // from them.
    const std::unique_ptr<std::vector<std::int32_t>> ticks = std::move(data->FrameTicks);
    const std::unique_ptr<std::vector<std::int32_t>> sizes = std::move(data->FrameSizes);
    auto* copy = new TObj(part.Parent, part, true, 0x8000);
    while (!copy->Children.empty()) copy->Children.back()->RemoveFromParent(-1, nullptr);
    // The image cast below can succeed only after the kind has changed.
    copy->ChangeKind(KindImage, nullptr);
    if (auto* image = dynamic_cast<TImageObjData*>(copy->KindData.get()))
        image->LoadCameraRecording(*ticks, *sizes, nullptr);
    ChangeHub().NotifyObjReplaced(nullptr, copy, -1, nullptr);
    part.RemoveFromParent(-3, nullptr);
    copy->SetScaleXFrom(nullptr, &scaleX);
    copy->SetScaleYFrom(nullptr, &scaleY);
}

}  // namespace tallisk
