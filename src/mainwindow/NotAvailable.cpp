#include "mainwindow/NotAvailable.h"

#include <set>

#include "board/BoardNeighbours.h"
#include "board/BoardWindow.h"
#include "board/ToolPanels.h"
#include "common/FormServices.h"
#include "common/MsgBox.h"
#include "dialogs/QzNew.h"
#include "files/BoardLock.h"
#include "files/Import.h"
#include "kinds/ExeServices.h"
#include "kinds/TextObjData.h"
#include "machine/BoardCommandServices.h"
#include "machine/ExecServices.h"
#include "machine/RunCommandServices.h"
#include "mainwindow/BoardToolNeighbours.h"
#include "mainwindow/EditorFontSize.h"
#include "mainwindow/WindowNeighbours.h"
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
// Queries answer as the missing function's own greyed-out road does, and what the program calls
// by itself (between steps, after a compile, on every page turn) stays quiet: no box every tick.

// The board dialogs: button layout, settings, page edit and the edit panel's part commands.
class TBoardDialogsNotAvailable final : public TBoardDialogServices {
public:
    // The custom buttons of the layout dialog draw as empty buttons without a hint.
    std::string RenderCustomButton(std::int32_t, TImg&) override { return {}; }
    void ShowButtonConfig(std::int32_t, std::int32_t, std::int32_t, const TImg*) override {
        TellNotAvailable("ボタン配置");
    }
    bool SettingsDialogShown() override { return false; }
    void ShowSettingsDialog() override { TellNotAvailable("設定"); }
    bool EditPages(std::int32_t&, std::int32_t&, std::int32_t&, std::int32_t&) override {
        TellNotAvailable("ページ編集");
        return false;
    }
    void RunObjMenuCommand(TObj&, std::int32_t) override { TellNotAvailable("部品の操作の切替え"); }
};

// The camera capture behind a capture page: no capture runs.
class TBoardMediaNotAvailable final : public TBoardMediaServices {
public:
    bool CameraCaptureLive() override { return false; }
    void CaptureIntoPage() override { TellNotAvailable("カメラ"); }
};

// A part dragged out of the board.
class TDragOutNotAvailable final : public TWindowPartDragOut {
public:
    void BeginPartDragOut(TObj&) override { TellNotAvailable("部品の受け渡し"); }
};

// The board password: a board that asks for one is refused.
class TBoardLockNotAvailable final : public TBoardLockPrompt {
public:
    bool AskPassword(const std::string&, std::string&) override {
        TellNotAvailable("ﾊﾟｽﾜｰﾄﾞ入力");
        return false;
    }
};

// The board tools' dialogs: the size dialog.
class TBoardToolDialogsNotAvailable final : public TBoardToolDialogs {
public:
    bool AskPartBounds(TObj&, std::intptr_t, IntRect&) override {
        TellNotAvailable("サイズの変更");
        return false;
    }
};

// The tool settings panels: a second press on a tool's button says that its panel is missing, and
// the tool stays as it was.
class TPenPanelNotAvailable final : public TPenPanel {
public:
    void ShowPenPanel(TPenPanelValues& values) override {
        TellNotAvailable(values.EraserMode ? "消しゴムの設定パネル" : "ペンの設定パネル");
        values.Result = -1;
    }
};
class TScissorsPanelNotAvailable final : public TScissorsPanel {
public:
    std::int32_t ShowScissorsPanel() override {
        TellNotAvailable("はさみの設定パネル");
        return -1;
    }
};

// The media's part editors and makers.
class TMediaPartEditorsNotAvailable final : public TMediaPartEditors {
public:
    void EditCameraPart(TObj&) override { TellNotAvailable("カメラの設定"); }
    void AddScreenPart(std::int32_t, bool) override { TellNotAvailable("画面"); }
    void AddCameraImage() override { TellNotAvailable("カメラ画像の追加"); }
};

// The board dialogs of the main window: the edit panel, the page list, the button layout.
class TWindowDialogsNotAvailable final : public TWindowDialogs {
public:
    void ShowEditPanelAt(TObj&, std::int32_t, std::int32_t) override { TellNotAvailable("編集パネル"); }
    void TogglePageList() override { TellNotAvailable("ページ一覧"); }
    void ShowRunModeEditPanel() override { TellNotAvailable("新規"); }
    void OpenButtonLayout(std::intptr_t) override { TellNotAvailable("ボタン配置"); }
    // After a snapshot the page list would show it again: no list is open.
    void RefreshAfterSnapshot() override {}
    void ShowOpenMenuPopup(TObj&) override { TellNotAvailable("メニュー"); }
};

