#pragma once
// The closing rule of the panels opened at the pointer, applied to a form where the pointer is now.
#include <QApplication>
#include <QCursor>
#include <QWidget>

#include "common/TimeOfDay.h"
#include "dialogs/QzDialogRules.h"

namespace tallisk {

// True when `form` should close now: the pointer has left it after being inside, or the right
// button is down.
inline bool PointerClosesPanel(const QWidget& form, TFloatingPanelCloser& closer) {
    const QRect frame = form.frameGeometry();
    const QPoint cursor = QCursor::pos();
    const IntRect bounds{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
    const bool right = QApplication::mouseButtons() & Qt::RightButton;
    return closer.Tick(MsOfDay(), bounds, cursor.x(), cursor.y(), right);
}

}  // namespace tallisk
