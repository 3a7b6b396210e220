#pragma once
#include <memory>

#include "platform/ScreenCapture.h"
#include "platform/ScreenPixels.h"
#include "platform/ServiceSlot.h"
#include "platform/DisplayModes.h"
#include "platform/WindowControl.h"

namespace tallisk {

namespace platform {
class QtFileDialogs;
class QtMetafileService;
class QtFileIconService;
class DesktopWindows;
}  // namespace platform

class TFileM;
class TBackgroundBoardUnlock;
class TProgramTempFolder;
class TDropsLink;
class TOpenMenuLink;
class TAnimEffectDM;
class TProgF;
class TExecDM;
class TConnectorFlow;
class TSimMainF;
class TSimMainLinks;
class TSimMainUnitLinks;
class TQzExeRunLink;
class TImageKindServices;
class TExeKindInstallation;
class TTablesInstallation;
class TCursorDM;
class TTableEditorLinks;
class TRecordEditorLink;
class TMainWindowInstallation;
class TBoardEngineInstallation;
class TCommToKXLinkF;
class TTextEditorLink;
class TPartEditorsLink;
class TPrintF;
class TMessageWindowFontLink;
class TDropDialogsF;
class TEditPanelLink;
class TPenPalettes;
class TToolButtonActions;
class TInputDialogServices;
class TTextToTable;
class TRunTextEditor;
class THintSwitch;
class TMyHintWindow;
class TNotAvailableServices;
class TNetWindowF;
class TMediaInstallation;
class TMediaWindowLinks;
class TCameraWindowLink;
class TLinksInstallation;
class TBoardToolAdapter;
class TScreenPartLink;
class TTransferLink;
class TMailLink;
class TSettingsDialogLink;

// The platform's user-interface services the program runs on (Qt's widgets, text, rich text,
// cursors and screens): installed by main() before the engines start.
void InstallQtPlatform();

// What the first board's opening and first frame need and take long to make, made ahead: main()
// runs these on another thread while the start timer waits.  Each is safe beside the main thread.
void SetUpFontsAhead();
void DrawButtonArtAhead();

// The program's engines, made in their start-up order and destroyed in reverse: the block cache,
// the transition engine, the compiler, the script machine with its handlers, the part kinds and
// the run engine.  Then every service implementation of the built subsystems is installed, once,
// in one place.  Made once by main() after the user-interface services are installed.
class TProgramStartup {
public:
    TProgramStartup();
    ~TProgramStartup();
    TProgramStartup(const TProgramStartup&) = delete;
    TProgramStartup& operator=(const TProgramStartup&) = delete;

    // False when the machine has too little memory to run; the error box has been shown.
    bool Ready() const { return ready_; }
    // The run mode's message window.
    TPrintF* PrintF() const { return printF_.get(); }

private:
    std::unique_ptr<TProgramTempFolder> tempFolder_;
    std::unique_ptr<platform::DesktopWindows> desktopWindows_;
    std::unique_ptr<platform::ScreenPixels> screenPixels_;
    std::unique_ptr<platform::WindowControl> windowControl_;
    std::unique_ptr<platform::DisplayModes> displayModes_;
    std::unique_ptr<TFileM> fileM_;
    std::unique_ptr<TAnimEffectDM> animEffect_;
    std::unique_ptr<TProgF> prog_;
    std::unique_ptr<TExecDM> exec_;
    std::unique_ptr<TConnectorFlow> connectorFlow_;
    std::unique_ptr<TMainWindowInstallation> mainWindow_;
    std::unique_ptr<TSimMainF> engine_;
    std::unique_ptr<TSimMainLinks> runLinks_;
    std::unique_ptr<TSimMainUnitLinks> runUnits_;
    std::unique_ptr<TImageKindServices> imageKind_;
    std::unique_ptr<TExeKindInstallation> exeKind_;
    std::unique_ptr<TTablesInstallation> tables_;
    std::unique_ptr<platform::QtMetafileService> metafiles_;
    std::unique_ptr<TBackgroundBoardUnlock> backgroundLock_;
    std::unique_ptr<platform::QtFileIconService> fileIcons_;
    std::unique_ptr<TBoardEngineInstallation> board_;
    std::unique_ptr<TQzExeRunLink> boardRunLink_;
    std::unique_ptr<TBoardToolAdapter> boardTools_;
    std::unique_ptr<platform::ScreenCapture> screenCapture_;
    std::unique_ptr<TScreenPartLink> screenParts_;
    std::unique_ptr<TToolButtonActions> toolButtons_;
    std::unique_ptr<TCommToKXLinkF> hub_;
    std::unique_ptr<TNetWindowF> net_;
    platform::ServiceInstallations services_;
    std::unique_ptr<TCursorDM> cursorDM_;
    std::unique_ptr<TPrintF> printF_;
    std::unique_ptr<TMessageWindowFontLink> printFont_;
    std::unique_ptr<TDropDialogsF> dropDialogs_;
    std::unique_ptr<TEditPanelLink> editPanel_;
    std::unique_ptr<TPenPalettes> penPalettes_;
    std::unique_ptr<TInputDialogServices> inputDialogs_;
    std::unique_ptr<TTextToTable> textToTable_;
    std::unique_ptr<TTableEditorLinks> tableEditors_;
    std::unique_ptr<TRecordEditorLink> recordEditor_;
    std::unique_ptr<TTextEditorLink> textEditors_;
    std::unique_ptr<TPartEditorsLink> partEditors_;
    std::unique_ptr<TRunTextEditor> runTextEditor_;
    std::unique_ptr<platform::QtFileDialogs> fileDialogs_;
    std::unique_ptr<TMyHintWindow> hintWindow_;
    std::unique_ptr<THintSwitch> hints_;
    std::unique_ptr<TLinksInstallation> links_;
    std::unique_ptr<TTransferLink> transfer_;
    std::unique_ptr<TMailLink> mail_;
    std::unique_ptr<TSettingsDialogLink> settingsDialog_;
    std::unique_ptr<TDropsLink> drops_;
    std::unique_ptr<TNotAvailableServices> notAvailable_;
    std::unique_ptr<TOpenMenuLink> openMenu_;
    std::unique_ptr<TMediaInstallation> media_;
    std::unique_ptr<TMediaWindowLinks> mediaWindow_;
    std::unique_ptr<TCameraWindowLink> cameraWindow_;
    bool ready_ = false;
};

}  // namespace tallisk
