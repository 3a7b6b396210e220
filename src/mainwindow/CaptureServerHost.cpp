/*
 * Drives the capture server from the Qt event loop. Socket messages and a repeating timer each
 * give it a turn, and AfterEvent then either copies its caption to the window title or, once the
 * server has ended, stops both sources and closes the window.
 */
#include "mainwindow/CaptureServerHost.h"

#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "media/CaptureServer.h"

namespace tallisk {

TCaptureServerHost::TCaptureServerHost(QWidget* window)
    : QObject(window), window_(window), server_(std::make_unique<TCaptureServerF>()) {}

TCaptureServerHost::~TCaptureServerHost() = default;

void TCaptureServerHost::Start(const std::string& commandLineText) {
    server_->AddClientFromCommandLine(commandLineText);
    // Without a socket the timer alone drives the server.
    if (server_->SocketDescriptor() >= 0) {
        notifier_ = new QSocketNotifier(server_->SocketDescriptor(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            server_->ServeMessages();
            AfterEvent();
        });
    }
    timer_ = new QTimer(this);
    timer_->setInterval(5);
    connect(timer_, &QTimer::timeout, this, [this] { Step(); });
    timer_->start();
    AfterEvent();
}

void TCaptureServerHost::Step() {
    server_->CaptureServerTimerTimer();
    AfterEvent();
}

void TCaptureServerHost::AfterEvent() {
    if (server_->Ended()) {
        // The server's socket is closed already: nothing may watch it any more.
        if (notifier_) notifier_->setEnabled(false);
        if (timer_) timer_->stop();
        // The close is posted, so it runs after the current handler has returned, and it is
        // dropped if the window is destroyed first.
        QTimer::singleShot(0, window_, [w = window_] { w->close(); });
        return;
    }
    const QString caption = QString::fromStdString(server_->Caption());
    if (!caption.isEmpty() && window_->windowTitle() != caption) window_->setWindowTitle(caption);
}

}  // namespace tallisk
