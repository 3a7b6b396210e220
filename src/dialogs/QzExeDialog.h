#pragma once
// TQzExeDialogF: the board's settings dialog.  Six tabs of controls, each writing its setting of
// the drawing engine at once so that the board follows while the dialog is open; Cancel reloads
// the snapshot taken at showing, OK applies the settings to the board and may resize it.
#include <QDialog>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dialogs/BoardSize.h"
#include "dialogs/SettingsControls.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tallisk {

class TObj;

// What the dialog asks of the main window and of the folders above it.
class TQzExeDialogHostNone;
class TQzExeDialogHost {
public:
    using None = TQzExeDialogHostNone;
    virtual ~TQzExeDialogHost() = default;
    virtual TObj* BoardRoot() = 0;
    // 0 framed, 4 in front, 2 full screen.
    virtual std::int32_t WindowMode() = 0;
    virtual bool OpenMenuShown() = 0;
    virtual bool OverlayMode() = 0;
    virtual std::vector<TMonitorSize> Monitors() = 0;
    // The board took a new size: the window is fitted to it, and laid out again after the other
    // settings are applied.
    virtual void FitWindowToBoard() = 0;
    virtual void BoardResized() = 0;
    virtual void SetEditorFontSize(std::int32_t points) = 0;
    virtual void SetHintLevel(std::int32_t level) = 0;
    // A board shared as a server tells its peers the new name and list visibility.
    virtual void RepublishSharing() = 0;
    // The pages received from the peers stop until the page-number button is pressed.
    virtual void HoldPeerPages() = 0;
    // The text editor on the default text style, modal.
    virtual void EditDefaultTextStyle() = 0;
    virtual void OpenButtonLayout() = 0;
    virtual void EditRecordingFormat() = 0;
    virtual void EditCameraDefaults() = 0;
    // The size dialog for a custom board size; false when cancelled.
    virtual bool AskBoardSize(std::int32_t& width, std::int32_t& height) = 0;
};
class TQzExeDialogHostNone : public TQzExeDialogHost {
public:
    TObj* BoardRoot() override { return nullptr; }
    std::int32_t WindowMode() override { return 0; }
    bool OpenMenuShown() override { return false; }
    bool OverlayMode() override { return false; }
    std::vector<TMonitorSize> Monitors() override { return {}; }
    void FitWindowToBoard() override {}
    void BoardResized() override {}
    void SetEditorFontSize(std::int32_t) override {}
    void SetHintLevel(std::int32_t) override {}
    void RepublishSharing() override {}
    void HoldPeerPages() override {}
    void EditDefaultTextStyle() override {}
    void OpenButtonLayout() override {}
    void EditRecordingFormat() override {}
    void EditCameraDefaults() override {}
    bool AskBoardSize(std::int32_t&, std::int32_t&) override { return false; }
};

class TQzExeDialogF final : public QDialog {
public:
    explicit TQzExeDialogF(TQzExeDialogHost& host, QWidget* owner = nullptr);
    ~TQzExeDialogF() override;

    QWidget* Control(const std::string& name) const;
    QTabWidget* Tabs() const { return tabs_; }
    QComboBox* SizeList() const { return sizeList_; }

    // The requests the closed dialog leaves for the main window (-1: none).
    std::int32_t PendingWindowMode() const { return pendingWindowMode_; }
    std::int32_t PendingPageBackMode() const { return pendingPageBack_; }
    bool OkPressed() const { return okPressed_; }

    void LoadControls();
    // Copies every control into the settings; `sender` the control that changed (null: none).
    void UpdateData(QWidget* sender);
    // Fills `box` with the board sizes for `monitors` and selects the one the pending size names;
    // the number of monitor entries.  The new-board panel fills its list here too.
    static std::int32_t FillBoardSizeList(QComboBox& box, const std::vector<TMonitorSize>& monitors);
    void QzSizeCBoxSelect();
    // The whole OK; false when the size question was cancelled and the dialog stays open.
    bool OKBtnClick();
    void ReadConfigBtnClick();
    void WriteConfigBtnClick();
    void ResetConfigBtnClick();
    void BkColorShapeMouseDown();
    void MailDocEditBtnClick();
    void GridBtnClick();
    void FolderRefBtnClick(QLineEdit& edit);
    void WheelBoxClick(bool pageBox);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void Build();
    QWidget* MakeControl(const TSettingControl& control, QWidget* tab);
    void AddSpecialControls();
    void SetCaption(bool changed);
    void FormShow();
    void FormHide();
    void PaintColourBox(std::uint32_t colour);
    TControlValue ReadControl(const TSettingControl& control) const;
    void WriteControl(const TSettingControl& control, const TControlValue& value);
    // The whole board view is painted again and the buttons rebuilt.
    void RefreshBoardView(bool layout);
    bool ChangeBoardSizeIfAsked(bool& changed);

    TQzExeDialogHost& host_;
    QTabWidget* tabs_ = nullptr;
    std::map<std::string, QWidget*> controls_;
    QComboBox* sizeList_ = nullptr;
    QComboBox* monitorList_ = nullptr;
    QComboBox* pageBackList_ = nullptr;
    QComboBox* windowList_ = nullptr;
    QPushButton* colourBox_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* wheelPage_ = nullptr;
    QCheckBox* wheelZoom_ = nullptr;
    QPlainTextEdit* mailText_ = nullptr;
    // The fill guard: up while LoadControls fills the controls.
    bool filling_ = false;
    std::int32_t sizeMonitors_ = 0;
    bool okPressed_ = false;
    std::int32_t savedWindowMode_ = 0;
    std::uint32_t savedBackColour_ = 0xFFFFFF;
    std::int32_t savedPageBack_ = 0;
    std::int32_t savedMonitor_ = 0;
    std::int32_t savedStartMode_ = 0;
    bool savedConsent_ = false;
    bool consentAfterOk_ = false;
    std::int32_t pendingWindowMode_ = -1;
    std::int32_t pendingPageBack_ = -1;
    std::int32_t windowMode_ = 0;
    std::int32_t pendingWidth_ = 0;
    std::int32_t pendingHeight_ = 0;
};

// The size of every screen, in the system's order.
std::vector<TMonitorSize> ScreenMonitorSizes();

}  // namespace tallisk
