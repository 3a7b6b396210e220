// The board list's first page over nine boards of twelve megapixels: the folder listed, the page
// built and every tile given its board's picture, as a start with "--open-menu" does before the
// list is complete.  Its goal is one second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Millis.h"
#include "common/Globals.h"
#include "container/File.h"
#include "files/OpenMenu.h"
#include "files/OpenMenuThumbnails.h"
#include "imaging/Image.h"
#include "imaging/Jpeg.h"
#include "kinds/Kinds.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace {

using namespace tallisk;

constexpr int kBoards = 9;
constexpr int kRounds = 5;

// Nine board files of 4000 x 3000 pixels with a picture that JPEG cannot squeeze to nothing.
void WriteBoards(const std::string& folder) {
    TImg picture(4000, 3000);
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            picture.Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>((x * 7 + y) & 0xFF) << 16 |
                                static_cast<std::uint32_t>((x ^ y) & 0xFF) << 8 |
                                static_cast<std::uint32_t>(y & 0xFF);
    std::vector<std::uint8_t> bytes;
    if (!EncodeJpeg(picture, 90, bytes)) std::abort();
    for (int i = 0; i < kBoards; ++i)
        std::ofstream(folder + "/board" + std::to_string(i) + ".jpeg", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The whole first page, from the folder to the last picture.
void FirstPage(const std::string& folder) {
    TOpenMenuLists lists;
    lists.Settings = ListOpenMenuEntries(folder, ".qzs");
    lists.Boards = ListOpenMenuEntries(folder, ".jpeg");
    auto board = std::make_unique<TObj>(nullptr, kOpenMenuBoardName, KindImage, 0);
    PrepareOpenMenuBoard(*board, lists);
    BuildOpenMenuBoard(*board, lists, 0);
    TOpenMenuThumbnails thumbnails;
    while (thumbnails.Update(*board, 100)) {
    }
    if (thumbnails.Decodes != 8) std::abort();
}

std::string g_folder;

void BM_OpenMenuPage(benchmark::State& state) {
    for (auto _ : state) FirstPage(g_folder);
}
BENCHMARK(BM_OpenMenuPage)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    using namespace tallisk::bench;
    PinToOneCore();
    tallisk::platform::HeadlessUi ui;
    tallisk::ProgramTempFolder = tallisk::platform::SystemTempFolder() + "/tallisk-bench-open-menu";
    tallisk::platform::MakeDirectories(tallisk::ProgramTempFolder);
    g_folder = tallisk::ProgramTempFolder + "/boards";
    tallisk::platform::MakeDirectories(g_folder);
    {
        tallisk::TFileM cache;
        tallisk::RegisterImageKind();
        tallisk::RegisterTextKind();
        tallisk::RegisterExeKind();
        WriteBoards(g_folder);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        std::vector<double> times;
        for (int round = 0; round < kRounds; ++round) times.push_back(Millis([] { FirstPage(g_folder); }, 1));
        std::printf("time open_menu_page %.3f\n", Median(times));
        Goal("open_menu_page", Median(times), 1000.0);
    }
    std::system(("rm -rf '" + tallisk::ProgramTempFolder + "'").c_str());
    return 0;
}
