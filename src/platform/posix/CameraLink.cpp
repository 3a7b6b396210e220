/*
 * Exchanges datagrams and shared memory between processes of one user. Socket names become files
 * in the runtime folder; Bind, SendTo and the bound check all resolve them through PathOf. Receive
 * keeps only datagrams whose credentials carry this user's id. A shared block's creator removes
 * its name on destruction, while those who opened it only unmap it.
 */
#include "platform/CameraLink.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Files.h"

namespace tallisk::platform {
namespace {

// Refuses an empty path, which is how a bad name or a missing runtime folder from PathOf reaches
// the callers. The length must leave room for the closing zero, so a 108-byte sun_path takes at
// most 107 characters.
bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

// Socket names are plain file names: no folder parts, nothing hidden.
bool PlainName(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos;
}

std::string PathOf(const std::string& name) {
    if (!PlainName(name)) return {};
    const std::string folder = RuntimeFolder();
    return folder.empty() ? std::string() : folder + "/" + name;
}

// Probes whether a process is bound to the datagram socket at `path`.
bool Bound(const std::string& path) {
    sockaddr_un address{};
    if (!FillAddress(path, address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Connecting a datagram socket sends nothing, yet it fails when the file is a leftover that no
    // process is bound to.
    const bool bound = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

}  // namespace

// The name is removed while the socket is still bound, so no dead socket file remains after the
// close.
DatagramSocket::~DatagramSocket() {
    ::unlink(path_.c_str());
    ::close(fd_);
}

std::unique_ptr<DatagramSocket> DatagramSocket::Bind(const std::string& name, std::string* error) {
    const auto fail = [&](const std::string& why) -> std::unique_ptr<DatagramSocket> {
        if (error) *error = why;
        return nullptr;
    };
    const std::string path = PathOf(name);
    sockaddr_un address{};
    if (!FillAddress(path, address)) return fail("no private runtime folder");
    // Probe before the unlink below: bind fails on an existing file, so a leftover must go, but
    // removing a live socket's file would cut its owner off from new senders.
    if (Bound(path)) return fail("the name is in use");
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail(std::strerror(errno));
    // Credentials are switched on before bind gives the socket a name, so datagrams sent to that
    // name carry them; Receive drops those without.
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Saved first, because close may change errno.
        const std::string why = std::strerror(errno);
        ::close(fd);
        return fail(why);
    }
    ::chmod(path.c_str(), 0600);
    return std::unique_ptr<DatagramSocket>(new DatagramSocket(fd, name, path));
}

// Does not wait for the receiver. Full means that there is no room at present and a later try may
// succeed; Gone covers the other failures, such as a refused name or a socket nobody is bound to.
DatagramSocket::SendResult DatagramSocket::SendTo(const std::string& name, const void* bytes, std::size_t size) {
    sockaddr_un address{};
    if (!FillAddress(PathOf(name), address)) return SendResult::Gone;
    for (;;) {
        const ssize_t n = ::sendto(fd_, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL,
                                   reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (n >= 0) return SendResult::Sent;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return SendResult::Full;
        return SendResult::Gone;
    }
}

// Loops past datagrams from other users until one from this user arrives or recvmsg fails, so
// false with empty bytes usually means that nothing is waiting. An empty datagram still returns
// true.
bool DatagramSocket::Receive(std::string& bytes, std::string& senderName, std::size_t most) {
    for (;;) {
        bytes.assign(most, '\0');
        iovec part{bytes.data(), bytes.size()};
        sockaddr_un from{};
        // Holds the credentials and up to four descriptors; the kernel discards descriptors that
        // do not fit. The alignment lets the headers be read in place.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(sizeof(int) * 4)];
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd_, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0) {
            if (errno == EINTR) continue;
            bytes.clear();
            return false;
        }
        bool thisUser = false;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_SOCKET) continue;
            if (header->cmsg_type == SCM_CREDENTIALS && header->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
                ucred credentials{};
                std::memcpy(&credentials, CMSG_DATA(header), sizeof credentials);
                thisUser = credentials.uid == ::getuid();
            } else if (header->cmsg_type == SCM_RIGHTS) {
                // Nobody here hands files over: close whatever came along.
                const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                // Two descriptors make 8 data bytes and a count of 2. They are already open in
                // this process and would leak if ignored.
                for (std::size_t i = 0; i < count; ++i) {
                    int fd = -1;
                    std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
                    ::close(fd);
                }
            }
        }
        // Checked after the whole header loop, so descriptors attached to a dropped datagram are
        // closed too. Missing credentials count as another user.
        if (!thisUser) continue;
        bytes.resize(static_cast<std::size_t>(n));
        senderName.clear();
        // The name length includes the family field. An unbound sender supplies no path, so
        // senderName stays empty.
        const std::size_t pathBytes =
            message.msg_namelen > offsetof(sockaddr_un, sun_path) ? message.msg_namelen - offsetof(sockaddr_un, sun_path) : 0;
        if (pathBytes > 0 && from.sun_path[0] != '\0') {
            // The path need not end in a zero, so the search for one stops at the received length.
            const std::string path(from.sun_path, ::strnlen(from.sun_path, pathBytes));
            const std::string folder = RuntimeFolder();
            // The slash test rejects sibling folders: with folder /run/x, the path /run/x/cam
            // gives cam, but /run/xy/cam gives no name.
            if (!folder.empty() && path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
                path[folder.size()] == '/')
                senderName = path.substr(folder.size() + 1);
        }
        return true;
    }
}

bool DatagramSocketBound(const std::string& name) { return Bound(PathOf(name)); }

SharedMemoryBlock::~SharedMemoryBlock() {
    // Others who have the block mapped keep their memory after the name is removed; only new opens
    // fail.
    if (data_) ::munmap(data_, size_);
    if (owner_) ::shm_unlink(name_.c_str());
}

std::unique_ptr<SharedMemoryBlock> SharedMemoryBlock::Create(const std::string& name, std::size_t size,
                                                             std::string* error) {
    const auto fail = [&](const std::string& why) -> std::unique_ptr<SharedMemoryBlock> {
        if (error) *error = why;
        return nullptr;
    };
    // The name needs a leading slash, at least one more character and no second slash. Size zero
    // is refused because it cannot be mapped.
    if (name.size() < 2 || name[0] != '/' || name.find('/', 1) != std::string::npos || size == 0)
        return fail("bad name or size");
    // A block left by an ended server of ours goes; another user's cannot be removed, and then
    // the exclusive create below fails rather than sharing it.
    ::shm_unlink(name.c_str());
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail(std::strerror(errno));
    ::fchmod(fd, 0600);
    // A new block has length zero and must be sized before it is mapped; the added bytes read as
    // zero.
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        ::shm_unlink(name.c_str());
        return fail(why);
    }
    // The mapping stays valid without the descriptor, which is therefore closed at once.
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED) {
        const std::string why = std::strerror(errno);
        ::shm_unlink(name.c_str());
        return fail(why);
    }
    return std::unique_ptr<SharedMemoryBlock>(
        new SharedMemoryBlock(static_cast<std::uint8_t*>(data), size, name, true));
}

std::unique_ptr<SharedMemoryBlock> SharedMemoryBlock::Open(const std::string& name, bool writable) {
    if (name.size() < 2 || name[0] != '/' || name.find('/', 1) != std::string::npos) return nullptr;
    const int fd = ::shm_open(name.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW, 0);
    if (fd < 0) return nullptr;
    struct stat info {};
    // Accepts only a block of this user with no group or other permissions: 0600 passes, 0640
    // leaves 040 and fails. Size zero also covers a block that Create has not sized yet, so an
    // early caller gets null.
    if (::fstat(fd, &info) != 0 || info.st_uid != ::getuid() || (info.st_mode & 077) != 0 || info.st_size <= 0) {
        ::close(fd);
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    void* data = ::mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED) return nullptr;
    // Passing false for ownership leaves the name in place when this object is destroyed.
    return std::unique_ptr<SharedMemoryBlock>(
        new SharedMemoryBlock(static_cast<std::uint8_t*>(data), size, name, false));
}

}  // namespace tallisk::platform
