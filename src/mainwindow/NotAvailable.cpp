#include "mainwindow/NotAvailable.h"

#include <set>

#include "common/MsgBox.h"
#include "expr/ExpressionExport.h"
#include "kinds/ExeServices.h"
#include "kinds/TextObjData.h"
#include "machine/BoardCommandServices.h"
#include "machine/ExecServices.h"
#include "machine/RunCommandServices.h"
#include "parts/ObjRender.h"
#include "parts/Services.h"
#include "recording/RecordingNeighbours.h"
#include "run/RunNeighbours.h"
#include "tables/TableServices.h"

namespace tallisk {

void TellNotAvailable(const std::string& function) {
    ShowInfoBox("「" + function + "」は、まだ使用出来ません。");
}

namespace {

// One class per interface whose owner is not built yet, each naming the function the user tried.

// --- owners of the lower folders' interfaces ---

// The box once per program run, for functions that a board's pages and scripts reach again and
// again (a sound on every page, a fetch in every step).
class TToldOnce {
public:
    void Tell(const std::string& function) {
        if (told_.insert(function).second) TellNotAvailable(function);
    }

private:
    std::set<std::string> told_;
};

// The base of the implementations that tell once.
class TTellsOnce {
public:
    explicit TTellsOnce(TToldOnce& once) : once_(once) {}

protected:
    void TellOnce(const std::string& function) { once_.Tell(function); }

private:
    TToldOnce& once_;
};

// The part information window, the animation settings window and their script and run-engine
// entries: no window exists, so nothing is shown or refreshed.
class TNoInfoWindow final : public TCommandInfoWindow::None,
                            public TMachineInfoWindow::None,
                            public TRunEditors::None {};

// The media: sound, MIDI and the camera dialog.  A page that starts a sound or a MIDI part says
// once that it cannot play.
class TNoMedia final : public TRunMedia::None, private TTellsOnce {
public:
    using TTellsOnce::TTellsOnce;
    void StartSoundPlayback(TObj& /*part*/) override { TellOnce("サウンドの再生"); }
    void StartMidiPlayback(TObj& /*part*/) override { TellOnce("MIDIの再生"); }
};

// The microphone that recording parts record sound with: recordings go on without sound.
class TNoRecordingSound final : public TRecordingMedia::None {};

// The camera client and the camera recording of execution parts.
class TNoCamera final : public TExeCameraClient, public TExeMainWindow, private TTellsOnce {
public:
    using TTellsOnce::TTellsOnce;
    void HandleCameraObj(std::int32_t code, TExeObjData& /*data*/) override {
        // Code 1 connects a camera part: the one a person meets.
        if (code == 1) TellOnce("カメラ");
    }
    void EndCameraRecording(TObj& /*part*/) override { TellOnce("カメラ録画の画像化"); }
};

// The serial ports of execution parts and the run engine's serial step.
class TNoSerial final : public TExeSerialModule, public TRunSerial::None, private TTellsOnce {
public:
    using TTellsOnce::TTellsOnce;
    void OpenPort(TObj& /*part*/, const std::string& /*portText*/) override { TellOnce("シリアル通信"); }
    void ClosePort(TObj& /*part*/) override {}
    void QueueTextByte(TObj& /*part*/) override {}
};

// The board sharing on the class network: no peers, nothing sent or received.  A part message that
// asks the sharing to send, fetch or connect says once that it cannot.
class TNoSharing final : public TNetServices::None,
                         public TExeSharing::None,
                         public TTextShareServices::None,
                         public TRecordingNet::None,
                         public TRunSharing,
                         private TTellsOnce {
public:
    using TTellsOnce::TTellsOnce;
    TSharingResult RequestSend(TObj& /*part*/, const std::string& /*text*/) override { return Refuse(); }
    TSharingResult RequestReceive(TObj& /*part*/, const std::string& /*text*/) override { return Refuse(); }
    TSharingResult RequestConnect(TObj& /*part*/, const std::string& /*text*/) override { return Refuse(); }
    bool Sharing() override { return false; }
    bool KnownPeer(const std::string& /*address*/, std::int32_t /*port*/) override { return false; }

private:
    TSharingResult Refuse() {
        TellOnce("ボードの共有");
        return TSharingResult::Refused;
    }
};

// The web fetches of scripts.
class TNoScriptHttp final : public TScriptHttp, private TTellsOnce {
public:
    using TTellsOnce::TTellsOnce;
    void ScriptHttpGet(TObj& /*part*/, const std::string& /*url*/,
                       const THttpFetchLimits& /*limits*/) override {
        TellOnce("Webからのデータ取得");
    }
};

// The page list window: it never exists.
class TNoPageList final : public TPageListServices::None {};

// The window's page kinds and window modes: plain pages in a plain window, no overlay, no mouse
// check beyond the window's own, no presentation link and no remote-control port.
class TNoWindowModes final : public TPageKindServices::None,
                             public TWindowModeServices::None,
                             public TPresentationLink::None,
                             public TRemoteControl::None {};

// The board recording of the record button: nothing is armed or recorded.
class TNoBoardRecording final : public TBoardRecordingServices::None {};

// The board popup menu: no menu holds a pause item to check.
class TNoBoardMenu final : public TRunBoardMenu::None {};

// The on-screen keypad that a tapped table cell opens.
class TNoKeypad final : public TTableKeypad, private TTellsOnce {
public:
    using TTellsOnce::TTellsOnce;
    void ShowKeypad(TObj& /*part*/, std::int32_t /*kind*/) override { TellOnce("画面キーパッド"); }
};

// The tool-button layout dialog's script operations ("Tool" with a button key) and command 85.
class TNoToolButtonDialog final : public TToolButtonDialog, private TTellsOnce {
public:
    using TTellsOnce::TTellsOnce;
    void ShowToolByKey(const std::string& /*key*/) override { Tell(); }
    void SetPenTypeByKey(const std::string& /*key*/, const std::string& /*text*/) override { Tell(); }
    void SetPenSizeByKey(const std::string& /*key*/, const std::string& /*text*/) override { Tell(); }
    void SetPenColorByKey(const std::string& /*key*/, const std::string& /*text*/) override { Tell(); }
    void PressToolByKey(const std::string& /*key*/) override { Tell(); }

private:
    void Tell() { TellOnce("スクリプトからの道具ボタン操作"); }
};

// The file dialogs of the expression export and import: reached only through those commands,
// which say themselves that they are not available; a dialog answers as cancelled.
class TNoExpressionFileDialogs final : public TExpressionFileDialogs::None {};

}  // namespace

struct TNotAvailableServices::Implementations {
    TToldOnce once;
    TNoInfoWindow infoWindow;
    TNoMedia media{once};
    TNoRecordingSound recordingSound;
    TNoCamera camera{once};
    TNoSerial serial{once};
    TNoSharing sharing{once};
    TNoScriptHttp scriptHttp{once};
    TNoPageList pageList;
    TNoWindowModes windowModes;
    TNoBoardRecording boardRecording;
    TNoBoardMenu boardMenu;
    TNoKeypad keypad{once};
    TNoToolButtonDialog toolButtonDialog{once};
    TNoExpressionFileDialogs expressionFileDialogs;
};

TNotAvailableServices::TNotAvailableServices() : impl_(std::make_unique<Implementations>()) {}

TNotAvailableServices::~TNotAvailableServices() = default;

void TNotAvailableServices::InstallInto(platform::ServiceInstallations& services) {
    Implementations& i = *impl_;
    services.Install<TCommandInfoWindow>(i.infoWindow);
    services.Install<TMachineInfoWindow>(i.infoWindow);
    services.Install<TRunEditors>(i.infoWindow);
    services.Install<TRunMedia>(i.media);
    services.Install<TRecordingMedia>(i.recordingSound);
    services.Install<TExeCameraClient>(i.camera);
    services.Install<TExeMainWindow>(i.camera);
    services.Install<TExeSerialModule>(i.serial);
    services.Install<TRunSerial>(i.serial);
    services.Install<TNetServices>(i.sharing);
    services.Install<TExeSharing>(i.sharing);
    services.Install<TTextShareServices>(i.sharing);
    services.Install<TRecordingNet>(i.sharing);
    services.Install<TRunSharing>(i.sharing);
    services.Install<TScriptHttp>(i.scriptHttp);
    services.Install<TPageListServices>(i.pageList);
    services.Install<TPageKindServices>(i.windowModes);
    services.Install<TWindowModeServices>(i.windowModes);
    services.Install<TPresentationLink>(i.windowModes);
    services.Install<TRemoteControl>(i.windowModes);
    services.Install<TBoardRecordingServices>(i.boardRecording);
    services.Install<TRunBoardMenu>(i.boardMenu);
    services.Install<TTableKeypad>(i.keypad);
    services.Install<TToolButtonDialog>(i.toolButtonDialog);
    services.Install<TExpressionFileDialogs>(i.expressionFileDialogs);
}

}  // namespace tallisk
