// The bucket fill: similar colours, fills bounded by strokes with their ring, refused fills of
// the open background, erasing fills, ink-only fills, fills of any size without recursion, and the
// bucket pen's tap and lasso.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EngineTestEnv.h"
#include "board/FigureParts.h"
#include "board/LayerOps.h"
#include "board/LayerPixel.h"

namespace tallisk {
namespace {

using test::EngineEnv;

// The limit depends on alpha: channel difference times alpha has to stay strictly below 2040. At
// alpha 255 a difference of 7 gives 1785 and passes, while 8 gives exactly 2040 and fails.
TEST(SimilarColour, OpaqueChannelsWithinSevenAlphasWithinSeven) {
    struct Case {
        std::uint32_t a, b;
        bool similar;
    };
    // The pairs sit on either side of the limit: 0x80 against 0x87 is 7 apart, against 0x88 is 8.
    // Alpha has its own limit, 0xFF against 0xF8 (7) and 0xF7 (8). In the last pair both alphas
    // are 0, so the colour channels no longer count.
    for (const Case& c : {Case{0xFF808080u, 0xFF878080u, true}, Case{0xFF808080u, 0xFF888080u, false},
                          Case{0xFF808080u, 0xFF808079u, true}, Case{0xFF808080u, 0xFF808078u, false},
                          Case{0xFF808080u, 0xF8808080u, true}, Case{0xFF808080u, 0xF7808080u, false},
                          // At alpha 64 a channel may differ by 31 (64 x 31 < 2040), not by 32.
                          Case{0x40000000u, 0x401F0000u, true}, Case{0x40000000u, 0x40200000u, false},
                          Case{0u, 0x00FFFFFFu, true}}) {
        EXPECT_EQ(TQzExeDM::SimilarColour(c.a, c.b), c.similar) << std::hex << c.a << " " << c.b;
        // Swapping the arguments must give the same answer, so the result cannot depend on which
        // pixel is the tapped one.
        EXPECT_EQ(TQzExeDM::SimilarColour(c.b, c.a), c.similar);
    }
}

// A layer with a square of opaque black three pixels thick around (50, 50)..(100, 100) on a white
// board picture.
class FillTest : public ::testing::Test {
protected:
    FillTest() {
        dm.ViewImage->Fill(0xFFFFFFFFu);
        // The stroke covers columns and rows 47 to 49 and 101 to 103, which leaves a blank inside
        // of 51 x 51 pixels, 50 to 100 both ways.
        for (std::int32_t y = 47; y <= 103; ++y)
            for (std::int32_t x = 47; x <= 103; ++x)
                if (x <= 49 || x >= 101 || y <= 49 || y >= 101) Set(x, y, 0xC0);
        // Set writes behind the engine's back, so the snapshot comes after the outline is in
        // place. Tests that rewrite large parts of the layer call it again before they fill.
        dm.SnapshotWholeLayer();
    }
    // Writes one layer byte directly, row by row with LayerWidth as the stride. There is no bounds
    // check, so callers must stay inside the 200 x 150 layer.
    void Set(std::int32_t x, std::int32_t y, std::uint8_t b) {
        dm.LayerPixels[static_cast<std::int64_t>(y) * dm.LayerWidth + x] = b;
    }
    // Must stay declared before dm, which is a reference into it and is bound while the fixture is
    // being constructed.
    EngineEnv env{200, 150};
    TQzExeDM& dm = env.engine;
};

TEST_F(FillTest, AnEnclosedAreaFillsUpToTheStrokeAndItsSoftEdge) {
    Set(51, 75, 0x70);  // a soft edge pixel of the stroke
    // The fill starts in the blank middle and stops at the first differing layer pixels. The soft
    // pixel at column 51 is such a border too, so it gets its new colour from the ring painted
    // round the filled area, not from the fill itself.
    dm.BucketFill(75, 75, 0xC3, 0xFFFFFFFFu, true);
    EXPECT_EQ(env.Pixel(75, 75), 0xC3);
    EXPECT_EQ(env.Pixel(50, 50), 0xC3);
    EXPECT_EQ(env.Pixel(100, 100), 0xC3);
    EXPECT_EQ(env.Pixel(51, 75), 0xC3) << "the ring paints the soft edge";
    EXPECT_EQ(env.Pixel(49, 75), 0xC0) << "the opaque stroke stays";
    EXPECT_EQ(env.Pixel(30, 30), 0);
    // Column 46 lies just outside the three-pixel stroke. With a ring two cells wide, as the ring
    // test below measures it, paint from column 50 reaches column 48 at most and ends under the
    // stroke.
    EXPECT_EQ(env.Pixel(46, 75), 0) << "nothing beyond the stroke";
    // An assertion, because the next line reads layers[0] and would go out of range on an empty
    // list.
    ASSERT_EQ(env.hub.layers.size(), 1u);
    EXPECT_EQ(env.hub.layers[0].flags, 1);
}

TEST_F(FillTest, FillingTheOpenBackgroundIsRefusedButErasingNever) {
    std::vector<std::uint8_t> before(dm.LayerPixels, dm.LayerPixels + 200 * 150);
    // The outline takes a square of 57 x 57 = 3249 pixels out of 30000, so the open background
    // holds 26751, well over half.
    dm.BucketFill(10, 10, 0xC3, 0xFFFFFFFFu, true);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), dm.LayerPixels)) << "more than half: refused";
    EXPECT_EQ(env.hub.layers.size(), 1u) << "still reported";

    // The whole layer becomes ink, so the area to erase is all 30000 pixels, larger than the one
    // just refused.
    for (std::int64_t i = 0; i < 200 * 150; ++i) dm.LayerPixels[i] = 0xC3;
    dm.SnapshotWholeLayer();
    // A fill byte of 0 means blank. The size limit that stopped the first fill must not apply
    // here, or a fully inked layer could not be cleared with one tap.
    dm.BucketFill(10, 10, 0, 0xFFFF0000u, true);
    EXPECT_EQ(env.InkCount(), 0);
}

