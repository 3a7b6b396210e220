// A full view render: the main window composes a 1920 x 1080 page of 200 image parts (64 x 64,
// with alpha) and the drawing engine lays a full page layer over it and presents the result in
// the window's backing image, the way the update cycle repaints the whole client area.  Fine
// drawing is on, as the settings have it by default: the layer is twice the view each way and
// is scaled down onto it.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Millis.h"
#include "Pixman.h"
#include "board/BoardWindow.h"
#include "board/LayerPixel.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "container/File.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "mainwindow/BoardView.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/QzExeLink.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace {

using namespace tallisk;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kParts = 200;
constexpr int kSide = 64;

// A 64 x 64 picture: a coloured disc with a soft edge on a transparent square.
TImg Picture(int n) {
    TImg image(kSide, kSide);
    const std::uint32_t colour = 0x00102030u * static_cast<std::uint32_t>(n % 7 + 1) & 0x00FFFFFFu;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int dx = x - kSide / 2, dy = y - kSide / 2;
            const int d = dx * dx + dy * dy;
            const std::uint32_t alpha = d < 24 * 24   ? 255u
                                        : d < 32 * 32 ? 255u * (32 * 32 - d) / (32 * 32 - 24 * 24)
                                                      : 0u;
            image.Row(y)[x] = alpha << 24 | colour;
        }
    return image;
}

class Host final : public TBoardViewHost {
public:
    std::int32_t ClientWidth() override { return kWidth; }
    std::int32_t ClientHeight() override { return kHeight; }
    void ShowBackingRect(const IntRect&) override {}
    void ExecuteCommand(const TEventData&) override {}
    void ResetInputState() override {}
    void ReplayPointerMove() override {}
    void KeepForegroundAfterCommands(bool) override {}
};

// The window as the engine sees it: it shows the board and takes the composed pictures.
class Window final : public TBoardWindowServicesNone {
public:
    explicit Window(TBoardView& view) : view_(view) { SetBoardWindowServices(this); }
    ~Window() override { SetBoardWindowServices(nullptr); }
    bool ShowsBoard() override { return true; }
    void PresentImage(const TImg& image, const IntRect& rect) override { view_.Present(image, rect); }
    bool PresentImageTaking(TImg& image, const IntRect& rect) override {
        return view_.PresentTaking(image, rect);
    }
    TBoardViewTransform ViewTransform() override {
        return {static_cast<double>(ViewOriginX), static_cast<double>(ViewOriginY), ViewScaleX, ViewScaleY};
    }

private:
    TBoardView& view_;
};

