// Opening a board to its first page on screen: the part tree read from the file, the first page's
// parts drawn and the drawing engine's view of that page (its layer over the parts) presented, for a
// board of 1 page and one of 500 pages, each page a 1920 x 1080 picture with strokes on its layer.
// The 500-page board must open as fast as the 1-page one: only what the first page shows is read.
// Run with `--peak <board>` it opens that board once and prints what the open added to the peak
// memory (a fresh process, so that the boards written here do not count).  Run with `--first <board>`
// it opens that board once, as the first open of a fresh process, and prints its CPU time: repeated
// opens in one process get their memory back from the earlier ones, a user's first open does not.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Millis.h"
#include "board/BoardWindow.h"
#include "board/LayerStream.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "container/File.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace {

using namespace tallisk;

constexpr std::int32_t kWidth = 1920, kHeight = 1080;

// The window's backing picture: presenting copies the composed rectangle into it; a whole frame is
// drawn straight into it, as in the main window.
class BackingWindow final : public TBoardWindowServicesNone {
public:
    BackingWindow() : backing(IntRect{0, 0, kWidth, kHeight}) {}
    void PresentImage(const TImg& image, const IntRect& rect) override {
        for (std::int32_t y = rect.top; y < rect.bottom; ++y)
            std::memcpy(backing.Row(y) + rect.left, image.Row(y - rect.top),
                        static_cast<std::size_t>(rect.Width()) * 4);
    }
    bool PresentImageTaking(TImg& image, const IntRect& rect) override {
        if (!(rect == backing.PlaceRect) || image.Width != backing.Width || image.Height != backing.Height ||
            !image.HasBuffer() || !backing.HasBuffer())
            return false;
        std::swap(image.Pixels, backing.Pixels);
        return true;
    }
    TImg* FrameTarget(const IntRect& rect) override {
        return rect == backing.PlaceRect && backing.HasBuffer() ? &backing : nullptr;
    }
    void PresentDrawnFrame(const IntRect&) override {}
    bool ShowsBoard() override { return true; }
    TImg backing;
};

// Smooth shading with grain, so that the stored JPEG pages are as large as photos'.
TImg Picture(int page) {
    TImg picture(kWidth, kHeight);
    std::uint32_t seed = 977u * static_cast<std::uint32_t>(page + 1);
    for (int y = 0; y < kHeight; ++y) {
        std::uint32_t* row = picture.Row(y);
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const auto grain = static_cast<std::uint32_t>(seed >> 29);
            row[x] = 0xFF000000u | ((x / 8 + page * 13 + grain) & 0xFF) << 16 |
                     ((y / 5 + grain) & 0xFF) << 8 | ((x + y) / 16 & 0xFF);
        }
    }
    return picture;
}

// A page layer with a few strokes across it.
std::vector<std::uint8_t> Strokes(std::int32_t width, std::int32_t height, int page) {
    std::vector<std::uint8_t> layer(static_cast<std::size_t>(width) * (height + 2), 0);
    for (int s = 0; s < 12; ++s) {
        const int y0 = (s * 97 + page * 31) % (height - 40) + 20;
        for (int x = 20; x < width - 20; ++x) {
            const int y = y0 + static_cast<int>(15 * std::sin((x + s * 50) / 60.0));
            for (int t = -2; t <= 2; ++t)
                layer[static_cast<std::size_t>(y + t) * width + x] =
                    static_cast<std::uint8_t>(0xC0 | (s % 4));
        }
    }
    return layer;
}

void WriteBoard(const std::string& path, int pages) {
    TObj board(nullptr, "open", KindImage, 0);
    board.SetSize(kWidth, kHeight, nullptr);
    while (board.PageCount() < pages) board.InsertPage(board.PageCount(), "", -1);
    // Every page stores the same picture bytes (encoding 500 distinct ones would take minutes);
    // what matters is their number and size.
    const TImg picture = Picture(0);
    for (int p = 0; p < pages; ++p) board.KindData->SetPageImage(p, picture, nullptr);
    board.KindData->Recompress(85);
    std::int32_t lw = 0, lh = 0;
    LayerSizeRule(&board, false, lw, lh);
    for (int p = 0; p < pages; ++p) {
        const std::vector<std::uint8_t> layer = Strokes(lw, lh, p);
        WriteDrawData(board, p, lw, lh, layer.data());
    }
    if (board.SaveAsImageBoard(path) != 0) {
        std::fprintf(stderr, "board_open: the %d-page board could not be saved\n", pages);
        std::exit(1);
    }
}

