#pragma once
// A request to end the program from outside (SIGTERM, as a desktop that logs out sends it) reaches
// the main thread as a call, so that the program can close as its window does: asking first.
#include <functional>

class QObject;

namespace tallisk::platform {

// From now on SIGTERM calls `onRequest` on the main thread (once for signals that come together),
// for as long as `owner` lives; afterwards the signal ends the program again.  One watcher at a
// time.
void WatchTerminationRequests(QObject* owner, std::function<void()> onRequest);

}  // namespace tallisk::platform
