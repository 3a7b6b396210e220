// JPEG loading against libjpeg-turbo:
// - a 4000 x 3000 photo file into pixels: the image loader against read() and TurboJPEG's
//   decompression into BGRA;
// - opening a board stored as a JPEG with the board inside (layout 5.71), from the file to the board
//   ready: the part tree's open against read() of the same file and the decompression of its
//   preview picture, what a picture viewer does with the file.  The row runs first in the process
//   and again after the photo decodes, since it must not depend on what ran before.  Its pages are
//   decoded when first drawn: the file to the first page drawn is compared with read() and the
//   decompression of that page's picture.
#include "imaging/Jpeg.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Millis.h"
#include "common/Globals.h"
#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace {

using namespace tallisk;

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr int kBoardWidth = 1920;
constexpr int kBoardHeight = 1080;

// Smooth shapes with a little grain, so that the coded data looks like a photo's.
TImg Photo(int width, int height) {
    TImg picture(width, height);
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = picture.Row(y);
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>(seed >> 28) - 8;
            auto channel = [&](double v) {
                return static_cast<std::uint32_t>(std::clamp(static_cast<int>(v) + grain, 0, 255));
            };
            const double fx = static_cast<double>(x) / width, fy = static_cast<double>(y) / height;
            row[x] = 0xFF000000u | channel(128 + 100 * std::sin(fx * 9 + fy * 4)) << 16 |
                     channel(255 * fy) << 8 | channel(128 + 120 * std::cos(fx * fy * 30));
        }
    }
    return picture;
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return bytes;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return bytes;
}

// The peer's decompression into BGRA, the byte order of our pixels.
std::uint64_t PeerDecode(const std::uint8_t* data, std::size_t size) {
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colours = 0;
    std::uint64_t sum = 0;
    if (tjDecompressHeader3(handle, data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                            &colours) == 0) {
        std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[std::size_t{4} * width * height]);
        if (tjDecompress2(handle, data, static_cast<unsigned long>(size), pixels.get(), width, 0, height,
                          TJPF_BGRA, 0) == 0)
            sum = pixels[0] + pixels[std::size_t{4} * width * height - 1];
    }
    tjDestroy(handle);
    return sum;
}

// The picture bytes of a stored image: everything from the JPEG's start-of-image marker on.
std::vector<std::uint8_t> JpegInside(const std::string& stored) {
    const std::size_t at = stored.find("\xFF\xD8\xFF");
    if (at == std::string::npos) return {};
    return std::vector<std::uint8_t>(stored.begin() + static_cast<std::ptrdiff_t>(at), stored.end());
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    platform::WriteFileAtomically(path, std::string(bytes.begin(), bytes.end()));
}

// A board of one full-size picture part stored at quality 85 and 30 small parts above it, saved as
// an image board; returns the stored bytes of the picture part's page.
std::string WriteBoard(const std::string& path) {
    RegisterImageKind();
    auto board = std::make_unique<TObj>(nullptr, "Board", KindControl, 0);
    board->SetSize(kBoardWidth, kBoardHeight, nullptr);
    auto* back = new TObj(board.get(), "back", KindImage, 0);
    back->SetSize(kBoardWidth, kBoardHeight, nullptr);
    const TImg photo = Photo(kBoardWidth, kBoardHeight);
    auto& backData = dynamic_cast<TImageObjData&>(*back->KindData);
    backData.SetPageImage(0, &photo, nullptr);
    backData.Recompress(85);
    for (int i = 0; i < 30; ++i) {
        auto* part = new TObj(board.get(), "p" + std::to_string(i), KindImage, 0);
        part->SetSize(64, 64, nullptr);
        part->SetX((i % 10) * 180 - 810);
        part->SetY((i / 10) * 300 - 300);
        TImg picture(64, 64);
        picture.Fill(0x80000000u | static_cast<std::uint32_t>(i * 0x070503));
        dynamic_cast<TImageObjData&>(*part->KindData).SetPageImage(0, &picture, nullptr);
    }
    TVFile page(board->PFile.get(), back->GetPath() + "!0");
    std::string stored(static_cast<std::size_t>(page.GetSize()), '\0');
    page.Seek(0);
    page.Read(stored.data(), static_cast<std::int32_t>(stored.size()));
    board->SaveAsImageBoard(path);
    return stored;
}