TEST_F(FillTest, TappingIntoInkFillsTheInkAloneWhateverIsUnderIt) {
    // A red stripe across a picture that is half black.
    for (std::int32_t y = 0; y < 150; ++y)
        for (std::int32_t x = 0; x < 100; ++x) dm.ViewImage->Row(y)[x] = 0xFF000000u;
    // The stripe runs over columns 10 to 189 and so crosses column 100, where the picture below
    // changes from black to white.
    for (std::int32_t x = 10; x < 190; ++x) Set(x, 20, 0xC3);
    dm.SnapshotWholeLayer();
    // The tap lands on the white half. If the picture were compared as well, the fill would stop
    // at column 100; reaching column 10 proves that the ink alone decides.
    dm.BucketFill(150, 20, 0xF0, 0u, false);
    for (std::int32_t x = 10; x < 190; ++x) EXPECT_EQ(env.Pixel(x, 20), 0xF0) << x;
    // The pixel directly below the stripe stays blank, so this kind of fill paints no ring around
    // the ink.
    EXPECT_EQ(env.Pixel(150, 21), 0);
    EXPECT_EQ(env.Pixel(9, 20), 0);
}

TEST_F(FillTest, ADiagonalGapLetsTheFillThroughOnlyWhereTheSpansReach) {
    // A closed diamond-shaped ring of single pixels touching only at corners: 4-neighbourhood
    // does not pass between diagonal neighbours.
    for (std::int64_t i = 0; i < 200 * 150; ++i) dm.LayerPixels[i] = 0;
    // Four edges run between the corners (150, 30), (160, 40), (150, 50) and (140, 40). Successive
    // pixels of an edge touch diagonally, and the loop visits the corners twice, which does no
    // harm.
    for (std::int32_t k = 0; k <= 10; ++k) {
        Set(150 + k, 30 + k, 0xC0);
        Set(150 - k, 30 + k, 0xC0);
        Set(150 + k, 50 - k, 0xC0);
        Set(150 - k, 50 - k, 0xC0);
    }
    dm.SnapshotWholeLayer();
    dm.BucketFill(150, 40, 0xC3, 0xFFFFFFFFu, false);
    EXPECT_EQ(env.Pixel(150, 40), 0xC3);
    EXPECT_EQ(env.Pixel(150, 32), 0xC3);
    // The topmost inside pixel is (150, 31). A ring of two cells reaches row 29 from there, so row
    // 28 shows whether the fill itself leaked out.
    EXPECT_EQ(env.Pixel(150, 28), 0) << "the outside stays";
    EXPECT_EQ(env.Pixel(130, 40), 0);
}

