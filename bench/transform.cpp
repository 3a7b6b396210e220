// Drawing a rotated and scaled picture with bilinear filtering: our transformed draw against Qt's
// raster painter with smooth pixmap transforms, on the same picture and the same map.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "Millis.h"
#include "common/Globals.h"
#include "imaging/Image.h"
#include "imaging/Resample.h"

namespace {

constexpr int kSourceWidth = 1024;
constexpr int kSourceHeight = 768;
constexpr int kDestWidth = 1280;
constexpr int kDestHeight = 1024;
constexpr double kAngle = 0.5;  // radians
constexpr double kScale = 1.3;

std::uint32_t PixelAt(int x, int y) {
    // Opaque gradients with a transparent stripe, so both blending paths are exercised.
    const std::uint32_t a = (x / 64) % 5 == 0 ? 0x80 : 0xFF;
    return a << 24 | static_cast<std::uint32_t>(x * 255 / kSourceWidth) << 16 |
           static_cast<std::uint32_t>(y * 255 / kSourceHeight) << 8 |
           static_cast<std::uint32_t>((x ^ y) & 0xFF);
}

tallisk::TImg OurSource() {
    tallisk::TImg img(kSourceWidth, kSourceHeight);
    for (int y = 0; y < kSourceHeight; ++y)
        for (int x = 0; x < kSourceWidth; ++x) img.Row(y)[x] = PixelAt(x, y);
    return img;
}

QImage PeerSource() {
    QImage img(kSourceWidth, kSourceHeight, QImage::Format_ARGB32);
    for (int y = 0; y < kSourceHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < kSourceWidth; ++x) row[x] = PixelAt(x, y);
    }
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Forward: picture centred on the origin, scaled, turned, then centred on the destination.  Our
// draw takes the inverse map from destination place coordinates (centred) to source ones.
tallisk::TDrawMatrix InverseMap() {
    const double c = std::cos(kAngle) / kScale;
    const double s = std::sin(kAngle) / kScale;
    return tallisk::TDrawMatrix{c, s, 0, -s, c, 0};
}

QTransform ForwardMap() {
    QTransform t;
    t.translate(kDestWidth / 2.0, kDestHeight / 2.0);
    t.rotateRadians(kAngle);
    t.scale(kScale, kScale);
    t.translate(-kSourceWidth / 2.0, -kSourceHeight / 2.0);
    return t;
}

void DrawOurs(const tallisk::TImg& src, tallisk::TImg& dest) {
    dest.Fill(0xFFFFFFFF);
    src.DrawTransformed(dest, dest.PlaceRect, InverseMap(), 255, 0, 0);
}

void DrawPeer(const QImage& src, QImage& dest) {
    dest.fill(0xFFFFFFFF);
    QPainter painter(&dest);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setTransform(ForwardMap());
    painter.drawImage(0, 0, src);
}

void BM_Ours(benchmark::State& state) {
    tallisk::FastDraw = false;
    const tallisk::TImg src = OurSource();
    tallisk::TImg dest(kDestWidth, kDestHeight);
    for (auto _ : state) {
        DrawOurs(src, dest);
        benchmark::DoNotOptimize(dest.Pixels.get());
    }
}
void BM_Peer(benchmark::State& state) {
    const QImage src = PeerSource();
    QImage dest(kDestWidth, kDestHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        DrawPeer(src, dest);
        benchmark::DoNotOptimize(dest.bits());
    }
}
BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer)->Unit(benchmark::kMillisecond);

}  // namespace

using tallisk::bench::Millis;

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    tallisk::FastDraw = false;
    const tallisk::TImg ourSource = OurSource();
    tallisk::TImg ourDest(kDestWidth, kDestHeight);
    const QImage peerSource = PeerSource();
    QImage peerDest(kDestWidth, kDestHeight, QImage::Format_ARGB32_Premultiplied);
    constexpr int kRounds = 20;
    const double ours = Millis([&] { DrawOurs(ourSource, ourDest); }, kRounds);
    const double peer = Millis([&] { DrawPeer(peerSource, peerDest); }, kRounds);
    // The nearest-pixel mode that interactive redraws use (FastDraw), for reference.
    tallisk::FastDraw = true;
    const double fast = Millis([&] { DrawOurs(ourSource, ourDest); }, kRounds);
    tallisk::FastDraw = false;
    std::printf("time transformed_draw %.3f\nratio transformed_draw %.3f\n", ours / kRounds, ours / peer);
    std::printf("time transformed_draw_fast %.3f\n", fast / kRounds);
    return 0;
}
