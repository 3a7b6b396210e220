// The sharing's sockets on loopback: they never wait, move at most 64 KB a call and tell a closed
// connection from a quiet one.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Sockets.h"

namespace tallisk::test {
namespace {

using namespace platform;

// A free loopback port: the kernel's choice for a listener that is then closed again.
std::int32_t FreePort() {
    // Ports from 42000 to 42999 are tried in order and the first that can be listened on wins. The
    // probe lives for one round, so the caller gets a bare number and has to listen on it itself.
    for (std::int32_t port = 42000; port < 43000; ++port) {
        TSockets probe;
        if (probe.SockListen(port, "127.0.0.1") == 0) return port;
    }
    // 0 stands for no port found: all thousand were refused.
    return 0;
}

// A connected pair: `client` is the current connection, `accepted` the server's end.
struct Pair {
    Pair() {
        port = FreePort();
        EXPECT_EQ(server.SockListen(port, "127.0.0.1"), 0);
        EXPECT_TRUE(client.SockConnect("127.0.0.1", port));
        // SockAccept returns NoSocket while no connection waits, so it is asked up to 1000 times.
        // `accepted` stays NoSocket if none came, which a test can check before it goes on.
        for (int i = 0; i < 1000 && accepted == NoSocket; ++i) accepted = server.SockAccept();
        // A connect that does not wait can return before the connection stands. Spinning until the
        // socket is writable keeps a test's first send from coming too early.
        for (int i = 0; i < 1000 && !client.SockCurrentWritable(); ++i) {
        }
    }
    // The pair owns `accepted`. A test that closes it sooner must set it back to NoSocket, or the
    // handle would be closed twice.
    ~Pair() { SockClose(accepted); }
    std::int32_t port = 0;
    TSockets server, client;
    TSocket accepted = NoSocket;
};

TEST(SocketsTest, ASendOrReceiveMovesAtMostOneChunk) {
    Pair pair;
    ASSERT_NE(pair.accepted, NoSocket);
    EXPECT_EQ(pair.server.SockLastAcceptedAddress(), "127.0.0.1");
    const std::vector<std::uint8_t> data(100000, 7);
    // Of the 100000 bytes offered, 65536 are taken; the other 34464 stay with the caller, who
    // learns of them only from the return value.
    const std::int32_t sent = pair.client.SockSendCurrent(data.data(), 100000);
    EXPECT_EQ(sent, 65536);
    std::vector<std::uint8_t> in(100000);
    std::int32_t got = 0;
    // The bytes may come in several pieces, and a call that finds nothing returns 0, so the loop
    // adds up what it gets until `got` reaches `sent`.
    for (int i = 0; i < 100000 && got < sent; ++i) {
        const std::int32_t n = SockReceive(pair.accepted, in.data() + got, 100000);
        ASSERT_GE(n, 0);
        EXPECT_LE(n, 65536);
        got += n;
    }
    EXPECT_EQ(got, 65536);
}

TEST(SocketsTest, AQuietConnectionIsNotAClosedOne) {
    Pair pair;
    std::uint8_t byte = 0;
    EXPECT_EQ(pair.client.SockReceiveCurrent(&byte, 1), 0) << "nothing there yet";
    SockClose(pair.accepted);
    pair.accepted = NoSocket;
    std::int32_t n = 0;
    // The other end's closing may take a moment to show. The first result other than 0 ends the
    // loop, and it has to be kSockClosed, not an error or data.
    for (int i = 0; i < 100000 && n == 0; ++i) n = pair.client.SockReceiveCurrent(&byte, 1);
    EXPECT_EQ(n, kSockClosed);
}

TEST(SocketsTest, WithoutASocketEveryCallFailsAtOnce) {
    TSockets none;
    std::uint8_t byte = 0;
    EXPECT_EQ(none.SockReceiveCurrent(&byte, 1), kSockError);
    EXPECT_EQ(none.SockSendCurrent(&byte, 1), kSockError);
    EXPECT_FALSE(none.SockCurrentWritable());
    EXPECT_EQ(none.SockAccept(), NoSocket);
    EXPECT_EQ(none.SockOpenDatagram(-1), NoSocket) << "no listener, no listening port";
    // A failed datagram send reports 0 bytes, unlike the stream calls above, which return
    // kSockError.
    EXPECT_EQ(SockSendDatagramTo(NoSocket, 0, 1, &byte, 1), 0);
    SockClose(NoSocket);
}

TEST(SocketsTest, AListenedPortIsRefusedToASecondListener) {
    TSockets first, second;
    const std::int32_t port = FreePort();
    ASSERT_EQ(first.SockListen(port, "127.0.0.1"), 0);
    EXPECT_EQ(second.SockListen(port, "127.0.0.1"), -1);
    EXPECT_FALSE(second.SockIsListening());
}

TEST(SocketsTest, ADatagramProbeLeavesTheDatagramQueued) {
    const std::int32_t port = FreePort();
    const TSocket in = SockOpenDatagramPort(port, "127.0.0.1");
    const TSocket out = SockOpenBroadcast();
    ASSERT_NE(in, NoSocket);
    ASSERT_NE(out, NoSocket);
    // Without a buffer the call only asks whether a datagram waits: -1 for none, 1 for one.
    EXPECT_EQ(SockReceiveDatagram(in, nullptr, 0, nullptr, nullptr), -1);
    ASSERT_EQ(SockSendDatagram(out, port, "hello", 5, "127.0.0.1"), 5);
    std::int32_t probe = -1;
    for (int i = 0; i < 100000 && probe != 1; ++i)
        probe = SockReceiveDatagram(in, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(probe, 1);
    char buffer[16] = {};
    std::uint32_t from = 0;
    std::int32_t fromPort = 0;
    // All 5 bytes are still there after the probe. The buffer began as zeros, so a terminator
    // follows them for the text comparison.
    EXPECT_EQ(SockReceiveDatagram(in, buffer, sizeof buffer, &from, &fromPort), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(from, SockAddressValue("127.0.0.1"));
    EXPECT_EQ(SockAddressValue("127.0.0.1"), 0x0100007Fu) << "the first number is the lowest byte";
    SockClose(in);
    SockClose(out);
}

// The host's own address is one that other machines can reach: a working interface that is not a
// loopback, whatever the host's name resolves to.
TEST(SocketsTest, TheHostAddressIsTheFirstWorkingInterfaceThatIsNotALoopback) {
    const std::uint32_t loopback = SockAddressValue("127.0.0.1"), lan = SockAddressValue("192.168.1.20"),
                        bridge = SockAddressValue("172.17.0.1"), wifi = SockAddressValue("10.0.0.7");
    // Each interface gives its address, then whether it is switched on, has a carrier and is a
    // loopback. The first that passes all of these with an address other than 0 is chosen; 0 means
    // none did.
    struct Case {
        std::vector<TInterfaceAddress> interfaces;
        std::uint32_t chosen;
    } cases[] = {
        {{}, 0},
        {{{loopback, true, true, true}}, 0},
        {{{loopback, true, true, true}, {lan, true, true, false}, {wifi, true, true, false}}, lan},
        {{{bridge, true, false, false}, {wifi, true, true, false}}, wifi},  // no carrier
        {{{lan, false, false, false}, {wifi, true, true, false}}, wifi},    // switched off
        {{{0, true, true, false}, {wifi, true, true, false}}, wifi},
    };
    for (const Case& c : cases) EXPECT_EQ(SockPickInterfaceAddress(c.interfaces), c.chosen);

    std::string name, address;
    std::uint32_t value = 0;
    std::array<std::int32_t, 4> bytes{};
    // From here on the machine's real interfaces are asked, so only the agreement of the four
    // results can be checked, not a fixed address.
    ASSERT_TRUE(SockLocalHostAddress(name, address, &value, &bytes));
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(SockAddressText(value), address);
    EXPECT_EQ(bytes[0], static_cast<std::int32_t>(value & 0xFF));
}

}  // namespace
}  // namespace tallisk::test
