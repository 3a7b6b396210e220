// Pages delivered over UDP to a serving board: pieces sent by hand on loopback, the receipts read
// back at the receipt port, and the board looked at afterwards.
#include <gtest/gtest.h>

#include "NetEnv.h"
#include "net/NetTransfer.h"

namespace tallisk::test {
namespace {

// Plays the sending side by hand. Pieces packs the page shown by source into a payload and cuts it
// into numbered datagrams, which a test may send in any order, leave out or repeat. Receipts then
// gives the server time to handle them and returns what it answered. Answers for the user's box
// must therefore be set before Receipts is called.
class DeliveryTest : public NetEnv {
protected:
    DeliveryTest()
        : port(FreeNetPort(46000)), server(port), source(port + 10), receiptPort(FreeNetPort(port + 20)) {
        // Bound to the port that every piece carries in its header, which is where the server
        // sends its receipts.
        receipts = platform::SockOpenDatagramPort(receiptPort, "127.0.0.1");
        out = platform::SockOpenBroadcast();
    }
    ~DeliveryTest() override {
        platform::SockClose(receipts);
        platform::SockClose(out);
    }
    // The payload of a delivery of the source's shown page to the addressees, in `count` pieces.
    std::vector<std::vector<std::uint8_t>> Pieces(std::vector<std::pair<std::uint32_t, std::int32_t>> to,
                                                  std::int32_t count) {
        source.Use();
        const std::vector<std::uint8_t> board = TNetTransfer(source.Net()).ShownPageBytes();
        // The payload is a four-byte mark, the size of the page, the number of addressees, an
        // address and port for each, and then the page. With two addressees the page starts at
        // byte 12 + 2 * 8 = 28.
        std::vector<std::uint8_t> payload{'P', 0, 0, 0};
        AppendWord(payload, static_cast<std::uint32_t>(board.size()));
        AppendWord(payload, static_cast<std::uint32_t>(to.size()));
        for (const auto& [address, p] : to) {
            AppendWord(payload, address);
            AppendWord(payload, static_cast<std::uint32_t>(p));
        }
        payload.insert(payload.end(), board.begin(), board.end());
        std::vector<std::vector<std::uint8_t>> pieces;
        // Rounded up, so that count pieces always hold the whole payload and the last takes what
        // is left: 100 bytes in 3 pieces give a step of 34 and pieces of 34, 34 and 32.
        const std::size_t step =
            (payload.size() + static_cast<std::size_t>(count) - 1) / static_cast<std::size_t>(count);
        for (std::int32_t i = 0; i < count; ++i) {
            const std::size_t from = static_cast<std::size_t>(i) * step;
            const std::size_t end = std::min(payload.size(), from + step);
            std::vector<std::uint8_t> piece{'K', 'X', 'S', '1'};
            AppendWord(piece, static_cast<std::uint32_t>(i));
            AppendWord(piece, static_cast<std::uint32_t>(count));
            // The length counts the header too: a four-byte mark and four words make 20 bytes.
            AppendWord(piece, static_cast<std::uint32_t>(20 + end - from));
            AppendWord(piece, static_cast<std::uint32_t>(receiptPort));
            piece.insert(piece.end(), payload.begin() + static_cast<std::ptrdiff_t>(from),
                         payload.begin() + static_cast<std::ptrdiff_t>(end));
            pieces.push_back(piece);
        }
        return pieces;
    }
    void Send(const std::vector<std::uint8_t>& piece) {
        platform::SockSendDatagram(out, port, piece.data(), static_cast<std::int32_t>(piece.size()),
                                   "127.0.0.1");
    }
    // The receipts that came back, each as its list of missing indices.
    std::vector<std::vector<std::int32_t>> Receipts() {
        // Without these ticks the server would not have dealt with the pieces yet, and the socket
        // would hold no receipts.
        TickTimes(20, server);
        std::vector<std::vector<std::int32_t>> all;
        std::uint8_t buffer[4096];
        std::int32_t n = 0;
        // A receipt has at least 12 bytes, with the number of missing pieces at byte 8 and their
        // indices from byte 12. Anything shorter, or nothing waiting, ends the loop.
        while ((n = platform::SockReceiveDatagram(receipts, buffer, sizeof buffer, nullptr, nullptr)) >= 12) {
            std::vector<std::int32_t> missing;
            // Bounded by the stated number and by the bytes received: a receipt of 16 bytes yields
            // one index at most, whatever number it states.
            for (std::uint32_t k = 0;
                 k < ReadWord(buffer + 8) && 12 + 4 * (k + 1) <= static_cast<std::uint32_t>(n); ++k)
                missing.push_back(static_cast<std::int32_t>(ReadWord(buffer + 12 + 4 * k)));
            EXPECT_EQ(ReadWord(buffer + 4), static_cast<std::uint32_t>(port))
                << "the receiver's sharing port";
            all.push_back(missing);
        }
        return all;
    }

