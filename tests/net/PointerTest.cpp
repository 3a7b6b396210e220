// The other machines' pointers: a pointer event travels with the page it was made on, each
// machine's marker is its own, tool codes move no marker, and still pointers hide.
#include <gtest/gtest.h>

#include "NetEnv.h"
#include "recording/RecCapture.h"
#include "recording/RecObjData.h"

namespace tallisk::test {
namespace {

class PointerTest : public NetEnv {
protected:
    PointerTest() : port(FreeNetPort(51000)), server(port), client(port + 10) {
        while (server.board.PageCount() < 2)
            server.board.InsertPage(server.board.PageCount(), "", server.board.NewPageId());
    }
    // The pointer of a side over its shown page, as its change hub reports it.
    void Point(NetSide& side, std::int32_t x, std::int32_t y) {
        side.Use();
        SendPointer(*RecorderOf(*side.Net().SendRecorder()), side.board, x, y);
    }
    const TNetF::TRemotePointer* MarkerOf(NetSide& side, std::int32_t owner) {
        for (const auto& p : side.Net().RemotePointers())
            if (p.owner == owner) return &p;
        return nullptr;
    }

    std::int32_t port;
    NetSide server, client;
};

TEST(PointerToolCodeTest, PositionsBelowTheBoardRangeAreToolCodes) {
    const struct {
        std::int32_t x;
        std::optional<std::int32_t> code;
    } cases[] = {{-15003, 2}, {-15001, 0}, {-15000, std::nullopt}, {0, std::nullopt}, {9999, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(RemotePointerToolCode(c.x), c.code) << c.x;
}

TEST_F(PointerTest, EachMachinesPointerMovesItsOwnMarkerAndStillPointersHide) {
    ASSERT_TRUE(Serve(server));
    client.JoinAt(server, server.Net().JoinCode());
    ASSERT_TRUE(TickUntil([&] { return client.Net().IsClientConnected() && client.board.PageCount() == 2; },
                          server, client));
    const std::int32_t clientMarker = client.Net().MachineNumber() + 1;

    Point(server, 30, -40);
    Point(client, -5, 7);
    ASSERT_TRUE(
        TickUntil([&] { return MarkerOf(client, 1) && MarkerOf(server, clientMarker); }, server, client));
    EXPECT_EQ(MarkerOf(client, 1)->x, 30);
    EXPECT_EQ(MarkerOf(client, 1)->y, -40);
    EXPECT_EQ(MarkerOf(server, clientMarker)->x, -5);
    EXPECT_EQ(MarkerOf(server, clientMarker)->y, 7);
    EXPECT_EQ(MarkerOf(client, clientMarker), nullptr) << "a machine shows no marker of its own";

    // A tool code moves no marker.
    Point(server, -15003, 0);
    TickTimes(20, server, client);
    EXPECT_EQ(MarkerOf(client, 1)->x, 30);

    // Three seconds without a visible move hide every marker.
    Point(server, 31, -40);
    TickTimes(20, server, client);
    ui.clock.Advance(3000);
    TickTimes(2, server, client);
    EXPECT_EQ(MarkerOf(client, 1)->x, 9999);
    EXPECT_EQ(MarkerOf(server, clientMarker)->x, 9999);
}

}  // namespace
}  // namespace tallisk::test
