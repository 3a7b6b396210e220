// The scissors: a region of the page becomes one image part holding the drawings and pieces of
// parts inside it; the pieces leave their sources.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EngineTestEnv.h"
#include "board/CutRegion.h"
#include "board/LayerPixel.h"
#include "board/LayerStream.h"
#include "kinds/Kinds.h"
#include "parts/ObjData.h"

namespace tallisk {
namespace {

using test::EngineEnv;
using test::FocusFake;

// Layer reports and added parts in the order the hub hears them.
class OrderHub final : public TChangeHub::None {
public:
    bool Exists() override { return true; }
    void NotifyLayerDrawn(std::int32_t, const IntRect* rect, TObj*, std::int32_t) override {
        log.push_back(rect ? "layer part" : "layer");
    }
    void NotifyObjReplaced(TObj* oldPart, TObj* newPart, std::int32_t, TObj*) override {
        log.push_back(oldPart ? "replaced " + oldPart->Name : newPart ? "added " + newPart->Name : "removed");
    }
    std::vector<std::string> log;
};

class ScissorsTest : public ::testing::Test {
protected:
    ScissorsTest() {
        RegisterImageKind();
        SetChangeHub(&hub);
    }
    ~ScissorsTest() override {
        SetChangeHub(nullptr);
        UnregisterKindData(KindImage);
        UnregisterKindData(KindImage8);
    }

    // The lasso's outline (layer pixels, inclusive) as the scissors stroke leaves it in the plane.
    void Lasso(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
        dm.RegionBuffer = NewLayerBuffer(dm.LayerWidth, dm.LayerHeight, false);
        dm.RegionWidth = dm.LayerWidth;
        dm.RegionHeight = dm.LayerHeight;
        for (std::int32_t x = left; x <= right; ++x) Plane(x, top) = Plane(x, bottom) = kRegionBorder;
        for (std::int32_t y = top; y <= bottom; ++y) Plane(left, y) = Plane(right, y) = kRegionBorder;
        const std::int32_t f = dm.LayerWidth / env.board->Width;
        dm.RegionRect = {left / f, top / f, right / f + 1, bottom / f + 1};
        dm.GestureRect = dm.RegionRect;
    }
    std::uint8_t& Plane(std::int32_t x, std::int32_t y) {
        return dm.RegionBuffer[static_cast<std::size_t>(y) * dm.LayerWidth + x];
    }
    void Ink(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
        for (std::int32_t y = top; y < bottom; ++y)
            std::memset(dm.LayerPixels + static_cast<std::int64_t>(y) * dm.LayerWidth + left, 0xC0,
                        right - left);
    }
    std::vector<TObj*> Placed() const {
        std::vector<TObj*> parts;
        for (const auto& p : env.board->PageList[env.board->CurPage].Placements) parts.push_back(p->Child);
        return parts;
    }
    TObj& Picture(const std::string& name, std::int32_t width, std::int32_t height, double x, double y,
                  std::int32_t dragMode) {
        TObj& part = *new TObj(env.board.get(), name, KindImage, 0x8000);
        part.SetSize(width, height, nullptr);
        TImg picture(width, height);
        picture.Fill(0xFFFF0000u);
        part.KindData->SetPageImage(0, picture, nullptr);
        part.SetX(x);
        part.SetY(y);
        part.Settings.DragByte() = static_cast<std::uint8_t>(dragMode);
        return part;
    }

