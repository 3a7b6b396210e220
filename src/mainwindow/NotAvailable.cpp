#include "mainwindow/NotAvailable.h"

#include "board/BoardNeighbours.h"
#include "board/BoardWindow.h"
#include "common/FormServices.h"
#include "common/MsgBox.h"
#include "dialogs/QzNew.h"
#include "files/BoardLock.h"
#include "files/Import.h"
#include "files/Save.h"
#include "mainwindow/EditorFontSize.h"
#include "mainwindow/WindowNeighbours.h"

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

// The part editors: the part information and part search windows.
class TBoardEditorsNotAvailable final : public TBoardEditorServices {
public:
    void TogglePartInfo(TObj*) override { TellNotAvailable("部品情報"); }
    void ShowPartSearch(bool) override { TellNotAvailable("部品検索"); }
};

// The camera capture behind a capture page: no capture runs.
class TBoardMediaNotAvailable final : public TBoardMediaServices {
public:
    bool CameraCaptureLive() override { return false; }
    void CaptureIntoPage() override { TellNotAvailable("カメラ"); }
};

// The window modes: no overlay and no slide show run; page snapshots are made by the program.
class TWindowModesNotAvailable final : public TBoardWindowModes, public TWindowModeCommands {
public:
    bool TransparentMode() override { return false; }
    void RefreshOverlayPicture() override {}
    std::uint32_t MinimumPixelValue() override { return 0; }
    void NudgePointer() override {}
    void SetOverlayInput(bool) override {}
    void SetOverlayMode(bool on) override {
        if (on) TellNotAvailable("透明ページの重ね表示");
    }
    void RestartOverlayPageTiming() override {}
    void MakePageSnapshot() override {}
    bool SlideShowRunning() override { return false; }
    void EndSlideShow() override {}
    // The level is kept for the menu's switch; no hint window shows it.
    std::int32_t HintLevel() override { return hintLevel_; }
    void SetHintLevel(std::int32_t level) override { hintLevel_ = level; }

    void ShowHelp() override { TellNotAvailable("ヘルプ"); }
    void SetWindowMode(std::intptr_t) override { TellNotAvailable("表示モードの切替え"); }
    void MakePageSnapshotIfMissing() override {}
    void SwitchPageKind(std::intptr_t) override { TellNotAvailable("ページの背景の切替え"); }
    void StartSlideShow() override { TellNotAvailable("スライドショー"); }
    void ShowRunTimeMenu(std::int32_t, std::int32_t) override { TellNotAvailable("メニュー"); }

private:
    std::int32_t hintLevel_ = 0;
};

// The board recording: none runs.
class TBoardRecordingNotAvailable final : public TBoardRecordingControl {
public:
    void StartBoardRecording() override { TellNotAvailable("記録"); }
    void StopBoardRecording() override {}
    bool BoardRecordingRunning() override { return false; }
    std::int32_t RecordingTime() override { return -1; }
};

// Transfer: printing, drags between windows and the open menu.
class TTransferNotAvailable final : public TBoardTransfer, public TWindowTransfer {
public:
    void PrintBoard() override { TellNotAvailable("印刷"); }
    bool DragDropRunning() override { return false; }

    void PlaceReceivedPart(TObj&) override { TellNotAvailable("部品の受け渡し"); }
    void EndPartDragOut() override {}
    void BeginPartDragOut(TObj&) override { TellNotAvailable("部品の受け渡し"); }
    void StartPrinting() override { TellNotAvailable("印刷"); }
    void DropPoint(std::int32_t& x, std::int32_t& y) override { x = y = 0; }
    void OpenMenuCommand() override { TellNotAvailable("ファイル一覧"); }
};

// The board password: a board that asks for one is refused.
class TBoardLockNotAvailable final : public TBoardLockPrompt {
public:
    bool AskPassword(const std::string&, std::string&) override {
        TellNotAvailable("ﾊﾟｽﾜｰﾄﾞ入力");
        return false;
    }
};

// Movies and sounds: nothing is read, and the import makes the file a launcher that opens it with
// the desktop's own program, which the user sees.
class TMediaImportNotAvailable final : public TMediaImportServices {
public:
    Result ImportMovie(const std::string&) override { return {}; }
};

// Pictures and movies of the board: the save reports that this is not available yet.
class TMediaExportNotAvailable final : public TMediaExportServices {
public:
    Result Export(const std::string&, TObj&, bool) override { return Result::NotAvailable; }
};

// The new/add dialog greys these buttons out; a press that still comes says so.
class TNewPartsNotAvailable final : public TNewPartCommands {
public:
    void AddPartOfKind(std::int32_t, bool) override { TellNotAvailable("部品の追加"); }
};

