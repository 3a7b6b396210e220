#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Files.h"

namespace tallisk::platform {
namespace {

// Empty when there is no private runtime folder to keep locks in.
std::string LockPath(const std::string& name) {
    const std::string folder = RuntimeFolder();
    return folder.empty() ? std::string() : folder + "/" + name + ".lock";
}

bool ValidName(const std::string& name) { return !name.empty() && name.find('/') == std::string::npos; }

}  // namespace

InstanceLock::~InstanceLock() {
    // Unlink before closing: a newcomer that opens the old file afterwards finds it unlocked and
    // replaced (Acquire checks that the file it locked is still the one under the name).
    ::unlink(path_.c_str());
    ::close(fd_);
}

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const std::string& name) {
    if (!ValidName(name)) return nullptr;
    const std::string path = LockPath(name);
    if (path.empty()) return nullptr;
    // A previous holder may unlink the file between our open and our flock; then the lock we got
    // is on a file nobody else can find, and we try again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return nullptr;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return nullptr;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return std::unique_ptr<InstanceLock>(new InstanceLock(fd, path));
        ::close(fd);
    }
    return nullptr;
}

bool InstanceLock::IsHeld(const std::string& name) {
    if (!ValidName(name)) return false;
    const std::string path = LockPath(name);
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = false;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
        held = errno == EWOULDBLOCK;
    else
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return held;
}

}  // namespace tallisk::platform
