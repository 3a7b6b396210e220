#include "mainwindow/ProgramStartup.h"

#include <QGuiApplication>

#include "board/BoardStartup.h"
#include "board/ButtonArt.h"
#include "board/QzExe.h"
#include "board/QzExeRunLink.h"
#include "common/Globals.h"
#include "container/File.h"
#include "container/TempFolder.h"
#include "dialogs/InputDlgServices.h"
#include "dialogs/QzExePanel.h"
#include "dialogs/QzExePanel3.h"
#include "dialogs/ToolButtonActions.h"
#include "expr/CompilerServices.h"
#include "expr/Prog.h"
#include "files/BoardLock.h"
#include "files/Folders.h"
#include "imaging/Animeffect.h"
#include "imaging/Cursor.h"
#include "kinds/ExeLinks.h"
#include "kinds/ImageObjData.h"
#include "kinds/Kinds.h"
#include "kinds/MetaObjData.h"
#include "kinds/TextObjData.h"
#include "kinds/forms/TextEditF.h"
#include "machine/ConnectorFlow.h"
#include "machine/Exec.h"
#include "machine/ExecServices.h"
#include "machine/MachineStartup.h"
#include "machine/RunCommandServices.h"
#include "mainwindow/BoardToolAdapter.h"
#include "mainwindow/CameraWindowLink.h"
#include "mainwindow/DropsLink.h"
#include "mainwindow/EditPanelLink.h"
#include "mainwindow/EditorFontSize.h"
#include "mainwindow/HintSwitch.h"
#include "mainwindow/HintWindow.h"
#include "mainwindow/KindEditorLinks.h"
#include "mainwindow/MailLink.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowLinks.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/NotAvailable.h"
#include "mainwindow/OpenMenuWindow.h"
#include "mainwindow/PartEditorsLink.h"
#include "mainwindow/ScreenPartLink.h"
#include "mainwindow/SettingsDialogLink.h"
#include "mainwindow/TextEditorLink.h"
#include "mainwindow/TransferLink.h"
#include "mainwindow/WindowNeighbours.h"
#include "media/forms/CameraLinks.h"
#include "media/forms/MediaInstallation.h"
#include "net/LinksStartup.h"
#include "net/forms/NetWindow.h"
#include "parts/Connector.h"
#include "parts/ObjRender.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/Files.h"
#include "platform/qt/QtCursor.h"
#include "platform/qt/QtFileDialogs.h"
#include "platform/qt/QtFileIcons.h"
#include "platform/qt/QtFontSetUp.h"
#include "platform/qt/QtMetafile.h"
#include "platform/qt/QtRichText.h"
#include "platform/qt/QtScreen.h"
#include "platform/qt/QtTextRaster.h"
#include "platform/qt/QtUi.h"
#include "platform/x11/X11DesktopWindows.h"
#include "platform/x11/X11DisplayModes.h"
#include "platform/x11/X11ScreenCapture.h"
#include "platform/x11/X11ScreenPixels.h"
#include "platform/x11/X11WindowControl.h"
#include "recording/BoardRecording.h"
#include "recording/CommToKXLink.h"
#include "recording/RecordingKind.h"
#include "run/RunKeys.h"
#include "run/RunNeighbours.h"
#include "run/RunStartup.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"
#include "run/forms/PrintF.h"
#include "tables/TablesStartup.h"
#include "tables/TextToTable.h"

