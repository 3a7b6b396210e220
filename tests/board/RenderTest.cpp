// The board view: the parts' picture with the layer composed over it at 1:1, at fine drawing and
// zoomed; deferred and merged repaints; the grid; and the layer composites of other sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "EngineTestEnv.h"
#include "board/LayerPixel.h"
#include "board/LayerStream.h"
#include "imaging/Composite.h"
#include "machine/ConnectorGeometry.h"
#include "parts/Connector.h"

namespace tallisk {
namespace {

using test::BoardEnv;
using test::EngineEnv;

constexpr std::uint32_t kBoardColour = 0xFF808080u;

class RenderTest : public ::testing::Test {
protected:
    RenderTest() {
        TImg parts(IntRect{0, 0, 64, 48});
        parts.Fill(kBoardColour);
        dm.UpdateViewImage(&parts, 0, 0, 64, 48, 64, 48);
        env.window.backing = std::make_unique<TImg>(IntRect{0, 0, 64, 48});
    }
    std::uint32_t Shown(std::int32_t x, std::int32_t y) {
        dm.RenderBoardRect(0, 0, 64, 48, true);
        return env.window.backing->Row(y)[x];
    }

    EngineEnv env{64, 48};
    TQzExeDM& dm = env.engine;
};

TEST_F(RenderTest, OpaqueLayerPixelShowsThePenColourExactly) {
    dm.LayerPixels[10 * 64 + 10] = ColorToLayerPixel(0x00FF0000);
    EXPECT_EQ(Shown(10, 10), 0xFFFF0000u);
    EXPECT_EQ(Shown(11, 10), kBoardColour);
}

// A part selected in the run engine shows its frame and handles over the board and its ink.
TEST_F(RenderTest, TheSelectedPartShowsItsFrameAroundIt) {
    test::FocusFake run;
    TObj* part = new TObj(env.board.get(), "p", KindControl, 0);
    part->Width = 20;
    part->Height = 16;
    env.window.view.OriginX = -32;  // the board's centre in the middle of the view
    env.window.view.OriginY = -24;
    env.window.view.ScaleX = env.window.view.ScaleY = 1;
    // The part covers view pixels 22..41 x 16..31: its frame lies just outside on every side, its
    // inside stays as it was away from the handles.
    const std::pair<std::int32_t, std::int32_t> outside[] = {{20, 24}, {43, 24}, {32, 14}, {32, 33}};
    const std::pair<std::int32_t, std::int32_t> inside[] = {{25, 19}, {38, 29}};
    for (const auto& [x, y] : outside) EXPECT_EQ(Shown(x, y), kBoardColour) << "before the selection";
    run.focus = part;
    for (const auto& [x, y] : outside)
        EXPECT_NE(Shown(x, y), kBoardColour) << "no frame at " << x << "," << y;
    for (const auto& [x, y] : inside) EXPECT_EQ(Shown(x, y), kBoardColour) << "the part is covered";
}

TEST_F(RenderTest, FineDrawingBlendsTheLayerDownToTheView) {
    dm.FineDrawing = true;
    dm.SelectPageLayer();
    ASSERT_EQ(dm.LayerWidth, 128);
    std::memset(dm.LayerPixels + 20 * 128, 0xF0, 128);  // layer row 20 = view row 10
    EXPECT_EQ(Shown(7, 10), 0xFF0000FFu);
    EXPECT_EQ(Shown(7, 11), kBoardColour);
}

TEST_F(RenderTest, ZoomedInLayerPixelsAppearAsBlocks) {
    dm.LayerPixels[0] = 0xC3;
    dm.ViewRect = {0, 0, 16, 12};  // four times
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x) EXPECT_EQ(Shown(x, y), 0xFFFF0000u) << x << "," << y;
    EXPECT_EQ(Shown(4, 0), kBoardColour);
}

TEST_F(RenderTest, RenderDuringARenderIsMergedForTheNextCycle) {
    env.window.presented.clear();
    dm.RenderDepth = 1;
    dm.RenderRequested = false;
    dm.RenderBoardRect(5, 5, 10, 10, false);
    dm.RenderBoardRect(20, 20, 30, 30, false);
    EXPECT_TRUE(env.window.presented.empty());
    EXPECT_TRUE(dm.RenderRequested);
    EXPECT_EQ(dm.RenderRect, (IntRect{5, 5, 30, 30}));
    dm.RenderDepth = 0;
    dm.RenderPending();
    ASSERT_EQ(env.window.presented.size(), 1u);
    EXPECT_EQ(env.window.presented[0], (IntRect{5, 5, 30, 30}));
}

TEST_F(RenderTest, InvalidatingOutsideTheViewChangesNothing) {
    dm.RenderRequested = false;
    const std::int32_t repaints = env.window.repaints;
    dm.InvalidateBoardRect(100, 100, 200, 200);
    EXPECT_FALSE(dm.RenderRequested);
    EXPECT_EQ(env.window.repaints, repaints);
}

TEST_F(RenderTest, PageDragBelowAHundredthRendersNormally) {
    dm.LayerPixels[0] = 0xC3;
    dm.HoverImage = std::make_unique<TImg>(IntRect{0, 0, 64, 48});
    dm.DragState = DragPageSwipe;
    dm.PageDragState = 1;
    dm.DragPagePos = 0;
    dm.DragPagePosNow = 0.009;
    EXPECT_EQ(Shown(0, 0), 0xFFFF0000u);
    dm.DragPagePosNow = 0.5;  // half the page slid out: the neighbour shows at the right
    EXPECT_EQ(Shown(40, 0), 0u);
    EXPECT_EQ(Shown(10, 0), kBoardColour);
    dm.DragState = DragNone;
}

TEST_F(RenderTest, GridLinesAreThinnedAndEveryFifthIsStronger) {
    dm.GridOn = true;
    dm.StyleSize[3] = 1;  // one board pixel apart: thinned to every third column
    dm.StyleAlpha[3] = 200;
    dm.StyleColour[3] = 0x000000FF;
    dm.UpdateGridState();
    std::int32_t lines = 0;
    for (std::int32_t x = 0; x < 64; ++x) lines += Shown(x, 2) != kBoardColour;
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, 64);
    // Column 32 is the board's centre line (index 0): full alpha; its neighbour line at half.
    const std::uint32_t centre = Shown(32, 2) & 0xFF;
    const std::uint32_t next = Shown(35, 2) & 0xFF;
    EXPECT_GT(centre, next);
}