// The board, the view, the engine and what they need, made once.
struct Scene {
    Scene() {
        std::string pattern = platform::SystemTempFolder() + "/tallisk-bench-XXXXXX";
        if (::mkdtemp(pattern.data())) folder = pattern;
        ProgramTempFolder = folder;
        fileM = std::make_unique<TFileM>();
        RegisterImageKind();
        auto board = std::make_unique<TObj>(nullptr, "board", KindImage, 0);
        board->SetSize(kWidth, kHeight, nullptr);
        for (int i = 0; i < kParts; ++i) {
            TObj* part = new TObj(board.get(), "p" + std::to_string(i), KindImage, 0);
            part->SetSize(kSide, kSide, nullptr);
            part->KindData->SetPageImage(0, Picture(i), nullptr);
            part->X = (i * 97) % (kWidth - kSide) - (kWidth - kSide) / 2;
            part->Y = (i * 53) % (kHeight - kSide) - (kHeight - kSide) / 2;
            part->ApplyX(false, nullptr);
            part->ApplyY(false, nullptr);
        }
        DrawingToolsOn = true;
        engine.FineDrawing = true;
        view.SetBoard(std::move(board));
        view.SetEngine(&link);
        link.AttachBoard(view.BoardRoot.get());
        view.FitBacking(kWidth, kHeight);
        view.KeptClientWidth = kWidth;
        view.KeptClientHeight = kHeight;
        view.ComputeViewTransform();
        view.PaintMode = 0;
        view.RunUpdateCycle();  // builds the display list and the engine's view image
        // A full layer: every pixel drawn, half of them half transparent.
        for (std::int64_t i = 0; i < std::int64_t{engine.LayerWidth} * engine.LayerHeight; ++i)
            engine.LayerPixels[i] = LayerByte(i);
    }
    static std::uint8_t LayerByte(std::int64_t i) {
        return static_cast<std::uint8_t>((i / 7) % 2 ? 0xC0 | (i & 0x3F) : 0x80 | (i & 0x3F));
    }
    ~Scene() {
        link.AttachBoard(nullptr);
        view.SetEngine(nullptr);
        view.SetBoard(nullptr);
        UnregisterKindData(KindImage);
        UnregisterKindData(KindImage8);
        fileM.reset();
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    void RenderAll() {
        view.RepaintRegion({0, 0, kWidth, kHeight});
        link.RenderPending();
    }

    platform::HeadlessUi ui;
    std::string folder;
    std::unique_ptr<TFileM> fileM;
    Host host;
    TBoardView view{host};
    Window window{view};
    TQzExeDM engine;
    TQzExeLink link{engine};
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_ViewRender(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        scene.RenderAll();
        benchmark::DoNotOptimize(scene.view.Backing().Row(0)[0]);
    }
}
BENCHMARK(BM_ViewRender)->Unit(benchmark::kMillisecond);

// The same composition with pixman: a white page, the 200 pictures (premultiplied) at the same
// places, the whole layer over them, and the result copied to a backing image.  The layer is the
// engine's, twice the view each way, as a ready ARGB picture (the peer is spared the layer's
// byte-to-colour step) scaled down 2:1 by pixman's own filter for it.
class PixmanScene {
public:
    PixmanScene(std::int32_t layerWidth, std::int32_t layerHeight)
        : frameBits_(std::size_t{kWidth} * kHeight),
          layerBits_(static_cast<std::size_t>(std::int64_t{layerWidth} * layerHeight)),
          backingBits_(frameBits_.size()),
          partBits_(kParts) {
        frame_ = Image(frameBits_, kWidth, kHeight);
        layer_ = Image(layerBits_, layerWidth, layerHeight);
        backing_ = Image(backingBits_, kWidth, kHeight);
        for (std::size_t i = 0; i < layerBits_.size(); ++i)
            layerBits_[i] = tallisk::bench::Premultiplied(
                LayerPixelToArgb(Scene::LayerByte(static_cast<std::int64_t>(i))));
        pixman_transform_t scale;
        pixman_transform_init_scale(&scale, pixman_int_to_fixed(layerWidth) / kWidth,
                                    pixman_int_to_fixed(layerHeight) / kHeight);
        pixman_image_set_transform(layer_, &scale);
        pixman_image_set_filter(layer_, PIXMAN_FILTER_NEAREST, nullptr, 0);
        for (int i = 0; i < kParts; ++i) {
            const TImg picture = Picture(i);
            auto& bits = partBits_[static_cast<std::size_t>(i)];
            bits.resize(std::size_t{kSide} * kSide);
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    bits[std::size_t{kSide} * y + x] = tallisk::bench::Premultiplied(picture.Row(y)[x]);
            parts_.push_back(Image(bits, kSide, kSide));
        }
    }
    ~PixmanScene() {
        for (pixman_image_t* p : parts_) pixman_image_unref(p);
        for (pixman_image_t* p : {frame_, layer_, backing_}) pixman_image_unref(p);
    }
    PixmanScene(const PixmanScene&) = delete;
    PixmanScene& operator=(const PixmanScene&) = delete;
    void Run() {
        std::fill(frameBits_.begin(), frameBits_.end(), 0xFFFFFFFFu);
        for (int i = 0; i < kParts; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, parts_[static_cast<std::size_t>(i)], nullptr, frame_, 0,
                                     0, 0, 0, (i * 97) % (kWidth - kSide), (i * 53) % (kHeight - kSide),
                                     kSide, kSide);
        pixman_image_composite32(PIXMAN_OP_OVER, layer_, nullptr, frame_, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        pixman_image_composite32(PIXMAN_OP_SRC, frame_, nullptr, backing_, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(backingBits_.data());
    }

private:
    static pixman_image_t* Image(std::vector<std::uint32_t>& bits, int width, int height) {
        return pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, bits.data(), width * 4);
    }
    std::vector<std::uint32_t> frameBits_, layerBits_, backingBits_;
    std::vector<std::vector<std::uint32_t>> partBits_;
    pixman_image_t* frame_ = nullptr;
    pixman_image_t* layer_ = nullptr;
    pixman_image_t* backing_ = nullptr;
    std::vector<pixman_image_t*> parts_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    tallisk::bench::PinToOneCore();
    Scene& scene = TheScene();
    PixmanScene peer(scene.engine.LayerWidth, scene.engine.LayerHeight);
    const tallisk::bench::Comparison c =
        tallisk::bench::Interleave([&] { scene.RenderAll(); }, [&] { peer.Run(); }, 15);
    tallisk::bench::Print("view_render", c);
    tallisk::bench::Goal("view_render", c, 1.1);
    benchmark::Shutdown();
    return 0;
}
