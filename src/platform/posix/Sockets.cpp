/*
 * Offers non-blocking IPv4 sockets for TCP and UDP. TSockets owns one current connection and one
 * listener, closing the old one whenever it is replaced, and builds on the free functions, which
 * work on handles their caller owns. In stream calls, 0 means nothing could be moved for now,
 * while kSockError and kSockClosed mean failure and the peer's end. A connection is merely started
 * by SockConnect; SockCurrentWritable tells when it is established. Socket calls return at once,
 * but SockLocalHostAddress may wait for the resolver.
 */
#include "platform/Sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tallisk::platform {
namespace {

// Polls without waiting. A hang-up or error also counts as ready, since the next read then reports
// it at once.
bool Ready(TSocket socket, short events) {
    if (socket == NoSocket) return false;
    pollfd p{socket, events, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

// Takes dotted IPv4 text only, so a host name fails. An empty address means every local interface,
// which suits binding; callers with a remote address handle the empty case themselves.
bool FillAddress(const std::string& address, std::int32_t port, sockaddr_in& out) {
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<std::uint16_t>(port));
    if (address.empty()) {
        out.sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    return ::inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1;
}

TSocket NewSocket(int type) { return ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

// Changes are small messages that must go at once: no waiting to fill a segment.
void SendAtOnce(TSocket socket) {
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool BindTo(TSocket socket, const std::string& address, std::int32_t port) {
    sockaddr_in local{};
    return FillAddress(address, port, local) &&
           ::bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
}

std::string AddressOf(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

// Takes getsockname or getpeername, which share one signature. A failing query, such as the peer
// of an unconnected socket, gives an empty string.
template <class Query>
std::string NameOf(TSocket socket, Query query) {
    if (socket == NoSocket) return {};
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (query(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    return AddressOf(address);
}

// Caps what one call moves; the caller learns from the returned count how much is left.
std::int32_t Chunk(std::int32_t length) { return std::min(length, kSockChunk); }

}  // namespace

TSockets::~TSockets() {
    SockCloseCurrent();
    SockCloseListener();
}

// True means the connection attempt has begun, not that the peer answered. The previous current
// socket is closed even if the new attempt fails.
bool TSockets::SockConnect(const std::string& address, std::int32_t port, const std::string& localAddress) {
    SockCloseCurrent();
    current_ = SockOpenConnection(address, port, localAddress);
    return current_ != NoSocket;
}

// Takes ownership of the socket. Setting the one already current must not close it, hence the
// comparison.
void TSockets::SockSetCurrent(TSocket socket) {
    if (socket != current_) SockCloseCurrent();
    current_ = socket;
}

// Hands ownership to the caller: the socket stays open and the destructor will no longer close it.
TSocket TSockets::TakeCurrent() {
    const TSocket s = current_;
    current_ = NoSocket;
    return s;
}

bool TSockets::SockCurrentWritable() const { return SockWritable(current_); }

// An error or the peer's end leaves the current socket in place, unlike a failed send, so the
// caller has to close it.
std::int32_t TSockets::SockReceiveCurrent(void* buffer, std::int32_t size) {
    return SockReceive(current_, buffer, size);
}

// A send of 0 bytes is no error and keeps the connection; the caller offers the same data again
// later.
std::int32_t TSockets::SockSendCurrent(const void* data, std::int32_t length) {
    const std::int32_t sent = SockSend(current_, data, length);
    if (sent == kSockError && current_ != NoSocket) SockCloseCurrent();
    return sent;
}

void TSockets::SockCloseCurrent() {
    SockClose(current_);
    // The system reuses descriptor numbers, so a stale one closed again could hit an unrelated
    // socket.
    current_ = NoSocket;
}

std::string TSockets::SockCurrentPeerAddress() const { return SockPeerAddress(current_); }

std::int32_t TSockets::SockListen(std::int32_t port, const std::string& localAddress) {
    SockCloseListener();
    // Kept for SockOpenDatagram, which reads it only while a listener exists, so a value left by a
    // failed listen is not used.
    listeningPort_ = port;
    listener_ = NewSocket(SOCK_STREAM);
    if (listener_ == NoSocket) return -1;
    // Connections of an earlier run still closing must not keep the port; a live listener on it
    // still does.
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (!BindTo(listener_, localAddress, port) || ::listen(listener_, 256) != 0) {
        SockCloseListener();
        return -1;
    }
    return 0;
}

TSocket TSockets::SockAccept() {
    if (listener_ == NoSocket) return NoSocket;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // Linux does not pass the listener's flags on to accepted sockets, so both are asked for again
    // here.
    const TSocket s =
        ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // No waiting connection and a failed accept look alike to the caller; lastAccepted_ keeps the
    // previous peer in both cases.
    if (s < 0) return NoSocket;
    SendAtOnce(s);
    lastAccepted_ = AddressOf(peer);
    return s;
}

void TSockets::SockCloseListener() {
    SockClose(listener_);
    listener_ = NoSocket;
}

TSocket TSockets::SockOpenDatagram(std::int32_t port, const std::string& localAddress) {
    // Port -1 asks for the number the listener uses. TCP and UDP count ports separately, so with a
    // listener on 4000 a datagram socket can hold 4000 as well.
    if (port == -1) {
        if (listener_ == NoSocket) return NoSocket;
        port = listeningPort_;
    }
    return SockOpenDatagramPort(port, localAddress);
}

TSocket SockOpenConnection(const std::string& address, std::int32_t port, const std::string& localAddress) {
    sockaddr_in remote{};
    // FillAddress would accept an empty address as "any", which names no peer, so it is refused
    // here.
    if (!FillAddress(address, port, remote) || address.empty()) return NoSocket;
    const TSocket s = NewSocket(SOCK_STREAM);
    if (s == NoSocket) return NoSocket;
    SendAtOnce(s);
    // Port 0 lets the system choose the local port. EINPROGRESS is the normal answer of a
    // non-blocking connect and counts as success.
    if ((!localAddress.empty() && !BindTo(s, localAddress, 0)) ||
        (::connect(s, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)) {
        ::close(s);
        return NoSocket;
    }
    return s;
}

bool SockWritable(TSocket socket) {
    if (socket == NoSocket) return false;
    pollfd p{socket, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLOUT) || (p.revents & (POLLERR | POLLHUP))) return false;
    // A refused connection also polls writable: it counts as connected only without an error (the
    // error is read once; the hang-up above stays).
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

std::int32_t SockReceive(TSocket socket, void* buffer, std::int32_t size) {
    if (socket == NoSocket) return kSockError;
    // Without a buffer this is a probe that consumes nothing: 1 if a read would return at once,
    // even with an end or error, otherwise 0.
    if (!buffer || size <= 0) return Ready(socket, POLLIN) ? 1 : 0;
    const ssize_t n = ::recv(socket, buffer, static_cast<std::size_t>(Chunk(size)), 0);
    if (n > 0) return static_cast<std::int32_t>(n);
    // The size is positive here, so zero bytes can only mean that the peer finished sending.
    if (n == 0) return kSockClosed;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : kSockError;
}

std::int32_t SockSend(TSocket socket, const void* data, std::int32_t length) {
    const TSockPiece piece{data, length};
    return SockSendPieces(socket, &piece, 1);
}

// Gathers the pieces into one system call, stopping at 64 non-empty pieces or kSockChunk bytes.
// The result counts bytes across all pieces, and it may end inside one; the caller resumes from
// there.
std::int32_t SockSendPieces(TSocket socket, const TSockPiece* pieces, std::int32_t count) {
    if (socket == NoSocket) return kSockError;
    constexpr std::int32_t kMostPieces = 64;
    iovec vectors[kMostPieces];
    std::size_t used = 0;
    std::int32_t total = 0;
    for (std::int32_t i = 0; i < count && used < kMostPieces && total < kSockChunk; ++i) {
        if (!pieces[i].data || pieces[i].length <= 0) continue;
        // A piece is cut to the room left: with 10 bytes to go before kSockChunk, a piece of 25
        // adds just its first 10.
        const std::int32_t length = Chunk(std::min(pieces[i].length, kSockChunk - total));
        // iovec has no const form, but sendmsg only reads from the memory.
        vectors[used++] = {const_cast<void*>(pieces[i].data), static_cast<std::size_t>(length)};
        total += length;
    }
    if (used == 0) return 0;
    msghdr message{};
    message.msg_iov = vectors;
    message.msg_iovlen = used;
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // ends the process by default.
    const ssize_t n = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<std::int32_t>(n);
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : kSockError;
}

void SockClose(TSocket socket) {
    if (socket != NoSocket) ::close(socket);
}

std::string SockLocalAddress(TSocket socket) { return NameOf(socket, ::getsockname); }
std::string SockPeerAddress(TSocket socket) { return NameOf(socket, ::getpeername); }

bool SockParseTarget(const std::string& text, std::string& address, std::int32_t& port) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 255) return false;
    const std::string digits = text.substr(colon + 1);
    std::size_t i = digits.empty() || digits[0] != '-' ? 0 : 1;
    // Nine digits at most, so the largest value, 999999999, fits an int and stoi cannot throw for
    // range.
    if (digits.size() - i > 9) return false;
    for (std::size_t k = i; k < digits.size(); ++k)
        if (digits[k] < '0' || digits[k] > '9') return false;
    address = text.substr(0, colon);
    // An empty port, as in "host:", or a lone minus sign gives 0.
    port = digits.size() > i ? std::stoi(digits) : 0;
    return true;
}

// The first match in list order wins; 0 means none was suitable, which is why an interface with
// address 0 is passed over.
std::uint32_t SockPickInterfaceAddress(const std::vector<TInterfaceAddress>& interfaces) {
    for (const TInterfaceAddress& i : interfaces)
        if (i.up && i.running && !i.loopback && i.address != 0) return i.address;
    return 0;
}

namespace {

// The IPv4 addresses of the machine's network interfaces, in the system's order.
std::vector<TInterfaceAddress> InterfaceAddresses() {
    std::vector<TInterfaceAddress> found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return found;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        // The list has an entry per address, not per interface, and an entry may have no address
        // at all, so the null test must come first.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        TInterfaceAddress a;
        a.address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
        a.up = (i->ifa_flags & IFF_UP) != 0;
        a.running = (i->ifa_flags & IFF_RUNNING) != 0;
        a.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        found.push_back(a);
    }
    ::freeifaddrs(list);
    return found;
}

}  // namespace

// The two strings are cleared first and so are empty on failure, while value and bytes are then
// left alone. Either pointer may be null.
bool SockLocalHostAddress(std::string& name, std::string& address, std::uint32_t* value,
                          std::array<std::int32_t, 4>* bytes) {
    name.clear();
    address.clear();
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return false;
    // Other machines reach this one at an address of its network, while its own name often
    // resolves to a loopback address (the usual /etc/hosts): the first working interface's
    // address comes first, and only a machine without one asks the resolver for its name.
    std::uint32_t v = SockPickInterfaceAddress(InterfaceAddresses());
    if (v == 0) {
        addrinfo hints{};
        // Restricting the answer to IPv4 is what makes the cast to sockaddr_in below valid.
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
        v = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        ::freeaddrinfo(found);
    }
    name = host;
    address = SockAddressText(v);
    if (value) *value = v;
    if (bytes)
        for (int i = 0; i < 4; ++i)
            (*bytes)[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(v >> (8 * i) & 0xFF);
    return true;
}

std::uint32_t SockAddressValue(const std::string& address) {
    in_addr a{};
    // Text that is not a dotted IPv4 address gives all ones, which is also the value of
    // 255.255.255.255.
    if (::inet_pton(AF_INET, address.c_str(), &a) != 1) return 0xFFFFFFFFu;
    // s_addr holds the bytes in network order: the first number lands in the lowest byte.
    return a.s_addr;
}

// Reverses SockAddressValue, so the value must be in network byte order as well.
std::string SockAddressText(std::uint32_t value) {
    sockaddr_in a{};
    a.sin_addr.s_addr = value;
    return AddressOf(a);
}

TSocket SockOpenDatagramPort(std::int32_t port, const std::string& localAddress) {
    const TSocket s = NewSocket(SOCK_DGRAM);
    if (s == NoSocket) return NoSocket;
    if (!BindTo(s, localAddress, port)) {
        ::close(s);
        return NoSocket;
    }
    return s;
}

TSocket SockOpenBroadcast() {
    const TSocket s = NewSocket(SOCK_DGRAM);
    if (s == NoSocket) return NoSocket;
    const int on = 1;
    // The system refuses to send to a broadcast address from a socket without this option, so
    // failing to set it fails the open.
    if (::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        ::close(s);
        return NoSocket;
    }
    return s;
}

std::int32_t SockSendDatagram(TSocket socket, std::int32_t port, const void* data, std::int32_t length,
                              const std::string& address) {
    if (socket == NoSocket) return kSockError;
    sockaddr_in to{};
    // An empty address means broadcast here, which needs a socket with SO_BROADCAST set, as
    // SockOpenBroadcast does.
    if (!FillAddress(address.empty() ? "255.255.255.255" : address, port, to)) return kSockError;
    const ssize_t n = ::sendto(socket, data, static_cast<std::size_t>(std::max(length, 0)), MSG_NOSIGNAL,
                               reinterpret_cast<sockaddr*>(&to), sizeof to);
    // A full send buffer is reported as kSockError too, not as 0 as in SockSendPieces.
    return n < 0 ? kSockError : static_cast<std::int32_t>(n);
}

std::int32_t SockSendDatagramTo(TSocket socket, std::uint32_t address, std::int32_t port, const void* data,
                                std::int32_t length) {
    if (socket == NoSocket) return 0;
    return SockSendDatagram(socket, port, data, length, SockAddressText(address));
}

// Returns -1 if nothing is waiting or the read fails. With no buffer, 1 says that a read would
// return at once. Otherwise 0 is a valid result, an empty datagram; one longer than the buffer is
// cut and its remainder lost.
std::int32_t SockReceiveDatagram(TSocket socket, void* buffer, std::int32_t size, std::uint32_t* fromAddress,
                                 std::int32_t* fromPort) {
    if (!Ready(socket, POLLIN)) return -1;
    if (!buffer) return 1;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(socket, buffer, static_cast<std::size_t>(std::max(size, 0)), 0,
                                 reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) return -1;
    if (fromAddress) *fromAddress = from.sin_addr.s_addr;
    if (fromPort) *fromPort = ntohs(from.sin_port);
    return static_cast<std::int32_t>(n);
}

// A size of zero or less only queries. The result is read back from the system because it may
// differ from the request: Linux doubles the value and caps it at a system limit.
std::int32_t SockReceiveBufferSize(TSocket socket, std::int32_t size) {
    if (socket == NoSocket) return -1;
    if (size > 0 && ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) return -1;
    int current = 0;
    socklen_t length = sizeof current;
    if (::getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &current, &length) != 0) return -1;
    return current;
}

}  // namespace tallisk::platform
