#pragma once
#include <memory>
#include <string>
#include <utility>

namespace tallisk::platform {

// A named lock that marks something as alive for as long as its holder keeps it: a lock file
// "<name>.lock" in the runtime folder, held with an exclusive flock.  The lock goes with the
// holder's process, so a crashed holder never leaves it held.
class InstanceLock {
public:
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock; null when the name is held already or the file cannot be made.
    static std::unique_ptr<InstanceLock> Acquire(const std::string& name);
    // True while some holder, in this process or another, keeps the lock of that name.
    static bool IsHeld(const std::string& name);

    const std::string& Path() const { return path_; }

private:
    InstanceLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};

}  // namespace tallisk::platform
