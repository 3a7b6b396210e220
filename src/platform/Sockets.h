#pragma once
// The board sharing's sockets: IPv4 TCP and UDP, never blocking.  Every read, write and readiness
// test returns at once (the sockets are non-blocking; a readiness test polls the one socket with a
// zero time-out) and moves at most kSockChunk bytes, so the sharing can service its sockets from
// the run tick on the main thread.
//
// Results of the receive and send calls: a positive count of bytes moved; 0 when the socket is
// not ready now; kSockError on an error or without a socket; kSockClosed when the other side
// closed the connection (readable, and nothing more will come).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk::platform {

using TSocket = int;
constexpr TSocket NoSocket = -1;
constexpr std::int32_t kSockChunk = 65536;
constexpr std::int32_t kSockError = -1;
constexpr std::int32_t kSockClosed = -2;

// The one outgoing connection of a client and the one listener of a server.  The sharing engine
// owns one instance; all other sockets (accepted peers, datagrams, one-shot connections) belong
// to their callers.
class TSockets {
public:
    TSockets() = default;
    ~TSockets();
    TSockets(const TSockets&) = delete;
    TSockets& operator=(const TSockets&) = delete;

    // --- the current connection ---
    // Starts connecting (completion shows through SockCurrentWritable).  `localAddress`, when
    // given, is the address the connection leaves from.  False when it could not start.
    bool SockConnect(const std::string& address, std::int32_t port, const std::string& localAddress = {});
    // Makes an existing socket the current connection (a previous one is closed).
    void SockSetCurrent(TSocket socket);
    // Hands the current connection over to the caller, leaving none.
    TSocket TakeCurrent();
    bool SockHasCurrent() const { return current_ != NoSocket; }
    TSocket Current() const { return current_; }
    bool SockCurrentWritable() const;
    std::int32_t SockReceiveCurrent(void* buffer, std::int32_t size);
    // A send error closes the current connection.
    std::int32_t SockSendCurrent(const void* data, std::int32_t length);
    void SockCloseCurrent();
    std::string SockCurrentPeerAddress() const;

    // --- the listener ---
    // 0 when listening on the port (any local address); otherwise -1 and no listener is left.
    std::int32_t SockListen(std::int32_t port, const std::string& localAddress = {});
    bool SockIsListening() const { return listener_ != NoSocket; }
    std::int32_t ListeningPort() const { return listeningPort_; }
    // The pending connection, or NoSocket; its peer's address becomes the last accepted address.
    TSocket SockAccept();
    const std::string& SockLastAcceptedAddress() const { return lastAccepted_; }
    void SockCloseListener();

    // A datagram socket on the port; -1 asks for the listening port (NoSocket without listener).
    TSocket SockOpenDatagram(std::int32_t port, const std::string& localAddress = {});

private:
    TSocket current_ = NoSocket;
    TSocket listener_ = NoSocket;
    std::int32_t listeningPort_ = 0;
    std::string lastAccepted_;
};

// --- any socket ---
TSocket SockOpenConnection(const std::string& address, std::int32_t port,
                           const std::string& localAddress = {});
bool SockWritable(TSocket socket);
std::int32_t SockReceive(TSocket socket, void* buffer, std::int32_t size);
// Never closes the socket.
std::int32_t SockSend(TSocket socket, const void* data, std::int32_t length);
// Sends the pieces one after another in one write (as far as kSockChunk bytes), as SockSend.
struct TSockPiece {
    const void* data = nullptr;
    std::int32_t length = 0;
};
std::int32_t SockSendPieces(TSocket socket, const TSockPiece* pieces, std::int32_t count);
void SockClose(TSocket socket);
std::string SockLocalAddress(TSocket socket);
std::string SockPeerAddress(TSocket socket);
// One IPv4 address of a network interface (the address with its first number in the lowest byte).
struct TInterfaceAddress {
    std::uint32_t address = 0;
    bool up = false;
    bool running = false;
    bool loopback = false;
};
// The address other machines reach this one at: the first interface address that is up, running
// and not a loopback; 0 when there is none.
std::uint32_t SockPickInterfaceAddress(const std::vector<TInterfaceAddress>& interfaces);
// The host's name and its IPv4 address (as text, as the 32-bit value with the first number in the
// lowest byte, and as four numbers): the interface address above, or on a machine without one the
// first address its name resolves to; false when the lookup failed (outputs left empty).
bool SockLocalHostAddress(std::string& name, std::string& address, std::uint32_t* value = nullptr,
                          std::array<std::int32_t, 4>* bytes = nullptr);
// The 32-bit value of a dotted address (first number in the lowest byte), 0xFFFFFFFF when invalid.
std::uint32_t SockAddressValue(const std::string& address);
std::string SockAddressText(std::uint32_t value);
// "address:port" split at its first ":" (the port in decimal, 0 when empty, a sign allowed); false
// without ":", with an empty address or with anything but a number after the ":".
bool SockParseTarget(const std::string& text, std::string& address, std::int32_t& port);

// --- datagrams ---
TSocket SockOpenDatagramPort(std::int32_t port, const std::string& localAddress = {});
// An unbound datagram socket allowed to broadcast.
TSocket SockOpenBroadcast();
// To the address, or to 255.255.255.255 when it is empty.
std::int32_t SockSendDatagram(TSocket socket, std::int32_t port, const void* data, std::int32_t length,
                              const std::string& address = {});
std::int32_t SockSendDatagramTo(TSocket socket, std::uint32_t address, std::int32_t port, const void* data,
                                std::int32_t length);
// -1 when nothing waits; 1 when a datagram waits and no buffer is given (it stays queued);
// otherwise the length read, with the sender's address and port.
std::int32_t SockReceiveDatagram(TSocket socket, void* buffer, std::int32_t size, std::uint32_t* fromAddress,
                                 std::int32_t* fromPort);
// Sets the receive buffer when `size` > 0; returns the size in force, or -1.
std::int32_t SockReceiveBufferSize(TSocket socket, std::int32_t size);

}  // namespace tallisk::platform
