#pragma once
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include "platform/Hints.h"

namespace tallisk::platform {

// Watches a combo box's drop-down list: the application's hints are off while it is open.
class ListHintWatch final : public QObject {
public:
    explicit ListHintWatch(QComboBox& box) : QObject(&box) {
        // The list's popup frame is made with the view and kept for the box's lifetime.
        if (QWidget* popup = box.view()->parentWidget()) popup->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) SuppressHints(true);
        if (event->type() == QEvent::Hide) SuppressHints(false);
        return QObject::eventFilter(watched, event);
    }
};

// Every combo box of the form switches the hints off while its list is open.
inline void SuppressHintsWhileListsOpen(QWidget& form) {
    for (QComboBox* box : form.findChildren<QComboBox*>()) new ListHintWatch(*box);  // the box owns it
}

}  // namespace tallisk::platform
