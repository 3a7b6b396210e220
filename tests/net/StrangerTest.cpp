// Connections to a serving board that never prove the join code: how long they stay, how many
// there may be, how much they may send, what they may ask the teacher and what of it reaches the
// screen; and a proven peer that floods the board with changes.
#include <gtest/gtest.h>

#include "NetEnv.h"
#include "net/NetClientData.h"
#include "net/NetJoinProof.h"

namespace tallisk::test {
namespace {

// Lines the message window would show.
struct StrangerLines : TMessageLines::None {
    // Keeps the lines instead of showing them, so that a test can see that none came.
    void QueueMessageLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

class StrangerTest : public NetEnv {
protected:
    StrangerTest() : port(FreeNetPort(49000)), server(port), pupil(port + 10) {
        // The part "a" is what Joined looks for on the other side as R/a, and what the later tests
        // move.
        new TObj(&server.board, "a", KindControl, 0);
        // The slot holds a bare pointer into this fixture, so the destructor has to clear it
        // before `lines` goes.
        platform::SlotOf<TMessageLines>().installed = &lines;
    }
    ~StrangerTest() override { platform::SlotOf<TMessageLines>().installed = nullptr; }

    // An empty address counts the strangers of all machines. Entries of the peer list can be null
    // and are passed over.
    std::size_t Unproven(const std::string& address = {}) {
        std::size_t n = 0;
        for (const auto& p : server.Net().Peers())
            if (p && p->connected && !p->proven && (address.empty() || p->address == address)) ++n;
        return n;
    }
    // A connection from `from` that has read the server's challenge.
    std::unique_ptr<RawPeer> Stranger(const std::string& from) {
        // The source address is a loopback one of the caller's choice, so one test machine can
        // look like many to the server. The result is null when no valid challenge came, and
        // callers must check for that.
        auto raw = std::make_unique<RawPeer>(port, from);
        std::vector<std::uint8_t> challenge;
        if (!NextMessage(*raw, server, challenge) ||
            !ParseJoinChallenge(challenge.data(), static_cast<std::int32_t>(challenge.size())))
            return nullptr;
        return raw;
    }
    // Ticks the server until it closed the connection; false when it kept it.
    bool ClosedByServer(RawPeer& raw, int ticks = 200) {
        std::vector<std::uint8_t> message;
        // Each round reads one step and then lets the server tick, as both run in this thread.
        // Whole messages that arrive before the closing are read and dropped.
        for (int i = 0; i < ticks; ++i) {
            bool moved = false;
            if (raw.reader.Step(raw.sock.Current(), message, moved) == TFrameReader::TResult::Closed)
                return true;
            server.Tick();
        }
        return false;
    }
    // A connection alone is not enough: the server must have given a machine number, and its board
    // must have arrived, which the part "a" shows.
    bool Joined(NetSide& side) {
        return side.Net().IsClientConnected() && side.Net().MachineNumber() > 0 &&
               side.board.FindByPath("R/a") != nullptr;
    }
    bool PupilJoins() {
        pupil.JoinAt(server, server.Net().JoinCode());
        return TickUntil([&] { return Joined(pupil); }, server, pupil);
    }

