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
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace tallisk::test {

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
            process_.setArguments(QStringList{QString(":%1").arg(n)} + arguments);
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

    // A connection to the display's socket is accepted: the socket's file appears when the server
    // binds it, a moment before it listens.
    static bool Accepts(int n) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = SocketPath(n).toStdString();
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const bool accepted = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return accepted;
    }

    // The server listens on the display and its lock file holds our process id; false when it
    // ended (another server holds the display) or did not get there in time.
    bool AwaitOurs(int n) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000) {
            if (process_.state() == QProcess::NotRunning) return false;
            QFile lock(LockPath(n));
            if (QFile::exists(SocketPath(n)) && lock.open(QIODevice::ReadOnly) &&
                lock.readAll().trimmed().toLongLong() == process_.processId() && Accepts(n))
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    void Stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(2000);
    }

    QProcess process_;
    std::string display_;
    std::string problem_;
};

}  // namespace tallisk::test
