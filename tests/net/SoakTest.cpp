// Thirty boards, each on its own loopback address, joined to one server: ten thousand changes from
// several origins reach every board, each origin's in the order made; a board whose link breaks
// while its whole board is still arriving joins again and ends up equal to the server's.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "NetEnv.h"

namespace tallisk::test {
namespace {

constexpr int kPeers = 30;
constexpr int kOrigins = 5;
constexpr int kChanges = 10000;

class SoakTest : public NetEnv {
protected:
    SoakTest() : port(FreeNetPort(51000)), server(port) {
        // One part per origin.
        for (int k = 0; k < kOrigins; ++k) new TObj(&server.board, "p" + std::to_string(k), KindControl, 0);
        for (int i = 0; i < kPeers; ++i) {
            peers.push_back(std::make_unique<NetSide>(port + 10 + i));
            peers.back()->Net().SetLocalAddress("127.0.0." + std::to_string(i + 2));
        }
    }
    void TickAll() {
        server.Tick();
        for (auto& p : peers) p->Tick();
    }
    bool AllJoined() {
        for (auto& p : peers)
            if (!p->Net().IsClientConnected() || p->board.FindByPath("R/p0") == nullptr) return false;
        return true;
    }
    // The side that makes origin k's changes: the server for k = 0, else client k.
    NetSide& Origin(int k) { return k == 0 ? server : *peers[static_cast<std::size_t>(k)]; }
    void Move(NetSide& side, const std::string& path, double x) {
        side.Use();
        TObj* part = side.board.FindByPath(path.c_str());
        ASSERT_NE(part, nullptr);
        const double old = part->X;
        part->X = x;
        hub->NotifyPropertyChanged(*part, 2, nullptr, &old, -1);
    }

    std::int32_t port;
    NetSide server;
    std::vector<std::unique_ptr<NetSide>> peers;
};

TEST_F(SoakTest, ThirtyBoardsApplyEveryChangeInOrderAndABrokenJoinRecovers) {
    ASSERT_TRUE(Serve(server));
    for (auto& p : peers) p->JoinAt(server, server.Net().JoinCode());
    for (int i = 0; i < 50000 && !AllJoined(); ++i) TickAll();
    ASSERT_TRUE(AllJoined()) << "not every board joined";

    // Every board remembers the last value it saw of each origin's part: it never goes back.
    std::vector<NetSide*> all{&server};
    for (auto& p : peers) all.push_back(p.get());
    std::vector<std::vector<double>> seen(all.size(), std::vector<double>(kOrigins, 0));
    bool ordered = true;
    const auto check = [&] {
        for (std::size_t s = 0; s < all.size(); ++s)
            for (int k = 0; k < kOrigins; ++k) {
                const double x = all[s]->board.FindByPath(("R/p" + std::to_string(k)).c_str())->X;
                if (x < seen[s][static_cast<std::size_t>(k)]) ordered = false;
                seen[s][static_cast<std::size_t>(k)] = x;
            }
    };
    const int perOrigin = kChanges / kOrigins;
    for (int n = 1; n <= perOrigin; ++n) {
        for (int k = 0; k < kOrigins; ++k) Move(Origin(k), "R/p" + std::to_string(k), n);
        if (n % 10 == 0) {
            TickAll();
            check();
        }
    }
    const auto settled = [&] {
        for (NetSide* s : all)
            for (int k = 0; k < kOrigins; ++k)
                if (s->board.FindByPath(("R/p" + std::to_string(k)).c_str())->X != perOrigin) return false;
        return true;
    };
    for (int i = 0; i < 5000 && !settled(); ++i) {
        TickAll();
        check();
    }
    EXPECT_TRUE(settled()) << "a board missed changes";
    EXPECT_TRUE(ordered) << "a board saw an origin's changes out of order";

    // The last peer's link breaks while its whole board is on the way; it joins again by itself.
    // The server's board grows large enough that its whole board takes several ticks.
    for (int k = 0; k < 200; ++k)
        (new TObj(&server.board, "big" + std::to_string(k), KindControl, 0))->Memo = std::string(50000, 'b');
    NetSide& broken = *peers.back();
    broken.Use();
    broken.Net().JoinServer(broken.Net().OwnRecord(), server.Net().JoinCode());
    TNetClientData* sending = nullptr;
    for (int i = 0; i < 20000 && !sending; ++i) {
        server.Tick();
        for (const auto& p : server.Net().Peers())
            if (p && p->proven && p->address == "127.0.0.31" && p->sendState > 0) sending = p.get();
        if (!sending) broken.Tick();
    }
    ASSERT_NE(sending, nullptr) << "the whole board never started on its way";
    ASSERT_EQ(broken.Net().MachineNumber(), 0) << "the whole board arrived in one tick";
    platform::SockClose(std::exchange(sending->socket, platform::NoSocket));
    ASSERT_TRUE(TickUntil(
        [&] {
            return broken.Net().IsClientConnected() && broken.Net().MachineNumber() > 0 &&
                   broken.board.Children.size() == server.board.Children.size();
        },
        server, broken));
    for (std::size_t i = 0; i < server.board.Children.size(); ++i) {
        EXPECT_EQ(broken.board.Children[i]->Name, server.board.Children[i]->Name);
        EXPECT_EQ(broken.board.Children[i]->X, server.board.Children[i]->X);
        EXPECT_EQ(broken.board.Children[i]->Memo, server.board.Children[i]->Memo);
    }
}

}  // namespace
}  // namespace tallisk::test
