#include "platform/x11/SessionBus.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace tallisk::platform {
namespace {

constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
// No path below a character device exists: the connection fails at its first step.
constexpr const char* kRefusingAddress = "unix:path=/dev/null/no-session-bus";

bool NonEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The socket the bus library takes from the runtime folder: the user's own.
bool RuntimeBusSocket() {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (!folder || !*folder) return false;
    struct stat st {};
    const std::string path = std::string(folder) + "/bus";
    return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

std::string MachineId() {
    for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        std::ifstream in(path);
        std::string id;
        if (in >> id && !id.empty()) return id;
    }
    return {};
}

// True unless the display answers that no launched daemon owns the user's selection there.  The
// connection made to ask is handed to `kept`.
bool BusOnDisplay(xcb_connection_t*& kept) {
    const passwd* user = ::getpwuid(::getuid());
    const std::string machine = MachineId();
    if (!user || !user->pw_name || machine.empty()) return true;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    kept = c;
    if (xcb_connection_has_error(c)) return true;
    const std::string name = SessionBusSelection(user->pw_name, machine);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.c_str()),
                              nullptr),
        std::free);
    if (!atom) return true;
    if (atom->atom == XCB_ATOM_NONE) return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), std::free);
    return !owner || owner->owner != XCB_WINDOW_NONE;
}

}  // namespace

std::string SessionBusSelection(const std::string& user, const std::string& machineId) {
    return "_DBUS_SESSION_BUS_SELECTION_" + user + "_" + machineId;
}

SessionBusLaunchGuard::SessionBusLaunchGuard() {
    // Without a display the library launches nothing; with a bus it connects as before.
    if (NonEmpty(kAddressVariable) || RuntimeBusSocket() || !NonEmpty("DISPLAY") || BusOnDisplay(display_))
        return;
    holding_ = ::setenv(kAddressVariable, kRefusingAddress, 1) == 0;
}

SessionBusLaunchGuard::~SessionBusLaunchGuard() {
    if (holding_) ::unsetenv(kAddressVariable);
    // xcb_disconnect takes a connection that failed as well.
    if (display_) xcb_disconnect(display_);
}

}  // namespace tallisk::platform
