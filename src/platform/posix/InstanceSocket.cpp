/*
 * Lets running instances of one user exchange framed messages over Unix sockets in the runtime
 * folder, where the file name carries the window id. A listener binds its socket and answers
 * queued peers when Serve is called; a sender connects, writes one frame, closes its writing side
 * and waits for a number in reply. Finding instances means parsing the names in that folder and
 * connecting to the matches, so a probe reaches the listener as a peer that closes without a
 * frame. The names built by InstanceSocketPath and read by WindowOfName must therefore stay in
 * step.
 */
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

#include "platform/Files.h"
#include "platform/InstanceChannel.h"

namespace tallisk::platform {

namespace {

constexpr const char* kPrefix = "window-";
constexpr const char* kSuffix = ".sock";

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path must leave room for the terminating zero: with the 108 bytes Linux gives sun_path,
    // 107 characters is the longest accepted.
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

// A connected socket to `path`, or -1; `refused` tells whether nobody listens there any more.
int ConnectTo(const std::string& path, bool* refused = nullptr) {
    sockaddr_un address{};
    if (!FillAddress(path, address)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Written just when connect fails, so callers set it to false beforehand. errno is read
        // before close, which may change it.
        if (refused) *refused = errno == ECONNREFUSED;
        ::close(fd);
        return -1;
    }
    return fd;
}

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped because poll takes a negative timeout as waiting forever.
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads from `fd` until the decoder holds a frame, the peer closes, the stream fails or the
// deadline passes.
std::optional<InstanceFrame> ReadFrame(int fd, Clock::time_point deadline) {
    InstanceFrameDecoder decoder;
    char chunk[4096];
    for (;;) {
        // Asked before polling, since bytes already fed may complete a frame and the peer may send
        // nothing more.
        if (auto frame = decoder.Next()) return frame;
        if (decoder.Failed()) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
        // The next round computes the remaining time afresh, so signals do not stretch the
        // deadline.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        // Peer sockets are blocking; without MSG_DONTWAIT a false wake-up from poll could hold us
        // here past the deadline.
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return std::nullopt;
        decoder.Feed(chunk, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // send may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished peer
        // into an error instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool PeerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // The kernel supplies these credentials, not the peer's message; if they cannot be read, the
    // peer counts as a stranger.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    return credentials.uid == ::getuid();
}

std::optional<std::uint64_t> WindowOfName(const std::string& name) {
    const std::size_t prefix = std::strlen(kPrefix);
    const std::size_t suffix = std::strlen(kSuffix);
    // "window-.sock" is 12 characters, exactly prefix plus suffix, and is rejected for having no
    // id between them.
    if (name.size() <= prefix + suffix || name.compare(0, prefix, kPrefix) != 0 ||
        name.compare(name.size() - suffix, suffix, kSuffix) != 0)
        return std::nullopt;
    std::uint64_t window = 0;
    const char* first = name.data() + prefix;
    const char* last = name.data() + name.size() - suffix;
    const auto [end, error] = std::from_chars(first, last, window);
    // The digits must fill the whole middle: "window-42.sock" gives 42, while "window-42x.sock"
    // stops at the x and an id too large for 64 bits reports an error.
    if (error != std::errc() || end != last) return std::nullopt;
    return window;
}

}  // namespace

std::string InstanceSocketPath(std::uint64_t window) {
    const std::string folder = RuntimeFolder();
    if (folder.empty()) return {};
    return folder + "/" + kPrefix + std::to_string(window) + kSuffix;
}

// The name goes first: were the socket closed first, a new listener could bind the same path in
// between and lose its file to our unlink.
InstanceEndpoint::~InstanceEndpoint() {
    ::unlink(path_.c_str());
    ::close(fd_);
}

std::unique_ptr<InstanceEndpoint> InstanceEndpoint::Listen(std::uint64_t window) {
    const std::string path = InstanceSocketPath(window);
    sockaddr_un address{};
    if (!FillAddress(path, address)) return nullptr;
    // A socket left by an instance that ended without removing it is taken over; one that still
    // answers belongs to a live window of the same id and is left alone.
    bool refused = false;
    if (const int live = ConnectTo(path, &refused); live >= 0) {
        ::close(live);
        return nullptr;
    }
    ::unlink(path.c_str());
    // Non-blocking so that accept4 in Serve fails once the queue is empty, instead of waiting for
    // another peer.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0) {
        ::close(fd);
        return nullptr;
    }
    // The folder is private already; the socket itself is the user's alone as well.
    ::chmod(path.c_str(), 0600);
    // From here the endpoint owns both the descriptor and the file name, and its destructor
    // releases them.
    return std::unique_ptr<InstanceEndpoint>(new InstanceEndpoint(fd, path));
}

// Handles the waiting peers one after another and returns when accept4 has no more. waitMs bounds
// the reading of a frame per peer, not the whole call, so several silent peers add up their waits.
void InstanceEndpoint::Serve(const InstanceHandler& handler, int waitMs) {
    for (;;) {
        const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (PeerIsThisUser(peer)) {
            if (auto frame = ReadFrame(peer, Clock::now() + std::chrono::milliseconds(waitMs))) {
                // A handler that gives no value leaves the peer without a reply; the connection
                // just closes, and SendToInstance reports that as no answer.
                if (const auto answer = handler(*frame))
                    WriteAll(peer, EncodeInstanceFrame(kInstanceReplyKind, std::to_string(*answer)));
            }
        }
        ::close(peer);
    }
}

std::vector<std::uint64_t> ListeningInstances() {
    std::vector<std::uint64_t> windows;
    const std::string folder = RuntimeFolder();
    if (folder.empty()) return windows;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return windows;
    while (const dirent* entry = ::readdir(dir)) {
        const auto window = WindowOfName(entry->d_name);
        if (!window) continue;
        const std::string path = folder + "/" + entry->d_name;
        // Stays false for failures other than a refusal, and the file is then kept but its window
        // is not listed.
        bool refused = false;
        if (const int fd = ConnectTo(path, &refused); fd >= 0) {
            ::close(fd);
            windows.push_back(*window);
        } else if (refused) {
            ::unlink(path.c_str());
        }
    }
    ::closedir(dir);
    return windows;
}

// An empty result covers a failed connection or write, a timeout and an unusable reply alike, so
// it does not prove that the other instance ignored the frame.
std::optional<std::int64_t> SendToInstance(std::uint64_t window, const InstanceFrame& frame, int waitMs) {
    const int fd = ConnectTo(InstanceSocketPath(window));
    if (fd < 0) return std::nullopt;
    std::optional<std::int64_t> answer;
    if (WriteAll(fd, EncodeInstanceFrame(frame.Kind, frame.Payload))) {
        ::shutdown(fd, SHUT_WR);
        // The wait starts after the frame is written. Closing the writing side above leaves this
        // direction open for the reply.
        if (const auto reply = ReadFrame(fd, Clock::now() + std::chrono::milliseconds(waitMs));
            reply && reply->Kind == kInstanceReplyKind) {
            std::int64_t value = 0;
            const char* first = reply->Payload.data();
            const char* last = first + reply->Payload.size();
            // The payload must be a number from end to end: "-5" is accepted, "5 " and an empty
            // payload are not.
            if (const auto [end, error] = std::from_chars(first, last, value);
                error == std::errc() && end == last)
                answer = value;
        }
    }
    ::close(fd);
    return answer;
}

}  // namespace tallisk::platform