TEST_F(RenderTest, ViewImageTakesTheSourceRowsOfTheRectangle) {
    TImg part(IntRect{0, 0, 4, 2});
    part.Fill(0xFF112233u);
    dm.UpdateViewImage(&part, 30, 20, 34, 22, 64, 48);
    EXPECT_EQ(dm.ViewImage->Row(21)[33], 0xFF112233u);
    EXPECT_EQ(dm.ViewImage->Row(22)[33], kBoardColour);
    EXPECT_TRUE(dm.RenderRequested);
}

// A source covering the whole view becomes the view image without a copy, the source getting a
// picture of the same size back; a smaller one is copied and stays the caller's.
TEST_F(RenderTest, AWholeViewSourceIsTakenASmallerOneCopied) {
    TImg whole(IntRect{0, 0, 64, 48});
    for (std::int32_t y = 0; y < 48; ++y)
        for (std::int32_t x = 0; x < 64; ++x)
            whole.Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 4099 + y);
    const TImg expected(whole);
    const std::uint32_t* pixels = whole.Row(0);
    dm.TakeViewImage(whole, {0, 0, 64, 48}, 64, 48);
    EXPECT_EQ(dm.ViewImage->Row(0), pixels) << "copied";
    EXPECT_TRUE(std::equal(expected.Row(0), expected.Row(48), dm.ViewImage->Row(0)));
    ASSERT_TRUE(whole.HasBuffer());
    EXPECT_EQ(whole.PlaceRect, (IntRect{0, 0, 64, 48}));
    TImg part(IntRect{30, 20, 34, 22});
    part.Fill(0xFF112233u);
    dm.TakeViewImage(part, {30, 20, 34, 22}, 64, 48);
    EXPECT_EQ(dm.ViewImage->Row(21)[33], 0xFF112233u);
    EXPECT_EQ(dm.ViewImage->Row(22)[33], expected.Row(22)[33]);
    EXPECT_EQ(part.Row(1)[3], 0xFF112233u);
    EXPECT_TRUE(dm.RenderRequested);
}

TEST_F(RenderTest, LargeLayersAreBoxAveragedIntoThumbnails) {
    std::memset(dm.LayerPixels, 0, 64 * 48);
    for (std::int32_t y = 0; y < 16; ++y) dm.LayerPixels[y * 64 + 3] = 0xC3;  // one red column
    TImg thumb(IntRect{0, 0, 4, 3});
    dm.DrawLayerScaledTo(thumb, -1);
    EXPECT_EQ(thumb.Row(0)[0], 0xFFFF0000u) << "the block's largest alpha, its colour";
    EXPECT_EQ(thumb.Row(0)[1], 0u);
}

