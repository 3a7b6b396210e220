/*
 * Connects the settings dialog and the scissors panel to the running main window. One object is
 * installed as two services and is also the dialog's host, so the dialog's questions and requests
 * come back here and are passed on to the window, the network or the media dialogs. Changes of
 * window mode and page kind go another way: the dialog stores them, and they are posted to the
 * window as commands after it closes.
 */
#include "mainwindow/SettingsDialogLink.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

#include "board/BoardNeighbours.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "dialogs/QzExePanel2.h"
#include "kinds/forms/TextEditF.h"
#include "mainwindow/BoardToolNeighbours.h"
#include "mainwindow/EditorFontSize.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/WindowNeighbours.h"
#include "net/forms/NetWindow.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

// The window's deferred commands that carry out the settings dialog's requests.
constexpr std::uint8_t kCommandWindowMode = 33, kCommandPageKind = 64;

}  // namespace

TSettingsDialogLink::TSettingsDialogLink() = default;
// The QPointer is null once the main window has freed the dialog, and deleting null does nothing,
// so the dialog is not freed twice.
TSettingsDialogLink::~TSettingsDialogLink() { delete dialog_.data(); }

void TSettingsDialogLink::InstallInto(platform::ServiceInstallations& services) {
    services.Install<TBoardSettingsDialog>(*this);
    services.Install<TScissorsPanel>(*this);
}

bool TSettingsDialogLink::SettingsDialogShown() { return dialog_ && dialog_->isVisible(); }

void TSettingsDialogLink::ShowSettingsDialog() {
    if (!QzExeDM || !MainForRunF) return;
    if (!dialog_) dialog_ = new TQzExeDialogF(static_cast<TQzExeDialogHost&>(*this), MainForRunF);
    ShowModalTracked(static_cast<FormHandle>(static_cast<QWidget*>(dialog_.data())));
    // The main window, and the dialog with it, can be destroyed during the modal run, so the
    // pointer is checked again before the answers are read. An answer of -1 means that nothing was
    // asked for.
    if (!dialog_) return;
    // What the dialog asked for happens now that it is closed.
    if (dialog_->PendingWindowMode() != -1)
        MainForRunF->PostCommand(0, dialog_->PendingWindowMode(), kCommandWindowMode);
    if (dialog_->PendingPageBackMode() != -1)
        MainForRunF->PostCommand(0, dialog_->PendingPageBackMode(), kCommandPageKind);
}

std::int32_t TSettingsDialogLink::ShowScissorsPanel() {
    TQzExePanel2F& panel = SharedPanel2();
    // The panel is shared, so both values are set again before each run.
    panel.StandaloneProgram = StandaloneProgramMode;
    panel.DocumentPath = DocumentPath;
    return panel.Run(Panel2Scissors);
}

TObj* TSettingsDialogLink::BoardRoot() { return MainForRunF ? MainForRunF->BoardRoot() : nullptr; }

std::int32_t TSettingsDialogLink::WindowMode() { return MainForRunF ? MainForRunF->WindowMode() : 0; }

bool TSettingsDialogLink::OpenMenuShown() { return MainForRunF && MainForRunF->View().OpenMenuShown; }

bool TSettingsDialogLink::OverlayMode() { return MainForRunF && MainForRunF->View().OverlayMode; }

std::vector<TMonitorSize> TSettingsDialogLink::Monitors() { return ScreenMonitorSizes(); }

void TSettingsDialogLink::FitWindowToBoard() {
    if (!MainForRunF || !QzExeDM) return;
    const std::int32_t mode = MainForRunF->WindowMode();
    if (mode == 2) return;
    // The kept window rectangle belongs to the old size: the framed window is placed anew.
    QzExeDM->Settings.WindowRect = {};
    // Sets the mode the window already has; the stored rectangle has to be cleared before this.
    MainForRunF->SetWindowMode(mode);
}

void TSettingsDialogLink::BoardResized() {
    if (MainForRunF) MainForRunF->View().FormResize(MainForRunF->width(), MainForRunF->height());
}

// The qualified name reaches the free function; without it the method would call itself without
// end.
void TSettingsDialogLink::SetEditorFontSize(std::int32_t points) { tallisk::SetEditorFontSize(points); }

void TSettingsDialogLink::SetHintLevel(std::int32_t level) {
    if (MainForRunF) MainForRunF->TakeHintLevel(level);
}

void TSettingsDialogLink::RepublishSharing() {
    // Seekers find the new connection name and listing of a board that serves now.
    if (NetWindow && NetWindow->Net().IsServing()) NetWindow->Net().PublishServerInfo();
}

void TSettingsDialogLink::HoldPeerPages() {
    if (NetWindow) NetWindow->Net().HoldPage();
}

void TSettingsDialogLink::EditDefaultTextStyle() {
    if (!QzExeDM) return;
    TTextEditF editor(MainForRunF);
    // The flag keeps the editor a window of its own even with a parent. Modality has to be set
    // before the editor is shown to take effect.
    editor.setWindowFlag(Qt::Window);
    editor.setWindowModality(Qt::ApplicationModal);
    editor.Edit().SetDefaultAttributesMode(true);
    const QPoint cursor = QCursor::pos();
    editor.OpenFor(nullptr, QzExeDM->DefaultTextStylePart(),
                   IntRect{cursor.x(), cursor.y(), cursor.x(), cursor.y()});
    // Centred on the pointer, 8 pixels inside the work area.
    QRect area =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect();
    // screenAt gives null when the pointer is on no screen; the primary screen's area then stays
    // in use.
    if (QScreen* screen = QGuiApplication::screenAt(cursor)) area = screen->availableGeometry();
    QRect frame(QPoint(), editor.frameGeometry().size());
    frame.moveCenter(cursor);
    const QRect inside = area.adjusted(8, 8, -8, -8);
    // With a work area 1920 wide, `inside` runs from 8 to 1911. An editor 600 wide centred on x =
    // 1900 would start near 1600 and is moved back to 1311. The outer max comes last, so an editor
    // too large for the area keeps its left and top edges in view.
    frame.moveLeft(std::max(inside.left(), std::min(frame.left(), inside.right() - frame.width())));
    frame.moveTop(std::max(inside.top(), std::min(frame.top(), inside.bottom() - frame.height())));
    editor.move(frame.topLeft());
    // Modal: the person's edit ends when the editor closes (its hiding saves the style).
    QEventLoop loop;
    while (editor.isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
}

void TSettingsDialogLink::OpenButtonLayout() { ToolButtonCatalogue().OpenButtonLayout(); }

void TSettingsDialogLink::EditRecordingFormat() {
    // The setting is passed by reference, so the chosen format is written straight into the
    // settings.
    if (QzExeDM) SettingsMediaDialogs().EditRecordingFormat(QzExeDM->Settings.SoundSetting);
}

void TSettingsDialogLink::EditCameraDefaults() { SettingsMediaDialogs().EditCameraDefaults(); }

bool TSettingsDialogLink::AskBoardSize(std::int32_t& width, std::int32_t& height) {
    TObj* root = BoardRoot();
    if (!root) return false;
    IntRect rect{0, 0, width, height};
    // A refusal here leaves `width` and `height` as they came. After an accepted rectangle they
    // hold its size even if the result is false, so the caller has to go by the result.
    if (!BoardToolDialogs().AskPartBounds(*root, 0, rect)) return false;
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    return width > 0 && height > 0;
}

}  // namespace tallisk
