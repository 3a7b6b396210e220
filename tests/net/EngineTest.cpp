// Boards sharing over loopback: joining with the code, the whole board, live changes both ways and
// relayed between peers, refusals, and what a connection that never proved the code can do.
#include <gtest/gtest.h>

#include "NetEnv.h"
#include "common/Globals.h"
#include "kinds/TextObjData.h"
#include "net/NetJobs.h"
#include "net/NetClientData.h"
#include "net/NetJoinProof.h"
#include "recording/RecObjData.h"

namespace tallisk::test {
namespace {

// Runs up to three boards in one process and passes messages between them by ticking the sides by
// hand. A typical test serves one side, joins others with its code, makes a change and polls with
// TickUntil until the far board shows it; a side left out of the tick list stands still. The sides
// share one hub, so the acting side is selected with Use before a user's change is reported.
// Timeouts run on a test clock, and questions to the user land in ui.boxes, also shared. RawPeer
// speaks the protocol without a board behind it.
class EngineTest : public NetEnv {
protected:
    // The sides sit ten ports apart because a side may move on to its next port: the busy-port
    // test ends up on port + 1, which must not be another side's port.
    EngineTest() : port(FreeNetPort(47000)), server(port), client(port + 10), other(port + 20) {
        TObj* a = new TObj(&server.board, "a", KindControl, 0);
        a->X = 10;
        // Gives the client something to lose: after a join this part must be gone, after a refusal
        // it must still be there.
        new TObj(&client.board, "mine", KindControl, 0);
    }
    // Being connected is not enough, since the board arrives later. Waiting for R/a as well means
    // a test can look parts up on the joined side straight after.
    bool Joined(NetSide& side) {
        return side.Net().IsClientConnected() && side.Net().MachineNumber() > 0 &&
               side.board.FindByPath("R/a") != nullptr;
    }
    // A property change made by the user on a side, as the part's setter reports it.
    void MoveBy(NetSide& side, const char* path, double x) {
        // The hub call below names the part but not the side it belongs to, so the side has to be
        // selected first.
        side.Use();
        TObj* part = side.board.FindByPath(path);
        // A fatal assertion leaves just this helper, not the test that called it; the test goes on
        // with the failure recorded.
        ASSERT_NE(part, nullptr);
        const double old = part->X;
        // The assignment by itself tells no peer. The old value is saved before it and the hub is
        // called after it, when the part already holds the new one.
        part->X = x;
        hub->NotifyPropertyChanged(*part, 2, nullptr, &old, -1);
    }
    // Gives -1 while the part is missing, so it can be polled before a part arrives. The values
    // the tests wait for (42, 7, 33) differ from -1 and cannot match too early.
    double XOf(NetSide& side, const char* path) {
        TObj* part = side.board.FindByPath(path);
        return part ? part->X : -1;
    }

