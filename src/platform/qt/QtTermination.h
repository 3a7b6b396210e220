#pragma once
// A request to end the program from outside (SIGTERM, as a desktop that logs out or a shutdown
// sends it; SIGHUP, as the end of the session or terminal the program ran in) reaches the main
// thread as a call.
#include <functional>

class QObject;

namespace tallisk::platform {

// From now on SIGTERM and SIGHUP call `onRequest` on the main thread (once for signals that come
// together), for as long as `owner` lives; afterwards the signals end the program again.  One
// watcher at a time.
void WatchTerminationRequests(QObject* owner, std::function<void()> onRequest);

}  // namespace tallisk::platform
