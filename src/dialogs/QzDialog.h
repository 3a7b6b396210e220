#pragma once
// TQzDialogF: the main command dialog that gathers the board's file commands (open, save, save as,
// exit, print) and shows the window mode, page background, grid and hint state.  Long-lived: made
// once, reused for every showing; each handler also works while the dialog is not on screen, as the
// on-board tool buttons call them.
#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>

#include "dialogs/QzDialogRules.h"

class QAbstractButton;
class QGroupBox;
class QTimer;

namespace tallisk {

struct TOpenContext;

// What the dialog asks of the main window.
class TQzDialogHostNone;
class TQzDialogHost {
public:
    using None = TQzDialogHostNone;
    virtual ~TQzDialogHost() = default;
    virtual TQzDialogInputs Inputs() = 0;
    // Where opened files replace the board; null while there is none.
    virtual TOpenContext* OpenContext() = 0;
    virtual std::int32_t AutoSaveMode() = 0;
    // Posts a deferred command of the main window with its two arguments (a part is passed as its
    // address).
    virtual void PostCommand(std::intptr_t argument1, std::intptr_t argument2, std::uint8_t code) = 0;
    // The main window's exit choice: 1 "保存して、終了", 0 "保存なしで、終了", -1 no choice.
    virtual std::int32_t AskSaveBeforeExit() = 0;
    // The sharing window "ネットワーク接続", shown modally.
    virtual void ShowSharingDialog() = 0;
    // The sharing window's send panel "送受信", shown modally.
    virtual void ShowSendDialog() = 0;
};
// No window: nothing open, nothing posted, no choice.
class TQzDialogHostNone : public TQzDialogHost {
public:
    TQzDialogInputs Inputs() override { return {}; }
    TOpenContext* OpenContext() override { return nullptr; }
    std::int32_t AutoSaveMode() override { return 0; }
    void PostCommand(std::intptr_t, std::intptr_t, std::uint8_t) override {}
    std::int32_t AskSaveBeforeExit() override { return -1; }
    void ShowSharingDialog() override {}
    void ShowSendDialog() override {}
};

class TQzDialogF final : public QDialog {
public:
    explicit TQzDialogF(TQzDialogHost& host, QWidget* owner = nullptr);
    ~TQzDialogF() override;

    QAbstractButton* Button(TQzDialogButton id) const { return buttons_[static_cast<std::size_t>(id)]; }
    QGroupBox* BackgroundGroup() const { return group_; }

    // Brings the buttons up to the board's state; called at every showing.
    void Refresh();

    // The new/add dialog, shown modally; the command dialog closes after it.
    void NewBtnClick();
    void OpenBtnClick();
    void SaveBtnClick();
    void SaveAsBtnClick();
    void ExitBtnClick();
    void PrintBtnClick();
    // "設定": the settings dialog.
    void ConfigBtnClick();
    // "共有": the sharing window.
    void SendToNetBtnClick();
    void HelpBtnClick();
    // "ｸﾞﾘｯﾄﾞ", "ﾋﾝﾄ" and "隠す"/"表示": the grid, the pop-up hints and the tool buttons on or off.
    void GridDispBtnClick();
    void HintDispBtnClick();
    void HideOrShowToolBtnClick();
    // "送受信": the send panel of the sharing window.
    void SendBtnClick();
    // The page background "ファイル": the chosen files are imported onto the board.
    void PageBackFileBtnClick();
    // The page backgrounds "白板" and "透明" and the window modes "通常", "前面" and "全画面": the
    // board tools keep the request until the dialog has gone.
    void WindowModeBtnClick(TQzDialogButton button);
    // The page background "カメラ": the camera panel's choice (a camera part, the camera behind
    // the page, the camera settings or a still picture).
    void CameraBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A background that shows something behind the page: the current page's snapshot would cover
    // it, so it goes, unless "背景切換でﾍﾟｰｼﾞを追加" keeps the page as it was and the new background
    // comes on a new page.
    void DropSnapshotForNewBackground();
    void MouseCheck();

    TQzDialogHost& host_;
    std::array<QAbstractButton*, QzDialogButtonCount> buttons_{};
    QGroupBox* group_ = nullptr;
    QTimer* mouseCheck_ = nullptr;
    TFloatingPanelCloser closer_;
};

}  // namespace tallisk
