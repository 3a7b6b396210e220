#pragma once
// The board's keyboard shortcuts while one of its dialogs has the focus.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "common/FormServices.h"

namespace tallisk {

// Hands a key the dialog's controls left alone to the main window's key routing; Escape and Enter
// stay the dialog's own.
inline void ForwardKeyToBoard(QKeyEvent& event) {
    const int key = event.key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) return;
    if (auto* main = static_cast<QWidget*>(Forms().MainForm())) QApplication::sendEvent(main, &event);
}

}  // namespace tallisk
