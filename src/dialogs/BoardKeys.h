#pragma once
// The board's keyboard shortcuts while one of its dialogs has the focus.
#include <QKeyEvent>

#include "platform/ServiceSlot.h"

namespace tallisk {

class TDialogKeyHostNone;
// Owner: the main window.  A window's key goes to the board's key routing as a key from another
// window: the shortcuts meant to work everywhere act, but no script hears it and no tool button is
// pressed, since the window keeps the key's release and the button would stay held.  `onlyOwn`
// keeps the shortcuts to those of every window (the dialogs that ask the board for no more).
class TDialogKeyHost {
public:
    using None = TDialogKeyHostNone;
    virtual ~TDialogKeyHost() = default;
    virtual void ForwardDialogKeyDown(const QKeyEvent& event, bool onlyOwn) = 0;
    virtual void ForwardDialogKeyPress(const QKeyEvent& event, bool onlyOwn) = 0;
};

// TDialogKeyHost's quiet answer: does nothing.
class TDialogKeyHostNone : public TDialogKeyHost {
public:
    void ForwardDialogKeyDown(const QKeyEvent& /*event*/, bool /*onlyOwn*/) override {}
    void ForwardDialogKeyPress(const QKeyEvent& /*event*/, bool /*onlyOwn*/) override {}
};
inline TDialogKeyHost& DialogKeyHost() { return platform::SlotOf<TDialogKeyHost>().Get(); }

// Hands a key the dialog's controls left alone to the board; Escape and Enter stay the dialog's own.
inline void ForwardKeyToBoard(const QKeyEvent& event) {
    const int key = event.key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) return;
    DialogKeyHost().ForwardDialogKeyDown(event, true);
}

}  // namespace tallisk
