#pragma once
// TSaveClipF ("対象と保存サイズ ..."): which rectangle of a recorded board becomes a movie or GIF
// animation and at which size.  The caller sets Part and GifMode, shows it modally and, when OK
// is set, reads Settings.
#include <QDialog>
#include <memory>

#include "media/SaveClipCore.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tallisk {

class TObj;
class TImg;
class TClipPreview;

class TSaveClipF final : public QDialog {
public:
    explicit TSaveClipF(QWidget* parent = nullptr);
    ~TSaveClipF() override;

    TObj* Part = nullptr;
    bool GifMode = false;
    bool OK = false;
    TClipSettings Settings;

    void FormShow();
    void UpdateControls();
    void ApplyCornerEdits();
    void OKBtnClick();
    void SetDefaultBtnClick();
    // A click at a point of the part (pixels from its top left): the next placed child there, or
    // the whole part.
    void PickAt(std::int32_t x, std::int32_t y);
    // A dragged rectangle in part pixels.
    void DragArea(const IntRect& area);

    QComboBox *AreaComboBox, *SaveSizeSelectCBox, *LoopCountCBox;
    QLineEdit *LeftEdit, *TopEdit, *RightEdit, *BottomEdit, *SaveSizeWEdit, *SaveSizeHEdit;
    QCheckBox *TrGIFCBox, *MovieSizeAutoAddjustCBox;
    QSpinBox* FPSUpDown;
    QLabel *FPSLabel2, *LoopCountLabel;
    QPushButton *OKBtn, *CancelBtn, *SetDefaultBtn;
    TClipPreview* Panel1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TObj* picked_ = nullptr;
    bool busy_ = false;
};

}  // namespace tallisk
