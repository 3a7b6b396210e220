/*
 * Filters application events from construction to destruction: suppressed tool-tip events stop
 * here, and others go to the hint window first.
 */
#include "mainwindow/HintSwitch.h"

#include <QApplication>
#include <QEvent>
#include <QToolTip>

#include "mainwindow/HintWindow.h"

namespace tallisk {

THintSwitch::THintSwitch() {
    if (qApp) qApp->installEventFilter(this);
}

THintSwitch::~THintSwitch() {
    if (qApp) qApp->removeEventFilter(this);
}

void THintSwitch::SuppressHints(bool on) {
    suppressed_ = on;
    if (!on) return;
    QToolTip::hideText();
    if (window_) window_->Close();
}

bool THintSwitch::eventFilter(QObject* watched, QEvent* event) {
    // Tested first, so that no tool-tip event reaches the hint window while hints are off.
    if (suppressed_ && event->type() == QEvent::ToolTip) return true;
    if (window_ && window_->Filter(watched, event)) return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace tallisk