    EngineEnv env{200, 150};
    TQzExeDM& dm = env.engine;
    FocusFake focus;
    OrderHub hub;
};

TEST_F(ScissorsTest, LassoAroundStrokesMakesOneSelectedPictureAtTheLayersDensity) {
    struct Case {
        bool fine;
        double scale;
    };
    for (const Case c : {Case{false, 1.0}, Case{true, 0.5}}) {
        SCOPED_TRACE(c.fine ? "layer twice the board" : "layer of the board's size");
        for (TObj* part : Placed()) part->RemoveFromParent(0, nullptr);
        dm.FineDrawing = c.fine;
        dm.SelectPageLayer();
        const std::int32_t f = c.fine ? 2 : 1;
        std::memset(dm.LayerPixels, 0, static_cast<std::size_t>(dm.LayerWidth) * dm.LayerHeight);
        Ink(40 * f, 60 * f, 110 * f, 64 * f);  // crosses the lasso's left and right lines
        Lasso(50 * f, 40 * f, 100 * f, 80 * f);
        hub.log.clear();

        ASSERT_TRUE(dm.CutWithScissors(0, true, false));
        const std::vector<TObj*> placed = Placed();
        ASSERT_EQ(placed.size(), 1u);
        TObj& made = *placed[0];
        EXPECT_EQ(made.Name, "Image");
        EXPECT_EQ(made.Kind, KindImage);
        EXPECT_DOUBLE_EQ(made.ScaleX, c.scale);
        EXPECT_DOUBLE_EQ(made.ScaleY, c.scale);
        EXPECT_EQ(made.Settings.DragByte() & 0x0F, 4);
        EXPECT_EQ(focus.focus, &made);
        EXPECT_EQ(hub.log, (std::vector<std::string>{"layer", "added Image"}));
        EXPECT_EQ(dm.RegionBuffer, nullptr) << "the cut owns the plane";
        // The lasso's line keeps a rim of one pixel; inside everything went; outside stays.
        const std::int32_t row = 62 * f;
        EXPECT_GE(env.Pixel(50 * f, row), 64);
        EXPECT_EQ(env.Pixel(50 * f + 1, row), 0);
        EXPECT_EQ(env.Pixel(75 * f, row), 0);
        EXPECT_GE(env.Pixel(100 * f, row), 64);
        EXPECT_GE(env.Pixel(45 * f, row), 64);
        // The picture holds the strokes at the layer's pixels.
        std::unique_ptr<TImg> shown = made.KindData->ReadPageImage(0, made.Width, made.Height);
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(shown->IsFullyTransparent());
        // The strokes inside run over board x 50..100 and rows 60..64: centre (75, 62).
        EXPECT_NEAR(made.X, -25, 1.0);
        EXPECT_NEAR(made.Y, 13, 1.0) << "y up";
    }
}

TEST_F(ScissorsTest, EnclosedPictureMovesIntoTheNewPartAtItsPlace) {
    TObj& picture = Picture("Photo", 20, 10, 10, 5, 2);
    double before[2][4];
    picture.CornersToAncestor(env.board.get(), before[0], before[1]);
    Lasso(70, 50, 140, 100);
    ASSERT_TRUE(dm.CutWithScissors(0, true, false));
    const std::vector<TObj*> placed = Placed();
    ASSERT_EQ(placed.size(), 1u) << "the picture left the page";
    TObj& made = *placed[0];
    ASSERT_EQ(made.PageList[0].Placements.size(), 1u);
    TObj& copy = *made.PageList[0].Placements[0]->Child;
    EXPECT_EQ(copy.Name, "Photo");
    EXPECT_EQ(copy.Settings.DragByte() & 0x0F, 0);
    // Same place and size on the board.
    double after[2][4];
    copy.CornersToAncestor(env.board.get(), after[0], after[1]);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(after[0][i], before[0][i], 0.01);
        EXPECT_NEAR(after[1][i], before[1][i], 0.01);
    }
}

TEST_F(ScissorsTest, CrossedPictureKeepsARimAlongTheCut) {
    TObj& picture = Picture("Wide", 60, 20, 0, 0, 2);  // board x 70..130, y 65..85 (y down)
    Lasso(100, 50, 150, 100);                          // its right half
    ASSERT_TRUE(dm.CutWithScissors(0, true, false));
    std::vector<TObj*> placed = Placed();
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0], &picture) << "the source stays with its left part";
    // The source now ends two layer pixels past the lasso line at view x 100: its rim.
    const double rightEdge = 100 + picture.X + picture.Width / 2.0;
    EXPECT_NEAR(rightEdge, 102, 0.5);
    EXPECT_NEAR(100 + picture.X - picture.Width / 2.0, 70, 0.5) << "its left end stays";
    EXPECT_EQ(placed[1]->Name, "Image");
}