// The hint window: no window takes its font.
class THintWindowNotAvailable final : public THintWindowFont {
public:
    void SetMemoFontHeight(std::int32_t) override {}
};

// The progress and input dialogs: long work runs without a progress dialog; asking for a name or
// value says that the dialog is missing and counts as cancelled.
class TCommonDialogsNotAvailable final : public TCommonDialogs {
public:
    ProgressDialog* Progress() override { return nullptr; }
    InputDialogResult RunInputDialog(const std::string& caption, const std::string& initial,
                                     const std::string&) override {
        TellNotAvailable(caption.empty() ? "入力" : caption);
        return {initial, false};
    }
};

// Each entry stands in only where no owner installed its own implementation before.
template <class T>
void InstallUnlessOwned(platform::ServiceInstallations& services, std::type_identity_t<T>& implementation) {
    if (!platform::SlotOf<T>().installed) services.Install<T>(implementation);
}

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

// The page list window: it never exists.
class TNoPageList final : public TPageListServices::None {};

// No remote-control port.
class TNoRemoteControl final : public TRemoteControl::None {};

// The record-end panel: a board recording is saved as a recording file without asking.
class TNoRecordEndPanel final : public TRecordEndPanel::None {};

// The board popup menu: no menu holds a pause item to check.
class TNoBoardMenu final : public TRunBoardMenu::None {};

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

}  // namespace

struct TNotAvailableServices::Implementations {
    TBoardDialogsNotAvailable boardDialogs;
    TBoardMediaNotAvailable boardMedia;
    TDragOutNotAvailable dragOut;
    TBoardLockNotAvailable boardLock;
    TBoardToolDialogsNotAvailable toolDialogs;
    TPenPanelNotAvailable penPanel;
    TScissorsPanelNotAvailable scissorsPanel;
    TMediaPartEditorsNotAvailable mediaEditors;
    TWindowDialogsNotAvailable windowDialogs;
    THintWindowNotAvailable hintWindow;
    TCommonDialogsNotAvailable commonDialogs;
    TToldOnce once;
    TNoCamera camera{once};
    TNoPageList pageList;
    TNoRemoteControl remoteControl;
    TNoRecordEndPanel recordEndPanel;
    TNoBoardMenu boardMenu;
    TNoToolButtonDialog toolButtonDialog{once};
};

TNotAvailableServices::TNotAvailableServices() : impl_(std::make_unique<Implementations>()) {}

TNotAvailableServices::~TNotAvailableServices() = default;

void TNotAvailableServices::InstallInto(platform::ServiceInstallations& services) {
    Implementations& n = *impl_;
    InstallUnlessOwned<TBoardDialogServices>(services, n.boardDialogs);
    InstallUnlessOwned<TBoardMediaServices>(services, n.boardMedia);
    InstallUnlessOwned<TWindowPartDragOut>(services, n.dragOut);
    InstallUnlessOwned<TBoardLockPrompt>(services, n.boardLock);
    InstallUnlessOwned<TBoardToolDialogs>(services, n.toolDialogs);
    InstallUnlessOwned<TPenPanel>(services, n.penPanel);
    InstallUnlessOwned<TScissorsPanel>(services, n.scissorsPanel);
    InstallUnlessOwned<TMediaPartEditors>(services, n.mediaEditors);
    InstallUnlessOwned<TWindowDialogs>(services, n.windowDialogs);
    InstallUnlessOwned<THintWindowFont>(services, n.hintWindow);
    InstallUnlessOwned<TCommonDialogs>(services, n.commonDialogs);
    InstallUnlessOwned<TExeCameraClient>(services, n.camera);
    InstallUnlessOwned<TExeMainWindow>(services, n.camera);
    InstallUnlessOwned<TPageListServices>(services, n.pageList);
    InstallUnlessOwned<TRemoteControl>(services, n.remoteControl);
    InstallUnlessOwned<TRecordEndPanel>(services, n.recordEndPanel);
    InstallUnlessOwned<TRunBoardMenu>(services, n.boardMenu);
    InstallUnlessOwned<TToolButtonDialog>(services, n.toolButtonDialog);
}

}  // namespace tallisk
