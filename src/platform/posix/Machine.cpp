/*
 * Wraps three independent system queries, each reporting failure through its return value: an
 * empty name, or false.
 */
#include "platform/Machine.h"

#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tallisk::platform {

std::string ComputerName() {
    // The last byte is kept from gethostname and stays zero, so a cut name is still terminated.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

bool SameFileOnDisk(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    // Inode numbers repeat across file systems, so the device must match too.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool SecureRandomBytes(void* out, std::size_t size) {
    auto* at = static_cast<unsigned char*>(out);
    while (size > 0) {
        // Blocks only until the kernel's pool is first seeded, as a random source for secrets should.
        const ssize_t got = ::getrandom(at, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // getrandom may deliver fewer bytes than asked; the loop then fills the remainder.
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace tallisk::platform
