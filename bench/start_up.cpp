// The program's start as a person sees it: from the exec to the board's white paper on the screen
// of an X server of its own, and the memory the program holds half a second later (resident, and
// its proportional share of the pages it shares with other processes).  Each round starts the
// program afresh with folders of its own, as on a first start.
//
// TALLISK_START_BEFORE names another build of the program: its rounds interleave with ours, the
// side that goes first alternating, and the ratio of the medians compares the two.
// TALLISK_START_ROUNDS sets the number of rounds (default 9).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Millis.h"
#include "RealProgram.h"

namespace {

using namespace tallisk::bench;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
constexpr int kBoardWidth = 1024, kBoardHeight = 640;

struct Start {
    double ShownMs = -1;
    double ResidentMiB = 0;
    double ProportionalMiB = 0;
};

struct Side {
    std::string Program;
    std::vector<double> Shown, Resident, Proportional;
    void Add(const Start& s) {
        Shown.push_back(s.ShownMs);
        Resident.push_back(s.ResidentMiB);
        Proportional.push_back(s.ProportionalMiB);
    }
};

Start StartOnce(XServer& server, ScreenReader& screen, const std::string& program, const std::string& board,
                const std::string& folder) {
    Start result;
    const std::vector<std::string> environment = ProgramEnvironment(server.Name, folder);
    const Clock::time_point exec = Clock::now();
    const pid_t pid = Spawn({program, board}, environment);
    ShownWindow window;
    result.ShownMs = AwaitBoardShown(server.Connection, screen, exec, kBoardWidth / 2, window);
    if (result.ShownMs >= 0) {
        usleep(500000);
        result.ResidentMiB = ResidentMiB(pid);
        result.ProportionalMiB = ProportionalMiB(pid);
    }
    Stop(pid);
    // The window is gone before the next start looks for one.
    ShownWindow left;
    for (int i = 0; i < 2000 && FindMainWindow(server.Connection, left.X, left.Y, left.Width, left.Height);
         ++i)
        usleep(1000);
    std::system(("rm -rf '" + folder + "'").c_str());
    return result;
}

void PrintSide(const char* suffix, const Side& side) {
    std::printf("time start_up_shown%s %.3f\n", suffix, Median(side.Shown));
    std::printf("memory start_up_rss_mib%s %.1f\n", suffix, Median(side.Resident));
    std::printf("memory start_up_pss_mib%s %.1f\n", suffix, Median(side.Proportional));
    const auto [low, high] = std::minmax_element(side.Shown.begin(), side.Shown.end());
    std::printf("start_up%s: %zu rounds, shown %.1f-%.1f ms\n", suffix, side.Shown.size(), *low, *high);
}

}  // namespace

int main() {
    std::string folder = tallisk::platform::SystemTempFolder() + "/tallisk-bench-start-up-XXXXXX";
    if (!mkdtemp(folder.data())) return 1;
    const std::string board = WriteWhiteBoard(folder, kBoardWidth, kBoardHeight);
    int code = 1;
    {
        XServer server(kScreenWidth, kScreenHeight);
        if (board.empty() || !server.Ready()) {
            std::printf("start_up: skipped, no board or Xvfb did not start\n");
            code = 0;
        } else if (ScreenReader screen(server.Connection); !screen.Ready()) {
            std::fprintf(stderr, "start_up: no shared-memory screen reads\n");
        } else {
            const char* roundsText = std::getenv("TALLISK_START_ROUNDS");
            const int rounds = roundsText && *roundsText ? std::max(1, std::atoi(roundsText)) : 9;
            const char* before = std::getenv("TALLISK_START_BEFORE");
            Side ours{TALLISK_BINARY, {}, {}, {}}, old{before && *before ? before : "", {}, {}, {}};
            bool failed = false;
            for (int round = 0; round < rounds && !failed; ++round) {
                std::vector<Side*> order{&ours};
                if (!old.Program.empty()) order.insert(round % 2 ? order.begin() : order.end(), &old);
                for (std::size_t i = 0; i < order.size() && !failed; ++i) {
                    const Start s =
                        StartOnce(server, screen, order[i]->Program, board,
                                  folder + "/run" + std::to_string(round) + "-" + std::to_string(i));
                    failed = s.ShownMs < 0;
                    order[i]->Add(s);
                }
            }
            if (failed) {
                std::fprintf(stderr, "start_up: the program's window did not show the board\n");
            } else {
                PrintSide("", ours);
                if (!old.Program.empty()) {
                    PrintSide("_before", old);
                    std::printf("ratio start_up_shown_before %.3f\n", Median(ours.Shown) / Median(old.Shown));
                }
                Goal("start_up_shown", Median(ours.Shown), 80);
                Goal("start_up_rss", Median(ours.Resident), 48, "MiB");
                code = 0;
            }
        }
    }
    std::system(("rm -rf '" + folder + "'").c_str());
    return code;
}
