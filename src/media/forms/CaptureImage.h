#pragma once
// TCaptureImageF ("カメラ設定"): the camera settings of the board's defaults or of one camera part,
// and the makers of camera parts (the part behind camera capture pages and a board part with
// record and pause buttons).  The camera client it talks to is TCaptureClient.
#include <QDialog>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "media/CaptureImageCore.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace tallisk {

class TObj;
class TCaptureClient;

class TCaptureImageF final : public QDialog {
public:
    // `defaults` are the four stored words of the board settings the dialog reads and writes.
    TCaptureImageF(TCaptureClient& client, std::array<std::int32_t, 4>& defaults, QWidget* owner = nullptr);
    ~TCaptureImageF() override;

    // Fills the dialog from the part (none, or `useDefaults`: from the stored defaults).
    void ShowSettings(TObj* part, bool useDefaults);
    void OKBtnClick();
    void SetDefaultBtnClick();
    // What the dialog shows now.
    TCameraChoice Choice() const;
    void SetChoice(const TCameraChoice& choice);

    // The capture devices there are, by name, in index order.
    static std::vector<std::string> EnumerateCameras();

    // The part behind camera capture pages: made on the first call, live from then on.
    void CreateCameraObj(TObj& board);
    // A camera part with record and pause buttons under `parent`; the caller adds it to the run.
    TObj* CreateCameraObjWithButtons(TObj& parent);

    // OK stored defaults while a capture page part existed.
    bool DefaultsChanged = false;
    bool Applied = false;

    QComboBox *DeviceNoCBox, *DispSizeCBox, *SizeCBox, *RecSpeedCBox, *RecSizeCBox, *TrColorComboBox;
    QCheckBox *CaptRevHCBox, *CaptRevVCBox, *BackColorToTrColorCBox, *AddjustSizeToScreenCBox;
    QPushButton *SetDefaultBtn, *OKBtn, *CancelBtn;

private:
    void SelectColour(std::uint32_t colour);
    void ColourChosen(int index);
    // Selects the list entry whose text is `name`, adding it as the list's extra entry when missing.
    static void SelectOrAddSize(QComboBox& box, std::int32_t fixedEntries, TCameraSize size);
    void ApplyToPart(TObj& part);

    TCaptureClient& client_;
    std::array<std::int32_t, 4>& defaults_;
    TObj* part_ = nullptr;
    std::uint32_t colour_ = 0xFFFFFF;
    bool busy_ = false;
};

// The camera part's program: `_CommandLine$` names the camera mode.
extern const char* const CameraProgram;

}  // namespace tallisk
