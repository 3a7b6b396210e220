#pragma once
// A window manager of the test's own on its own X server: Debian's openbox, as teachers run a
// desktop.  Dialog, focus and full-screen roads behave differently once a window manager decorates,
// places and activates the windows, so the tests of those roads run under one too.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <string>

#include "OwnXvfb.h"

namespace tallisk::test {

class OwnOpenbox {
public:
    // Starts openbox on `environment`'s DISPLAY and waits until it has taken the screen (the root
    // window names the manager's check window).
    explicit OwnOpenbox(const QProcessEnvironment& environment) {
        const QString program = QStandardPaths::findExecutable("openbox");
        if (program.isEmpty()) {
            problem_ = "openbox is not installed: run scripts/setup";
            return;
        }
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // No session, no autostart: only the window manager itself.
        process_.start(program, {"--sm-disable"});
        if (!process_.waitForStarted(5000)) {
            problem_ = "openbox did not start";
            return;
        }
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            if (process_.state() == QProcess::NotRunning) break;
            QProcess probe;
            probe.setProcessEnvironment(environment);
            probe.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
            if (probe.waitForFinished(2000) &&
                probe.readAllStandardOutput().contains("window id")) return;
            QThread::msleep(20);
        }
        problem_ = "openbox did not take the screen";
        Stop();
    }
    ~OwnOpenbox() { Stop(); }
    OwnOpenbox(const OwnOpenbox&) = delete;
    OwnOpenbox& operator=(const OwnOpenbox&) = delete;

    bool Running() const { return problem_.empty(); }
    const std::string& Problem() const { return problem_; }

private:
    void Stop() { EndTestServer(process_); }

    QProcess process_;
    std::string problem_;
};

}  // namespace tallisk::test