    // Declared before the sides because members are initialised in declaration order and the
    // sides' ports are computed from it.
    std::int32_t port;
    NetSide server, client, other;
};

TEST_F(EngineTest, AJoinWithTheCodeGetsTheBoardThenEveryChangeBothWays) {
    ASSERT_TRUE(Serve(server));
    EXPECT_EQ(server.Net().ServingPort(), port);
    ASSERT_EQ(server.Net().JoinCode().size(), 6u);
    client.JoinAt(server, server.Net().JoinCode());
    other.JoinAt(server, server.Net().JoinCode());
    // Both joins run at once, so the server has two unfinished connections to keep apart; the
    // machine numbers compared below must differ.
    ASSERT_TRUE(TickUntil([&] { return Joined(client) && Joined(other); }, server, client, other));
    EXPECT_EQ(client.board.FindByPath("R/mine"), nullptr) << "the server's board replaces the client's";
    EXPECT_EQ(XOf(client, "R/a"), 10);
    EXPECT_NE(client.Net().MachineNumber(), other.Net().MachineNumber());

    // X goes from 10 to 42 to 7. Each value is new, so a wait cannot be satisfied by what an
    // earlier step left behind.
    MoveBy(server, "R/a", 42);
    ASSERT_TRUE(TickUntil([&] { return XOf(client, "R/a") == 42 && XOf(other, "R/a") == 42; }, server, client,
                          other));
    // A client's change reaches the server, and through it the other client.
    MoveBy(client, "R/a", 7);
    // The client itself is not polled: it has held 7 since MoveBy. The other client has no
    // connection to it, so its 7 must have come through the server.
    ASSERT_TRUE(
        TickUntil([&] { return XOf(server, "R/a") == 7 && XOf(other, "R/a") == 7; }, server, client, other));
    // Leaves time for late messages. If an older value such as 42 came back to the client, it
    // would overwrite the 7 and show in the check below.
    TickTimes(50, server, client, other);
    EXPECT_EQ(XOf(client, "R/a"), 7) << "a change is not sent back to where it came from";
}

TEST_F(EngineTest, SettingsAndAddedPartsReachAJoinedBoard) {
    ASSERT_TRUE(Serve(server));
    client.JoinAt(server, server.Net().JoinCode());
    ASSERT_TRUE(TickUntil([&] { return Joined(client); }, server, client));

    // A settings change of the user: the record travels whole and the peer's part takes it.
    server.Use();
    TObj* a = server.board.FindByPath("R/a");
    ASSERT_NE(a, nullptr);
    // The undo record is taken while the part still has its old settings, the notification is sent
    // once it has the new ones; swapping either with the change would hand over the wrong state.
    hub->RecordObjInfoUndo(*a, nullptr);
    a->Settings.SetAnimMinWait(125);
    hub->NotifyObjInfoChanged(*a, nullptr);
    ASSERT_TRUE(TickUntil(
        [&] {
            // Looked up afresh on each poll instead of keeping a pointer, as the client's part may
            // be replaced while messages are taken in.
            TObj* theirs = client.board.FindByPath("R/a");
            return theirs && theirs->Settings.AnimMinWait() == 125;
        },
        server, client))
        << "the peer's part kept its old settings";

    // A part added on the server appears on the client.
    server.Use();
    TObj* added = new TObj(&server.board, "added", KindControl, 0);
    // Set before the part is announced. No property change is reported for it, so the 33 checked
    // on the client has to travel with the part itself.
    added->X = 33;
    // With no old part given, the replacement is an addition.
    hub->NotifyObjReplaced(nullptr, added, -1, nullptr);
    ASSERT_TRUE(TickUntil([&] { return client.board.FindByPath("R/added") != nullptr; }, server, client))
        << "the added part did not reach the peer";
    EXPECT_EQ(XOf(client, "R/added"), 33);
}

TEST_F(EngineTest, TheCodeShownBeforeServingIsTheOneAskedForAndTheNextStartHasAnother) {
    // The sharing window shows a code before the teacher starts; the pupils are told that one.
    server.Use();
    server.Net().SetJoinCode({});
    // Read before serving starts and kept, so the comparison after Serve shows that starting did
    // not make a new code.
    const std::string shown = server.Net().JoinCode();
    ASSERT_EQ(shown.size(), 6u);
    ASSERT_TRUE(Serve(server));
    EXPECT_EQ(server.Net().JoinCode(), shown);
    client.JoinAt(server, shown);
    ASSERT_TRUE(TickUntil([&] { return Joined(client); }, server, client)) << "the shown code was refused";

    // Serving ends: whoever knew that code cannot come back with it after the next start.
    server.Use();
    server.Net().CloseConnections();
    // The result is not checked: this wait just lets the client notice the end. What follows
    // concerns the server's code alone.
    TickUntil([&] { return client.Net().SharingState() == ShareOff; }, server, client);
    EXPECT_NE(server.Net().JoinCode(), shown);
    EXPECT_EQ(server.Net().JoinCode().size(), 6u);

    // A code the teacher typed stays over the starts.
    server.Net().SetJoinCode("246810");
    ASSERT_TRUE(Serve(server));
    server.Net().CloseConnections();
    // The same CloseConnections that replaced the generated code above must leave a typed one as
    // it is.
    EXPECT_EQ(server.Net().JoinCode(), "246810");
}

TEST_F(EngineTest, APageAddedOnEitherSideIsAddedOnTheOther) {
    ASSERT_TRUE(Serve(server));
    client.JoinAt(server, server.Net().JoinCode());
    ASSERT_TRUE(TickUntil([&] { return Joined(client); }, server, client));
    // Lets the rest of the join arrive, so that the page counts below start from a settled board.
    TickTimes(5, server, client);
    ASSERT_EQ(client.board.PageCount(), 1);
    // A new last page, as the next-page button makes one past the last page.
    const auto addPage = [&](NetSide& side) {
        side.Use();
        const std::int32_t id = side.board.NewPageId();
        // The new page's id is drawn first because the undo record needs it before the page
        // exists; the notification follows the insertion, and the undo step is closed last.
        hub->RecordPageListUndo(side.board, NoPage, id, nullptr);
        side.board.InsertPage(side.board.PageCount(), "", id);
        hub->NotifyPageListChanged(side.board, NoPage, id, nullptr);
        hub->EndUndoStep();
    };
    addPage(server);
    EXPECT_TRUE(TickUntil([&] { return client.board.PageCount() == 2; }, server, client))
        << "the server's new page did not reach the client: " << client.board.PageCount();
    // Starts once the server's page has arrived. The client then appends at index 2, behind it,
    // and both boards end with the same order.
    addPage(client);
    EXPECT_TRUE(TickUntil([&] { return server.board.PageCount() == 3; }, server, client))
        << "the client's new page did not reach the server: " << server.board.PageCount();
    // A page sent back to the side that made it would raise a count to 4; the extra ticks give
    // that time to happen.
    TickTimes(50, server, client);
    EXPECT_EQ(server.board.PageCount(), 3);
    EXPECT_EQ(client.board.PageCount(), 3);
    // Equal counts could still hide different pages or another order, so the ids are compared
    // place by place.
    for (std::int32_t p = 0; p < 3; ++p) EXPECT_EQ(client.board.GetPageId(p), server.board.GetPageId(p));

    // A page the client deletes goes on the server too.
    client.Use();
    // The id must be read before the deletion: afterwards index 1 holds the page that was at index
    // 2.
    const std::int32_t gone = client.board.GetPageId(1);
    // No hub call follows here, unlike in addPage: DeletePage is expected to report the change by
    // itself.
    client.board.DeletePage(1, nullptr);
    EXPECT_TRUE(TickUntil([&] { return server.board.PageCount() == 2; }, server, client));
    const std::int32_t at = server.board.FindPageById(gone);
    // Both a negative index and one at or past the page count are taken as not found.
    EXPECT_TRUE(at < 0 || at >= server.board.PageCount()) << "the deleted page is still on the server";
}

TEST_F(EngineTest, AJoinedBoardGetsTheTextThatARunningBoardGaveAPart) {
    // Has to come before the label is made, as the part's KindData is what the cast below relies
    // on. It is undone at the end of the test.
    RegisterTextKind();
    TObj* label = new TObj(&server.board, "label", KindText, 0);
    auto* text = dynamic_cast<TTextObjData*>(label->KindData.get());
    ASSERT_NE(text, nullptr);
    text->SetText(u"before", text->GetFontSize(), nullptr);
    // While the board runs, a new text is shown at once and stored with the next save.
    BoardRunning = true;
    text->SetText(u"送る", text->GetFontSize(), nullptr);
    BoardRunning = false;
    // Nothing has saved the board since the running text was set, so the join has to bring a text
    // that differs from the stored one.
    ASSERT_TRUE(Serve(server));
    client.JoinAt(server, server.Net().JoinCode());
    // An empty string covers both a part that has not arrived and one without text data, so
    // polling needs no separate check.
    const auto shown = [&]() -> std::u16string {
        TObj* copy = client.board.FindByPath("R/label");
        const auto* data = copy ? dynamic_cast<const TTextObjData*>(copy->KindData.get()) : nullptr;
        return data ? data->GetText() : u"";
    };
    // Joined looks at R/a and says nothing about the label's content. That is requested as a
    // stream of its own, and its entry with the leading star is what this test waits for.
    const auto answered = [&] {
        const auto& r = client.Net().RequestedStreams();
        return std::find(r.begin(), r.end(), "*R/label!0") != r.end();
    };
    ASSERT_TRUE(TickUntil([&] { return Joined(client) && answered(); }, server, client));
    TickTimes(5, server, client);
    EXPECT_TRUE(shown() == u"送る") << "the joined board shows the text from before";

    // A text the running board gives the part later goes to the joined board as an update.
    server.Use();
    BoardRunning = true;
    text->SetText(u"次", text->GetFontSize(), nullptr);
    server.Net().QueueObjForSend(*label);
    // BoardRunning stays true while the update is built and sent during the ticks. The result is
    // kept in a variable so the flag can be reset before the check.
    const bool updated = TickUntil([&] { return shown() == u"次"; }, server, client);
    BoardRunning = false;
    EXPECT_TRUE(updated) << "the update carried the text from before";
    UnregisterKindData(KindText);
}

TEST_F(EngineTest, AWrongCodeIsRefusedAndTheBoardStaysAsItWas) {
    ASSERT_TRUE(Serve(server));
    // The code may happen to be 000000; in that case 000001 is used, so the code is wrong whatever
    // the server drew.
    const std::string wrong = server.Net().JoinCode() == "000000" ? "000001" : "000000";
    client.JoinAt(server, wrong);
    ASSERT_TRUE(TickUntil([&] { return client.Net().SharingState() == ShareOff; }, server, client));
    EXPECT_NE(client.board.FindByPath("R/mine"), nullptr);
    EXPECT_EQ(client.board.FindByPath("R/a"), nullptr);
    // Fatal on purpose, since calling back() on an empty list is undefined.
    ASSERT_FALSE(ui.boxes.Texts().empty());
    EXPECT_EQ(ui.boxes.Texts().back(), "パスワードが一致しないため、接続出来ません。");
    EXPECT_EQ(server.Net().PeerCount(), 0u);
}

TEST_F(EngineTest, FiveWrongCodesLockTheAddressForAMinute) {
    ASSERT_TRUE(Serve(server));
    const std::string right = server.Net().JoinCode();
    const std::string wrong = right == "000000" ? "000001" : "000000";
    for (int i = 0; i < 5; ++i) {
        client.JoinAt(server, wrong);
        // Each attempt must have ended before the next one starts, so that the server counts five
        // separate refusals.
        ASSERT_TRUE(TickUntil([&] { return client.Net().SharingState() == ShareOff; }, server, client));
    }
    client.JoinAt(server, right);
    // A fixed number of ticks, because the expected outcome is that nothing happens and there is
    // no condition to wait for.
    TickTimes(300, server, client);
    EXPECT_FALSE(Joined(client)) << "locked even with the right code";
    // One second past the minute, 61000 ms, on the test clock, so no real time is spent.
    ui.clock.Advance(61000);
    client.JoinAt(server, right);
    EXPECT_TRUE(TickUntil([&] { return Joined(client); }, server, client));
}

TEST_F(EngineTest, AConnectionThatDidNotProveTheCodeGetsNothingAndChangesNothing) {
    ASSERT_TRUE(Serve(server));
    RawPeer raw(port);
    std::vector<std::uint8_t> message;
    ASSERT_TRUE(TickUntil(
        [&] {
            bool moved = false;
            return raw.reader.Step(raw.sock.Current(), message, moved) == TFrameReader::TResult::Message;
        },
        server));
    ASSERT_TRUE(ParseJoinChallenge(message.data(), static_cast<std::int32_t>(message.size())))
        << "the first thing a new connection gets is the challenge";
    // Four messages that would read or change the board, then a keep-alive. Since the first answer
    // is the one to the keep-alive, the four before it went unanswered.
    raw.Send(MakeBoardRequest());
    raw.Send(MakeTextLines("R/a!0\r\nDrawData.0"));
    raw.Send(MakeChangeEvent(kNetNoSubIndex, 1, "a/@RecChangeObjName=\"x\";"));
    raw.Send(MakeStoredData(0xC0000000u, 0, "R/a!j", "x"));
    raw.Send(MakeCommand('O'));
    std::vector<std::uint8_t> answer;
    ASSERT_TRUE(TickUntil(
        [&] {
            bool moved = false;
            return raw.reader.Step(raw.sock.Current(), answer, moved) == TFrameReader::TResult::Message;
        },
        server));
    EXPECT_EQ(answer, MakeCommand('K')) << "a keep-alive is answered, nothing else";
    TickTimes(200, server);
    bool moved = false;
    EXPECT_EQ(raw.reader.Step(raw.sock.Current(), answer, moved), TFrameReader::TResult::Idle);
    // The change event sent above would have renamed the part to x.
    EXPECT_EQ(server.board.FindByPath("R/a")->Name, "a");
    EXPECT_EQ(server.Net().PeerCount(), 0u);
}

// Lines the message window would show.
struct SeenMessageLines : TMessageLines::None {
    void QueueMessageLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

TEST_F(EngineTest, AProvenPeersUnknownKindsAreReportedAndABoardReplacementWaitsForTheUser) {
    SeenMessageLines messages;
    // The slot holds a pointer to a local object, so it has to be emptied before the test returns.
    platform::SlotOf<TMessageLines>().installed = &messages;
    ASSERT_TRUE(Serve(server));
    client.JoinAt(server, server.Net().JoinCode());
    ASSERT_TRUE(TickUntil([&] { return Joined(client); }, server, client));
    RawPeer raw(port);
    std::vector<std::uint8_t> message;
    // Clears the buffer first, so that an earlier message cannot pass for the next one.
    const auto next = [&] {
        message.clear();
        return TickUntil(
            [&] {
                bool moved = false;
                return raw.reader.Step(raw.sock.Current(), message, moved) == TFrameReader::TResult::Message;
            },
            server);
    };
    ASSERT_TRUE(next());
    const auto challenge = ParseJoinChallenge(message.data(), static_cast<std::int32_t>(message.size()));
    ASSERT_TRUE(challenge);
    // The key comes from the code and the challenge's salt, the answer from that key and the
    // nonce, so the challenge must have been read first.
    raw.Send(MakeJoinAnswer(JoinKeyFor(server.Net().JoinCode(), challenge->salt), challenge->nonce));
    ASSERT_TRUE(next());
    EXPECT_EQ(FrameKind(ReadWord(message.data())), NetWholeBoard) << "proven: the whole board comes";

    // Each frame is five bytes long, as its first byte says, with the kind in the fourth. The
    // reports end in the kind's upper half: 0x20 gives 2 and 0x90 gives 9.
    for (const std::uint8_t kind : {0x20, 0x90, 0xF0}) raw.Send({5, 0, 0, kind, 1});
    TickTimes(100, server, client);
    ASSERT_EQ(messages.lines.size(), 3u);
    EXPECT_EQ(messages.lines[0], "ﾈｯﾄﾜｰｸ通信ｴﾗｰ(受信コマンド不明)が発生しました。2");
    EXPECT_EQ(messages.lines[1], "ﾈｯﾄﾜｰｸ通信ｴﾗｰ(受信コマンド不明)が発生しました。9");
    EXPECT_EQ(client.Net().SharingState(), ShareClient) << "nothing of it reached the other peer";

    // A board pushed to replace the open one: the user is asked, and "No" (the default) keeps all.
    ui.boxes.Clear();
    raw.Send(MakeCommand('S', std::string(64, 'x'), 'O'));
    TickTimes(100, server, client);
    ASSERT_EQ(ui.boxes.Shown().size(), 1u);
    EXPECT_NE(ui.boxes.Shown()[0].text.find("127.0.0.1"), std::string::npos)
        << "the question names the sender";
    EXPECT_EQ(ui.boxes.Shown()[0].defaultResult, platform::mrNo);
    EXPECT_TRUE(server.Net().IsServing());
    EXPECT_NE(server.board.FindByPath("R/a"), nullptr);
    platform::SlotOf<TMessageLines>().installed = nullptr;
}

TEST_F(EngineTest, ABusyFirstPortIsTriedThreeTimesASecondApartThenTheSecond) {
    platform::TSockets squatter;
    // Holds the first port for the whole test, so each attempt on it fails.
    ASSERT_EQ(squatter.SockListen(port, "127.0.0.1"), 0);
    server.Use();
    server.Net().StartServing();
    const std::int64_t start = platform::MonotonicMs();
    // At 100 ms a round this gives up after 10 seconds of test time.
    for (int i = 0; i < 100 && !server.Net().IsServing(); ++i) {
        server.Tick();
        ui.clock.Advance(100);
    }
    ASSERT_TRUE(server.Net().IsServing());
    EXPECT_EQ(server.Net().ServingPort(), port + 1);
    // Three waits of a second give at least 3000 ms; the upper limit rules out a fourth.
    EXPECT_GE(platform::MonotonicMs() - start, 3000);
    EXPECT_LT(platform::MonotonicMs() - start, 4000);
}

// A serving board that closes for good (the program ends) leaves while it still exists: the peer
// is told, and sharing keeps nothing of the board that goes.
TEST_F(EngineTest, ABoardClosingForGoodLeavesSharingFirst) {
    ASSERT_TRUE(Serve(server));
    client.JoinAt(server, server.Net().JoinCode());
    ASSERT_TRUE(TickUntil([&] { return Joined(client); }, server, client));
    server.Use();
    server.Net().BoardClosing();
    // The board object itself still exists here; sharing must have let go of it already.
    EXPECT_EQ(server.Net().Board(), nullptr);
    EXPECT_FALSE(server.Net().IsActive());
    ASSERT_TRUE(TickUntil([&] { return !client.Net().IsClientConnected(); }, server, client))
        << "the joined board was not told that the server left";
}

TEST_F(EngineTest, ASilentServerIsLeftAndJoinedAgain) {
    client.settings.NetTimeoutSeconds = 3;
    ASSERT_TRUE(Serve(server));
    client.JoinAt(server, server.Net().JoinCode());
    ASSERT_TRUE(TickUntil([&] { return Joined(client); }, server, client));
    // The server stops answering: only the client ticks while time passes.
    ui.clock.Advance(3 * 3000 + 1);
    client.Tick();
    client.Tick();
    EXPECT_NE(client.Net().SharingState(), ShareClient);
    // The server ticks again and JoinAt is not called: the client has to come back by itself with
    // the code it used before.
    EXPECT_TRUE(TickUntil([&] { return Joined(client); }, server, client)) << "and joins again";
}

TEST_F(EngineTest, APageGoesToAndComesFromAServingBoardOnceItsUserAgrees) {
    ASSERT_TRUE(Serve(server));
    const std::int32_t serverPages = server.board.PageCount(), clientPages = client.board.PageCount();
    // Sent: the server's user says yes.
    ui.boxes.Answer(platform::mrYes);
    client.Use();
    client.Net().AddJob("127.0.0.1", port, TSendMessageData::JobSendPage);
    // Time moves on while the sides tick: a finished job lingers a moment before it closes.
    const auto jobsDone = [&] {
        ui.clock.Advance(10);
        return client.Net().JobCount() == 0;
    };
    ASSERT_TRUE(TickUntil(jobsDone, server, client));
    EXPECT_EQ(server.board.PageCount(), serverPages + clientPages);
    // Fetched: the server's user says yes again and the client gets the server's shown page.
    ui.boxes.Answer(platform::mrYes);
    client.Net().AddJob("127.0.0.1", port, TSendMessageData::JobReceivePage);
    ASSERT_TRUE(TickUntil(jobsDone, server, client));
    EXPECT_EQ(client.board.PageCount(), clientPages + 1);
    // Refused: "No" adds nothing.
    ui.boxes.Answer(platform::mrNo);
    client.Net().AddJob("127.0.0.1", port, TSendMessageData::JobSendPage);
    // A refused job need not end in a given way, so the result is ignored; the ticks after it
    // leave time for a page that should not come.
    TickUntil(jobsDone, server, client);
    TickTimes(50, server, client);
    EXPECT_EQ(server.board.PageCount(), serverPages + clientPages);
    EXPECT_EQ(ui.boxes.Shown().size(), 3u) << "each push or request was asked about";
}

}  // namespace
}  // namespace tallisk::test