namespace tallisk {

namespace {

// Away from X no program may read the screen: every pixel reads as none, and the eyedropper says
// it cannot pick a colour there.
class UnreadableScreen final : public platform::ScreenPixels {
public:
    std::optional<std::uint32_t> PixelAt(std::int32_t /*x*/, std::int32_t /*y*/) override {
        return std::nullopt;
    }
};

// What image parts ask of the run engine: animations of imported pictures and the run's step count.
class TRunImageKindServices : public TImageKindServices {
public:
    void StartAnimation(TObj& part) override {
        if (SimMainF) SimMainF->StartAnimation(part, -1, -1, &part);
    }
    std::optional<std::int32_t> RunTickCount() override {
        if (!SimMainF) return std::nullopt;
        return static_cast<std::int32_t>(SimMainF->SimTime);
    }
};

// The run reset applies a visible text editor's edit as its OK would, then closes it.
class TRunTextEditorLinks : public TRunTextEditor {
public:
    explicit TRunTextEditorLinks(TTextEditorLink& link) : link_(link) {}
    bool TextEditorExists() override { return link_.GlobalEditor() != nullptr; }
    bool TextEditorVisible() override { return link_.GlobalEditor() && link_.GlobalEditor()->isVisible(); }
    void ApplyTextEditor() override { link_.ApplyTextEdit(false); }
    void CloseTextEditor() override {
        if (link_.GlobalEditor()) link_.GlobalEditor()->hide();
    }
    void ShowPartInTextEditor(TObj* part) override {
        if (TextEditorVisible()) link_.GlobalEditor()->SetTarget(part);
    }

private:
    TTextEditorLink& link_;
};

}  // namespace

void InstallQtPlatform() {
    platform::InstallQtUi();
    platform::InstallQtTextRaster();
    platform::InstallQtRichText();
    platform::InstallQtCursors();
    platform::InstallQtScreen();
}

void SetUpFontsAhead() { platform::SetUpFonts(); }

void DrawButtonArtAhead() { PrepareButtonArt(); }

// The media's side of the window: the MIDI output follows the volume keys; the cameras make the
// part behind camera pages and turn a camera part's recording into pictures.
class TMediaWindowLinks final : public TWindowMediaServices {
public:
    explicit TMediaWindowLinks(TMediaInstallation& media) : media_(media) {}
    void SetMidiVolume(std::int32_t percent) override { media_.SetMidiVolume(percent); }
    void CreateCameraPart(TObj& board) override { media_.Cameras().CreateCameraPart(board); }
    void CameraRecordingToImage(TObj& part) override { TCameraWindowLink::CameraRecordingToImage(part); }
    TObj* CameraPagePart(const TObj& board) override { return media_.Cameras().CapturePagePart(board); }

private:
    TMediaInstallation& media_;
};

TProgramStartup::TProgramStartup() {
    BaseFolder = ProgramBaseFolder(SettingsFilePath, platform::UserDocumentsFolder());
    tempFolder_ = std::make_unique<TProgramTempFolder>();
    fileM_ = std::make_unique<TFileM>();
    if (fileM_->MemoryTooLow()) return;
    animEffect_ = std::make_unique<TAnimEffectDM>();
    prog_ = std::make_unique<TProgF>();
    exec_ = std::make_unique<TExecDM>();
    StartMachineHandlers();
    connectorFlow_ = std::make_unique<TConnectorFlow>();
    RegisterImageKind();
    RegisterTextKind();
    RegisterDrawnKinds();
    RegisterExeKind();
    RegisterMetaKind();
    mainWindow_ = std::make_unique<TMainWindowInstallation>();
    engine_ = std::make_unique<TSimMainF>();
    runLinks_ = std::make_unique<TSimMainLinks>(*engine_);
    runUnits_ = std::make_unique<TSimMainUnitLinks>(*engine_);
    imageKind_ = std::make_unique<TRunImageKindServices>();
    exeKind_ = std::make_unique<TExeKindInstallation>();
    tables_ = StartTables();
    metafiles_ = std::make_unique<platform::QtMetafileService>();
    backgroundLock_ = std::make_unique<TBackgroundBoardUnlock>();
    fileIcons_ = std::make_unique<platform::QtFileIconService>();
    // The window manager's window list exists only on X.
    if (QGuiApplication::platformName() == "xcb") {
        desktopWindows_ = std::make_unique<platform::X11DesktopWindows>();
        screenPixels_ = std::make_unique<platform::X11ScreenPixels>();
        screenCapture_ = std::make_unique<platform::X11ScreenCapture>();
        windowControl_ = std::make_unique<platform::X11WindowControl>();
        displayModes_ = std::make_unique<platform::X11DisplayModes>();
    } else {
        desktopWindows_ = std::make_unique<platform::UnlistedDesktopWindows>();
        screenPixels_ = std::make_unique<UnreadableScreen>();
        screenCapture_ = std::make_unique<platform::ScreenCaptureNone>();
        windowControl_ = std::make_unique<platform::WindowControlNone>();
        displayModes_ = std::make_unique<platform::DisplayModesNone>();
    }
    // The drawing engine: pen layers, the board view and the board tools.
    board_ = StartBoardEngine();
    boardRunLink_ = std::make_unique<TQzExeRunLink>(board_->Engine());
    // Sound, MIDI, the microphone and movie import; the mixer reads the window's volume.
    media_ = std::make_unique<TMediaInstallation>(
        [] { return MainForRunF ? MainForRunF->Keys().VolumeCell : 100; }, ForwardEditorKey);
    boardTools_ = std::make_unique<TBoardToolAdapter>(board_->Engine(), *media_);
    screenParts_ = std::make_unique<TScreenPartLink>(board_->Engine(), *screenCapture_);
    fileDialogs_ = std::make_unique<platform::QtFileDialogs>();
    hints_ = std::make_unique<THintSwitch>();
    hintWindow_ = std::make_unique<TMyHintWindow>();
    hints_->UseHintWindow(hintWindow_.get());

    // Every service interface has one owner, and each owner's implementation is installed here,
    // once, in this order; the destructor takes them out in reverse.  Interfaces whose owner is
    // not built yet get their "not available" implementation last.
    services_.Install<TProgServices>(prog_->PartServices());
    services_.Install<TMachineServices>(exec_->PartServices());
    services_.Install<TValDataServices>(exec_->ValueServices());
    services_.Install<TConnectorFlowHooks>(*connectorFlow_);
    mainWindow_->InstallInto(services_);
    services_.Install<TSimMainServices>(*runLinks_);
    services_.Install<TCompilerRunEngine>(*runLinks_);
    services_.Install<TMachineRunEngine>(*runLinks_);
    services_.Install<TCommandRunEngine>(*runLinks_);
    services_.Install<TDrawStampService>(*runLinks_);
    services_.Install<TRunViewServices>(*runLinks_);
    services_.Install<TSimMainUnits>(*runUnits_);
    services_.Install<TImageKindServices>(*imageKind_);
    exeKind_->InstallInto(services_);
    tables_->InstallInto(services_);
    services_.Install<platform::MetafileService>(*metafiles_);
    services_.Install<TBackgroundBoardLock>(*backgroundLock_);
    services_.Install<platform::FileIconService>(*fileIcons_);
    services_.Install<platform::DesktopWindows>(*desktopWindows_);
    services_.Install<platform::ScreenPixels>(*screenPixels_);
    services_.Install<platform::WindowControl>(*windowControl_);
    services_.Install<platform::DisplayModes>(*displayModes_);
    services_.Install<platform::ScreenCapture>(*screenCapture_);
    board_->InstallInto(services_);
    services_.Install<TRunBoard>(*boardRunLink_);
    services_.Install<TRunKeyBoard>(*boardRunLink_);
    boardTools_->InstallInto(services_);
    services_.Install<TScreenPartMakers>(*screenParts_);
    toolButtons_ = std::make_unique<TToolButtonActions>();
    toolButtons_->InstallInto(services_);
    services_.Install<platform::FileDialogs>(*fileDialogs_);
    services_.Install<platform::HintService>(*hints_);
    InstallRecordingKind(services_);
    media_->InstallInto(services_);
    mediaWindow_ = std::make_unique<TMediaWindowLinks>(*media_);
    services_.Install<TWindowMediaServices>(*mediaWindow_);
    // The camera servers know this instance by its main window's number.
    media_->Cameras().SetWindow(
        [] { return MainForRunF ? static_cast<std::uint64_t>(MainForRunF->winId()) : 0; });
    cameraWindow_ = std::make_unique<TCameraWindowLink>(*media_, *screenParts_);
    cameraWindow_->InstallInto(services_);
    // The change hub comes after every other long-lived engine: it reads the drawing engine.
    hub_ = std::make_unique<TCommToKXLinkF>(&board_->Engine());
    services_.Install<TChangeHub>(*hub_);
    services_.Install<TRecorderHub>(*hub_);
    // The board sharing: its engine and window, after the change hub it sends from.
    net_ = std::make_unique<TNetWindowF>(board_->Engine().Settings);
    net_->InstallInto(services_);
    services_.Install<TRunChangeHub>(*hub_);
    services_.Install<TBoardRecordingServices>(hub_->BoardRecorder());
    services_.Install<TBoardRecordingControl>(hub_->BoardRecorder());
    // The text editor reports its edits to the change hub.
    textEditors_ = std::make_unique<TTextEditorLink>();
    services_.Install<TWindowEditors>(*textEditors_);
    runTextEditor_ = std::make_unique<TRunTextEditorLinks>(*textEditors_);
    services_.Install<TRunTextEditor>(*runTextEditor_);
    // The part editors: information window, part search and the other editors of parts.
    partEditors_ = std::make_unique<TPartEditorsLink>();
    partEditors_->InstallInto(services_);
    // The message window takes every line printed during a run.
    printF_ = std::make_unique<TPrintF>(*engine_);
    runUnits_->SetMessageWindow(printF_.get());
    services_.Install<TRunPause>(*printF_);
    services_.Install<TMessageLines>(*printF_);
    printFont_ = std::make_unique<TMessageWindowFontLink>(printF_);
    services_.Install<TMessageWindowFont>(*printFont_);
    // The add/replace panel asks what becomes of dropped files.
    dropDialogs_ = std::make_unique<TDropDialogsF>();
    services_.Install<TDropDialogs>(*dropDialogs_);
    boardTools_->UsePanel(*dropDialogs_);
    // The same panel opens at a clicked part, for a new board and at the end of a board recording.
    editPanel_ = std::make_unique<TEditPanelLink>(board_->Engine(), *dropDialogs_);
    editPanel_->InstallInto(services_);
    // The pen palette answers a second press on the active pen or the eraser.
    penPalettes_ = std::make_unique<TPenPalettes>();
    services_.Install<TPenPanel>(*penPalettes_);
    // The input, progress, size and hint dialogs and the page list.
    inputDialogs_ = std::make_unique<TInputDialogServices>();
    inputDialogs_->InstallInto(services_);
    // Text parts become tables: from the run-mode keys and from the text editor's calculation.
    textToTable_ = std::make_unique<TTextToTable>();
    tableEditors_ = std::make_unique<TTableEditorLinks>();
    services_.Install<TTablePartEditors>(*tableEditors_);
    recordEditor_ = std::make_unique<TRecordEditorLink>();
    services_.Install<TRecordingPartEditor>(*recordEditor_);
    services_.Install<TRunTextToTable>(*textToTable_);
    services_.Install<TValueParts>(*textToTable_);
    cursorDM_ = std::make_unique<TCursorDM>();
    links_ = std::make_unique<TLinksInstallation>();
    links_->InstallInto(services_);
    // The settings dialog and the multi-panel dialog's scissors panel.
    settingsDialog_ = std::make_unique<TSettingsDialogLink>();
    settingsDialog_->InstallInto(services_);
    // Last, what the program cannot do yet: every owner not built tells the user so.
    transfer_ = std::make_unique<TTransferLink>();
    transfer_->InstallInto(services_);
    // Drops from other programs and parts dragged out to them.
    drops_ = std::make_unique<TDropsLink>();
    drops_->InstallInto(services_);
    // The board list: its launchers' road and the operations on its tiles.
    openMenu_ = std::make_unique<TOpenMenuLink>();
    services_.Install<TExeOpenMenu>(*openMenu_);
    services_.Install<TOpenMenuDialogs>(*openMenu_);
    // The sharing window's mail button.
    mail_ = std::make_unique<TMailLink>();
    services_.Install<TWindowMail>(*mail_);
    notAvailable_ = std::make_unique<TNotAvailableServices>();
    notAvailable_->InstallInto(services_);
    ready_ = true;
}

TProgramStartup::~TProgramStartup() {
    links_->Stop();
    cursorDM_.reset();
    // The message window goes before the run engine it acts on, its slots emptied first.
    platform::SlotOf<TRunPause>().installed = nullptr;
    platform::SlotOf<TMessageLines>().installed = nullptr;
    runUnits_->SetMessageWindow(nullptr);
    printF_.reset();
    // The run engine goes while every service still stands: parts it holds for deletion reach
    // them as they go.  Then the services come out, and the other engines go in reverse order.
    engine_.reset();
    services_.RemoveAll();
    notAvailable_.reset();
    openMenu_.reset();
    settingsDialog_.reset();
    mail_.reset();
    drops_.reset();
    transfer_.reset();
    toolButtons_.reset();
    mediaWindow_.reset();
    cameraWindow_.reset();
    media_.reset();
    links_.reset();
    editPanel_.reset();
    penPalettes_.reset();
    dropDialogs_.reset();
    inputDialogs_.reset();
    printFont_.reset();
    runTextEditor_.reset();
    partEditors_.reset();
    textEditors_.reset();
    net_.reset();
    hub_.reset();
    hints_.reset();
    fileDialogs_.reset();
    boardRunLink_.reset();
    screenParts_.reset();
    screenCapture_.reset();
    board_.reset();
    fileIcons_.reset();
    metafiles_.reset();
    tables_.reset();
    exeKind_.reset();
    imageKind_.reset();
    textToTable_.reset();
    tableEditors_.reset();
    recordEditor_.reset();
    runUnits_.reset();
    runLinks_.reset();
    mainWindow_.reset();
    connectorFlow_.reset();
    exec_.reset();
    prog_.reset();
    animEffect_.reset();
    fileM_.reset();
    // After the file module: its launch thread may still be looking for a folder window.
    desktopWindows_.reset();
    screenPixels_.reset();
    windowControl_.reset();
    displayModes_.reset();
}

}  // namespace tallisk
