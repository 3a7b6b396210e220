// Leaving a sharing role waits, bounded, for what is still to be sent: a serving board that stops
// gives its peers their last messages and the quit command, a joined board its last changes and
// the end message.  A peer that never reads holds the board no longer than the caps, and a wait
// that lasts shows the shared progress.  The clock is the test's: the waits cost no real time.
#include <gtest/gtest.h>

#include <functional>

#include "FakeForms.h"
#include "NetEnv.h"
#include "container/VFile.h"
#include "recording/RecCapture.h"
#include "recording/RecObjData.h"

namespace tallisk::test {
namespace {

class LeaveWaitTest : public NetEnv {
protected:
    LeaveWaitTest() : port(FreeNetPort(53000)), server(port), client(port + 10) {}

    // The milliseconds that `stop` took on the clock.
    static std::int64_t Elapsed(const std::function<void()>& stop) {
        const std::int64_t before = platform::MonotonicMs();
        stop();
        return platform::MonotonicMs() - before;
    }
    void Close(NetSide& side) {
        side.Use();
        side.Net().CloseConnections();
    }
    // Everything a hand-driven peer has been sent and can read now.
    static std::vector<std::vector<std::uint8_t>> Arrived(RawPeer& raw) {
        std::vector<std::vector<std::uint8_t>> all;
        std::vector<std::uint8_t> message;
        bool moved = false;
        while (raw.reader.Step(raw.sock.Current(), message, moved) == TFrameReader::TResult::Message)
            all.push_back(message);
        return all;
    }

    // Installed first: its clock and progress dialog serve the sides below.
    FakeForms forms;
    std::int32_t port;
    NetSide server, client;
};

TEST_F(LeaveWaitTest, AServingBoardThatStopsQuitsItsPeersAndWaitsOnly100MsPastTheirLastByte) {
    ASSERT_TRUE(Serve(server));
    std::vector<std::uint8_t> board;
    auto raw = ProvenPeer(server, board);
    ASSERT_TRUE(raw);

    EXPECT_EQ(Elapsed([&] { Close(server); }), 100);
    const auto arrived = Arrived(*raw);
    ASSERT_FALSE(arrived.empty());
    EXPECT_EQ(arrived.back(), MakeCommand('Q'));
    EXPECT_EQ(forms.dialog.shows, 0) << "a short wait shows no progress";
    EXPECT_FALSE(IsProgressRunning());
}

TEST_F(LeaveWaitTest, APeerThatNeverReadsHoldsTheStopAtMostTenSecondsPerWaitWithTheProgressShown) {
    // A part with a stream far larger than the sockets hold, asked for by a peer that reads nothing
    // from then on.
    TObj* part = new TObj(&server.board, "big", KindControl, -1);
    const std::string stream = part->GetPath() + "!0";
    {
        TVFile big(server.board.PFile.get(), stream);
        const std::vector<std::uint8_t> bytes(24 << 20, 0x5A);
        big.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    ASSERT_TRUE(Serve(server));
    std::vector<std::uint8_t> board;
    auto raw = ProvenPeer(server, board);
    ASSERT_TRUE(raw);
    platform::SockReceiveBufferSize(raw->sock.Current(), 4096);
    raw->Send(MakeTextLines(stream));
    TickTimes(5, server);
    ASSERT_EQ(server.Net().PeerCount(), 1u);
    ASSERT_EQ(server.Net().Peers()[0]->sendState, 1) << "the stream waits in the peer's queue";

    // Up to 10 s for what was queued, then up to 10 s for the quit command behind the started stream.
    EXPECT_EQ(Elapsed([&] { Close(server); }), 20000);
    EXPECT_GE(forms.dialog.shows, 1);
    EXPECT_EQ(forms.dialog.Title(), "ﾈｯﾄﾜｰｸ切断中");
    EXPECT_EQ(forms.dialog.label, "ﾈｯﾄﾜｰｸ切断中、しばらくお待ち下さい。");
    EXPECT_EQ(forms.dialog.bar, 99) << "round 999 of 1000";
    EXPECT_FALSE(forms.dialog.visible) << "the progress closes with the wait";
    EXPECT_FALSE(IsProgressRunning());
    EXPECT_EQ(server.Net().SharingState(), ShareOff);
}

TEST_F(LeaveWaitTest, AJoinedBoardLeavesWithItsLastChangeAndTheEndUnlessItsServerAlreadyQuit) {
    ASSERT_TRUE(Serve(server));
    client.JoinAt(server, server.Net().JoinCode());
    ASSERT_TRUE(TickUntil([&] { return client.Net().MachineNumber() > 0 && server.Net().PeerCount() == 1; },
                          server, client));
    const std::int32_t marker = client.Net().MachineNumber() + 1;

    // A change made just before leaving still goes out, then the end: two quiet rounds, 100 ms each.
    client.Use();
    SendPointer(*RecorderOf(*client.Net().SendRecorder()), client.board, 12, -3);
    EXPECT_EQ(Elapsed([&] { Close(client); }), 200);
    EXPECT_EQ(client.Net().SharingState(), ShareOff);
    const auto markerOnServer = [&]() -> const TNetF::TRemotePointer* {
        for (const auto& p : server.Net().RemotePointers())
            if (p.owner == marker) return &p;
        return nullptr;
    };
    ASSERT_TRUE(TickUntil([&] { return markerOnServer() && server.Net().PeerCount() == 0; }, server));
    EXPECT_EQ(markerOnServer()->x, 12);

    // A server that already quit: the joined board's wait reads the quit and ends at once.
    client.JoinAt(server, server.Net().JoinCode());
    ASSERT_TRUE(TickUntil([&] { return client.Net().MachineNumber() > 0 && server.Net().PeerCount() == 1; },
                          server, client));
    Close(server);
    EXPECT_EQ(Elapsed([&] { Close(client); }), 0);
    EXPECT_EQ(client.Net().SharingState(), ShareOff);
    EXPECT_EQ(forms.dialog.shows, 0);
}

}  // namespace
}  // namespace tallisk::test
