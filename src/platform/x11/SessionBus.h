#pragma once
// The session bus at start-up.  Where none runs, the bus library's first look for one (made by the
// toolkit's accessibility bridge with the first control) has dbus-launch start a bus daemon for the
// display and waits for it: a fork and an exec of the tool, and a new daemon where it is installed.
// A bus that runs is found as the library finds it: the address in the environment, the socket in
// the user's runtime folder, or a daemon registered on the display.
#include <string>

struct xcb_connection_t;

namespace tallisk::platform {

class SessionBusLaunchGuard {
public:
    // Looks for a running bus; where there is none, the environment names an address that refuses
    // at once, so that a look made while the guard lives launches nothing.  A connection to the
    // display made for the look stays open while the guard lives: an X server with no other client
    // resets when its last client leaves, and a reset drops a connection being made meanwhile (the
    // toolkit's own, right after the look).
    SessionBusLaunchGuard();
    // The environment as it was, for the programs this one starts later.
    ~SessionBusLaunchGuard();
    SessionBusLaunchGuard(const SessionBusLaunchGuard&) = delete;
    SessionBusLaunchGuard& operator=(const SessionBusLaunchGuard&) = delete;

    bool Holding() const { return holding_; }

private:
    bool holding_ = false;
    xcb_connection_t* display_ = nullptr;
};

// The selection a bus daemon launched for the display owns: the user's name and the machine's id.
std::string SessionBusSelection(const std::string& user, const std::string& machineId);

}  // namespace tallisk::platform
