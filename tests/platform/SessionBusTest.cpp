// The start-up's session bus guard: where no bus runs, the bus library is given an address that
// refuses at once instead of launching a daemon, and the environment comes back afterwards; a bus
// that runs (named, in the runtime folder, registered on the display) is left to be found.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "OwnXServer.h"
#include "ScopedEnv.h"
#include "platform/x11/SessionBus.h"

namespace tallisk::platform {
namespace {

constexpr const char* kAddress = "DBUS_SESSION_BUS_ADDRESS";

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "(unset)";
}

std::string MachineId() {
    for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        std::ifstream in(path);
        std::string id;
        if (in >> id) return id;
    }
    return {};
}

class SessionBusTest : public OwnXServerTest {
protected:
    void SetUp() override {
        OwnXServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(runtime_.isValid());
    }
    const std::string Runtime() const { return runtime_.path().toStdString(); }

    QTemporaryDir runtime_;
};

TEST_F(SessionBusTest, WithoutARunningBusTheAddressRefusesWhileTheGuardLivesAndIsGoneAfter) {
    test::ScopedEnv display("DISPLAY", display_.c_str());
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", Runtime().c_str());
    test::ScopedEnv address(kAddress, nullptr);
    {
        SessionBusLaunchGuard guard;
        EXPECT_TRUE(guard.Holding());
        const std::string refusing = Env(kAddress);
        EXPECT_EQ(refusing.rfind("unix:path=/dev/null/", 0), 0u) << refusing;
        // The named path cannot be connected to: the library gives up without launching.
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un to{};
        to.sun_family = AF_UNIX;
        const std::string path = refusing.substr(std::strlen("unix:path="));
        std::strncpy(to.sun_path, path.c_str(), sizeof to.sun_path - 1);
        EXPECT_NE(::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        ::close(s);
    }
    EXPECT_EQ(Env(kAddress), "(unset)");
}

// The guard keeps the display connection its look made until it goes: on an X server with no other
// client the look's leaving would reset the server and drop the connection the toolkit makes right
// after.  The server gives each new client the lowest free slot, so a client that connects while
// the guard lives comes two slots after the one before the guard.
TEST_F(SessionBusTest, TheGuardKeepsItsDisplayConnectionUntilItGoes) {
    test::ScopedEnv display("DISPLAY", display_.c_str());
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", Runtime().c_str());
    test::ScopedEnv address(kAddress, nullptr);
    std::vector<xcb_connection_t*> clients;
    const auto connect = [&] {
        clients.push_back(xcb_connect(display_.c_str(), nullptr));
        return xcb_connection_has_error(clients.back()) ? 0u
                                                        : xcb_get_setup(clients.back())->resource_id_base;
    };
    const std::uint32_t first = connect(), second = connect();
    ASSERT_GT(second, first);
    {
        SessionBusLaunchGuard guard;
        ASSERT_TRUE(guard.Holding());
        EXPECT_EQ(connect() - second, 2 * (second - first));
    }
    for (xcb_connection_t* c : clients) xcb_disconnect(c);
}

TEST_F(SessionBusTest, ARunningBusIsLeftAsTheLibraryWouldFindIt) {
    test::ScopedEnv display("DISPLAY", display_.c_str());
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", Runtime().c_str());
    {
        // Named in the environment.
        test::ScopedEnv address(kAddress, "unix:path=/run/user/1000/bus");
        SessionBusLaunchGuard guard;
        EXPECT_FALSE(guard.Holding());
        EXPECT_EQ(Env(kAddress), "unix:path=/run/user/1000/bus");
    }
    test::ScopedEnv address(kAddress, nullptr);
    {
        // Without a display no daemon is launched at all.
        test::ScopedEnv noDisplay("DISPLAY", nullptr);
        EXPECT_FALSE(SessionBusLaunchGuard().Holding());
    }
    {
        // A daemon launched earlier for this display owns the user's selection there.
        const passwd* user = ::getpwuid(::getuid());
        const std::string machine = MachineId();
        if (user && !machine.empty()) {
            const xcb_atom_t selection = Atom(SessionBusSelection(user->pw_name, machine).c_str());
            xcb_set_selection_owner(c_, NewWindow(), selection, XCB_CURRENT_TIME);
            Sync();
            EXPECT_FALSE(SessionBusLaunchGuard().Holding());
            xcb_set_selection_owner(c_, XCB_WINDOW_NONE, selection, XCB_CURRENT_TIME);
            Sync();
        }
    }
    {
        // The user's socket in the runtime folder.
        const std::string path = Runtime() + "/bus";
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        std::strncpy(at.sun_path, path.c_str(), sizeof at.sun_path - 1);
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        EXPECT_FALSE(SessionBusLaunchGuard().Holding());
        ::close(s);
        ::unlink(path.c_str());
    }
    EXPECT_TRUE(SessionBusLaunchGuard().Holding()) << "nothing left that names a bus";
    EXPECT_EQ(Env(kAddress), "(unset)");
}

}  // namespace
}  // namespace tallisk::platform
