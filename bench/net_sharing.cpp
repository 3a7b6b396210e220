// Board sharing on loopback: a change on the serving board until 30 joined boards applied it, the
// events a second that reach all of them, and the server's relay of one client's events to the 29
// others against a bare poll() relay that moves the same bytes from one socket to 29 and nothing
// else.  All sides run in this one process, ticked in turn as the run tick would tick them.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "Millis.h"
#include "NetSide.h"
#include "TempBlockCache.h"
#include "expr/Prog.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"
#include "recording/CommToKXLink.h"
#include "recording/RecordingKind.h"

namespace {

using namespace tallisk;
using test::NetSide;

constexpr int kPeers = 30;

double WallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Classroom {
    Classroom() : files(platform::SystemTempFolder() + "/tallisk-net-bench") {
        RegisterRecordingKind();
        hub = std::make_unique<TCommToKXLinkF>(nullptr);
        platform::SlotOf<TChangeHub>().installed = hub.get();
        platform::SlotOf<TRecorderHub>().installed = hub.get();
        const std::int32_t port = test::FreeNetPort(53000);
        server = std::make_unique<NetSide>(port);
        new TObj(&server->board, "a", KindControl, 0);
        new TObj(&server->board, "b", KindControl, 0);
        server->Use();
        server->Net().StartServing();
        while (!server->Net().IsServing()) server->Tick();
        for (int i = 0; i < kPeers; ++i) {
            peers.push_back(std::make_unique<NetSide>(port + 10 + i));
            peers.back()->Net().SetLocalAddress("127.0.0." + std::to_string(i + 2));
            peers.back()->JoinAt(*server, server->Net().JoinCode());
        }
        while (!Joined()) TickAll();
    }
    ~Classroom() {
        peers.clear();
        server.reset();
        platform::SlotOf<TRecorderHub>().installed = nullptr;
        platform::SlotOf<TChangeHub>().installed = nullptr;
    }
    bool Joined() {
        for (auto& p : peers)
            if (!p->Net().IsClientConnected() || !p->board.FindByPath("R/a")) return false;
        return true;
    }
    void TickAll() {
        server->Tick();
        for (auto& p : peers) p->Tick();
    }
    void Move(NetSide& side, const char* path, double x) {
        side.Use();
        TObj* part = side.board.FindByPath(path);
        const double old = part->X;
        part->X = x;
        hub->NotifyPropertyChanged(*part, 2, nullptr, &old, -1);
    }
    bool AllAt(const char* path, double x, std::size_t from = 0) {
        for (std::size_t i = from; i < peers.size(); ++i)
            if (peers[i]->board.FindByPath(path)->X != x) return false;
        return true;
    }

    platform::HeadlessUi ui;
    test::TempBlockCache files;
    TProgF prog;
    std::unique_ptr<TCommToKXLinkF> hub;
    std::unique_ptr<NetSide> server;
    std::vector<std::unique_ptr<NetSide>> peers;
};

// The same bytes from one socket to 29 others through poll(): read what is there, write it on.
double BareRelayMs(int messages, std::size_t size) {
    int source[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, source);
    std::vector<std::array<int, 2>> sinks(kPeers - 1);
    for (auto& s : sinks) socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, s.data());
    const std::vector<char> message(size, 'x');
    std::vector<char> buffer(65536);
    std::vector<std::size_t> received(sinks.size(), 0);
    const std::size_t total = static_cast<std::size_t>(messages) * size;
    std::size_t written = 0;
    const double start = WallMs();
    bool done = false;
    while (!done) {
        if (written < total)
            written += static_cast<std::size_t>(std::max<ssize_t>(write(source[1], message.data(), size), 0));
        pollfd p{source[0], POLLIN, 0};
        if (poll(&p, 1, 0) > 0) {
            const ssize_t n = read(source[0], buffer.data(), buffer.size());
            for (auto& s : sinks)
                for (ssize_t at = 0; at < n;)
                    at += std::max<ssize_t>(write(s[0], buffer.data() + at, static_cast<std::size_t>(n - at)),
                                            0);
        }
        done = true;
        for (std::size_t i = 0; i < sinks.size(); ++i) {
            const ssize_t n = read(sinks[i][1], buffer.data(), buffer.size());
            if (n > 0) received[i] += static_cast<std::size_t>(n);
            done = done && received[i] >= total;
        }
    }
    const double ms = WallMs() - start;
    close(source[0]);
    close(source[1]);
    for (auto& s : sinks) {
        close(s[0]);
        close(s[1]);
    }
    return ms;
}

void BM_ServerTick(benchmark::State& state) {
    static Classroom room;
    for (auto _ : state) room.TickAll();
}
BENCHMARK(BM_ServerTick)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bench::PinToOneCore();
    Classroom room;
    // A change on the server until all thirty boards applied it.
    std::vector<double> latencies;
    for (int k = 1; k <= 500; ++k) {
        const double start = WallMs();
        room.Move(*room.server, "R/a", k);
        while (!room.AllAt("R/a", k)) room.TickAll();
        latencies.push_back(WallMs() - start);
    }
    std::sort(latencies.begin(), latencies.end());
    const double p99 = latencies[latencies.size() * 99 / 100];
    std::printf("time net_change_to_30 %.3f\n", p99);
    bench::Goal("net_change_to_30_p99", p99, 5);
    // Events a second that every board applies: 10,000 moves on the server, the run tick every 100.
    std::vector<double> rates;
    for (int round = 0; round < 5; ++round) {
        const int base = 10000 * round;
        const double start = bench::ProcessMillis();
        for (int k = 1; k <= 10000; ++k) {
            room.Move(*room.server, "R/b", base + k);
            if (k % 100 == 0) room.TickAll();
        }
        while (!room.AllAt("R/b", base + 10000)) room.TickAll();
        rates.push_back(10000 / ((bench::ProcessMillis() - start) / 1000));
    }
    const double rate = bench::Median(rates);
    std::printf("time net_events_per_s %.0f\n", rate);
    std::printf("goal net_events_per_s: %.0f events/s, goal >= 10000 events/s: %s\n", rate,
                rate >= 10000 ? "met" : "MISSED");
    // One client's 1,000 events relayed to the 29 others, against a bare relay of the same bytes.
    int round = 0;
    const bench::Comparison fanout = bench::Interleave(
        [&] {
            const int base = 1000 * ++round;
            for (int k = 1; k <= 1000; ++k) room.Move(*room.peers[0], "R/a", base + k);
            while (!room.AllAt("R/a", base + 1000, 1)) room.TickAll();
        },
        // A move of "a" on the wire: the 8 bytes of the frame and "a/@x1=1001;".
        [] { BareRelayMs(1000, 19); }, 5);
    bench::Print("net_fanout", fanout);
    bench::Goal("net_fanout", fanout, 1.5);
    return 0;
}
