// One board of the soak in a process of its own, as a pupil's machine: it joins the serving board
// at 127.0.0.1:<port> with the code, from its own loopback address, and once joined changes its
// own parts every <interval> ms (its part "p<origin>" moves and gets a mark part "s<n>" inside, its part
// "book<origin>" turns a page) until told to stop.  Commands on standard input, one a line:
//   stop          no more changes; answers "made <n>"
//   digest        answers "digest <hash of the summary of the board as saved>"
//   save <path>   writes the board as saved to the file, answers "saved" and ends
// It prints "joined" once it joined.
//
//   test_net_soak_board <port> <code> <local address> <origin> <interval ms>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "NetSide.h"
#include "TempBlockCache.h"
#include "container/MemoryStream.h"
#include "expr/Prog.h"
#include "platform/Clock.h"
#include "platform/headless/Headless.h"
#include "recording/CommToKXLink.h"
#include "recording/RecordingKind.h"
#include "soak/BoardSummary.h"

using namespace tallisk;

namespace {

// The streams asked for after the whole board have all come (the run tick then empties the list),
// but for the pen layers: without the drawing tools neither side has any.
bool AllAnswered(const std::vector<std::string>& requested) {
    return std::all_of(requested.begin(), requested.end(), [](const std::string& n) {
        return !n.empty() && (n[0] == '*' || n.rfind("DrawData.", 0) == 0);
    });
}

// One line of standard input when a whole one has come.
bool ReadLine(std::string& pending, std::string& line) {
    char buffer[256];
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n > 0) pending.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = pending.find('\n');
    if (end == std::string::npos) return false;
    line = pending.substr(0, end);
    pending.erase(0, end + 1);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <port> <code> <local address> <origin> <interval ms>\n", argv[0]);
        return 2;
    }
    const std::int32_t port = std::atoi(argv[1]);
    const std::string code = argv[2], local = argv[3], origin = argv[4];
    const std::int64_t interval = std::max(std::atoi(argv[5]), 1);
    ::fcntl(0, F_SETFL, ::fcntl(0, F_GETFL) | O_NONBLOCK);

    platform::HeadlessUi ui;
    // Real time: the soak runs beside other processes, as machines do.
    platform::InstallClock(nullptr);
    const std::string temp =
        std::string(platform::SystemTempFolder()) + "/soak-" + origin + "-" + std::to_string(::getpid());
    test::TempBlockCache files(temp);
    RegisterRecordingKind();
    TCommToKXLinkF hub(nullptr);
    platform::SlotOf<TChangeHub>().installed = &hub;
    platform::SlotOf<TRecorderHub>().installed = &hub;
    TProgF prog;
    {
        test::NetSide side(port + 1000);
        side.Net().SetLocalAddress(local);
        side.Use();
        TNetServerInfo target;
        target.addressText = "127.0.0.1";
        target.port = port;
        side.Net().JoinServer(target, code);

        bool joined = false, changing = true;
        std::int32_t made = 0;
        std::int64_t last = 0;
        std::string pending, line;
        for (;;) {
            side.Tick();
            TObj* mine = side.board.FindByPath(("R/p" + origin).c_str());
            TObj* book = side.board.FindByPath(("R/book" + origin).c_str());
            if (!joined && side.Net().IsClientConnected() && side.Net().MachineNumber() > 0 && mine && book &&
                AllAnswered(side.Net().RequestedStreams())) {
                joined = true;
                std::printf("joined\n");
                std::fflush(stdout);
            }
            const std::int64_t now = platform::MonotonicMs();
            if (joined && changing && mine && book && now - last >= interval) {
                last = now;
                ++made;
                side.Use();
                // As the user's edits are made: the plain setter, then the linked one.
                const double old = mine->X;
                mine->SetX(made);
                mine->SetXFrom(nullptr, &old);
                TObj* mark = new TObj(mine, "s" + std::to_string(made), KindControl, 0);
                hub.NotifyObjReplaced(nullptr, mark, -1, nullptr);
                book->ChangePagePos(nullptr, -1, made % book->PageCount());
            }
            if (ReadLine(pending, line)) {
                if (line == "stop") {
                    changing = false;
                    std::printf("made %d\n", made);
                } else if (line == "digest") {
                    side.Use();
                    std::printf("digest %llu\n", static_cast<unsigned long long>(test::Fnv(
                                                     test::SummaryOfSaved(test::SavedBoard(side.board)))));
                } else if (line.rfind("save ", 0) == 0) {
                    side.Use();
                    std::ofstream(line.substr(5), std::ios::binary) << test::SavedBoard(side.board);
                    std::printf("saved\n");
                    std::fflush(stdout);
                    break;
                }
                std::fflush(stdout);
            }
            ::usleep(1000);
        }
    }
    platform::SlotOf<TRecorderHub>().installed = nullptr;
    platform::SlotOf<TChangeHub>().installed = nullptr;
    UnregisterRecordingKind();
    std::system(("rm -rf '" + temp + "'").c_str());
    return 0;
}