TEST(MaskFill, AFourThousandPixelSerpentineNeedsNoRecursion) {
    // One-pixel channels between walls, open alternately at the bottom and the top: a single path
    // of more than 260 000 spans, each nested in the one before.
    constexpr std::int32_t n = 4096;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(n) * (n + 2), 0);
    const auto wall = [&](std::int32_t x, std::int32_t y0, std::int32_t y1) {
        for (std::int32_t y = y0; y <= y1; ++y) mask[static_cast<std::size_t>(y) * n + x] = 192;
    };
    // Walls stand on the odd columns 1 to 127. Column 1 stops one row short of the bottom, column
    // 3 starts one row below the top, and so on, so the path runs down one channel and up the
    // next.
    for (std::int32_t x = 1; x <= 127; x += 2) {
        if ((x / 2) % 2 == 0)
            wall(x, 0, n - 2);
        else
            wall(x, 1, n - 1);
    }
    // A wall over the full height closes the last channel, column 128, and keeps the fill from
    // spreading into the wide area to its right.
    wall(129, 0, n - 1);
    const std::int64_t count = TQzExeDM::MaskFillSpan(mask.data(), n, n, 0, 0);
    // There are 65 channels, the even columns 0 to 128, of n cells each, plus one gap cell in each
    // of the 64 walls: 65 x 4096 + 64 = 266304.
    EXPECT_EQ(count, 65LL * n + 64);
    // A filled cell carries both low bits. The wall value 192 has neither, so the two cannot be
    // confused.
    EXPECT_EQ(mask[0] & 3, 3);
    // The far end of the path: column 128 is entered at the top and ends at the bottom row.
    EXPECT_EQ(mask[static_cast<std::size_t>(n - 1) * n + 128] & 3, 3);
    EXPECT_EQ(mask[130], 0) << "beyond the closing wall";
}

TEST(MaskFill, FloodFillTurnsReachableOnesIntoTwos) {
    // 1 1 0 1
    // 0 1 0 1
    // 1 1 0 1
    std::vector<std::uint8_t> mask = {1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1};
    // Five ones connect to the top left cell through column 1. The ones in column 3 are cut off by
    // the zeros in column 2 and must stay 1.
    EXPECT_EQ(FloodFillMask(mask.data(), 4, 3, 0, 0), 5);
    EXPECT_EQ(mask, (std::vector<std::uint8_t>{2, 2, 0, 1, 0, 2, 0, 1, 2, 2, 0, 1}));
}

TEST(MaskFill, TheRingSurroundsFilledCellsWithoutItsCorners) {
    std::vector<std::uint8_t> mask(9 * 9, 0);
    mask[4 * 9 + 4] = 255;
    TQzExeDM::DilateFillMask(mask.data(), 9, 9);
    std::int32_t ring = 0;
    for (std::uint8_t m : mask) ring += m == 0x80;
    // One filled cell grows to a 5 x 5 block; without its 4 corners and the cell itself, 20 ring
    // cells remain.
    EXPECT_EQ(ring, 5 * 5 - 4 - 1);
    EXPECT_EQ(mask[2 * 9 + 2], 0) << "corner";
    EXPECT_EQ(mask[2 * 9 + 3], 0x80);
}

