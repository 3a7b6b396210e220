// Boards finding each other over UDP on loopback: a serving board answers requests, a requester
// lists it once, a board already listed is not answered again, and a flood gets few answers.
#include <gtest/gtest.h>

#include "NetEnv.h"

namespace tallisk::test {
namespace {

class DiscoveryTest : public NetEnv {
protected:
    DiscoveryTest() : port(FreeNetPort(49000)), server(port), seeker(port) {
        server.settings.LinkName = "理科室";
        seeker.Net().SetDiscoveryAddress("127.0.0.1");
    }
    std::vector<TNetRow> Found() {
        std::vector<TNetRow> found;
        for (const TNetRow& r : seeker.Net().Rows())
            if (r.letter == 'S') found.push_back(r);
        return found;
    }
    // The seeker starts looking and steps, with the server ticking, until it lists a board.
    bool SeekUntilFound() {
        seeker.Use();
        seeker.Net().StartDiscovery();
        return TickUntil(
            [&] {
                seeker.Net().DiscoveryStep();
                return !Found().empty();
            },
            server);
    }
    std::int32_t port;
    NetSide server, seeker;
};

TEST_F(DiscoveryTest, AServingBoardIsListedOnceWithItsRecord) {
    ASSERT_TRUE(Serve(server));
    // The seeker's reply socket cannot take the server's port: it takes the next free one.
    ASSERT_TRUE(SeekUntilFound());
    for (int i = 0; i < 30; ++i) {
        seeker.Net().DiscoveryStep();
        server.Tick();
    }
    const std::vector<TNetRow> found = Found();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].info.addressText, "127.0.0.1");
    EXPECT_EQ(found[0].info.port, port);
    EXPECT_EQ(found[0].info.linkName, "理科室");
    EXPECT_EQ(found[0].info.width, 400);
    seeker.Net().StopDiscovery();
    EXPECT_TRUE(Found().empty());
}

// A connection name changed while serving is what seekers find from then on.
TEST_F(DiscoveryTest, ARenamedServingBoardIsFoundUnderItsNewName) {
    ASSERT_TRUE(Serve(server));
    server.settings.LinkName = "音楽室";
    server.settings.NetShowInList = true;
    server.Net().PublishServerInfo();
    ASSERT_TRUE(SeekUntilFound());
    EXPECT_EQ(Found()[0].info.linkName, "音楽室");
    EXPECT_EQ(Found()[0].info.port, port) << "the record lost its port";
    seeker.Net().StopDiscovery();
}

// Requests sent by hand to the server's port; the replies counted at the reply socket.
TEST_F(DiscoveryTest, RequestsThatListTheServerOrFloodItGetNoMoreAnswers) {
    ASSERT_TRUE(Serve(server));
    const std::int32_t replyPort = FreeNetPort(port + 100);
    const platform::TSocket replies = platform::SockOpenDatagramPort(replyPort, "127.0.0.1");
    const platform::TSocket out = platform::SockOpenBroadcast();
    const auto ask = [&](const std::vector<std::uint8_t>& known) {
        std::string text = MakeDiscoveryRequest(replyPort, port, known);
        text.push_back('\0');
        platform::SockSendDatagram(out, port, text.data(), static_cast<std::int32_t>(text.size()),
                                   "127.0.0.1");
    };
    const auto answers = [&] {
        TickTimes(50, server);
        int n = 0;
        std::uint8_t buffer[2048];
        while (platform::SockReceiveDatagram(replies, buffer, sizeof buffer, nullptr, nullptr) ==
               kServerInfoSize)
            ++n;
        return n;
    };
    const std::string own = server.Net().OwnRecord().addressText;
    const auto mine = static_cast<std::uint8_t>(std::atoi(own.c_str() + own.rfind('.') + 1));
    const auto other = static_cast<std::uint8_t>(mine + 1);
    ask({other});
    EXPECT_EQ(answers(), 1) << "a request listing another server";
    ask({other, mine});
    ask({});
    EXPECT_EQ(answers(), 1) << "the request that lists this server on its port is not answered";
    for (int i = 0; i < 30; ++i) ask({});
    EXPECT_LE(answers(), 10) << "at most ten answers a second to one address";
    platform::SockClose(replies);
    platform::SockClose(out);
}

}  // namespace
}  // namespace tallisk::test