struct Files {
    std::string folder;
    std::string photo;
    std::string board;
};
Files* g_files = nullptr;

bool OursPhoto() {
    TImg picture(1, 1);
    return picture.LoadJpegFile(g_files->photo);
}
std::uint64_t PeerPhoto() {
    const std::vector<std::uint8_t> bytes = ReadAll(g_files->photo);
    return PeerDecode(bytes.data(), bytes.size());
}

void BM_OursPhoto(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(OursPhoto());
}
void BM_PeerPhoto(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(PeerPhoto());
}
BENCHMARK(BM_OursPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerPhoto)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    using namespace tallisk::bench;
    PinToOneCore();
    platform::HeadlessUi ui;
    Files files;
    files.folder = platform::SystemTempFolder() + "/tallisk-bench-jpeg";
    platform::MakeDirectories(files.folder);
    ProgramTempFolder = files.folder + "/temp";
    platform::MakeDirectories(ProgramTempFolder);
    files.photo = files.folder + "/photo.jpg";
    files.board = files.folder + "/board.jpeg";
    g_files = &files;
    TFileM cache;
    {
        std::vector<std::uint8_t> bytes;
        EncodeJpeg(Photo(kPhotoWidth, kPhotoHeight), 90, bytes);
        WriteFile(files.photo, bytes);
    }
    const std::vector<std::uint8_t> pageJpeg = JpegInside(WriteBoard(files.board));

    std::unique_ptr<TObj> opened;
    auto openBoard = [&] {
        opened = std::make_unique<TObj>(files.board);
        benchmark::DoNotOptimize(opened.get());
    };
    // A picture viewer's open of the file: read it, decompress the picture at its start.
    auto peerOpen = [&] {
        const std::vector<std::uint8_t> file = ReadAll(files.board);
        benchmark::DoNotOptimize(PeerDecode(file.data(), file.size()));
    };
    const auto boardReady = [&](const char* name) {
        const Comparison c = Interleave(openBoard, peerOpen, 15, 1, [&] { opened.reset(); });
        Print(name, c);
        Goal(name, c, 1.5);
        opened.reset();
    };
    boardReady("board_open_jpeg_571_first");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    Print("jpeg_file_4000x3000", Interleave([] { benchmark::DoNotOptimize(OursPhoto()); },
                                            [] { benchmark::DoNotOptimize(PeerPhoto()); }, 9));

    boardReady("board_open_jpeg_571");

    TImg frame(kBoardWidth, kBoardHeight);
    auto drawBoard = [&] {
        opened = std::make_unique<TObj>(files.board);
        frame.Fill(0xFFFFFFFF);
        opened->RenderPage(opened.get(), frame, -1, 1, 1);
        benchmark::DoNotOptimize(frame.Pixels.get());
    };
    auto peerDraw = [&] {
        const std::vector<std::uint8_t> file = ReadAll(files.board);
        benchmark::DoNotOptimize(file.data());
        benchmark::DoNotOptimize(PeerDecode(pageJpeg.data(), pageJpeg.size()));
    };
    drawBoard();
    if (frame.PixelAt(0, 0) == 0xFFFFFFFF) std::printf("warning: the opened board drew nothing\n");
    const Comparison drawn = Interleave(drawBoard, peerDraw, 15, 1, [&] { opened.reset(); });
    Print("board_open_jpeg_571_drawn", drawn);
    Goal("board_open_jpeg_571_drawn", drawn, 1.2);
    opened.reset();
    std::remove(files.photo.c_str());
    std::remove(files.board.c_str());
    return 0;
}