// The open as the main window does it: the part tree, the page's parts drawn, the engine's view.
struct Opening {
    BackingWindow window;
    std::unique_ptr<TObj> board;
    std::unique_ptr<TQzExeDM> engine;
    TImg parts{IntRect{0, 0, kWidth, kHeight}};

    void Open(const std::string& path) {
        board = std::make_unique<TObj>(path);
        parts.Fill(0xFFFFFFFFu);
        board->RenderPage(board.get(), parts, -1, 1, 1);
        engine = std::make_unique<TQzExeDM>();
        engine->AttachBoard(board.get());
        // The window hands its whole repaint over to the engine as the view's picture.
        engine->TakeViewImage(parts, IntRect{0, 0, kWidth, kHeight}, kWidth, kHeight);
        engine->RenderPending();
    }
    void Close() {
        engine.reset();
        board.reset();
    }
};

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A process about to open one board: the window's backing picture, the view's picture of the parts
// and the file cache are there already, as they are before a board opens in the program.
struct FreshProcess {
    FreshProcess() {
        SetBoardWindowServices(&opening.window);
        opening.window.backing.Fill(0xFF000000u);
        opening.parts.Fill(0xFFFFFFFFu);
    }
    ~FreshProcess() {
        opening.Close();
        SetBoardWindowServices(nullptr);
    }
    platform::HeadlessUi ui;
    TFileM cache;
    bool kindsReady = (RegisterImageKind(), DrawingToolsOn = true);
    Opening opening;
};

int PeakMode(const std::string& path) {
    FreshProcess process;
    Opening& opening = process.opening;
    // What the open adds to the process's peak: the program's own code and caches do not count, nor
    // do the pictures made before a board opens.
    const long before = PeakKilobytes();
    opening.Open(path);
    // The size of the page's layers as the engine keeps them (fine drawing doubles both sides).
    std::printf("%ld %d %d\n", PeakKilobytes() - before, opening.engine->LayerWidth,
                opening.engine->LayerHeight);
    return 0;
}

// The first open of a fresh process: what the window has before a board opens is made outside the
// time.
int FirstOpenMode(const std::string& path) {
    using tallisk::bench::ProcessMillis;
    FreshProcess process;
    Opening& opening = process.opening;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const double start = ProcessMillis();
    opening.Open(path);
    const double took = ProcessMillis() - start;
    getrusage(RUSAGE_SELF, &after);
    const bool drawn = opening.window.backing.PixelAt(kWidth / 2, kHeight / 2) != 0xFF000000u;
    // The pages the open touched for the first time: on some machines each costs tens of µs.
    std::printf("%.3f %d %ld\n", took, drawn ? 1 : 0, after.ru_minflt - before.ru_minflt);
    return 0;
}

