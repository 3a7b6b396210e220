// What a sharing board keeps of its own: the page its user turned to holds against the peers' page
// turns for the configured pause, and the sharing information file follows the board when it is
// saved under another name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "NetEnv.h"
#include "soak/BoardSummary.h"

namespace tallisk::test {
namespace {

struct SeenLines : TMessageLines::None {
    void QueueMessageLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

class PageHoldTest : public NetEnv {
protected:
    PageHoldTest() : port(FreeNetPort(49000)), server(port), client(port + 10) {
        while (server.board.PageCount() < 3)
            server.board.InsertPage(server.board.PageCount(), "", server.board.NewPageId());
    }
    bool Joined() { return client.Net().IsClientConnected() && client.board.PageCount() == 3; }
    // A page turned by the side's own user.
    void TurnTo(NetSide& side, std::int32_t page) {
        side.Use();
        side.board.ChangePagePos(nullptr, -1, page);
    }

    std::int32_t port;
    NetSide server, client;
};

TEST_F(PageHoldTest, APageTurnedOnOneSideIsTurnedOnTheOther) {
    // A side's own turn holds its page for three seconds.
    server.settings.NetPauseAfterAction = client.settings.NetPauseAfterAction = 3;
    ASSERT_TRUE(Serve(server));
    client.JoinAt(server, server.Net().JoinCode());
    ASSERT_TRUE(TickUntil([&] { return Joined(); }, server, client));
    TickTimes(5, server, client);
    TurnTo(server, 2);
    EXPECT_TRUE(TickUntil([&] { return client.board.CurPage == 2; }, server, client))
        << "the client stays on page " << client.board.CurPage;
    // Past the pause after the server's own turn, the client's turn reaches it.
    ui.clock.Advance(3500);
    TickTimes(5, server, client);
    TurnTo(client, 1);
    EXPECT_TRUE(TickUntil([&] { return server.board.CurPage == 1; }, server, client))
        << "the server stays on page " << server.board.CurPage;
}

TEST_F(PageHoldTest, ATurnedPartKeepsTheSameTargetPageOnBothSides) {
    TObj* book = new TObj(&server.board, "book", KindControl, 0);
    while (book->PageCount() < 4) book->InsertPage(book->PageCount(), "", book->NewPageId());
    ASSERT_TRUE(Serve(server));
    client.JoinAt(server, server.Net().JoinCode());
    ASSERT_TRUE(TickUntil([&] { return Joined() && client.board.FindByPath("R/book"); }, server, client));
    TickTimes(5, server, client);
    struct Turn {
        const char* path;
        std::int32_t target;
        double position;
    };
    // Whole pages (the last one wraps to the first as the next page), and between pages towards the
    // following page or towards a target page of their own.
    const Turn turns[] = {{"R/book", -1, 1}, {"R/book", -1, 3}, {"R/book", -1, 0.5}, {"R/book", 3, 1.25},
                          {"R", -1, 2},      {"R", -1, 1.5},    {"R", 0, 0.5},       {"R", -1, 0}};
    for (const Turn& turn : turns) {
        SCOPED_TRACE(std::string(turn.path) + " to " + std::to_string(turn.position));
        server.Use();
        TObj* turned = server.board.FindByPath(turn.path);
        turned->ChangePagePos(nullptr, turn.target, turn.position);
        TObj* there = client.board.FindByPath(turn.path);
        ASSERT_TRUE(TickUntil([&] { return there->PagePos == turned->PagePos; }, server, client));
        EXPECT_EQ(there->TargetPage(), turned->TargetPage());
        if (turned->Parent) {
            EXPECT_EQ(there->FindPlacement(0)->TargetPage, turned->FindPlacement(0)->TargetPage);
        }
    }
    server.Use();
    const std::string saved = SavedBoard(server.board);
    client.Use();
    EXPECT_TRUE(SavedBoard(client.board) == saved) << "the two sides save different boards";
}

TEST_F(PageHoldTest, ALocalPageTurnHoldsThePeersPageTurnsForThePause) {
    struct Case {
        std::int32_t pause;
        std::int64_t waitMs;
        bool heldAfterWait;
    };
    // -1 holds until the user releases it; 0 never holds; otherwise the pause in seconds.
    const Case cases[] = {{3, 3000, false}, {3, 2999, true}, {-1, 120000, true}, {0, 0, false}};
    ASSERT_TRUE(Serve(server));
    client.JoinAt(server, server.Net().JoinCode());
    ASSERT_TRUE(TickUntil([&] { return Joined(); }, server, client));
    TickTimes(5, server, client);
    EXPECT_FALSE(client.Net().PageHold()) << "the board the server sent is no page turn of the user";
    std::int32_t page = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pause);
        client.settings.NetPauseAfterAction = c.pause;
        page = (page + 1) % 3;
        TurnTo(client, page);
        client.Tick();
        EXPECT_EQ(client.Net().PageHold(), c.pause != 0);
        ui.clock.Advance(c.waitMs);
        client.Tick();
        EXPECT_EQ(client.Net().PageHold(), c.heldAfterWait);
        // The user's own page choice (the page list) ends any hold.
        client.Net().ReleasePageHold();
        EXPECT_FALSE(client.Net().PageHold());
        ui.clock.Advance(10000);
        client.Tick();
    }
}

TEST_F(PageHoldTest, TheSharingInfoFileMovesWithTheBoardButNeverOverAnotherBoardsFile) {
    SeenLines messages;
    platform::SlotOf<TMessageLines>().installed = &messages;
    const std::filesystem::path dir = std::filesystem::path(platform::SystemTempFolder()) / "tallisk-net-qzn";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    server.settings.NetWriteShareFile = true;
    server.board.PFile->CurrentPath = (dir / "lesson.jpeg").string();
    server.Use();
    server.Net().InitForBoard(&server.board);
    ASSERT_TRUE(Serve(server));
    ASSERT_TRUE(std::filesystem::exists(dir / "lesson.qzn"));
    std::ifstream in(dir / "lesson.qzn", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();

    // Saved under a new name: the file moves beside it, byte for byte.
    EXPECT_TRUE(server.Net().SwitchHeldPageFile((dir / "renamed.jpeg").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "lesson.qzn"));
    std::ifstream moved(dir / "renamed.qzn", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(moved)), std::istreambuf_iterator<char>()),
              written);
    moved.close();

    // Another board's file at the next name stays, and so does this board's own.
    {
        std::ofstream other(dir / "taken.qzn", std::ios::binary);
        other << "other";
    }
    EXPECT_FALSE(server.Net().SwitchHeldPageFile((dir / "taken.jpeg").string()));
    EXPECT_TRUE(std::filesystem::exists(dir / "renamed.qzn"));
    EXPECT_EQ(std::filesystem::file_size(dir / "taken.qzn"), 5u);
    ASSERT_EQ(messages.lines.size(), 1u);
    EXPECT_EQ(messages.lines[0], "ﾌｧｲﾙの書き込みに失敗しました。" + (dir / "taken.qzn").string());

    // Stopping deletes the file this board wrote, where it now is, and nothing else.
    server.Net().CloseConnections();
    EXPECT_FALSE(std::filesystem::exists(dir / "renamed.qzn"));
    EXPECT_TRUE(std::filesystem::exists(dir / "taken.qzn"));
    platform::SlotOf<TMessageLines>().installed = nullptr;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tallisk::test
