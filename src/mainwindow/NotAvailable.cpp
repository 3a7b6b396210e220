#include "mainwindow/NotAvailable.h"

#include <set>

#include "board/BoardNeighbours.h"
#include "board/BoardWindow.h"
#include "common/FormServices.h"
#include "common/MsgBox.h"
#include "dialogs/QzNew.h"
#include "files/BoardLock.h"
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

// The board dialogs: page edit.
class TBoardDialogsNotAvailable final : public TBoardDialogServices {
public:
    bool EditPages(std::int32_t&, std::int32_t&, std::int32_t&, std::int32_t&) override {
        TellNotAvailable("ページ編集");
        return false;
    }
};

// The camera capture behind a capture page: no capture runs.
class TBoardMediaNotAvailable final : public TBoardMediaServices {
public:
    bool CameraCaptureLive() override { return false; }
    void CaptureIntoPage() override { TellNotAvailable("カメラ"); }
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

// The settings dialog's recording-format and camera buttons.
class TSettingsMediaNotAvailable final : public TSettingsMediaDialogs {
public:
    void EditRecordingFormat(std::int32_t&) override { TellNotAvailable("録音設定"); }
    void EditCameraDefaults() override { TellNotAvailable("カメラ設定"); }
};

// The media's part editors and makers.
class TMediaPartEditorsNotAvailable final : public TMediaPartEditors {
public:
    void EditCameraPart(TObj&) override { TellNotAvailable("カメラの設定"); }
    void AddCameraImage() override { TellNotAvailable("カメラ画像の追加"); }
};

// The board dialogs of the main window: the page list.
class TWindowDialogsNotAvailable final : public TWindowDialogs {
public:
    void TogglePageList() override { TellNotAvailable("ページ一覧"); }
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

// The window's page kinds: plain pages in a plain window, no presentation link and no
// remote-control port.
class TNoWindowModes final : public TPageKindServices::None,
                             public TPresentationLink::None,
                             public TRemoteControl::None {};

// The board popup menu: no menu holds a pause item to check.
class TNoBoardMenu final : public TRunBoardMenu::None {};

}  // namespace

struct TNotAvailableServices::Implementations {
    TBoardDialogsNotAvailable boardDialogs;
    TBoardMediaNotAvailable boardMedia;
    TBoardLockNotAvailable boardLock;
    TBoardToolDialogsNotAvailable toolDialogs;
    TMediaPartEditorsNotAvailable mediaEditors;
    TSettingsMediaNotAvailable settingsMedia;
    TWindowDialogsNotAvailable windowDialogs;
    THintWindowNotAvailable hintWindow;
    TCommonDialogsNotAvailable commonDialogs;
    TToldOnce once;
    TNoCamera camera{once};
    TNoPageList pageList;
    TNoWindowModes pageAndWindowModes;
    TNoBoardMenu boardMenu;
};

TNotAvailableServices::TNotAvailableServices() : impl_(std::make_unique<Implementations>()) {}

TNotAvailableServices::~TNotAvailableServices() = default;

void TNotAvailableServices::InstallInto(platform::ServiceInstallations& services) {
    Implementations& n = *impl_;
    InstallUnlessOwned<TBoardDialogServices>(services, n.boardDialogs);
    InstallUnlessOwned<TBoardMediaServices>(services, n.boardMedia);
    InstallUnlessOwned<TBoardLockPrompt>(services, n.boardLock);
    InstallUnlessOwned<TBoardToolDialogs>(services, n.toolDialogs);
    InstallUnlessOwned<TMediaPartEditors>(services, n.mediaEditors);
    InstallUnlessOwned<TSettingsMediaDialogs>(services, n.settingsMedia);
    InstallUnlessOwned<TWindowDialogs>(services, n.windowDialogs);
    InstallUnlessOwned<THintWindowFont>(services, n.hintWindow);
    InstallUnlessOwned<TCommonDialogs>(services, n.commonDialogs);
    InstallUnlessOwned<TExeCameraClient>(services, n.camera);
    InstallUnlessOwned<TExeMainWindow>(services, n.camera);
    InstallUnlessOwned<TPageListServices>(services, n.pageList);
    InstallUnlessOwned<TPageKindServices>(services, n.pageAndWindowModes);
    InstallUnlessOwned<TPresentationLink>(services, n.pageAndWindowModes);
    InstallUnlessOwned<TRemoteControl>(services, n.pageAndWindowModes);
    InstallUnlessOwned<TRunBoardMenu>(services, n.boardMenu);
}

}  // namespace tallisk
