/*
 * Gives the test process a throwaway set of user folders and, where the kernel permits, its own
 * network. RedirectUserFolders stores the new folder's path in a function-local static, which
 * RedirectedFolder and RemoveRedirectedFolders read later; before that the path is empty and
 * removal does nothing. EnterPrivateNetwork shares none of this state, but it needs a process with
 * a single thread, because unshare refuses a new user namespace otherwise.
 */
#include "TestFolders.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace tallisk::test {

namespace {

std::string& Folder() {
    static std::string folder;
    return folder;
}

}  // namespace

void RedirectUserFolders() {
    // temp_directory_path reads TMPDIR, so the base must be taken before TMPDIR is pointed into
    // the new folder below.
    const std::string base = std::filesystem::temp_directory_path().string() + "/tallisk-test-XXXXXX";
    std::string pattern = base;
    if (!::mkdtemp(pattern.data())) std::abort();
    Folder() = pattern;
    for (const char* sub : {"/documents", "/config", "/runtime", "/tmp"})
        std::filesystem::create_directories(pattern + sub);
    // Others may pass through (tests that act as another user reach their own files below), not
    // look in; the runtime folder is the owner's alone, as the system's is.
    namespace fs = std::filesystem;
    fs::permissions(pattern, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(pattern + "/runtime", fs::perms::owner_all);
    ::setenv("XDG_DOCUMENTS_DIR", (pattern + "/documents").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (pattern + "/runtime").c_str(), 1);
    ::setenv("TMPDIR", (pattern + "/tmp").c_str(), 1);
}

namespace {

bool WriteText(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

bool LoopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return up;
}

}  // namespace

bool EnterPrivateNetwork() {
    if (::unshare(CLONE_NEWNET) == 0) return LoopbackUp();
    // Without the right to make one, a user namespace of the test's own gives it.
    const uid_t uid = ::getuid();
    // Both ids are read before unshare: in a new user namespace without maps they would read as
    // the overflow id.
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    // An unprivileged process may write gid_map only after setgroups is denied.
    WriteText("/proc/self/setgroups", "deny");
    // A map line is inside id, outside id and count, so user 1000 writes "1000 1000 1" and keeps
    // its own number.
    if (!WriteText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
        return false;
    return LoopbackUp();
}

std::string RedirectedFolder() { return Folder() + "/"; }

void RemoveRedirectedFolders() {
    if (Folder().empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
    Folder().clear();
}

}  // namespace tallisk::test
