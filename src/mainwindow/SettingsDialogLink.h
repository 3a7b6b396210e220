#pragma once
// The settings dialog and the multi-panel dialog as the main window offers them: the one settings
// dialog (made on first use, kept), the scissors panel, and what the settings dialog asks of the
// window and of the folders above the dialogs.
#include <QPointer>

#include "board/BoardNeighbours.h"
#include "board/ToolPanels.h"
#include "dialogs/QzExeDialog.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

// The media's side of the settings dialog: the format of new sound recordings (tried out in the
// sound editor) and the defaults of new camera parts.
class TSettingsMediaDialogsNone;
class TSettingsMediaDialogs {
public:
    using None = TSettingsMediaDialogsNone;
    virtual ~TSettingsMediaDialogs() = default;
    // The sound editor on a test recording in the stored format; the format chosen comes back.
    virtual void EditRecordingFormat(std::int32_t& format) = 0;
    virtual void EditCameraDefaults() = 0;
};
class TSettingsMediaDialogsNone : public TSettingsMediaDialogs {
public:
    void EditRecordingFormat(std::int32_t&) override {}
    void EditCameraDefaults() override {}
};
inline TSettingsMediaDialogs& SettingsMediaDialogs() {
    return platform::SlotOf<TSettingsMediaDialogs>().Get();
}

class TSettingsDialogLink final : public TBoardSettingsDialog,
                                  public TScissorsPanel,
                                  private TQzExeDialogHost {
public:
    TSettingsDialogLink();
    ~TSettingsDialogLink() override;

    void InstallInto(platform::ServiceInstallations& services);

    // --- TBoardSettingsDialog ---
    bool SettingsDialogShown() override;
    void ShowSettingsDialog() override;
    // --- TScissorsPanel ---
    std::int32_t ShowScissorsPanel() override;

    TQzExeDialogF* Dialog() const { return dialog_.data(); }

private:
    // --- TQzExeDialogHost ---
    TObj* BoardRoot() override;
    std::int32_t WindowMode() override;
    bool OpenMenuShown() override;
    bool OverlayMode() override;
    std::vector<TMonitorSize> Monitors() override;
    void FitWindowToBoard() override;
    void BoardResized() override;
    void SetEditorFontSize(std::int32_t points) override;
    void SetHintLevel(std::int32_t level) override;
    void RepublishSharing() override;
    void HoldPeerPages() override;
    void EditDefaultTextStyle() override;
    void OpenButtonLayout() override;
    void EditRecordingFormat() override;
    void EditCameraDefaults() override;
    bool AskBoardSize(std::int32_t& width, std::int32_t& height) override;

    // Owned by the main window it was made for, which frees it when it goes.
    QPointer<TQzExeDialogF> dialog_;
};

}  // namespace tallisk
