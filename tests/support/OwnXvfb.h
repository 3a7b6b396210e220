#pragma once
// An Xvfb of the test's own on a free display.  Test programs running side by side can pick the
// same free display at the same moment; both servers start, one of them takes the display and the
// other ends.  A display is taken as ours only once its lock file names our own server process,
// so a test never borrows another test's server (which would vanish when that test ends).
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <string>

namespace tallisk::test {

// Ends a server the test started: asked first, killed when it does not go.
inline void EndTestServer(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) process.kill();
    process.waitForFinished(2000);
}

class OwnXvfb {
public:
    // Tries displays from `first` upwards; `arguments` follow the display on Xvfb's command line.
    OwnXvfb(int first, const QStringList& arguments) {
        const QString program = QStandardPaths::findExecutable("Xvfb");
        if (program.isEmpty()) {
            problem_ = "Xvfb is not installed";
            return;
        }
        for (int n = first; n < 1000; ++n) {
            if (QFile::exists(LockPath(n)) || QFile::exists(SocketPath(n))) continue;
            process_.setProgram(program);
            // Without -noreset the server resets whenever its last client leaves, and drops a client
            // connecting meanwhile: a test's helper tools come and go while the program starts.
            process_.setArguments(QStringList{QString(":%1").arg(n), "-noreset"} + arguments);
            process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process_.start();
            if (process_.waitForStarted(5000) && AwaitOurs(n)) {
                display_ = ":" + std::to_string(n);
                return;
            }
            Stop();
        }
        problem_ = "Xvfb did not start on any free display";
    }
    ~OwnXvfb() { Stop(); }
    OwnXvfb(const OwnXvfb&) = delete;
    OwnXvfb& operator=(const OwnXvfb&) = delete;

    bool Running() const { return problem_.empty(); }
    const std::string& Problem() const { return problem_; }
    const std::string& Display() const { return display_; }

private:
    static QString LockPath(int n) { return QString("/tmp/.X%1-lock").arg(n); }
    static QString SocketPath(int n) { return QString("/tmp/.X11-unix/X%1").arg(n); }

    // The server listens on the display and its lock file holds our process id; false when it
    // ended (another server holds the display) or did not get there in time.
    bool AwaitOurs(int n) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000) {
            if (process_.state() == QProcess::NotRunning) return false;
            QFile lock(LockPath(n));
            if (QFile::exists(SocketPath(n)) && lock.open(QIODevice::ReadOnly) &&
                lock.readAll().trimmed().toLongLong() == process_.processId())
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    void Stop() { EndTestServer(process_); }

    QProcess process_;
    std::string display_;
    std::string problem_;
};

}  // namespace tallisk::test
