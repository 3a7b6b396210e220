#pragma once
// TChangeObjF: the size dialog of a part (mode 1, with content-based choices) or of the board
// (mode 2, a size typed in).  The result is a rectangle in the part's own frame.
#include <QDialog>
#include <array>
#include <cstdint>

#include "imaging/Rect.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tallisk {

class TObj;

// The rectangle grown or shrunk evenly to w x h (each kept within 1..4096); an odd remainder goes to
// the right and the bottom.
IntRect ResizedEvenly(const IntRect& rect, std::int32_t width, std::int32_t height);

class TChangeObjF final : public QDialog {
public:
    explicit TChangeObjF(QWidget* owner = nullptr);
    ~TChangeObjF() override;

    std::int32_t ChangeMode = 1;
    bool OkPressed = false;
    TObj* TargetPart = nullptr;
    IntRect ResultRect;
    // The content without children, with children, the current rectangle doubled, the current one.
    std::array<IntRect, 4> CandidateRects{};

    void ResizeRBtnClick();
    void OkBtn2Click();
    void CancelBtnClick();

    QLineEdit* WidthEdit = nullptr;
    QLineEdit* HeightEdit = nullptr;
    std::array<QRadioButton*, 4> ResizeRBtn{};
    QPushButton* OkBtn2 = nullptr;
    QPushButton* ImgSizeCancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tallisk