TEST_F(RenderTest, PageLayersOfOtherPagesComeFromTheirStreams) {
    std::vector<std::uint8_t> pixels(64 * 48, 0xCC);
    WriteDrawData(*env.board, 2, 64, 48, pixels.data());
    TImg image(IntRect{0, 0, 64, 48});
    dm.DrawPageLayerTo(env.board.get(), &image, 2);
    EXPECT_EQ(image.Row(5)[5], 0xFF00FF00u);
    const std::uint8_t* blank = dm.GetPageLayerScaled(*env.board, 8, 6, 1);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank[0], 0);
    const std::uint8_t* scaled = dm.GetPageLayerScaled(*env.board, 8, 6, 2);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled[7], 0xCC);
}

}  // namespace
}  // namespace tallisk

namespace tallisk {
namespace {

// The row composite gives what the pixel composite (or, sampled, the zoomed view's mixing) gives,
// for every layer byte over pixels of every kind of alpha, at every position of a four-pixel group
// and in the tail.
// The zoomed view's mixing of one byte taken alone: weight (level x 65536 + 384) / 768, the
// channels of the byte, put over the pixel (at 255 or more the ink replaces it).
void PutSampledByte(std::uint8_t b, std::uint32_t& pixel) {
    const LayerSample one = SampleLayerPair(b, b, 0, 85);
    if (one.weight == 0) return;
    const std::uint32_t a = static_cast<std::uint32_t>((one.weight * 256 + 384) / 768);
    const std::uint32_t ink = static_cast<std::uint32_t>(one.red << 16 | one.green << 8 | one.blue);
    const std::uint32_t old = pixel >> 24;
    if (a >= 255 || old == 0) {
        pixel = std::min(a, 255u) << 24 | ink;
        return;
    }
    std::uint32_t out = std::max(a, old) << 24;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= ((a * ((ink >> shift) & 0xFF) + (256 - a) * ((pixel >> shift) & 0xFF)) >> 8) << shift;
    pixel = out;
}

const std::uint32_t kOlds[] = {0x00000000u, 0x00FFEEDDu, 0x01102030u, 0x55FF0000u,
                               0xAA00FF00u, 0xFE0000FFu, 0xFF808080u, 0xFFFFFFFFu};

// Every vector form the processor has, the chosen one restored after.
template <class F>
void ForEachVectorForm(F check) {
    const SpanVectors kept = UseSpanVectors(SpanVectors::None);
    for (SpanVectors v : {SpanVectors::None, SpanVectors::Sse2, SpanVectors::Avx2, SpanVectors::Avx512}) {
        if (static_cast<int>(v) > static_cast<int>(BestSpanVectors())) break;
        UseSpanVectors(v);
        SCOPED_TRACE(testing::Message() << "vectors " << static_cast<int>(v));
        check();
    }
    UseSpanVectors(kept);
}

TEST(LayerRowTest, RowCompositeMatchesThePixelRuleForEveryByte) {
    ForEachVectorForm([] {
        for (std::uint32_t old : kOlds)
            for (int shift = 0; shift < 4; ++shift) {
                std::vector<std::uint8_t> layer(256 + 3);
                for (std::size_t i = 0; i < layer.size(); ++i)
                    layer[i] = static_cast<std::uint8_t>(i + static_cast<std::size_t>(shift) * 61);
                std::vector<std::uint32_t> rowWise(layer.size(), old), pixelWise(layer.size(), old);
                CompositeLayerRow(layer.data(), rowWise.data(), static_cast<std::int32_t>(layer.size()));
                for (std::size_t i = 0; i < layer.size(); ++i) CompositeLayerPixel(layer[i], pixelWise[i]);
                ASSERT_EQ(rowWise, pixelWise) << std::hex << old << " shift " << shift;
                std::vector<std::uint32_t> sampledRow(layer.size(), old), sampledPixels(layer.size(), old);
                CompositeLayerRow(layer.data(), sampledRow.data(), static_cast<std::int32_t>(layer.size()),
                                  true);
                for (std::size_t i = 0; i < layer.size(); ++i) PutSampledByte(layer[i], sampledPixels[i]);
                ASSERT_EQ(sampledRow, sampledPixels) << "sampled " << std::hex << old << " shift " << shift;
            }
    });
}

// Bytes a whole number apart (a layer two or three times the view) give the pixels their bytes give
// taken alone, for every count up to two vector groups past the tail; the layer ends at the last
// byte taken, so that a read past it is seen under the address sanitizer.
TEST(LayerRowTest, BytesApartGiveTheSampledRuleOfEachByte) {
    ForEachVectorForm([] {
        for (std::int32_t stride : {2, 3})
            for (std::int32_t count = 1; count <= 40; ++count)
                for (std::uint32_t old : kOlds) {
                    std::vector<std::uint8_t> layer(static_cast<std::size_t>((count - 1) * stride + 1));
                    for (std::size_t i = 0; i < layer.size(); ++i)
                        layer[i] = static_cast<std::uint8_t>(i * 37 + static_cast<std::size_t>(count) * 11);
                    std::vector<std::uint32_t> row(static_cast<std::size_t>(count), old), pixels(row);
                    CompositeLayerBytes(layer.data(), stride, row.data(), count, true);
                    for (std::int32_t x = 0; x < count; ++x)
                        PutSampledByte(layer[static_cast<std::size_t>(x * stride)],
                                       pixels[static_cast<std::size_t>(x)]);
                    ASSERT_EQ(row, pixels)
                        << "stride " << stride << " count " << count << std::hex << " over " << old;
                }
    });
}

// At fine drawing every view pixel shows the layer byte at twice its place taken alone, over parts
// of every alpha, in whole views and in rectangles that start at odd places.
TEST_F(RenderTest, FineDrawingShowsTheByteAtTwiceEachPlace) {
    TImg parts(IntRect{0, 0, 64, 48});
    for (std::int32_t y = 0; y < 48; ++y)
        for (std::int32_t x = 0; x < 64; ++x) parts.Row(y)[x] = kOlds[(x + 3 * y) % 8] ^ (x * 0x010203u);
    dm.UpdateViewImage(&parts, 0, 0, 64, 48, 64, 48);
    dm.FineDrawing = true;
    dm.SelectPageLayer();
    dm.ButtonsShown = false;  // nothing over the layer
    ASSERT_EQ(dm.LayerWidth, 128);
    for (std::int32_t i = 0; i < 128 * 96; ++i)
        dm.LayerPixels[i] = static_cast<std::uint8_t>(i * 29 + i / 128);
    for (const IntRect& r : {IntRect{0, 0, 64, 48}, IntRect{3, 5, 50, 41}, IntRect{61, 0, 64, 48}}) {
        dm.RenderBoardRect(r.left, r.top, r.right, r.bottom, true);
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x) {
                std::uint32_t expected = parts.Row(y)[x];
                PutSampledByte(dm.LayerPixels[2 * y * 128 + 2 * x], expected);
                ASSERT_EQ(env.window.backing->Row(y)[x], expected) << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace tallisk

namespace tallisk {
namespace {

// The machine's own connector drawing, as the program installs it.
class ConnectorDrawing final : public TMachineServicesNone {
public:
    ConnectorDrawing() { SetMachineServices(this); }
    ~ConnectorDrawing() override { SetMachineServices(nullptr); }
    ConnectorDrawing(const ConnectorDrawing&) = delete;
    ConnectorDrawing& operator=(const ConnectorDrawing&) = delete;
    IntRect DrawConnector(TConnector& connector, TImg& image, const TObjMatrix& transform,
                          double viewScale) override {
        return tallisk::DrawConnector(connector, &image, transform, viewScale);
    }
};

// The overlays that show parts while a tool or mode needs them: the scissors' frames round every
// part, the frame of a see-through page's desktop picture in full screen, and the connectors while
// shapes snap to a grid.  Each shows only while its condition holds.
TEST(RenderOverlayTest, ToolsAndModesShowTheirFramesAndConnectorsOnlyWhileTheyHold) {
    struct Case {
        const char* name;
        void (*set)(TQzExeDM&, test::RecordingWindow&, TObj&);
        bool shown;
    };
    const Case cases[] = {
        {"no overlay", [](TQzExeDM&, test::RecordingWindow&, TObj&) {}, false},
        {"scissors", [](TQzExeDM& dm, test::RecordingWindow&, TObj&) { dm.SetTool(ToolScissors); }, true},
        {"snapshot frame in full screen",
         [](TQzExeDM&, test::RecordingWindow& window, TObj& part) {
             part.Root->SetPageKind(1);
             part.Settings.Bytes[6] = 7;
             window.windowMode = 2;
         },
         true},
        {"see-through page in a window",
         [](TQzExeDM&, test::RecordingWindow&, TObj& part) {
             part.Root->SetPageKind(1);
             part.Settings.Bytes[6] = 7;
         },
         false},
        {"connectors with the hidden-showing grid",
         [](TQzExeDM& dm, test::RecordingWindow&, TObj&) {
             dm.GridOn = true;
             dm.GridShowsHidden = true;
             dm.GridAlpha = 0;  // only the connectors, not the grid's lines
         },
         true},
        {"connectors with the plain grid",
         [](TQzExeDM& dm, test::RecordingWindow&, TObj&) {
             dm.GridOn = true;
             dm.GridShowsHidden = false;
             dm.GridAlpha = 0;
         },
         false},
    };
    ConnectorDrawing machine;
    test::FocusFake run;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineEnv env{64, 48};
        TQzExeDM& dm = env.engine;
        TImg parts(IntRect{0, 0, 64, 48});
        parts.Fill(kBoardColour);
        dm.UpdateViewImage(&parts, 0, 0, 64, 48, 64, 48);
        env.window.backing = std::make_unique<TImg>(IntRect{0, 0, 64, 48});
        env.window.view = {-32, -24, 1, 1};
        TObj* part = new TObj(env.board.get(), "p", KindControl, 0);
        part->Width = 20;
        part->Height = 16;
        auto connector = std::make_unique<TConnector>();
        connector->Owner = part;
        connector->Radius = 4;
        connector->RelX = 10;  // the part's right edge, view (42, 24)
        part->Connectors.push_back(std::move(connector));
        dm.ButtonsShown = false;  // the bar's buttons stay out of the count
        c.set(dm, env.window, *part);
        dm.RenderBoardRect(0, 0, 64, 48, true);
        std::int32_t changed = 0;
        for (std::int32_t y = 0; y < 48; ++y)
            for (std::int32_t x = 0; x < 64; ++x) changed += env.window.backing->Row(y)[x] != kBoardColour;
        EXPECT_EQ(changed > 0, c.shown) << changed << " pixels changed";
    }
}

// A page swipe slides the page away as it was shown: the selected part keeps its frame on it.
TEST(RenderOverlayTest, APageSwipeSlidesTheSelectionFrameAlong) {
    test::FocusFake run;
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        EngineEnv env{64, 48};
        TQzExeDM& dm = env.engine;
        TImg parts(IntRect{0, 0, 64, 48});
        parts.Fill(kBoardColour);
        dm.UpdateViewImage(&parts, 0, 0, 64, 48, 64, 48);
        env.window.view = {-32, -24, 1, 1};
        TObj* part = new TObj(env.board.get(), "p", KindControl, 0);
        part->Width = 20;
        part->Height = 16;
        run.focus = selected ? part : nullptr;
        dm.SwipeKind = 2;
        dm.BeginPageDrag(40, 24);
        ASSERT_EQ(dm.DragState, DragPageSwipe);
        std::int32_t changed = 0;
        // Inside the page frame's tint band of 8 pixels.
        for (std::int32_t y = 9; y < 39; ++y)
            for (std::int32_t x = 9; x < 55; ++x) changed += dm.ViewImage->Row(y)[x] != kBoardColour;
        EXPECT_EQ(changed > 0, selected) << changed << " pixels changed";
        run.focus = nullptr;
    }
}

// The on-screen keypad is the topmost thing on the board: a playing recording's board goes under
// it.
TEST(RenderOverlayTest, TheKeypadLiesOverPlayingRecordings) {
    struct Players final : TChangeHubNone {
        bool Exists() override { return true; }
        void DrawPlayersInRect(TImg& image, const IntRect&) override { image.Fill(0xFF0000FFu); }
    } players;
    EngineEnv env{64, 48};
    TQzExeDM& dm = env.engine;
    TImg parts(IntRect{0, 0, 64, 48});
    parts.Fill(kBoardColour);
    dm.UpdateViewImage(&parts, 0, 0, 64, 48, 64, 48);
    env.window.backing = std::make_unique<TImg>(IntRect{0, 0, 64, 48});
    dm.ButtonsShown = false;
    dm.KeypadKind = 3;
    dm.KeypadImage = std::make_unique<TImg>(IntRect{10, 10, 30, 30});
    dm.KeypadImage->Fill(0xFF808080u);
    SetChangeHub(&players);
    dm.RenderBoardRect(0, 0, 64, 48, true);
    SetChangeHub(&env.hub);
    EXPECT_EQ(env.window.backing->Row(20)[20], 0xFF808080u) << "the recording covered the keypad";
    EXPECT_EQ(env.window.backing->Row(5)[5], 0xFF0000FFu);
    dm.KeypadKind = 0;
    dm.KeypadImage.reset();
}

}  // namespace
}  // namespace tallisk
