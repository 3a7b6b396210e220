// The other machines' pointers: a pointer event travels with the page it was made on, each
// machine's marker is its own, tool codes move no marker, and still pointers hide.  A machine may
// send the look of its marker as a board.
#include <gtest/gtest.h>

#include <climits>

#include "NetEnv.h"
#include "board/QzExe.h"
#include "container/MemoryStream.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "recording/RecCapture.h"
#include "recording/RecObjData.h"
#include "run/SimMain.h"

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

// A board holding one picture part of 12 x 8 pixels of `colour`, as a board file's bytes.
std::string MarkerBoard(std::uint32_t colour) {
    TObj board(nullptr, "M", KindControl, 0);
    board.PFile = FileM->NewPFile("");
    board.PFile->Owner = &board;
    board.Width = 64;
    board.Height = 64;
    TObj* picture = new TObj(&board, "dot", KindImage, 0);
    picture->SetSize(12, 8, nullptr);
    TImg image(12, 8);
    image.Fill(colour);
    picture->KindData->SetPageImage(0, image, nullptr);
    TMemoryStream stream;
    board.SaveToStream(stream, 100);
    return std::string(reinterpret_cast<const char*>(stream.Data()), static_cast<std::size_t>(stream.Size()));
}

struct ImageKind {
    ImageKind() { RegisterImageKind(); }
    ~ImageKind() {
        UnregisterKindData(KindImage);
        UnregisterKindData(KindImage8);
    }
};

// Sends all of `bytes` on a connected socket.
void SendAll(platform::TSocket socket, const std::vector<std::uint8_t>& bytes) {
    std::size_t at = 0;
    for (int i = 0; i < 100000 && at < bytes.size(); ++i) {
        const std::int32_t n =
            platform::SockSend(socket, bytes.data() + at, static_cast<std::int32_t>(bytes.size() - at));
        if (n > 0) at += static_cast<std::size_t>(n);
    }
}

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

TEST_F(PointerTest, AMachineGivesItsOwnMarkerTheLookOfABoardAndNoOtherMachines) {
    ImageKind images;
    const std::string look = MarkerBoard(0xFFE00000u);
    const auto centre = [](const TImg& image) { return image.Row(image.Height / 2)[image.Width / 2]; };

    // A peer of the serving board, speaking by hand: its own machine's look is taken, another's not.
    ASSERT_TRUE(Serve(server));
    std::vector<std::uint8_t> board;
    auto raw = ProvenPeer(server, board);
    ASSERT_TRUE(raw);
    const std::int32_t machine =
        ParseWholeBoard(board.data(), static_cast<std::int32_t>(board.size()))->machine;
    raw->Send(MakeStoredData(5, 5, kPointerDataPrefix + std::to_string(machine + 1), look));
    raw->Send(MakeStoredData(7, 9, kPointerDataPrefix + std::to_string(machine), look));
    ASSERT_TRUE(TickUntil(
        [&] { return MarkerOf(server, machine + 1) && MarkerOf(server, machine + 1)->marker; }, server));
    const TNetF::TRemotePointer& own = *MarkerOf(server, machine + 1);
    EXPECT_EQ(own.first, 7);
    EXPECT_EQ(own.second, 9);
    EXPECT_EQ(own.marker->Width, 12);
    EXPECT_EQ(own.marker->Height, 8);
    EXPECT_EQ(centre(*own.marker), 0xFFE00000u);
    EXPECT_EQ(MarkerOf(server, machine + 2), nullptr) << "a peer cannot dress up another machine's pointer";

    // A joined board takes any machine's look from its server; without a board the usual marker
    // comes back, and a name that is no machine number changes nothing.
    platform::TSockets fakeServer;
    const std::int32_t other = FreeNetPort(port + 40);
    ASSERT_EQ(fakeServer.SockListen(other, "127.0.0.1"), 0);
    client.Use();
    TNetServerInfo target;
    target.addressText = "127.0.0.1";
    target.port = other;
    client.Net().JoinServer(target, "123456");
    platform::TSocket link = platform::NoSocket;
    ASSERT_TRUE(TickUntil(
        [&] {
            if (link == platform::NoSocket) link = fakeServer.SockAccept();
            return link != platform::NoSocket && client.Net().IsClientConnected();
        },
        client));
    SendAll(link, MakeStoredData(3, 4, kPointerDataPrefix + std::string("0"), look));
    SendAll(link, MakeStoredData(1, 1, kPointerDataPrefix + std::string("9x"), look));
    ASSERT_TRUE(TickUntil([&] { return MarkerOf(client, 1) && MarkerOf(client, 1)->marker; }, client));
    EXPECT_EQ(MarkerOf(client, 1)->first, 3);
    EXPECT_EQ(MarkerOf(client, 1)->second, 4);
    EXPECT_EQ(centre(*MarkerOf(client, 1)->marker), 0xFFE00000u);
    SendAll(link, MakeStoredData(0, 0, kPointerDataPrefix + std::string("0"), ""));
    ASSERT_TRUE(TickUntil([&] { return !MarkerOf(client, 1)->marker; }, client));
    EXPECT_EQ(client.Net().RemotePointers().size(), 1u);
    platform::SockClose(link);
}

TEST_F(PointerTest, NumbersFromAPeerFarOutsideTheBoardStayInRange) {
    // The board as the window shows it: its whole area in a view of its own size.
    TQzExeDM tools;
    tools.Board = &server.board;
    tools.ViewImage = std::make_unique<TImg>(400, 300);
    tools.ViewRect = {0, 0, 400, 300};
    TSimMainF run;
    ASSERT_TRUE(Serve(server));
    std::vector<std::uint8_t> board;
    auto raw = ProvenPeer(server, board);
    ASSERT_TRUE(raw);
    const std::int32_t machine =
        ParseWholeBoard(board.data(), static_cast<std::int32_t>(board.size()))->machine;
    const auto page = static_cast<std::uint32_t>(server.board.GetPageId(server.board.CurPage));
    // A pointer far below the board: its marker lies below the view, not wrapped above it.
    raw->Send(MakeChangeEvent(page, machine, "@m=5," + std::to_string(INT_MIN + 5) + ";"));
    ASSERT_TRUE(TickUntil([&] { return MarkerOf(server, machine + 1) != nullptr; }, server));
    const IntRect drawn = MarkerOf(server, machine + 1)->drawn;
    EXPECT_GT(drawn.top, 300);
    EXPECT_LT(drawn.top, drawn.bottom);
    // A number beyond 32 bits moves nothing.
    raw->Send(MakeChangeEvent(page, machine, "@m=7,99999999999;"));
    TickTimes(20, server);
    EXPECT_EQ(MarkerOf(server, machine + 1)->x, 5);
    // A run speed beyond every number is the highest speed.
    raw->Send(MakeChangeEvent(kNetNoSubIndex, machine, "+zoom=0,0,1,1,1e300"));
    ASSERT_TRUE(TickUntil([&] { return run.RequestedSpeed != 100; }, server));
    EXPECT_EQ(run.RequestedSpeed, 500);
}

}  // namespace
}  // namespace tallisk::test