// Runs `--first <board>` in a child process on the same core; its time, or -1 when it failed, and
// the pages it touched first.
double FirstOpenInChild(const char* self, const std::string& board, std::vector<double>& faults) {
    const std::string command = std::string("'") + self + "' --first '" + board + "'";
    double took = -1;
    int drawn = 0;
    long touched = 0;
    if (std::FILE* child = popen(command.c_str(), "r")) {
        if (std::fscanf(child, "%lf %d %ld", &took, &drawn, &touched) != 3 || !drawn) took = -1;
        faults.push_back(static_cast<double>(touched));
        pclose(child);
    }
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tallisk::bench;
    std::string folder = platform::SystemTempFolder() + "/tallisk-bench-open-XXXXXX";
    if (argc == 3 && std::strcmp(argv[1], "--first") == 0) {
        PinToOneCore();
        ProgramTempFolder = std::string(mkdtemp(folder.data()));
        const int code = FirstOpenMode(argv[2]);
        std::system(("rm -rf '" + folder + "'").c_str());
        return code;
    }
    if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) {
        ProgramTempFolder = std::string(mkdtemp(folder.data()));
        const int code = PeakMode(argv[2]);
        std::system(("rm -rf '" + folder + "'").c_str());
        return code;
    }
    PinToOneCore();
    if (!mkdtemp(folder.data())) return 1;
    ProgramTempFolder = folder + "/temp";
    const std::string one = folder + "/one.jpeg", many = folder + "/many.jpeg";
    platform::HeadlessUi ui;
    std::int64_t manyBytes = 0;
    {
        TFileM cache;
        RegisterImageKind();
        WriteBoard(one, 1);
        WriteBoard(many, 500);
        struct stat st {};
        if (stat(many.c_str(), &st) == 0) manyBytes = st.st_size;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    int code = 0;
    {
        TFileM cache;
        DrawingToolsOn = true;
        Opening opening;
        SetBoardWindowServices(&opening.window);
        opening.Open(one);
        if (opening.window.backing.PixelAt(kWidth / 2, kHeight / 2) == 0) {
            std::fprintf(stderr, "board_open: the opened board was not drawn\n");
            code = 1;
        }
        opening.Close();
        const Comparison c = Interleave([&] { opening.Open(many); }, [&] { opening.Open(one); }, 7, 1,
                                        [&] { opening.Close(); }, [&] { opening.Close(); });
        opening.Close();
        SetBoardWindowServices(nullptr);
        std::printf(
            "time board_open_500_pages %.3f\ntime board_open_1_page %.3f\nratio board_open_500_to_1 %.3f\n",
            c.Ours, c.Peer, c.Ratio());
        Goal("board_open_1_page", c.Peer, 150);
        Goal("board_open_500_pages", c.Ours, 150);
        Goal("board_open_500_to_1", c, 1.2);
    }

    // The first open in a fresh process, 1 page and 500 pages in interleaved rounds.
    {
        std::vector<double> many1, one1, faults;
        bool failed = false;
        for (int round = 0; round < 9 && !failed; ++round) {
            const bool manyFirst = round % 2 == 0;
            const double a = FirstOpenInChild(argv[0], manyFirst ? many : one, faults);
            const double b = FirstOpenInChild(argv[0], manyFirst ? one : many, faults);
            failed = a < 0 || b < 0;
            (manyFirst ? many1 : one1).push_back(a);
            (manyFirst ? one1 : many1).push_back(b);
        }
        if (failed) {
            std::fprintf(stderr, "board_open: a first open in a fresh process failed or drew nothing\n");
            code = 1;
        } else {
            const Comparison c{Median(many1), Median(one1), SpreadOf(many1, one1)};
            std::printf("time board_open_first_500_pages %.3f\ntime board_open_first_1_page %.3f\n"
                        "ratio board_open_first_500_to_1 %.3f\n",
                        c.Ours, c.Peer, c.Ratio());
            std::printf("board_open_first: %.0f pages touched first (median of both boards)\n",
                        Median(faults));
            Goal("board_open_first_1_page", c.Peer, 150);
            Goal("board_open_first_500_pages", c.Ours, 150);
            Goal("board_open_first_500_to_1", c, 1.2);
        }
    }

    // Peak memory of a fresh process that opens the 500-page board.
    const std::string command = std::string("'") + argv[0] + "' --peak '" + many + "'";
    if (std::FILE* child = popen(command.c_str(), "r")) {
        long kilobytes = 0;
        std::int32_t lw = 0, lh = 0;
        if (std::fscanf(child, "%ld %d %d", &kilobytes, &lw, &lh) == 3) {
            // One page's layers: the layer with its flag plane, the snapshot and the work plane.
            const double layers = 4.0 * lw * (lh + 2);
            const double limit = 1.5 * (static_cast<double>(manyBytes) + layers) / (1024.0 * 1024.0);
            std::printf("time board_open_500_pages_peak_mib %.1f\n", kilobytes / 1024.0);
            std::printf("board_open_500_pages: file %.1f MiB, one page's layers %d x %d, %.1f MiB\n",
                        static_cast<double>(manyBytes) / (1024.0 * 1024.0), lw, lh,
                        layers / (1024.0 * 1024.0));
            Goal("board_open_500_pages_peak_memory", kilobytes / 1024.0, limit, "MiB");
        }
        pclose(child);
    }
    std::system(("rm -rf '" + folder + "'").c_str());
    return code;
}
