// Rendering a full-HD page that holds 200 image parts of 64 x 64 pixels with soft edges, placed
// on whole pixels: the part tree's page rendering against pixman composing the same 200 pictures
// (premultiplied) at the same places.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Millis.h"
#include "Pixman.h"
#include "common/Globals.h"
#include "container/File.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace {

using tallisk::bench::Premultiplied;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSide = 64;
constexpr int kParts = 200;
constexpr int kRounds = 201;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// A disc whose edge fades out over four pixels, in a colour of its own; transparent corners.
std::uint32_t PartPixel(int part, int x, int y) {
    // The half pixel measures from pixel centres, so the disc's middle lies between pixels 31 and
    // 32 and the picture is symmetric: x = 31 gives -0.5 and x = 32 gives 0.5.
    const double r = std::hypot(x - kSide / 2 + 0.5, y - kSide / 2 + 0.5);
    // Alpha rises by 64 for each pixel inside the radius of 32: r = 30 gives 128, and from r = 28
    // inwards the 256 is clamped to 255. A corner pixel has r of about 44.5, so its negative value
    // becomes 0.
    const double a = std::clamp((kSide / 2.0 - r) * 64.0, 0.0, 255.0);
    // The masks keep each channel within its byte; part 7 gives red 259 & 0xFF = 3. The colour is
    // straight, not premultiplied, which is why PeerSide converts it and OurSide does not.
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(part * 37 & 0xFF) << 16 |
           static_cast<std::uint32_t>((x * 4 + part) & 0xFF) << 8 | static_cast<std::uint32_t>(y * 4 & 0xFF);
}

// The centre of part i in place coordinates (the page is centred on the origin): a grid of 20 x
// 10 with room between the parts.
int CentreX(int i) { return (i % 20) * 94 - 893; }
// Rows run from -468 to 468 and columns from -893 to 893. With 32 pixels either side of a centre
// the parts reach at most 925 by 500, inside the page's half size of 960 by 540, so no part is
// clipped. The gaps are 30 pixels across and 40 down.
int CentreY(int i) { return (i / 20) * 104 - 468; }

class OurSide {
public:
    OurSide() : frame_(kWidth, kHeight) {
        tallisk::RegisterImageKind();
        board_ = std::make_unique<tallisk::TObj>(nullptr, "Board", tallisk::KindControl, 0);
        board_->SetSize(kWidth, kHeight, nullptr);
        for (int i = 0; i < kParts; ++i) {
            auto* part = new tallisk::TObj(board_.get(), "p" + std::to_string(i), tallisk::KindImage, 0);
            part->SetSize(kSide, kSide, nullptr);
            part->SetX(CentreX(i));
            part->SetY(CentreY(i));
            tallisk::TImg picture(kSide, kSide);
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) picture.Row(y)[x] = PartPixel(i, x, y);
            // The cast is to a reference, so a part whose data is of another type throws
            // std::bad_cast here instead of being measured without its picture.
            dynamic_cast<tallisk::TImageObjData&>(*part->KindData).SetPageImage(0, &picture, nullptr);
        }
    }
    void Restore() { frame_.Fill(kWhite); }
    void Run() {
        board_->RenderPage(board_.get(), frame_, -1, 1, 1);
        benchmark::DoNotOptimize(frame_.Pixels.get());
    }

private:
    tallisk::TImg frame_;
    std::unique_ptr<tallisk::TObj> board_;
};

class PeerSide {
public:
    // pixman draws from the memory it is handed and makes no copy, so each buffer gets its final
    // size before its image is created, and the outer vector is sized once here and does not grow.
    PeerSide() : frameBits_(std::size_t{kWidth} * kHeight), partBits_(kParts) {
        frame_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, frameBits_.data(), kWidth * 4);
        for (int i = 0; i < kParts; ++i) {
            auto& bits = partBits_[static_cast<std::size_t>(i)];
            bits.resize(std::size_t{kSide} * kSide);
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    bits[std::size_t{kSide} * y + x] = Premultiplied(PartPixel(i, x, y));
            parts_.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, bits.data(), kSide * 4));
        }
    }
    // Unref frees pixman's image objects only. The pixels belong to the vectors, which are
    // destroyed after this body and so outlast the images.
    ~PeerSide() {
        for (pixman_image_t* p : parts_) pixman_image_unref(p);
        pixman_image_unref(frame_);
    }
    // A copy would unref the same images a second time, and its images would still point at the
    // first object's pixels.
    PeerSide(const PeerSide&) = delete;
    PeerSide& operator=(const PeerSide&) = delete;
    void Restore() { std::fill(frameBits_.begin(), frameBits_.end(), kWhite); }
    void Run() {
        // Turns a centre in place coordinates into a top left corner in the frame: part 0 goes to
        // -893 - 32 + 960 = 35 across and -468 - 32 + 540 = 40 down.
        for (int i = 0; i < kParts; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, parts_[static_cast<std::size_t>(i)], nullptr, frame_, 0,
                                     0, 0, 0, CentreX(i) - kSide / 2 + kWidth / 2,
                                     CentreY(i) - kSide / 2 + kHeight / 2, kSide, kSide);
        benchmark::DoNotOptimize(frameBits_.data());
    }

private:
    std::vector<std::uint32_t> frameBits_;
    std::vector<std::vector<std::uint32_t>> partBits_;
    pixman_image_t* frame_ = nullptr;
    std::vector<pixman_image_t*> parts_;
};

// The registered benchmark functions receive nothing but their state, so they reach the two sides
// through these pointers. main must set them before the benchmarks run.
OurSide* g_ours = nullptr;
PeerSide* g_peer = nullptr;

void BM_Ours(benchmark::State& state) {
    for (auto _ : state) g_ours->Run();
}
void BM_Pixman(benchmark::State& state) {
    // Restore is not called between these iterations, so each one composites over the frame the
    // last one left.
    for (auto _ : state) g_peer->Run();
}
BENCHMARK(BM_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pixman)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    using namespace tallisk::bench;
    PinToOneCore();
    tallisk::platform::HeadlessUi ui;
    tallisk::ProgramTempFolder = tallisk::platform::SystemTempFolder() + "/tallisk-bench-page";
    tallisk::platform::MakeDirectories(tallisk::ProgramTempFolder);
    // Declared outside the block below, so that it outlives the board and its parts.
    tallisk::TFileM cache;
    {
        OurSide ours;
        PeerSide peer;
        g_ours = &ours;
        g_peer = &peer;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        Print("page_200_images", Interleave([&] { ours.Run(); }, [&] { peer.Run(); }, kRounds, 1,
                                            [&] { ours.Restore(); }, [&] { peer.Restore(); }));
        // Cleared while both sides still exist, so the globals do not dangle after the block.
        g_ours = nullptr;
        g_peer = nullptr;
    }
    return 0;
}
