#include "mainwindow/HintSwitch.h"

#include <QApplication>
#include <QEvent>
#include <QToolTip>

namespace tallisk {

THintSwitch::THintSwitch() {
    if (qApp) qApp->installEventFilter(this);
}

THintSwitch::~THintSwitch() {
    if (qApp) qApp->removeEventFilter(this);
}

void THintSwitch::SuppressHints(bool on) {
    suppressed_ = on;
    if (on) QToolTip::hideText();
}

bool THintSwitch::eventFilter(QObject* watched, QEvent* event) {
    if (suppressed_ && event->type() == QEvent::ToolTip) return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace tallisk
