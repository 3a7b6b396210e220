// Send and receive jobs over loopback: pages to and from several machines with their progress
// texts, a request that another board join this one, and the scripts' message texts.
#include <gtest/gtest.h>

#include <algorithm>

#include "NetEnv.h"
#include "kinds/TextObjData.h"
#include "net/NetJobs.h"
#include "tables/TableObjData.h"

namespace tallisk::test {
namespace {

// Runs a sending board against serving ones and judges it by what its host recorded: progress
// texts, captions, log lines and how each run ended. Jobs advance as the sides are ticked and the
// test clock moves. Answers for the asked users are queued in ui.boxes before a job starts,
// because questions are answered when they appear. Some log lines and captions carry an elapsed
// time after a fixed beginning, so Has compares just the beginning of each line.
bool Has(const std::vector<std::string>& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

class JobsTest : public NetEnv {
protected:
    // Sides are ten ports apart, and the dead port is searched for from port + 30, beyond them.
    // Nothing listens on it, which makes it the machine that cannot be reached.
    JobsTest()
        : port(FreeNetPort(48000)), a(port), b(port + 10), sender(port + 20), dead(FreeNetPort(port + 30)) {
        // Marks the sender's board: finding this part on another side shows that the board has
        // travelled there.
        new TObj(&sender.board, "teacher", KindControl, 0);
    }
    std::string At(std::int32_t p) const { return "127.0.0.1:" + std::to_string(p); }
    // Ticks the sides with time moving on until the sender has no job left.
    template <class... Sides>
    bool JobsEnd(Sides&... sides) {
        return TickUntil(
            [&] {
                // Ten milliseconds a poll let connection timeouts run out and finished jobs close
                // without real waiting.
                ui.clock.Advance(10);
                return sender.Net().JobCount() == 0;
            },
            sender, sides...);
    }

    std::int32_t port;
    NetSide a, b, sender;
    std::int32_t dead;
};

TEST_F(JobsTest, PagesGoToSeveralMachinesAndADeadOneIsCountedAsAnError) {
    ASSERT_TRUE(Serve(a));
    ASSERT_TRUE(Serve(b));
    // Each receiving board's user is asked about a page from a machine that never joined it.
    ui.boxes.Answer(platform::mrYes);
    ui.boxes.Answer(platform::mrYes);
    sender.Use();
    // The dead address stands in the middle, so the third transfer shows that the run goes on
    // after an error.
    sender.Net().StartManyJob(TSendMessageData::JobSendMany,
                              {At(a.Net().ServingPort()), At(dead), At(b.Net().ServingPort())}, true, false);
    ASSERT_TRUE(JobsEnd(a, b));
    // One page of its own and one received make 2.
    EXPECT_EQ(a.board.PageCount(), 2);
    EXPECT_EQ(b.board.PageCount(), 2);
    const TypedCodeHost& host = sender.host;
    EXPECT_EQ(host.texts.back(), "送信終了 正常 2台 エラー 1台");
    EXPECT_TRUE(Has(host.log, "2 / 3 台目送信 接続タイムアウトエラー " + At(dead) + " 経過時間 "));
    EXPECT_TRUE(Has(host.log, "3 / 3 台目送信終了 経過時間 "));
    EXPECT_TRUE(Has(host.captions, "送信 経過時間 "));
    EXPECT_EQ(host.captions.back().rfind("送信終了 経過時間 ", 0), 0u) << "the summary changes the caption";
    // Comparing the whole list also checks that the run reported its end exactly once.
    EXPECT_EQ(host.ended, std::vector<bool>{false}) << "an error keeps the window open";

    // Fetched from both: the first answer skips what came before it (the join challenge).
    ui.boxes.Answer(platform::mrYes);
    ui.boxes.Answer(platform::mrYes);
    sender.Net().StartManyJob(TSendMessageData::JobReceiveMany,
                              {At(a.Net().ServingPort()), At(b.Net().ServingPort())}, true, false);
    ASSERT_TRUE(JobsEnd(a, b));
    // The sender keeps its own page and gets one from each machine: 1 + 1 + 1 = 3.
    EXPECT_EQ(sender.board.PageCount(), 3);
    EXPECT_EQ(host.texts.back(), "受信終了 正常 2台 エラー 0台");
    EXPECT_EQ(host.ended.back(), true);
}

TEST_F(JobsTest, AConnectionRequestDialsTheDefaultPortsInTurnAndJoinsOnlyWithTheUsersYes) {
    // The asked board serves on the sender's second configured port; its first port is closed.
    NetSide asked(port + 40);
    // The first entry, port + 50, has no listener and the second is where the asked board serves,
    // so reaching it takes a move to the next port.
    sender.settings.NetPorts = {port + 50, port + 40, port + 60, port + 70};
    ASSERT_TRUE(Serve(asked));
    // The refusal comes first: after a yes the asked board has joined the sender and is no longer
    // the serving board this round needs.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        // A machine that did not prove the code asks at most once a minute.
        if (yes) ui.clock.Advance(60000);
        // The wait below ends as soon as a box is shown, so one left from the round before would
        // end it at once.
        ui.boxes.Clear();
        ui.boxes.Answer(yes ? platform::mrYes : platform::mrNo);
        sender.Use();
        const std::int64_t start = platform::MonotonicMs();
        // Port 0 names no port, which leaves the choice to the sender's configured ones.
        sender.Net().StartManyJob(TSendMessageData::JobConnectRequest, {"127.0.0.1:0"}, false, false);
        ASSERT_TRUE(TickUntil(
            [&] {
                ui.clock.Advance(10);
                return !ui.boxes.Shown().empty();
            },
            sender, asked));
        // A pause, 55089 twice, then 55188 answers: the third dial.
        const std::int64_t waited = platform::MonotonicMs() - start;
        // With the clock moving 10 ms a poll, the 3000 ms take about 300 polls.
        EXPECT_GE(waited, 3000);
        EXPECT_LT(waited, 4000);
        EXPECT_EQ(ui.boxes.Shown()[0].defaultResult, platform::mrNo);
        EXPECT_NE(ui.boxes.Shown()[0].text.find("127.0.0.1"), std::string::npos);
        // Gives the answer time to take effect; after a no, this is when an unwanted join would
        // show.
        TickTimes(200, sender, asked);
        if (!yes) {
            EXPECT_TRUE(asked.Net().IsServing());
            EXPECT_EQ(asked.board.FindByPath("R/teacher"), nullptr);
            continue;
        }
        ASSERT_TRUE(TickUntil([&] { return asked.board.FindByPath("R/teacher") != nullptr; }, sender, asked));
        // A join made on request has its own state, apart from the ShareClient of a board that
        // joined with the code.
        EXPECT_EQ(asked.Net().SharingState(), ShareClientOnRequest);
        // The test did not serve the sender itself; sending the request has to start that, or
        // there would be nothing to join.
        EXPECT_TRUE(sender.Net().IsServing());
        EXPECT_GT(asked.Net().MachineNumber(), 0);
        // Changes flow from then on.
        sender.Use();
        TObj* teacher = sender.board.FindByPath("R/teacher");
        const double old = teacher->X;
        teacher->X = 5;
        hub->NotifyPropertyChanged(*teacher, 2, nullptr, &old, -1);
        EXPECT_TRUE(TickUntil(
            [&] {
                TObj* copy = asked.board.FindByPath("R/teacher");
                return copy && copy->X == 5;
            },
            sender, asked));
    }
}

TEST_F(JobsTest, MessageTextsRefuseThisMachineAndASecondTransferWhileOneRuns) {
    // The sender serves as well, so the check after the loop can show that refusing its own
    // address left its sharing running.
    ASSERT_TRUE(Serve(sender));
    ASSERT_TRUE(Serve(a));
    sender.Use();
    TNetF& net = sender.Net();
    TObj& button = *sender.board.FindByPath("R/teacher");
    button.Text = "before";
    const struct {
        const char* verb;
        std::string box;
    } own[] = {{"Send", "送信先が自分自身です。"},
               {"Recive", "受信元が自分自身です。"},
               {"Connect", "接続先が自分自身です。"}};
    for (const auto& row : own) {
        ui.boxes.Clear();
        // The text is built by the sender itself and so carries its own address, which each
        // handler must recognise.
        const std::string text = net.OwnMessageText(row.verb);
        const TSharingResult r = std::string(row.verb) == "Send"     ? net.HandleSendMessage(button, text)
                                 : std::string(row.verb) == "Recive" ? net.HandleReciveMessage(button, text)
                                                                     : net.HandleConnectMessage(button, text);
        EXPECT_EQ(r, TSharingResult::Refused) << row.verb;
        ASSERT_EQ(ui.boxes.Shown().size(), 1u) << row.verb;
        // The box holds the reason, the cancel line and the refused message, separated by carriage
        // returns.
        EXPECT_EQ(ui.boxes.Shown()[0].text, row.box + "\rキャンセルします。\r" + text);
    }
    EXPECT_EQ(net.JobCount(), 0u);
    EXPECT_TRUE(net.IsServing()) << "no connection to itself was started";

    // "Send" opens the send panel; "Send,address:port" sends the shown page with its progress.
    EXPECT_EQ(net.HandleSendMessage(button, "Send"), TSharingResult::Started);
    EXPECT_EQ(sender.host.sendDialogs, 1);
    // No side is ticked from here on, so this job stays unfinished and the next Send must meet it.
    EXPECT_EQ(net.HandleSendMessage(button, "Send," + At(a.Net().ServingPort())), TSharingResult::Started);
    EXPECT_EQ(sender.host.progressShown, 1);
    EXPECT_EQ(button.Text, "before") << "the button shows its own text again";
    ui.boxes.Clear();
    EXPECT_EQ(net.HandleSendMessage(button, "Send," + At(a.Net().ServingPort())), TSharingResult::Refused);
    EXPECT_EQ(ui.boxes.Texts(),
              std::vector<std::string>{"現在、送信中です。\r送信が終了してから再度送信して下さい。"});
    EXPECT_EQ(net.JobCount(), 1u);

    // Starts while the send is still pending. The second call must then be refused with the
    // receiving text, so the two directions are guarded separately.
    net.HandleReciveMessage(button, "Recive," + At(a.Net().ServingPort()));
    ui.boxes.Clear();
    EXPECT_EQ(net.HandleReciveMessage(button, "Recive," + At(a.Net().ServingPort())),
              TSharingResult::Refused);
    EXPECT_EQ(ui.boxes.Texts(),
              std::vector<std::string>{"現在、受信中です。\r受信が終了してから再度受信して下さい。"});
}

TEST_F(JobsTest, AReplyButtonAnswersThisMachineAndIsAddedOnce) {
    // The button is a table part with data of its own, so the kinds must be registered before it
    // is made.
    RegisterTextKind();
    RegisterTableKind();
    ASSERT_TRUE(Serve(sender));
    sender.Use();
    sender.Net().AddReplyButton();
    TObj* button = sender.board.FindByPath("R/Send");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Kind, KindTable);
    const std::string own = sender.Net().OwnMessageText("Send");
    EXPECT_EQ(button->Text, own);
    // The script has the Send text active and the Recive and Connect ones behind comment marks,
    // ready to be switched to by hand.
    EXPECT_EQ(button->ExprSource, "if(@d){@d=0,@Set(\"Message\",@t);}\r\n@t=\"" + own + "\";\r\n// @t=\"" +
                                      sender.Net().OwnMessageText("Recive") + "\";\r\n// @t=\"" +
                                      sender.Net().OwnMessageText("Connect") + "\";\r\n");
    const auto* table = dynamic_cast<const TTableObjData*>(button->KindData.get());
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->HasButtonDisplay());
    // Bottom right, inside the board.
    EXPECT_GT(button->X, 0);
    // Down is negative Y, so the bottom right corner has a positive X and a negative Y.
    EXPECT_LT(button->Y, 0);

    // A push button whose text starts with "SEND" counts as one already there.
    button->Text = "SEND to the teacher";
    sender.Net().AddReplyButton();
    // Counts by kind rather than by name, so a second button under another name would be noticed
    // too; empty child slots are skipped.
    const auto buttons = std::count_if(sender.board.Children.begin(), sender.board.Children.end(),
                                       [](const auto& c) { return c && c->Kind == KindTable; });
    EXPECT_EQ(buttons, 1);
    UnregisterKindData(KindTable);
    UnregisterKindData(KindText);
}

}  // namespace
}  // namespace tallisk::test
