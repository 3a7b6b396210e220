#pragma once
// TSaveWMVF ("動画ﾌｧｲﾙ保存 - "): the WMV export of a board's run with an encoding profile.  The
// export dialog and a recording's end set Board, Path and the preset size and call OkBtnClick
// without showing it; a non-empty ErrorText after construction means WMV cannot be written here.
#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tallisk {

class TObj;
class TExportRun;

class TSaveWMVF final : public QDialog {
public:
    explicit TSaveWMVF(QWidget* parent = nullptr);
    ~TSaveWMVF() override;

    TObj* Board = nullptr;
    std::string Path;
    std::int32_t PresetWidth = -1, PresetHeight = -1;
    std::string ErrorText;
    TExportRun* Run = nullptr;

    void FormShow();
    void FillProfileList();
    void ProfNameListBoxClick();
    void OkBtnClick();

    QListWidget* ProfNameListBox;
    QPlainTextEdit* ProfDescMemo;
    QCheckBox *ChangeSizeCheckBox, *OpenFolderCBox;
    QPushButton *OkBtn, *CancelBtn;

private:
    std::int32_t SelectedProfile() const;
    bool shown_ = false;
};

}  // namespace tallisk