    // Keep this first: server, source and receiptPort are initialised from it, and members are
    // initialised in the order of declaration.
    std::int32_t port;
    NetSide server, source;
    std::int32_t receiptPort;
    platform::TSocket receipts = platform::NoSocket, out = platform::NoSocket;
};

TEST_F(DeliveryTest, AnAddressedDeliveryIsAcknowledgedAndAppliedOnceWithTheUsersYes) {
    ASSERT_TRUE(Serve(server));
    const std::uint32_t self = server.Net().OwnRecord().address;
    // The first addressee differs from the server's address in one bit and has the same port, so
    // the server must compare addresses and look past the first entry to find itself.
    const auto pieces = Pieces({{self ^ 0x01000000u, port}, {self, port}}, 3);
    // The last piece arrives with the middle one missing: the receipt names it.
    Send(pieces[0]);
    Send(pieces[2]);
    EXPECT_EQ(Receipts(), (std::vector<std::vector<std::int32_t>>{{1}}));
    EXPECT_TRUE(ui.boxes.Shown().empty());
    ui.boxes.Answer(platform::mrYes);
    Send(pieces[1]);
    // One receipt with an empty list, meaning nothing is missing; that is different from no
    // receipt at all.
    EXPECT_EQ(Receipts(), (std::vector<std::vector<std::int32_t>>{{}}));
    ASSERT_EQ(ui.boxes.Shown().size(), 1u);
    EXPECT_EQ(ui.boxes.Shown()[0].defaultResult, platform::mrNo);
    EXPECT_EQ(server.board.PageCount(), 2);
    // The whole delivery again: acknowledged, not applied twice.
    for (const auto& p : pieces) Send(p);
    // Only that some receipt comes back is checked here, not how many a repeated delivery causes.
    EXPECT_FALSE(Receipts().empty());
    EXPECT_EQ(ui.boxes.Shown().size(), 1u);
    EXPECT_EQ(server.board.PageCount(), 2);
}

TEST_F(DeliveryTest, ADeliveryForOtherBoardsOrRefusedChangesNothing) {
    ASSERT_TRUE(Serve(server));
    const std::uint32_t self = server.Net().OwnRecord().address;
    // The first round names another port and has a "Yes" ready, which must never be asked for; the
    // second is addressed correctly but refused.
    for (const auto& [to, answer] : {std::pair{std::pair{self, port + 1}, platform::mrYes},
                                     std::pair{std::pair{self, port}, platform::mrNo}}) {
        ui.boxes.Clear();
        ui.boxes.Answer(answer);
        for (const auto& p : Pieces({to}, 2)) Send(p);
        // Both rounds are acknowledged as complete: a receipt says that the pieces arrived, not
        // that the page was taken.
        EXPECT_EQ(Receipts(), (std::vector<std::vector<std::int32_t>>{{}}));
        EXPECT_EQ(server.board.PageCount(), 1);
        EXPECT_EQ(ui.boxes.Shown().size(), to.second == port ? 1u : 0u);
        // A changed piece 0 starts a new delivery: the next test round is not a duplicate.
        source.board.Width += 1;
    }
}

TEST_F(DeliveryTest, ASenderWhoseDeliveryWasRefusedAsksAgainOnlyAfterAMinute) {
    ASSERT_TRUE(Serve(server));
    const std::uint32_t self = server.Net().OwnRecord().address;
    const auto deliver = [&] {
        ui.boxes.Clear();
        ui.boxes.Answer(platform::mrNo);
        for (const auto& p : Pieces({{self, port}}, 2)) Send(p);
        // Called for its ticks, which let the server handle the pieces and ask the user; the
        // receipts themselves do not matter here.
        Receipts();
        // Another page: a new delivery, not the same one again.
        new TObj(&source.board, "p" + std::to_string(source.board.Children.size()), KindControl, 0);
        return ui.boxes.Shown().size();
    };
    EXPECT_EQ(deliver(), 1u);
    EXPECT_EQ(deliver(), 0u) << "asked again within the minute";
    // Just over 60 seconds, so the wait has surely run out.
    ui.clock.Advance(60100);
    EXPECT_EQ(deliver(), 1u);
    EXPECT_EQ(server.board.PageCount(), 1);
}

TEST_F(DeliveryTest, ReceiptsToOneAddressAreAtMostTenASecond) {
    ASSERT_TRUE(Serve(server));
    // The last piece again and again: each asks for a receipt.
    const auto pieces = Pieces({{0, 0}}, 3);
    // Pieces 0 and 1 are never sent, so the delivery stays incomplete and each repeat of the last
    // piece calls for a receipt: 30 calls, of which 10 are answered.
    for (int i = 0; i < 30; ++i) Send(pieces[2]);
    EXPECT_EQ(Receipts().size(), 10u);
    ui.clock.Advance(1000);
    Send(pieces[2]);
    // The earlier call emptied the socket, so this counts only the receipt for the piece just
    // sent.
    EXPECT_EQ(Receipts().size(), 1u) << "the next second has its own ten";
}

}  // namespace
}  // namespace tallisk::test
