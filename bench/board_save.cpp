// The ordinary save of a 500-page picture board after one stroke: the board updated in place (the
// changed layer and part tree, the directory, the header and the preview, each on the disk in
// turn), against writing the same bytes to a file and syncing it once.  Wall-clock times: a save
// waits for the disk, which is part of what a teacher waits for.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Millis.h"
#include "common/Globals.h"
#include "container/File.h"
#include "container/ImageBoard.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "imaging/Jpeg.h"
#include "platform/headless/Headless.h"

namespace {

using namespace tallisk;

constexpr int kPages = 500;
constexpr std::int32_t kLayerBytes = 24 * 1024;    // a compressed page layer with some ink
constexpr std::int32_t kPictureBytes = 96 * 1024;  // a picture part on each page
constexpr std::int32_t kTreeBytes = 200 * 1024;    // the part tree of 500 pages
constexpr int kPreviewWidth = 512, kPreviewHeight = 304;

std::string Bytes(std::int32_t size, int seed) {
    std::string s(static_cast<std::size_t>(size), '\0');
    std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(seed);
    for (char& c : s) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

void Put(TPFile& pfile, const std::string& name, const std::string& bytes) {
    TVFile f(&pfile, name);
    f.Clear();
    f.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

bool Encode(const TPreviewPicture& picture, std::int32_t quality, std::vector<std::uint8_t>& out) {
    TImg image(picture.Width, picture.Height);
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) image.Row(y)[x] = picture.Pixels[y * picture.Width + x];
    return EncodeJpeg(image, quality, out);
}

double WallMillis(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
    platform::HeadlessUi ui;
    char pattern[] = "/tmp/tallisk-bench-save-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string folder = pattern;
    const std::string path = folder + "/board.jpeg";
    ProgramTempFolder = folder + "/temp";
    SetJpegEncoder(Encode);
    std::vector<std::uint32_t> pixels(kPreviewWidth * kPreviewHeight);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8 & 0xFFFFFF);
    const TPreviewPicture preview{pixels.data(), kPreviewWidth, kPreviewHeight};
    {
        TFileM cache;
        {
            auto pfile = cache.NewPFile("");
            Put(*pfile, "/", Bytes(kTreeBytes, 0));
            for (int page = 0; page < kPages; ++page) {
                Put(*pfile, "DrawData." + std::to_string(page), Bytes(kLayerBytes, page));
                Put(*pfile, "Board/pic" + std::to_string(page) + "!0", Bytes(kPictureBytes, 1000 + page));
            }
            if (pfile->SaveImageBoard(path, &preview) != 0) return 1;
        }
        auto board = cache.NewPFile(path);
        if (board->Failed()) return 1;
        // What the disk must take in either case: the stroke's layer, the tree and the preview.
        const std::string changed = Bytes(kLayerBytes, 7) + Bytes(kTreeBytes, 8) + std::string(40000, 'p');
        const std::string peerPath = folder + "/peer.bin";
        std::vector<double> ours, peer;
        for (int round = 0; round < 15; ++round) {
            const auto oursOnce = [&] {
                Put(*board, "DrawData.17", Bytes(kLayerBytes, round));
                Put(*board, "/", Bytes(kTreeBytes, round + 100));
                const auto start = std::chrono::steady_clock::now();
                if (board->SaveImageBoardInPlace(&preview) != 0) std::abort();
                ours.push_back(WallMillis(start));
            };
            const auto peerOnce = [&] {
                const auto start = std::chrono::steady_clock::now();
                const int fd = ::open(peerPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd < 0 ||
                    ::write(fd, changed.data(), changed.size()) != static_cast<ssize_t>(changed.size()) ||
                    ::fsync(fd) != 0)
                    std::abort();
                ::close(fd);
                peer.push_back(WallMillis(start));
            };
            if (round % 2 == 0) {
                oursOnce();
                peerOnce();
            } else {
                peerOnce();
                oursOnce();
            }
        }
        bench::Print("board_save_in_place_500", bench::Comparison{bench::Median(ours), bench::Median(peer)});
    }
    std::system(("rm -rf '" + folder + "'").c_str());
    return 0;
}
