// Compositing a full-HD layer that holds every alpha value over an opaque and over a
// half-transparent destination: our straight-alpha blit against pixman's OVER of the same layer
// premultiplied.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Millis.h"
#include "Pixman.h"
#include "imaging/Image.h"

namespace {

using tallisk::bench::Premultiplied;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRounds = 61;

// Every alpha value along each row, in colours that change over the picture.
std::uint32_t LayerPixel(int x, int y) {
    // The alpha rises by one per pixel and each row starts three higher, wrapping at 256: x = 250,
    // y = 2 gives 256 and so alpha 0.
    const std::uint32_t a = static_cast<std::uint32_t>(x + 3 * y) & 0xFF;
    // The largest x gives 1919 * 255 / 1920 = 254, so red and green fit their bytes without a
    // mask.
    return a << 24 | static_cast<std::uint32_t>(x * 255 / kWidth) << 16 |
           static_cast<std::uint32_t>(y * 255 / kHeight) << 8 | static_cast<std::uint32_t>((x ^ y) & 0xFF);
}

std::uint32_t BackgroundPixel(int x, int y, std::uint32_t alpha) {
    return alpha << 24 | static_cast<std::uint32_t>((x * 7 + y) & 0xFF) << 16 | 0x4000u |
           static_cast<std::uint32_t>(y & 0xFF);
}

// One side's layer and destination, with the destination's first state kept for restoring.
struct OurSide {
    explicit OurSide(std::uint32_t backgroundAlpha)
        : layer(kWidth, kHeight), dest(kWidth, kHeight), start(std::size_t{kWidth} * kHeight) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                layer.Row(y)[x] = LayerPixel(x, y);
                start[std::size_t{kWidth} * y + x] = BackgroundPixel(x, y, backgroundAlpha);
            }
        Restore();
    }
    // One copy of 1920 * 1080 * 4 = 8,294,400 bytes, which relies on the rows of dest lying one
    // after another without padding.
    void Restore() { std::memcpy(dest.Pixels.get(), start.data(), start.size() * 4); }
    void Run() {
        // dest is both input and output: a second run without Restore in between would blend over
        // the first one's result.
        layer.DrawOnto(dest, dest.PlaceRect, 255);
        benchmark::DoNotOptimize(dest.Pixels.get());
    }

    tallisk::TImg layer;
    tallisk::TImg dest;
    std::vector<std::uint32_t> start;
};

struct PeerSide {
    // destBits and start take their size from layerBits, which works because members are
    // initialised in the order of their declaration and layerBits comes first.
    explicit PeerSide(std::uint32_t backgroundAlpha)
        : layerBits(std::size_t{kWidth} * kHeight), destBits(layerBits.size()), start(layerBits.size()) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Pixman's OVER expects colours already multiplied by their alpha. Converting here
                // keeps that work out of the timed runs.
                layerBits[std::size_t{kWidth} * y + x] = Premultiplied(LayerPixel(x, y));
                start[std::size_t{kWidth} * y + x] = Premultiplied(BackgroundPixel(x, y, backgroundAlpha));
            }
        // Pixman draws in the vectors' own memory, so they must not be resized while the images
        // exist. The stride is given in bytes, 7680 for a row.
        layer = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, layerBits.data(), kWidth * 4);
        dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, destBits.data(), kWidth * 4);
        Restore();
    }
    ~PeerSide() {
        pixman_image_unref(layer);
        pixman_image_unref(dest);
    }
    // A copy would hold the same two image pointers and release them a second time.
    PeerSide(const PeerSide&) = delete;
    PeerSide& operator=(const PeerSide&) = delete;
    void Restore() { std::memcpy(destBits.data(), start.data(), start.size() * 4); }
    void Run() {
        pixman_image_composite32(PIXMAN_OP_OVER, layer, nullptr, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(destBits.data());
    }

    std::vector<std::uint32_t> layerBits, destBits, start;
    pixman_image_t* layer = nullptr;
    pixman_image_t* dest = nullptr;
};

void Compare(const char* name, std::uint32_t backgroundAlpha, double goal) {
    OurSide ours(backgroundAlpha);
    PeerSide peer(backgroundAlpha);
    // One run per round, because each run needs a fresh destination; the restoring is passed
    // separately as each side's preparation.
    const auto c = tallisk::bench::Interleave([&] { ours.Run(); }, [&] { peer.Run(); }, kRounds, 1,
                                              [&] { ours.Restore(); }, [&] { peer.Restore(); });
    tallisk::bench::Print(name, c);
    tallisk::bench::Goal(name, c, goal);
}

template <class Side>
void BM_Side(benchmark::State& state) {
    Side side(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        // Restoring copies about 8 MB, which would otherwise count as part of the blit.
        state.PauseTiming();
        side.Restore();
        state.ResumeTiming();
        side.Run();
    }
}
// The arguments are the same two background alphas that main compares.
BENCHMARK_TEMPLATE(BM_Side, OurSide)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Side, PeerSide)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    tallisk::bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Compare("composite_opaque", 255, 0.6);
    Compare("composite_half_transparent", 128, 0.7);
    return 0;
}
