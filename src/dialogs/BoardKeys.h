#pragma once
// The board's keyboard shortcuts while one of its dialogs has the focus.
#include <QKeyEvent>

#include "platform/ServiceSlot.h"

namespace tallisk {

class TDialogKeyHostNone;
// Owner: the main window.  A dialog's key-down goes to the board's key routing as a key from a
// dialog: the shortcuts meant to work everywhere act, but no script hears it and no tool button is
// pressed, since the dialog keeps the key's release and the button would stay held.
class TDialogKeyHost {
public:
    using None = TDialogKeyHostNone;
    virtual ~TDialogKeyHost() = default;
    virtual void ForwardDialogKeyDown(const QKeyEvent& event) = 0;
};

// TDialogKeyHost's quiet answer: does nothing.
class TDialogKeyHostNone : public TDialogKeyHost {
public:
    void ForwardDialogKeyDown(const QKeyEvent& /*event*/) override {}
};
inline TDialogKeyHost& DialogKeyHost() { return platform::SlotOf<TDialogKeyHost>().Get(); }

// Hands a key the dialog's controls left alone to the board; Escape and Enter stay the dialog's own.
inline void ForwardKeyToBoard(const QKeyEvent& event) {
    const int key = event.key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) return;
    DialogKeyHost().ForwardDialogKeyDown(event);
}

}  // namespace tallisk
