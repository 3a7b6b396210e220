/*
 * Provides message boxes, event pumping and timers through Qt, registered together as three static
 * services. A box request becomes a modal dialog that is placed as it shows, and its answer is the
 * result paired with the clicked button, or the escape result when nothing was clicked. Timers
 * fire from the Qt event loop, so they stand still unless it runs or is pumped.
 */
#include "platform/qt/QtUi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>

namespace tallisk::platform {
namespace {

QMessageBox::Icon IconFor(MessageKind kind) {
    switch (kind) {
        case MessageKind::Error:
            return QMessageBox::Critical;
        case MessageKind::Information:
            return QMessageBox::Information;
        case MessageKind::Warning:
            return QMessageBox::Warning;
        case MessageKind::Confirmation:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// A box whose escape answer is none of its buttons (the exit question's "cancel") still ends on
// Escape and on its window's close box; QMessageBox alone would ignore both.
class AnswerBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool dismissable = false;
    // Takes the frame's width and height and returns its left and top; when empty, the position is
    // left to Qt.
    std::function<std::pair<int, int>(int, int)> place;

protected:
    void showEvent(QShowEvent* event) override {
        // The box takes its final size as it shows: placed from that size, before it is mapped.
        QMessageBox::showEvent(event);
        if (!place) return;
        const auto [left, top] = place(frameGeometry().width(), frameGeometry().height());
        move(left, top);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (dismissable && event->matches(QKeySequence::Cancel)) {
            reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (dismissable) {
            // Goes past QMessageBox's own handling, which depends on an escape button, to
            // QDialog's, which rejects the box.
            QDialog::closeEvent(event);
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

class QtTimer final : public Timer {
public:
    QtTimer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Looked up at each timeout, so the callback may be set or replaced after the timer
            // has started.
            if (OnTimer) OnTimer();
        });
    }
    void SetInterval(int ms) override { timer_.setInterval(ms); }
    int Interval() const override { return timer_.interval(); }
    void SetEnabled(bool enabled) override {
        // Starting an active QTimer would begin its interval anew; enabling it twice leaves the
        // countdown alone.
        if (enabled && !timer_.isActive()) timer_.start();
        if (!enabled) timer_.stop();
    }
    bool Enabled() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

}  // namespace

int QtMessageBoxes::Show(const MessageBoxRequest& request) {
    AnswerBox box(IconFor(request.kind), QString::fromStdString(request.title),
                  QString::fromStdString(request.text), QMessageBox::NoButton, QApplication::activeWindow());
    // With the buttons Yes and No and mrCancel as escape result, no button matches, so the box is
    // dismissable: Escape closes it with nothing clicked, and mrCancel is returned.
    box.dismissable = std::none_of(request.buttons.begin(), request.buttons.end(),
                                   [&](const MessageButton& b) { return b.result == request.escapeResult; });
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.place = request.place;
    int chosen = request.escapeResult;
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (const auto& button : request.buttons) {
        const auto role = button.result == mrCancel || button.result == mrNo ? QMessageBox::RejectRole
                                                                             : QMessageBox::AcceptRole;
        QPushButton* b = box.addButton(QString::fromStdString(button.label), role);
        buttons.emplace_back(b, button.result);
        if (button.result == request.defaultResult) box.setDefaultButton(b);
        if (button.result == request.escapeResult) box.setEscapeButton(b);
    }
    // Runs a nested event loop: timers and other handlers can run before the answer is there.
    box.exec();
    for (const auto& [b, result] : buttons)
        if (box.clickedButton() == b) chosen = result;
    return chosen;
}

void QtEventPump::ProcessPendingEvents() { QCoreApplication::processEvents(); }

std::unique_ptr<Timer> QtTimers::CreateTimer() { return std::make_unique<QtTimer>(); }

void InstallQtUi() {
    // The services are registered by address, so they are static and outlive this call.
    static QtMessageBoxes boxes;
    static QtEventPump pump;
    static QtTimers timers;
    InstallUi(UiServices{&boxes, &pump, &timers});
}

}  // namespace tallisk::platform
