#pragma once
// A dialog of this folder placed through the shared dialog placement.
#include <QApplication>
#include <QCursor>
#include <QDialog>

#include "common/Placement.h"
#include "common/TimeOfDay.h"
#include "dialogs/QzDialogRules.h"

namespace tallisk {

class TPlacedQDialog final : public PlacedDialog {
public:
    explicit TPlacedQDialog(QDialog& dialog) : dialog_(dialog) {}
    int Width() const override { return dialog_.frameGeometry().width(); }
    int Height() const override { return dialog_.frameGeometry().height(); }
    void SetPosition(int left, int top) override { dialog_.move(left, top); }

private:
    QDialog& dialog_;
};

// One 100 ms step of the floating panels' closing rule for a dialog on the screen: true when it
// should close now.
inline bool FloatingPanelLeft(const QDialog& dialog, TFloatingPanelCloser& closer) {
    const QRect frame = dialog.frameGeometry();
    const QPoint cursor = QCursor::pos();
    const IntRect bounds{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
    const bool right = QApplication::mouseButtons() & Qt::RightButton;
    return closer.Tick(MsOfDay(), bounds, cursor.x(), cursor.y(), right);
}

}  // namespace tallisk