// The board dialogs of the main window: the edit panel, the page list, the button layout.
class TWindowDialogsNotAvailable final : public TWindowDialogs {
public:
    void ShowEditPanelAt(TObj&, std::int32_t, std::int32_t) override { TellNotAvailable("編集パネル"); }
    void TogglePageList() override { TellNotAvailable("ページ一覧"); }
    void ShowRunModeEditPanel() override { TellNotAvailable("新規"); }
    void OpenButtonLayout(std::intptr_t) override { TellNotAvailable("ボタン配置"); }
    void OpenButtonLayoutByName(const std::string&) override { TellNotAvailable("ボタン配置"); }
    // After a snapshot the page list would show it again: no list is open.
    void RefreshAfterSnapshot() override {}
    void ShowOpenMenuPopup(TObj&) override { TellNotAvailable("メニュー"); }
};

// The part editors: the animation settings and the script editor.
class TPartEditorsNotAvailable final : public TWindowPartEditors, public TPartInfoWindowFont {
public:
    void ShowAnimEditorFor(TObj&) override { TellNotAvailable("ｱﾆﾒｰｼｮﾝ設定"); }
    void ExportExpressions() override { TellNotAvailable("関係式の書出し"); }
    void ImportExpressions() override { TellNotAvailable("関係式の読込み"); }
    // No script editor shows a script after a compile.
    void RefreshExpression(TObj&) override {}
    // No information window takes the editor font.
    void SetEditorFont(std::int32_t, std::int32_t) override {}
};

// The hint window: no window takes its font.
class THintWindowNotAvailable final : public THintWindowFont {
public:
    void SetMemoFontHeight(std::int32_t) override {}
};

// The media: sound, MIDI and camera.
class TMediaNotAvailable final : public TWindowMediaServices, public TMediaServiceStep {
public:
    // No MIDI output exists to take the volume; the window shows the volume itself.
    void SetMidiVolume(std::int32_t) override {}
    void CreateCameraPart(TObj&) override { TellNotAvailable("カメラ"); }
    void CameraRecordingToImage(TObj&) override { TellNotAvailable("カメラの録画"); }
    // Between steps of long work: no mixer and no microphone to serve.
    void RefillSoundOutput() override {}
    void DrainMicrophoneBuffers() override {}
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

}  // namespace

struct TNotAvailableServices::Implementations {
    TBoardDialogsNotAvailable boardDialogs;
    TBoardEditorsNotAvailable boardEditors;
    TBoardMediaNotAvailable boardMedia;
    TWindowModesNotAvailable windowModes;
    TBoardRecordingNotAvailable recording;
    TTransferNotAvailable transfer;
    TBoardLockNotAvailable boardLock;
    TMediaImportNotAvailable mediaImport;
    TMediaExportNotAvailable mediaExport;
    TNewPartsNotAvailable newParts;
    TWindowDialogsNotAvailable windowDialogs;
    TPartEditorsNotAvailable partEditors;
    THintWindowNotAvailable hintWindow;
    TMediaNotAvailable media;
    TCommonDialogsNotAvailable commonDialogs;
};

TNotAvailableServices::TNotAvailableServices() : impl_(std::make_unique<Implementations>()) {}

TNotAvailableServices::~TNotAvailableServices() = default;

void TNotAvailableServices::InstallInto(platform::ServiceInstallations& services) {
    Implementations& n = *impl_;
    InstallUnlessOwned<TBoardDialogServices>(services, n.boardDialogs);
    InstallUnlessOwned<TBoardEditorServices>(services, n.boardEditors);
    InstallUnlessOwned<TBoardMediaServices>(services, n.boardMedia);
    InstallUnlessOwned<TBoardWindowModes>(services, n.windowModes);
    InstallUnlessOwned<TWindowModeCommands>(services, n.windowModes);
    InstallUnlessOwned<TBoardRecordingControl>(services, n.recording);
    InstallUnlessOwned<TBoardTransfer>(services, n.transfer);
    InstallUnlessOwned<TWindowTransfer>(services, n.transfer);
    InstallUnlessOwned<TBoardLockPrompt>(services, n.boardLock);
    InstallUnlessOwned<TMediaImportServices>(services, n.mediaImport);
    InstallUnlessOwned<TMediaExportServices>(services, n.mediaExport);
    InstallUnlessOwned<TNewPartCommands>(services, n.newParts);
    InstallUnlessOwned<TWindowDialogs>(services, n.windowDialogs);
    InstallUnlessOwned<TWindowPartEditors>(services, n.partEditors);
    InstallUnlessOwned<TPartInfoWindowFont>(services, n.partEditors);
    InstallUnlessOwned<THintWindowFont>(services, n.hintWindow);
    InstallUnlessOwned<TWindowMediaServices>(services, n.media);
    InstallUnlessOwned<TMediaServiceStep>(services, n.media);
    InstallUnlessOwned<TCommonDialogs>(services, n.commonDialogs);
}

}  // namespace tallisk