    // `port` must stay declared before the two sides, as members are built in this order and both
    // take their ports from it.
    std::int32_t port;
    NetSide server, pupil;
    StrangerLines lines;
};

// The first 8 bytes of a message: the header word in bytes 0 to 3, the letter in byte 4, one more
// byte in 5, then zeros. The header may announce far more than is ever sent.
std::vector<std::uint8_t> Head(std::uint32_t header, char letter = 0, char byte5 = 0) {
    std::vector<std::uint8_t> out(8, 0);
    PutWord(out.data(), header);
    out[4] = static_cast<std::uint8_t>(letter);
    out[5] = static_cast<std::uint8_t>(byte5);
    return out;
}

TEST_F(StrangerTest, SilentConnectionsGoAtTheProofDeadlineAndAPupilStillJoins) {
    ASSERT_TRUE(Serve(server));
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 0; i < 20; ++i) {
        silent.push_back(Stranger("127.0.0." + std::to_string(i + 2)));
        ASSERT_NE(silent.back(), nullptr);
    }
    EXPECT_EQ(Unproven(), 20u);
    // 9000 ms leave all twenty in place; the 1100 ms after them make 10100 ms in all and carry
    // every one past the deadline.
    ui.clock.Advance(9000);
    TickTimes(20, server);
    EXPECT_EQ(Unproven(), 20u) << "gone before the deadline";
    ui.clock.Advance(1100);
    for (auto& raw : silent) EXPECT_TRUE(ClosedByServer(*raw));
    EXPECT_EQ(server.Net().PeerCount(), 0u);
    ASSERT_TRUE(PupilJoins());
    // The pupil named its machine after its proof, and the server keeps the name.
    ASSERT_EQ(server.Net().PeerCount(), 1u);
    EXPECT_FALSE(server.Net().Peers()[0]->hostName.empty());
}

TEST_F(StrangerTest, UnprovenConnectionsAreCappedPerMachineAndInAllTheOldestGivingWay) {
    ASSERT_TRUE(Serve(server));
    std::vector<std::unique_ptr<RawPeer>> one;
    for (int i = 0; i < 8; ++i) {
        // Each connection comes one tick of the clock after the last, which makes it clear which
        // is the oldest.
        ui.clock.Advance(1);
        one.push_back(Stranger("127.0.0.2"));
        ASSERT_NE(one.back(), nullptr);
    }
    // Of eight connections from one machine four remain. The first four, numbers 0 to 3, are the
    // ones closed.
    EXPECT_EQ(Unproven("127.0.0.2"), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(ClosedByServer(*one[static_cast<std::size_t>(i)])) << i;

    std::vector<std::unique_ptr<RawPeer>> many;
    // Seventy different machines with one connection each, on top of the four left above, make 74;
    // the limit over all machines keeps 64.
    for (int i = 0; i < 70; ++i) {
        ui.clock.Advance(1);
        many.push_back(Stranger("127.0.1." + std::to_string(i + 1)));
        ASSERT_NE(many.back(), nullptr);
    }
    EXPECT_EQ(Unproven(), 64u);
    // A pupil that comes now, with the table full of strangers, gets in.
    EXPECT_TRUE(PupilJoins());
}

TEST_F(StrangerTest, BeforeTheProofAMessageLongerThanTheAnswerIsRefusedBeforeItsBodyArrives) {
    ASSERT_TRUE(Serve(server));
    const struct {
        const char* what;
        std::vector<std::uint8_t> head;
        // True when the teacher is asked before the refusal; in the other rows the connection
        // closes without a question.
        bool asks;
    } rows[] = {
        {"stored data of 1 MB", Head(MakeHeader(NetStoredData, 1 << 20)), false},
        {"a whole board of 200 MB", Head(MakeHeader(NetWholeBoard, 200 << 20)), false},
        {"a change event one byte too long", Head(MakeHeader(NetChangeEvent, kJoinAnswerBytes + 1)), false},
        {"text lines of 1000 bytes", Head(MakeHeader(NetTextLines, 1000)), false},
        {"a long answer", Head(MakeHeader(NetCommand, kJoinAnswerBytes + 1), 'A'), false},
        {"an unknown letter", Head(MakeHeader(NetCommand, 200), 'Z'), false},
        {"pages of 100 MB, declined", Head(MakeHeader(NetCommand, 100 << 20), 'P'), true},
        {"a board of 100 MB to replace the open one, declined",
         Head(MakeHeader(NetCommand, 100 << 20), 'S', 'O'), true},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ui.boxes.Clear();
        ui.boxes.Answer(platform::mrNo);
        // Every row comes from a new address, so a question asked in one row cannot silence the
        // next one by the limit of one a minute.
        auto raw = Stranger("127.0.2." + std::to_string(++n));
        ASSERT_NE(raw, nullptr);
        // Only the head comes: the rest never does.
        raw->Send(row.head);
        EXPECT_TRUE(ClosedByServer(*raw));
        EXPECT_EQ(ui.boxes.Shown().size(), row.asks ? 1u : 0u);
        EXPECT_EQ(server.Net().PeerCount(), 0u);
    }
    EXPECT_EQ(server.board.PageCount(), 1);
}

TEST_F(StrangerTest, AMachineWithoutTheCodeAsksAtMostOnceAMinute) {
    ASSERT_TRUE(Serve(server));
    std::string join(8, '\0');
    join[0] = 1;
    const struct {
        const char* what;
        std::vector<std::uint8_t> message;
    } rows[] = {
        {"the shown page asked for", MakeCommand('R')},
        {"a request to join the asker", MakeCommand('C', join)},
        {"pages pushed", MakeCommand('P', std::string(200, 'x'))},
        {"a board pushed to replace the open one", MakeCommand('S', std::string(200, 'x'), 'O')},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string from = "127.0.3." + std::to_string(++n);
        // Connects, sends the request and returns how many questions the teacher saw, 1 or 0 here.
        // -1 means that no challenge came, -2 that the server kept the connection.
        const auto ask = [&] {
            ui.boxes.Clear();
            ui.boxes.Answer(platform::mrNo);
            auto raw = Stranger(from);
            if (!raw) return -1;
            raw->Send(row.message);
            if (!ClosedByServer(*raw)) return -2;
            return static_cast<int>(ui.boxes.Shown().size());
        };
        EXPECT_EQ(ask(), 1);
        EXPECT_EQ(ask(), 0) << "asked again within the minute";
        // The question comes at 0 s, is held back at once and at 59 s, and comes again at 60.1 s.
        // The attempts held back do not start the minute anew, otherwise the one at 59 s would
        // silence the last.
        ui.clock.Advance(59000);
        EXPECT_EQ(ask(), 0);
        ui.clock.Advance(1100);
        EXPECT_EQ(ask(), 1) << "a minute later the question comes again";
    }
    // The refused request to join the asker must not have stopped the serving, nor the pushed
    // pages have reached the board.
    EXPECT_TRUE(server.Net().IsServing());
    EXPECT_EQ(server.board.PageCount(), 1);
}

TEST_F(StrangerTest, UnknownKindsFromAStrangerGoToTheLogNotToTheMessageWindow) {
    ASSERT_TRUE(Serve(server));
    auto raw = Stranger("127.0.0.9");
    ASSERT_NE(raw, nullptr);
    testing::internal::CaptureStderr();
    // A length of 5 covers the four header bytes and one byte of body. The kind sits in the upper
    // half of the fourth byte, so 0x90 is logged as kind 9.
    for (const std::uint8_t kind : {0x20, 0x90, 0xF0}) raw->Send({5, 0, 0, kind, 1});
    TickTimes(100, server);
    const std::string log = testing::internal::GetCapturedStderr();
    // The streamed front() is evaluated only when the check fails, that is, when there is a line
    // to show.
    EXPECT_TRUE(lines.lines.empty()) << lines.lines.front();
    EXPECT_TRUE(ui.boxes.Shown().empty());
    EXPECT_NE(log.find("127.0.0.9 sent the unknown message kind 9"), std::string::npos) << log;
}

TEST_F(StrangerTest, APeerFloodingChangesIsReadInPortionsAndEveryChangeArrives) {
    ASSERT_TRUE(Serve(server));
    ASSERT_TRUE(PupilJoins());
    std::vector<std::uint8_t> board;
    auto raw = ProvenPeer(server, board);
    ASSERT_NE(raw, nullptr);
    // The whole board that the server sends after the proof also carries the peer's machine
    // number, which its change events have to name.
    const std::int32_t machine =
        ParseWholeBoard(board.data(), static_cast<std::int32_t>(board.size()))->machine;
    // A part's change names the page its part lies on.
    const auto page = static_cast<std::uint32_t>(server.board.GetPageId(0));
    constexpr int kFlood = 3000;
    std::vector<std::uint8_t> flood;
    // The values rise from 1 to 3000, so the part's X tells at any moment how many of the changes
    // the server has handled.
    for (int x = 1; x <= kFlood; ++x) {
        const std::vector<std::uint8_t> e =
            MakeChangeEvent(page, machine, "a/@x1=" + std::to_string(x) + ";");
        flood.insert(flood.end(), e.begin(), e.end());
    }
    raw->Send(flood);
    server.Tick();
    // After a single tick X must lie strictly between 0 and 3000: some changes were handled and
    // the rest wait for later ticks.
    const double afterOne = server.board.FindByPath("R/a")->X;
    EXPECT_GT(afterOne, 0);
    EXPECT_LT(afterOne, kFlood) << "every change of the flood was handled in one step";
    // The pupil has to reach 3000 too, so the changes must be passed on as well as applied.
    EXPECT_TRUE(TickUntil(
        [&] {
            return server.board.FindByPath("R/a")->X == kFlood &&
                   pupil.board.FindByPath("R/a")->X == kFlood;
        },
        server, pupil));
}

TEST_F(StrangerTest, AChangeThatArrivesInTheStepInWhichAPeerJoinsReachesThatPeer) {
    ASSERT_TRUE(Serve(server));
    ASSERT_TRUE(PupilJoins());
    // Done by hand and not with Stranger, because the answer needs the salt and nonce of the
    // challenge, and must be held back until the pupil's change is under way.
    RawPeer late(port, "127.0.0.7");
    std::vector<std::uint8_t> message;
    ASSERT_TRUE(NextMessage(late, server, message));
    const auto challenge = ParseJoinChallenge(message.data(), static_cast<std::int32_t>(message.size()));
    ASSERT_TRUE(challenge);
    // The pupil's change and the late peer's answer wait for the same step of the server, which
    // reads the pupil, joined first, first.
    pupil.Use();
    TObj* a = pupil.board.FindByPath("R/a");
    ASSERT_NE(a, nullptr);
    const double old = a->X;
    a->X = 77;
    // X was set directly, so the hub must be told, with the old value, for the change to go out;
    // the pupil's tick then sends it before the server ticks again.
    hub->NotifyPropertyChanged(*a, 2, nullptr, &old, -1);
    pupil.Tick();
    late.Send(MakeJoinAnswer(JoinKeyFor(server.Net().JoinCode(), challenge->salt), challenge->nonce));
    server.Tick();
    // What the late peer gets, applied on a board of its own as a joining board does.
    NetSide view(port + 30);
    view.Use();
    view.Net().CreateRecorders();
    for (int i = 0; i < 100; ++i) {
        bool moved = false;
        // All waiting messages are handled in the order they came, so a change sent after the
        // whole board is applied on top of it.
        while (late.reader.Step(late.sock.Current(), message, moved) == TFrameReader::TResult::Message) {
            view.Use();
            view.Net().HandleServerMessage(message);
        }
        view.Tick();
        server.Tick();
    }
    ASSERT_NE(view.board.FindByPath("R/a"), nullptr) << "the whole board never came";
    // 77 may arrive inside the whole board or as a change after it. Either will do; what must not
    // happen is that the late peer falls between the two.
    EXPECT_EQ(view.board.FindByPath("R/a")->X, 77) << "the change was neither in the board nor sent after it";
    EXPECT_EQ(server.board.FindByPath("R/a")->X, 77);
}

}  // namespace
}  // namespace tallisk::test
