#pragma once
// TSaveAVIF ("保存 "): the AVI export of a board's run, with its size, frame rate and how long one
// file may run.  Callers set Path, Board and the preset size, show it modally and read Result.
#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tallisk {

class TObj;
class TExportRun;

class TSaveAVIF final : public QDialog {
public:
    explicit TSaveAVIF(QWidget* parent = nullptr);
    ~TSaveAVIF() override;

    std::string Path;
    TObj* Board = nullptr;
    std::int32_t PresetWidth = -1, PresetHeight = -1;
    bool Result = false;
    TExportRun* Run = nullptr;

    void FormShow();
    void SizeSelectCBoxClick();
    void SetDefaultBtnClick();
    void OKBtnClick();
    void StoreSettings();

    QLineEdit *SaveSizeWEdit, *SaveSizeHEdit, *MinTimeEdit, *MaxTimeEdit;
    QComboBox* SizeSelectCBox;
    QSpinBox* FPSUpDown;
    QCheckBox *UseMinMaxTimeCheckBox, *AVISaveOptionCBox, *HideRecSoundMidiObjCBox, *OpenAfterSaveCBox;
    QPushButton *OKBtn, *CancelBtn, *SetDefaultBtn;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace tallisk
