// Drawing a turned and scaled picture with bilinear filtering (15 degrees, x 1.3, 1024 x 768 onto
// 1920 x 1080): our transformed draw against pixman's bilinear OVER through the same map, both on
// one core.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include "Millis.h"
#include "Pixman.h"
#include "common/Globals.h"
#include "imaging/Image.h"
#include "imaging/Resample.h"

namespace {

using tallisk::bench::Premultiplied;

constexpr int kSourceWidth = 1024;
constexpr int kSourceHeight = 768;
constexpr int kDestWidth = 1920;
constexpr int kDestHeight = 1080;
constexpr double kAngle = 15 * std::numbers::pi / 180;
constexpr double kScale = 1.3;
constexpr int kRounds = 15;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// The colour is not premultiplied; PeerSide converts it for pixman. Of the 16 columns of 64
// pixels, numbers 0, 5, 10 and 15 are half transparent, for example x = 320 to 383. Red and green
// stop at 254, since 1023 * 255 / 1024 rounds down.
std::uint32_t PixelAt(int x, int y) {
    // Opaque gradients with a half-transparent stripe, so both blending paths are exercised.
    const std::uint32_t a = (x / 64) % 5 == 0 ? 0x80 : 0xFF;
    return a << 24 | static_cast<std::uint32_t>(x * 255 / kSourceWidth) << 16 |
           static_cast<std::uint32_t>(y * 255 / kSourceHeight) << 8 |
           static_cast<std::uint32_t>((x ^ y) & 0xFF);
}

// Restore is kept apart from Run so that callers can reset the destination to white without timing
// the fill.
struct OurSide {
    OurSide() : source(kSourceWidth, kSourceHeight), dest(kDestWidth, kDestHeight) {
        for (int y = 0; y < kSourceHeight; ++y)
            for (int x = 0; x < kSourceWidth; ++x) source.Row(y)[x] = PixelAt(x, y);
    }
    void Restore() { dest.Fill(kWhite); }
    // With c = 0.743 and s = 0.199, one pixel to the right in the destination moves 0.743 right
    // and 0.199 up in the source. That step is 1 / 1.3 = 0.769 long, which gives the enlargement.
    void Run() {
        // Both pictures are centred on their origin: the inverse map only turns and scales.
        const double c = std::cos(kAngle) / kScale;
        const double s = std::sin(kAngle) / kScale;
        source.DrawTransformed(dest, dest.PlaceRect, tallisk::TDrawMatrix{c, s, 0, -s, c, 0}, 255, 0, 0);
        benchmark::DoNotOptimize(dest.Pixels.get());
    }

    tallisk::TImg source;
    tallisk::TImg dest;
};

struct PeerSide {
    // The vectors get their full size before the images are made, because pixman draws straight
    // into the memory it is given and does not copy it. They must not be resized while the images
    // exist. The stride is in bytes, hence width * 4.
    PeerSide()
        : sourceBits(std::size_t{kSourceWidth} * kSourceHeight),
          destBits(std::size_t{kDestWidth} * kDestHeight) {
        // pixman expects premultiplied colour: at alpha 0x80 a full channel of 255 becomes about
        // 128.
        for (int y = 0; y < kSourceHeight; ++y)
            for (int x = 0; x < kSourceWidth; ++x)
                sourceBits[std::size_t{kSourceWidth} * y + x] = Premultiplied(PixelAt(x, y));
        source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSourceWidth, kSourceHeight, sourceBits.data(),
                                          kSourceWidth * 4);
        dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, kDestWidth, kDestHeight, destBits.data(),
                                        kDestWidth * 4);
        // Destination pixel centres to source positions, about both centres.
        const double c = std::cos(kAngle) / kScale;
        const double s = std::sin(kAngle) / kScale;
        const double cx = kDestWidth / 2.0, cy = kDestHeight / 2.0;
        pixman_transform_t t;
        // Starting from identity leaves the bottom row at 0, 0, 1; only the upper two rows are set
        // below.
        pixman_transform_init_identity(&t);
        t.matrix[0][0] = pixman_double_to_fixed(c);
        t.matrix[0][1] = pixman_double_to_fixed(s);
        // The offset makes the destination centre (960, 540) land on the source centre (512, 384).
        // It comes to 512 - 713.3 - 107.5 = -308.8 here and 384 + 191.1 - 401.2 = 173.9 for y, so
        // the destination's top left corner maps to a point left of the source.
        t.matrix[0][2] = pixman_double_to_fixed(kSourceWidth / 2.0 - c * cx - s * cy);
        t.matrix[1][0] = pixman_double_to_fixed(-s);
        t.matrix[1][1] = pixman_double_to_fixed(c);
        t.matrix[1][2] = pixman_double_to_fixed(kSourceHeight / 2.0 + s * cx - c * cy);
        pixman_image_set_transform(source, &t);
        pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // Positions outside the source read as transparent, so OVER leaves the white destination
        // unchanged there.
        pixman_image_set_repeat(source, PIXMAN_REPEAT_NONE);
    }
    // The images are released in the body, before the vectors they point into are destroyed.
    ~PeerSide() {
        pixman_image_unref(source);
        pixman_image_unref(dest);
    }
    // A copy would release the same two images a second time, and they would still point into the
    // first object's vectors.
    PeerSide(const PeerSide&) = delete;
    PeerSide& operator=(const PeerSide&) = delete;
    // Writes through the vector, which is the same memory the pixman image draws on.
    void Restore() { std::fill(destBits.begin(), destBits.end(), kWhite); }
    void Run() {
        pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, dest, 0, 0, 0, 0, 0, 0, kDestWidth,
                                 kDestHeight);
        benchmark::DoNotOptimize(destBits.data());
    }

    std::vector<std::uint32_t> sourceBits, destBits;
    pixman_image_t* source = nullptr;
    pixman_image_t* dest = nullptr;
};

void BM_Ours(benchmark::State& state) {
    // FastDraw is a global, so it is set explicitly before the bilinear draw is timed.
    tallisk::FastDraw = false;
    OurSide ours;
    for (auto _ : state) ours.Run();
}
void BM_Pixman(benchmark::State& state) {
    PeerSide peer;
    for (auto _ : state) peer.Run();
}
BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pixman)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    using namespace tallisk::bench;
    PinToOneCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    OurSide ours;
    PeerSide peer;
    tallisk::FastDraw = false;
    // Both sides pass their Restore, so a draw need not start from the last result: the
    // half-transparent stripes would otherwise blend with the picture already there.
    Print("transformed_draw", Interleave([&] { ours.Run(); }, [&] { peer.Run(); }, kRounds, 1,
                                         [&] { ours.Restore(); }, [&] { peer.Restore(); }));
    // The nearest-pixel mode that interactive redraws use (FastDraw), for reference.
    tallisk::FastDraw = true;
    std::vector<double> fast;
    for (int i = 0; i < kRounds; ++i) {
        // Outside the timer: only the draw itself is measured.
        ours.Restore();
        fast.push_back(Millis([&] { ours.Run(); }, 1));
    }
    // Puts the global back to the bilinear mode.
    tallisk::FastDraw = false;
    std::printf("time transformed_draw_fast %.3f\n", Median(fast));
    return 0;
}