TEST_F(ScissorsTest, GatherOfOneMovablePartSelectsItAndGivesItsLockBack) {
    TObj& picture = Picture("Card", 20, 20, 0, 0, 2);
    TObj::SetLockFlag(picture, true);
    Lasso(80, 55, 120, 95);
    ASSERT_TRUE(dm.CutWithScissors(0, false, false));
    EXPECT_EQ(focus.focus, &picture);
    EXPECT_TRUE(picture.Lock);
    EXPECT_EQ(Placed().size(), 1u);
    EXPECT_TRUE(hub.log.empty());
}

TEST_F(ScissorsTest, EmptyRegionMakesNothingUnlessTheWholeAreaIsAsked) {
    Lasso(10, 10, 20, 20);
    EXPECT_FALSE(dm.CutWithScissors(0, false, false));
    EXPECT_TRUE(Placed().empty());
    // A small rectangle over nothing still gives a part of at least 32 x 32.
    dm.RegionRect = {10, 10, 20, 16};
    ASSERT_TRUE(dm.CutWithScissors(1, true, false));
    ASSERT_EQ(Placed().size(), 1u);
    EXPECT_GE(Placed()[0]->Width, 32);
    EXPECT_GE(Placed()[0]->Height, 32);
}

TEST(CutPieceTest, SmallPiecesGrowTowardSixteenPixels) {
    // A canvas of 40 x 40 output pixels over a layer of the same size; the region holds 3 x 2.
    const std::int32_t size = 40;
    std::vector<std::uint8_t> region(static_cast<std::size_t>(size) * size, kRegionOutside);
    for (std::int32_t y = 20; y < 22; ++y)
        for (std::int32_t x = 20; x < 23; ++x) region[static_cast<std::size_t>(y) * size + x] = kRegionInside;
    TImg canvas(size, size);
    canvas.Fill(0xFF00FF00u);
    std::unique_ptr<TImg> piece =
        ExtractCutPiece(region.data(), size, size, canvas, 1.0, 1.0, true, 0xFFFFFF);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->Width, 16);
    EXPECT_EQ(piece->Height, 16);
    // What was taken left the canvas; the rest of the piece is see-through in the page's colour.
    EXPECT_EQ(canvas.PixelAt(0, 0), 0u);
    EXPECT_EQ(canvas.PixelAt(-10, -10), 0xFF00FF00u);
    EXPECT_EQ(piece->PixelAt(piece->PlaceRect.left, piece->PlaceRect.top), 0x00FFFFFFu);
}

TEST(CutRegionTest, LassoTouchingTheLeftEdgeIsFloodedFromTheRight) {
    const std::int32_t w = 30, h = 20;
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(w) * (h + 2), 0);
    // A loop from the left edge: columns 0..10, rows 5..12.
    for (std::int32_t x = 0; x <= 10; ++x) plane[5 * w + x] = plane[12 * w + x] = kRegionBorder;
    for (std::int32_t y = 5; y <= 12; ++y) plane[static_cast<std::size_t>(y) * w + 10] = kRegionBorder;
    BuildLassoRegion(plane.data(), w, h, IntRect{0, 5, 11, 13});
    EXPECT_FALSE(IsOutsideRegion(plane[8 * w + 0])) << "the strip along the left edge stays inside";
    EXPECT_FALSE(IsOutsideRegion(plane[8 * w + 5]));
    EXPECT_TRUE(IsOutsideRegion(plane[8 * w + 20]));
    EXPECT_EQ(RegionInsideBounds(plane.data(), w, h), (IntRect{0, 5, 11, 13}));
}

}  // namespace
}  // namespace tallisk
