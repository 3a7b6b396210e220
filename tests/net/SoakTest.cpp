// Thirty boards, each on its own loopback address, joined to one server: ten thousand changes from
// several origins reach every board, each origin's in the order made; a board whose link breaks
// while its whole board is still arriving joins again and ends up equal to the server's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "NetEnv.h"
#include "soak/BoardSummary.h"

#if defined(__SANITIZE_ADDRESS__)
#define TALLISK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALLISK_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef TALLISK_ADDRESS_SANITIZER
#define TALLISK_ADDRESS_SANITIZER 0
#endif
#if TALLISK_ADDRESS_SANITIZER
// The sanitizer's runtime has it; GCC ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

extern char** environ;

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

namespace tallisk::test {
namespace {

// A board of the soak in a process of its own (test_net_soak_board), spoken to through its
// standard input and output.
class BoardProcess {
public:
    BoardProcess(std::int32_t port, const std::string& code, const std::string& address, int origin,
                 int intervalMs) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string portText = std::to_string(port), originText = std::to_string(origin),
                          intervalText = std::to_string(intervalMs);
        char* args[] = {const_cast<char*>(TALLISK_SOAK_BOARD),
                        const_cast<char*>(portText.c_str()),
                        const_cast<char*>(code.c_str()),
                        const_cast<char*>(address.c_str()),
                        const_cast<char*>(originText.c_str()),
                        const_cast<char*>(intervalText.c_str()),
                        nullptr};
        if (::posix_spawn(&pid_, TALLISK_SOAK_BOARD, &actions, nullptr, args, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
    }
    ~BoardProcess() {
        Kill();
        ::close(input_);
        ::close(output_);
    }
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool Running() const { return pid_ > 0; }
    void Send(const std::string& line) { (void)!::write(input_, (line + "\n").data(), line.size() + 1); }
    // The next whole line it printed, when one has come.
    std::optional<std::string> Line() {
        char buffer[512];
        for (ssize_t n; (n = ::read(output_, buffer, sizeof buffer)) > 0;) pending_.append(buffer, n);
        const std::size_t end = pending_.find('\n');
        if (end == std::string::npos) return std::nullopt;
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
    }
    bool Exited() {
        if (pid_ <= 0) return true;
        if (::waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
        pid_ = -1;
        return true;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1;
    std::string pending_;
};

// The memory the server holds.  Under AddressSanitizer the resident size also counts the freed
// blocks it keeps in quarantine (up to 256 MB), so there the live heap is what is measured.
std::int64_t ResidentKb() {
#if TALLISK_ADDRESS_SANITIZER
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
    return 0;
#endif
}

int EnvNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// Boards in processes of their own join a serving board and change it for a while, one of them
// killed and joining again, while strangers hold silent connections and announce messages far too
// large.  At the end every board saves what the server saves, byte for byte; every change the
// living boards made arrived; the server's memory stayed bounded and it asked its user nothing.
// TALLISK_SOAK_BOARDS and TALLISK_SOAK_SECONDS make it longer (make soak).
class ProcessSoakTest : public NetEnv {
protected:
    ProcessSoakTest() : port(FreeNetPort(52000)), server(port) {
        // The soak runs in real time, beside other processes.
        platform::InstallClock(nullptr);
    }
    // Each origin's own parts: the one it moves and the one whose pages it turns.  Each origin
    // changes only its own, so that every board ends in one state whatever order the changes of
    // different origins took.
    void AddOrigin(int origin) {
        const std::string n = std::to_string(origin);
        new TObj(&server.board, "p" + n, KindControl, 0);
        TObj* book = new TObj(&server.board, "book" + n, KindControl, 0);
        while (book->PageCount() < 4) book->InsertPage(book->PageCount(), "", book->NewPageId());
    }

    std::int32_t port;
    NetSide server;
};

TEST_F(ProcessSoakTest, BoardsInTheirOwnProcessesEndEqualToTheServerWhatEverStrangersSend) {
    const int boards = EnvNumber("TALLISK_SOAK_BOARDS", 4);
    const int seconds = EnvNumber("TALLISK_SOAK_SECONDS", 3);
    // Each board changes something every this many milliseconds: with more boards less often, as
    // a class of pupils draws, so that the server keeps up with the flow.
    const int interval = std::max(20, 5 * boards);
    // Origin 0 is the server; 1..boards the boards; boards + 1 the killed board when it joins again.
    for (int origin = 0; origin <= boards + 1; ++origin) AddOrigin(origin);
    ASSERT_TRUE(Serve(server));
    const std::string code = server.Net().JoinCode();
    const auto address = [](int origin) { return "127.0.0." + std::to_string(origin + 1); };
    std::vector<std::unique_ptr<BoardProcess>> running;
    for (int origin = 1; origin <= boards; ++origin)
        running.push_back(std::make_unique<BoardProcess>(port, code, address(origin), origin, interval));
    std::vector<bool> joined(running.size(), false);
    const auto allJoined = [&] {
        for (std::size_t i = 0; i < running.size(); ++i)
            if (!joined[i]) {
                const std::optional<std::string> line = running[i]->Line();
                joined[i] = line && *line == "joined";
                if (!joined[i]) return false;
            }
        return true;
    };
    const auto tick = [&] {
        server.Tick();
        ::usleep(500);
    };
    const auto waitFor = [&](const auto& done) {
        for (const std::int64_t from = platform::MonotonicMs();
             !done() && platform::MonotonicMs() - from < 60000;)
            tick();
        return done();
    };
    waitFor(allJoined);
    ASSERT_TRUE(allJoined()) << "not every board joined";
    const std::int64_t memoryAtStart = ResidentKb();

    // Strangers: silent connections, and messages announced far larger than anything sent.
    std::vector<std::unique_ptr<RawPeer>> strangers;
    for (int i = 0; i < 20; ++i)
        strangers.push_back(std::make_unique<RawPeer>(port, "127.0.1." + std::to_string(i + 1)));
    std::int64_t events = 0, bytesFlooded = 0;
    std::int32_t serverMade = 0;
    TObj* own = server.board.FindByPath("R/p0");
    TObj* book = server.board.FindByPath("R/book0");
    const std::int64_t start = platform::MonotonicMs();
    std::int64_t lastChange = 0, lastFlood = 0;
    bool killed = false;
    for (std::int64_t now = start; now - start < seconds * 1000; now = platform::MonotonicMs()) {
        tick();
        if (now - lastChange >= interval) {
            lastChange = now;
            server.Use();
            const double old = own->X;
            own->SetX(++serverMade);
            own->SetXFrom(nullptr, &old);
            TObj* mark = new TObj(own, "s" + std::to_string(serverMade), KindControl, 0);
            hub->NotifyObjReplaced(nullptr, mark, -1, nullptr);
            // The teacher turns the pages of its book.
            book->ChangePagePos(nullptr, -1, serverMade % book->PageCount());
        }
        if (now - lastFlood >= 50) {
            lastFlood = now;
            auto flood =
                std::make_unique<RawPeer>(port, "127.0.2." + std::to_string(1 + (bytesFlooded / 4096) % 20));
            std::vector<std::uint8_t> head(4096, 0x5A);
            PutWord(head.data(),
                    MakeHeader((bytesFlooded / 4096) % 3 == 0 ? NetStoredData : NetWholeBoard, 200 << 20));
            flood->Send(head);
            bytesFlooded += static_cast<std::int64_t>(head.size());
            strangers.push_back(std::move(flood));
            if (strangers.size() > 60) strangers.erase(strangers.begin() + 20);
        }
        // Half-way the first board dies; its machine joins again as a board of its own.
        if (!killed && now - start >= seconds * 500) {
            killed = true;
            running[0]->Kill();
            running[0] = std::make_unique<BoardProcess>(port, code, address(1), boards + 1, interval);
            joined[0] = false;
        }
    }
    // Everyone stops; the server's board holds every change the living boards made.
    std::vector<int> made(running.size(), -1);
    for (auto& p : running) p->Send("stop");
    const auto counted = [&] {
        for (std::size_t i = 0; i < running.size(); ++i)
            while (made[i] < 0) {
                const std::optional<std::string> line = running[i]->Line();
                if (!line) return false;
                if (line->rfind("made ", 0) == 0) made[i] = std::atoi(line->c_str() + 5);
            }
        return true;
    };
    waitFor(counted);
    ASSERT_TRUE(counted()) << "a board did not answer";
    const auto origins = [&] {
        std::vector<std::pair<int, int>> all{{0, serverMade}};
        all.emplace_back(boards + 1, made[0]);
        for (std::size_t i = 1; i < running.size(); ++i) all.emplace_back(static_cast<int>(i) + 1, made[i]);
        return all;
    }();
    const auto complete = [&] {
        for (const auto& [origin, n] : origins) {
            const std::string o = std::to_string(origin);
            const TObj* p = server.board.FindByPath(("R/p" + o).c_str());
            if (!p || p->X != n ||
                (n > 0 && !server.board.FindByPath(("R/p" + o + "/s" + std::to_string(n)).c_str())))
                return false;
        }
        return true;
    };
    waitFor(complete);
    for (const auto& [origin, n] : origins) {
        const TObj* p = server.board.FindByPath(("R/p" + std::to_string(origin)).c_str());
        EXPECT_TRUE(p && p->X == n) << "origin " << origin << " made " << n << ", the server has "
                                    << (p ? p->X : -1);
    }
    ASSERT_TRUE(complete()) << "a change never reached the server";
    for (const auto& [origin, n] : origins) {
        events += 3 * n;
        for (int k = 1; k <= n; ++k)
            ASSERT_NE(
                server.board.FindByPath(("R/p" + std::to_string(origin) + "/s" + std::to_string(k)).c_str()),
                nullptr)
                << "mark " << k << " of origin " << origin << " was lost";
    }

    // Every board comes to save what the server saves.
    server.Use();
    const std::string expected = SavedBoard(server.board);
    const std::string summary = SummaryOfSaved(expected);
    const std::string digest = "digest " + std::to_string(Fnv(summary));
    std::vector<bool> equal(running.size(), false);
    std::int64_t lastAsk = 0;
    const auto allEqual = [&] {
        bool all = true;
        for (std::size_t i = 0; i < running.size(); ++i) {
            for (std::optional<std::string> line; !equal[i] && (line = running[i]->Line());)
                equal[i] = *line == digest;
            all = all && equal[i];
        }
        if (!all && platform::MonotonicMs() - lastAsk >= 200) {
            lastAsk = platform::MonotonicMs();
            for (std::size_t i = 0; i < running.size(); ++i)
                if (!equal[i]) running[i]->Send("digest");
        }
        return all;
    };
    waitFor(allEqual);
    EXPECT_TRUE(allEqual()) << "a board does not save what the server saves";
    std::int32_t treesEqual = 0;
    for (std::size_t i = 0; i < running.size(); ++i) {
        const std::string path = platform::SystemTempFolder() + "/soak-board-" + std::to_string(i) + ".jpeg";
        running[i]->Send("save " + path);
        const std::int64_t asked = platform::MonotonicMs();
        while (!running[i]->Exited() && platform::MonotonicMs() - asked < 10000) tick();
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(SummaryOfSaved(bytes), summary) << "board " << i;
        const auto differ = std::mismatch(bytes.begin(), bytes.end(), expected.begin(), expected.end());
        EXPECT_TRUE(bytes == expected) << "board " << i << " saves " << bytes.size() << " bytes, the server "
                                       << expected.size() << "; the first that differs is at "
                                       << (differ.first - bytes.begin());
        treesEqual += bytes == expected;
        std::remove(path.c_str());
    }
    const std::int64_t memoryGrowth = ResidentKb() - memoryAtStart;
    // The parts the boards added live in the server's memory, at some sixteen times their saved
    // size; the strangers' messages of 200 MB each never do.
    const std::int64_t bound = 32 * 1024 + 16 * static_cast<std::int64_t>(expected.size()) / 1024;
    EXPECT_LT(memoryGrowth, bound) << "the server's memory grew by " << memoryGrowth << " KB";
    EXPECT_TRUE(ui.boxes.Shown().empty()) << ui.boxes.Shown()[0].text;
    std::printf(
        "soak: %d boards in %d processes, %d s, %lld changes, %lld bytes of oversized frames from "
        "strangers, board of %zu bytes (%d of %zu saved byte for byte alike), server memory %+lld KB "
        "(bound %lld KB)\n",
        boards, boards + 1, seconds, static_cast<long long>(events), static_cast<long long>(bytesFlooded),
        expected.size(), treesEqual, running.size(), static_cast<long long>(memoryGrowth),
        static_cast<long long>(bound));
}

}  // namespace
}  // namespace tallisk::test