// Installs itself as the figure service for as long as it lives and remembers the last figure
// filled and its colour. Copying is disabled because the service slot holds the object's address.
class FigureFake final : public TFigurePartsNone {
public:
    FigureFake() { SetFigureParts(this); }
    ~FigureFake() override { SetFigureParts(nullptr); }
    FigureFake(const FigureFake&) = delete;
    FigureFake& operator=(const FigureFake&) = delete;
    // Four points for whatever part is asked about, so a bare TObj can pass for a closed figure.
    std::int32_t PointCount(TObj&) override { return 4; }
    void SetFillColor(TObj& figure, std::uint32_t colour) override {
        filled = &figure;
        fill = colour;
    }
    TObj* filled = nullptr;
    std::uint32_t fill = 0;
};

// Puts the same part under every point of the board, or none while part is null. Like FigureFake
// it registers its own address, so it must be a local that ends before the fixture does.
class PartAtFake final : public TMainWindowServicesNone {
public:
    PartAtFake() { SetMainWindowServices(this); }
    ~PartAtFake() override { SetMainWindowServices(nullptr); }
    PartAtFake(const PartAtFake&) = delete;
    PartAtFake& operator=(const PartAtFake&) = delete;
    TObj* PartAtPoint(double, double, bool) override { return part; }
    TObj* part = nullptr;
};

TEST_F(FillTest, TheBucketPenFillsAtATapAndTakesItsOwnColourAway) {
    env.UsePen(ToolPenFirst, PenKindBucket, 0, 0x0000FF);
    // Press and release at the same point make a tap; with movement in between, the same pen draws
    // a lasso, as DrawLoop does.
    dm.PointerDown(75, 75, 1, nullptr);
    dm.PointerUp(75, 75, 1, nullptr);
    EXPECT_EQ(env.Pixel(75, 75), ColorToLayerPixel(0x0000FF));
    EXPECT_EQ(env.Pixel(30, 30), 0);
    EXPECT_EQ(dm.DragState, DragNone);
    EXPECT_EQ(dm.PreviewPlane, nullptr);
    // The area now holds the pen's own colour, which turns the second tap into an erasing fill.
    dm.PointerDown(75, 75, 1, nullptr);
    dm.PointerUp(75, 75, 1, nullptr);
    EXPECT_EQ(env.Pixel(75, 75), 0) << "the same colour again erases";
}

TEST_F(FillTest, ABucketTapOnAClosedFigureOverBlankPaperFillsTheFigure) {
    FigureFake figures;
    PartAtFake window;
    TObj* figure = new TObj(env.board.get(), "Draw", KindControl, 0);
    figure->Kind = KindDraw;
    window.part = figure;
    env.UsePen(ToolPenFirst, PenKindBucket, 1, 0x00FF00);  // odd size: translucent
    dm.PointerDown(75, 75, 1, nullptr);
    dm.PointerUp(75, 75, 1, nullptr);
    EXPECT_EQ(figures.filled, figure);
    // The pen's colour 0x00FF00 with an alpha of 0x54, which is 84 of 255 or about a third, in the
    // top byte.
    EXPECT_EQ(figures.fill, 0x5400FF00u);
    EXPECT_EQ(env.Pixel(75, 75), 0) << "nothing drawn";
}

// Draws a loop from (120, 20) around (120..180, 20..60) back near its start.
void DrawLoop(TQzExeDM& dm) {
    dm.PointerDown(120, 20, 1, nullptr);
    for (std::int32_t x = 122; x <= 180; x += 2) dm.PointerMove(x, 20, 1, nullptr);
    for (std::int32_t y = 22; y <= 60; y += 2) dm.PointerMove(180, y, 1, nullptr);
    for (std::int32_t x = 178; x >= 120; x -= 2) dm.PointerMove(x, 60, 1, nullptr);
    for (std::int32_t y = 58; y >= 24; y -= 2) dm.PointerMove(120, y, 1, nullptr);
    // The release is a pixel right of and two below the start, so the loop is left slightly open
    // and still has to count as closed.
    dm.PointerUp(121, 22, 1, nullptr);
}

