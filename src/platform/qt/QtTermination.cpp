/*
 * Turns SIGTERM and SIGHUP into an ordinary call from the Qt event loop: the handler writes a byte
 * into a pipe, and a socket notifier drains it and runs the callback. The notifier is the owner's
 * child, so destroying the owner undoes the whole arrangement.
 */
#include "platform/qt/QtTermination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <cerrno>

namespace tallisk::platform {

namespace {

// The signal handler may only write: the main thread reads the pipe.
int g_wakeWrite = -1;

void OnTerminate(int) {
    // The signal may land between a failed call and its check of errno, which the write could
    // overwrite.
    const int saved = errno;
    const char byte = 1;
    if (g_wakeWrite >= 0) (void)!::write(g_wakeWrite, &byte, 1);
    errno = saved;
}

constexpr int kWatched[] = {SIGTERM, SIGHUP};

void RestoreDefault() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kWatched) ::sigaction(signal, &action, nullptr);
}

}  // namespace

void WatchTerminationRequests(QObject* owner, std::function<void()> onRequest) {
    int ends[2];
    // Non-blocking, so that a full pipe cannot stall the handler and the draining loop ends when
    // the pipe is empty.
    if (g_wakeWrite >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_wakeWrite = ends[1];
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [read = ends[0], onRequest] {
        // Signals that came together are one request.
        char bytes[16];
        bool asked = false;
        while (::read(read, bytes, sizeof bytes) > 0) asked = true;
        if (asked) onRequest();
    });
    QObject::connect(notifier, &QObject::destroyed, [read = ends[0], write = ends[1]] {
        // Must come before the closing: a handler still installed could write to a closed or
        // reused descriptor.
        RestoreDefault();
        g_wakeWrite = -1;
        ::close(read);
        ::close(write);
    });
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kWatched) ::sigaction(signal, &action, nullptr);
}

}  // namespace tallisk::platform