TEST_F(FillTest, ABucketLassoFillsItsLoop) {
    env.UsePen(ToolPenFirst, PenKindBucket, 0, 0xFF0000);
    DrawLoop(dm);
    EXPECT_EQ(env.Pixel(150, 40), 0xC3);
    EXPECT_EQ(env.Pixel(120, 40), 0xC3) << "the loop's line too";
    EXPECT_EQ(env.Pixel(150, 70), 0);
    EXPECT_EQ(env.Pixel(190, 40), 0);
}

TEST_F(FillTest, ALinePenLoopAtTheRegionSizeBlendsItsInside) {
    env.UsePen(ToolPenFirst, PenKindLineMarker, 7, 0x0000FF);
    DrawLoop(dm);
    const std::uint8_t inside = env.Pixel(150, 40);
    EXPECT_EQ(AlphaLevel(inside), 1u) << "a marker's weight";
    EXPECT_EQ(BlueLevel(inside), 3u);
    EXPECT_EQ(env.Pixel(150, 70), 0);
}

// The neighbours of written pixels that an undo entry takes along: each pixel of the window with
// bit 1 marks itself and its eight neighbours with bit 2, as the plain nine-cell walk does, on
// planes of scattered bits and other flag bits, for windows from one pixel to the whole inside.
TEST(WrittenNeighbours, MarkTheNineCellsRoundEveryWrittenPixelOfTheWindow) {
    constexpr std::int32_t w = 37, h = 23;
    std::uint32_t seed = 99;
    // A linear congruential step on a fixed seed: the planes are the same on every run, and the
    // unsigned overflow wraps by definition.
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    struct Case {
        IntRect window;
        int density;  // one pixel in `density` written
    };
    // The windows stay at least one cell away from the plane's edge, because marking touches the
    // neighbours outside the window too. {10, 10, 10, 20} has no width and must report nothing
    // written.
    const Case cases[] = {{{1, 1, w - 1, h - 1}, 3},  {{1, 1, w - 1, h - 1}, 1}, {{5, 4, 6, 5}, 1},
                          {{1, 1, 2, h - 1}, 2},      {{3, 1, 30, 3}, 2},         {{10, 10, 10, 20}, 1},
                          {{2, 17, w - 1, h - 1}, 4}, {{1, 1, w - 1, h - 1}, 1000}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> plane(static_cast<std::size_t>(w * h));
        for (std::uint8_t& b : plane) {
            // The two decisions use different high bits of the number, since the low bits of such
            // a generator repeat quickly. Density 1 writes every pixel, 1000 hardly any.
            const std::uint32_t r = next();
            b = static_cast<std::uint8_t>((r >> 8) % static_cast<std::uint32_t>(c.density) == 0 ? 1 : 0);
            // An unrelated flag that marking has to leave as it is.
            if ((r >> 20) % 5 == 0) b |= 0x10;
        }
        std::vector<std::uint8_t> expected = plane;
        bool expectedWritten = false;
        for (std::int32_t y = c.window.top; y < c.window.bottom; ++y)
            for (std::int32_t x = c.window.left; x < c.window.right; ++x) {
                if (!(plane[static_cast<std::size_t>(y * w + x)] & 1)) continue;
                expectedWritten = true;
                for (std::int32_t dy = -1; dy <= 1; ++dy)
                    for (std::int32_t dx = -1; dx <= 1; ++dx)
                        expected[static_cast<std::size_t>((y + dy) * w + x + dx)] |= 2;
            }
        const std::string name = std::to_string(c.window.left) + "," + std::to_string(c.window.top) + " " +
                                 std::to_string(c.window.right) + "," + std::to_string(c.window.bottom);
        // Works on plane in place, so the expected plane had to be finished from the untouched one
        // before this call.
        EXPECT_EQ(MarkWrittenNeighbours(plane.data(), w, c.window), expectedWritten) << name;
        EXPECT_EQ(plane, expected) << name;
    }
}

}  // namespace
}  // namespace tallisk
