// Region pens, drawings turned into parts, and straight cuts through parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "EngineTestEnv.h"
#include "board/CutLine.h"
#include "board/CutParts.h"
#include "board/CutRegion.h"
#include "board/LayerStream.h"
#include "kinds/Kinds.h"
#include "parts/ObjData.h"

namespace tallisk {
namespace {

using test::EngineEnv;
using test::FocusFake;

class PartsFromLayerTest : public ::testing::Test {
protected:
    PartsFromLayerTest() {
        RegisterImageKind();
        dm.UiFlags = 0x40;  // the tool panels pop up
    }
    ~PartsFromLayerTest() override {
        UnregisterKindData(KindImage);
        UnregisterKindData(KindImage8);
    }
    // The list is built anew at each call, so it can be read again after a cut and stays valid
    // while a loop removes parts from the board.
    std::vector<TObj*> Placed() const { return PlacedOnCurrentPage(*env.board); }
    void Dot(std::int32_t x, std::int32_t y) {
        dm.LayerPixels[static_cast<std::int64_t>(y) * dm.LayerWidth + x] = 0xC0;
    }
    TObj& Picture(const std::string& name, std::int32_t width, std::int32_t height, std::int32_t dragMode) {
        TObj& part = *new TObj(env.board.get(), name, KindImage, 0x8000);
        part.SetSize(width, height, nullptr);
        TImg picture(width, height);
        picture.Fill(0xFF0000FFu);
        part.KindData->SetPageImage(0, picture, nullptr);
        part.Settings.DragByte() = static_cast<std::uint8_t>(dragMode);
        return part;
    }

    EngineEnv env{200, 150};
    TQzExeDM& dm = env.engine;
    FocusFake focus;
};

TEST_F(PartsFromLayerTest, RegionPenTapOffersThePenPanelOnlyWithinTheTapTime) {
    for (const auto& [held, kind] : std::vector<std::pair<std::int32_t, std::int32_t>>{{750, 3}, {751, 0}}) {
        SCOPED_TRACE(held);
        dm.CloseMiniPanel();
        env.UsePen(ToolPenFirst, PenKindHide, 3, 0);
        // Time comes from the fake clock, so the limit is exact: a tap held for 750 ms still opens
        // the panel, 751 ms is too long.
        env.files.ui.clock.SetMsOfDay(10000);
        dm.PointerDown(60, 60, 1, nullptr);
        env.files.ui.clock.SetMsOfDay(10000 + held);
        dm.PointerUp(60, 60, 1, nullptr);
        EXPECT_EQ(dm.MiniPanelKind, kind);
        EXPECT_EQ(env.InkCount(), 0) << "the tap leaves no ink";
        EXPECT_TRUE(env.window.commands.empty());
    }
}

TEST_F(PartsFromLayerTest, RegionPenLoopClosesWithinFortyEightPixels) {
    // A square loop of 100 pixels whose end stops `gap` pixels below its start.
    for (const auto& [gap, code] : std::vector<std::pair<std::int32_t, std::int32_t>>{{47, 36}, {48, 37}}) {
        SCOPED_TRACE(gap);
        env.window.commands.clear();
        env.UsePen(ToolPenFirst, PenKindHide, 3, 0);
        dm.PointerDown(50, 20, 1, nullptr);
        dm.PointerMove(150, 20, 1, nullptr);
        dm.PointerMove(150, 120, 1, nullptr);
        dm.PointerMove(50, 120, 1, nullptr);
        // The loop starts at y 20, so the end lies at 67 or 68. At 47 pixels the loop counts as
        // closed and posts code 36; at 48 it stays open and posts 37.
        dm.PointerMove(50, 20 + gap, 1, nullptr);
        dm.PointerUp(50, 20 + gap, 1, nullptr);
        EXPECT_EQ(env.InkCount(), 0) << "the stroke's ink is taken back";
        ASSERT_EQ(env.window.commands.size(), 1u);
        EXPECT_EQ(env.window.commands[0].Code, code);
        EXPECT_EQ(env.window.commands[0].Value, 3);
        if (code == 36) {
            ASSERT_NE(dm.RegionBuffer, nullptr);
            EXPECT_EQ(dm.RegionBuffer[70 * dm.LayerWidth + 100], kRegionClosedInside);
            EXPECT_EQ(dm.RegionBuffer[70 * dm.LayerWidth + 10], kRegionOutside);
        }
    }
}

// A scissors loop given by a few slanted samples, far apart as a quick hand or a busy machine gives
// them, still closes off its inside.
TEST_F(PartsFromLayerTest, AScissorsLoopOfFewSlantedSamplesClosesOffItsInside) {
    dm.SelectTool(ToolScissors);
    dm.PointerDown(100, 20, 1, nullptr);
    dm.PointerMove(161, 74, 1, nullptr);
    dm.PointerMove(99, 131, 1, nullptr);
    dm.PointerMove(39, 77, 1, nullptr);
    // Samples lie about 80 pixels apart and the last one stops about 6 pixels from the start at
    // (100, 20), so both the long sides and the small gap have to be joined up.
    dm.PointerMove(97, 25, 1, nullptr);
    dm.PointerUp(97, 25, 1, nullptr);
    ASSERT_NE(dm.RegionBuffer, nullptr) << "the loop was not taken as closed";
    const std::int32_t w = dm.RegionWidth, h = dm.RegionHeight;
    std::vector<std::uint8_t> plane(dm.RegionBuffer.get(), dm.RegionBuffer.get() + std::int64_t{w} * h);
    BuildLassoRegion(plane.data(), w, h, dm.RegionRect);
    const auto at = [&](std::int32_t x, std::int32_t y) {
        // Maps view coordinates of the 200 by 150 board to the plane, whatever its size. The row
        // is divided down to a whole number before it is multiplied by w; a plane 300 high puts y
        // 75 in row 150.
        return plane[static_cast<std::size_t>(std::int64_t{y} * h / 150 * w + std::int64_t{x} * w / 200)];
    };
    // Both low bits set marks the outside, so an inside point must lack at least one of them.
    EXPECT_NE(at(100, 75) & 3, 3) << "the inside was flooded";
    EXPECT_EQ(at(5, 5) & 3, 3) << "the outside";
}

TEST_F(PartsFromLayerTest, DrawingsUpToEightEmptyCellsApartBecomeOnePart) {
    // Cells are 4 x 4 pixels: a dot in cell c and one in cell c + 9 have 8 empty cells between.
    for (const auto& [emptyCells, parts] :
         std::vector<std::pair<std::int32_t, std::size_t>>{{8, 1}, {9, 2}}) {
        SCOPED_TRACE(emptyCells);
        for (TObj* part : Placed()) part->RemoveFromParent(0, nullptr);
        std::memset(dm.LayerPixels, 0, static_cast<std::size_t>(dm.LayerWidth) * dm.LayerHeight);
        Dot(40, 40);
        // For 8 the second dot is at x 76, cell 19, against cell 10 for x 40, which leaves cells
        // 11 to 18 empty. For 9 it is at x 80, cell 20.
        Dot(40 + 4 * (emptyCells + 1), 40);
        dm.LayerToImageParts(true);
        EXPECT_EQ(Placed().size(), parts);
        EXPECT_EQ(env.InkCount(), 0);
    }
}

TEST_F(PartsFromLayerTest, SingleDotBecomesAOnePixelMovablePart) {
    Dot(120, 30);
    dm.LayerToImageParts(true);
    ASSERT_EQ(Placed().size(), 1u);
    TObj& part = *Placed()[0];
    std::unique_ptr<TImg> picture = part.KindData->ReadPageImage(0, part.Width, part.Height);
    ASSERT_NE(picture, nullptr);
    std::int32_t opaque = 0;
    for (std::int32_t y = 0; y < picture->Height; ++y)
        for (std::int32_t x = 0; x < picture->Width; ++x) opaque += (picture->Row(y)[x] >> 24) == 255;
    EXPECT_EQ(opaque, 1);
    EXPECT_EQ(part.Settings.DragByte() & 0x0F, 4);
    EXPECT_DOUBLE_EQ(part.X, 20);  // board x 120 from the centre 100
    EXPECT_DOUBLE_EQ(part.Y, 45);  // row 30 is 45 above the centre row 75
    EXPECT_EQ(focus.focus, &part);
    // The call above has taken the dot off the layer, so this one finds no ink.
    dm.LayerToImageParts(false);
    EXPECT_EQ(focus.focus, nullptr) << "nothing drawn: the selection is cleared";
}

TEST_F(PartsFromLayerTest, HideCoverOpacityFollowsThePenSize) {
    // Up to size code 5 the opacity is 32 times the code; 6 leaps to 224 instead of 192, and 7 is
    // fully opaque.
    EXPECT_EQ((std::vector<std::int32_t>{CoverOpacity(0), CoverOpacity(1), CoverOpacity(2), CoverOpacity(3),
                                         CoverOpacity(4), CoverOpacity(5), CoverOpacity(6), CoverOpacity(7)}),
              (std::vector<std::int32_t>{0, 32, 64, 96, 128, 160, 224, 255}));
}

TEST_F(PartsFromLayerTest, ClosedHideStrokeMakesATwoPageCoverCard) {
    env.UsePen(ToolPenFirst, PenKindHide, 7, 0x00000000);
    // The region is laid down by hand instead of by a stroke: the whole plane is outside apart
    // from a block of 60 by 40 pixels. RegionRect matches it with exclusive right and bottom
    // edges, columns 60 to 119 and rows 50 to 89.
    dm.RegionBuffer = NewLayerBuffer(dm.LayerWidth, dm.LayerHeight, false);
    dm.RegionWidth = dm.LayerWidth;
    dm.RegionHeight = dm.LayerHeight;
    std::memset(dm.RegionBuffer.get(), kRegionOutside,
                static_cast<std::size_t>(dm.LayerWidth) * dm.LayerHeight);
    for (std::int32_t y = 50; y < 90; ++y)
        std::memset(dm.RegionBuffer.get() + y * dm.LayerWidth + 60, kRegionClosedInside, 60);
    dm.RegionRect = {60, 50, 120, 90};
    ASSERT_TRUE(dm.CutWithScissors(0, true, true));
    ASSERT_EQ(Placed().size(), 1u);
    TObj& card = *Placed()[0];
    EXPECT_EQ(card.PageCount(), 2);
    EXPECT_EQ(card.Settings.DragByte() & 0x0F, 0);
    EXPECT_EQ(focus.focus, nullptr) << "a cover card is not selected";
    std::unique_ptr<TImg> cover = card.KindData->ReadPageImage(0, card.Width, card.Height);
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->PixelAt(0, 0), 0xFF000000u) << "size code 7 covers in the pen's colour";
}

TEST(CutLineTest, LinesWithinFiveDegreesOfAnAxisSnapToIt) {
    struct Case {
        double degrees;
        bool snapped;
    };
    for (const Case c : {Case{3, true}, Case{4.9, true}, Case{5.1, false}, Case{-3, true}, Case{87, true}}) {
        const double r = c.degrees * std::numbers::pi / 180;
        const TCutLine line(10, 10, 10 + 300 * std::cos(r), 10 + 300 * std::sin(r), true);
        // The angle modulo a quarter turn is the distance past the last axis. Rounding may leave
        // it just above 0 or just below a quarter turn, and both mean the line lies on an axis; 87
        // degrees snaps to 90.
        const double onAxis = std::fmod(std::fabs(line.Theta), std::numbers::pi / 2);
        EXPECT_EQ(onAxis < 1e-9 || std::fabs(onAxis - std::numbers::pi / 2) < 1e-9, c.snapped) << c.degrees;
    }
    // 5 in 100 is a slope of about 2.9 degrees, so the end is brought to the start's row. Side is
    // then negative above the line and not negative below it.
    const TCutLine flat(0, 0, 100, 5, true);
    EXPECT_EQ(flat.BY, 0);
    EXPECT_LT(flat.Side(50, -1), 0);
    EXPECT_GE(flat.Side(50, 1), 0);
}

class StraightCutTest : public PartsFromLayerTest {
protected:
    // A horizontal scissors line at view row `y` from column `x0` to `x1` (inclusive).
    void Line(std::int32_t y, std::int32_t x0 = 0, std::int32_t x1 = 199) {
        // Region buffer, pointer and last point are set by hand in place of a scissors stroke, so
        // a test needs no pointer events. The end column is inclusive, hence the + 1 in the fill
        // length: 0 to 199 fills 200 bytes.
        dm.RegionBuffer = NewLayerBuffer(dm.LayerWidth, dm.LayerHeight, false);
        dm.RegionWidth = dm.LayerWidth;
        dm.RegionHeight = dm.LayerHeight;
        std::memset(dm.RegionBuffer.get() + y * dm.LayerWidth + x0, kRegionBorder,
                    static_cast<std::size_t>(x1 - x0 + 1));
        dm.PointerX = x0;
        dm.PointerY = y;
        dm.LastPointX = x1;
        dm.LastPointY = y;
        env.window.view = {-100, -75, 1, 1};
    }
    // The placed parts as "name widthxheight", sorted.
    std::vector<std::string> Shapes() const {
        std::vector<std::string> shapes;
        for (TObj* p : Placed())
            shapes.push_back(p->Name + " " + std::to_string(p->Width) + "x" + std::to_string(p->Height));
        std::sort(shapes.begin(), shapes.end());
        return shapes;
    }
    // Compares addresses without reading through the pointer, so a piece that took over the name
    // does not pass for the original part.
    bool StillPlaced(const TObj* part) const {
        for (TObj* p : Placed())
            if (p == part) return true;
        return false;
    }
};

TEST_F(StraightCutTest, PartsOfModesOneToFourTakePrecedenceOverModeFive) {
    Picture("Low", 40, 20, 2);
    Picture("High", 40, 20, 5).SetX(50);
    // Row 75 is the board's centre row and runs through both parts; the full width reaches High,
    // centred 50 to the right. Cutting Low's height of 20 in the middle gives two halves of 10.
    Line(75);
    EXPECT_TRUE(dm.CutPartsAlongLine(env.board.get()));
    // The mode-2 part became an upper and a lower half; the mode-5 part stays whole.
    EXPECT_EQ(Shapes(), (std::vector<std::string>{"High 40x20", "Low 40x10", "Low1 40x10"}));
}

TEST_F(StraightCutTest, ModeFiveAloneIsSplit) {
    Picture("Only", 40, 20, 5);
    Line(75);
    EXPECT_TRUE(dm.CutPartsAlongLine(env.board.get()));
    EXPECT_EQ(Shapes(), (std::vector<std::string>{"Only 40x10", "Only1 40x10"}));
}

TEST_F(StraightCutTest, TurnedPartCrossedOnlyInItsBoundingBoxStaysWhole) {
    // A thin bar turned by 45 degrees, view x 79..121 and y 54..96; a short stroke through the
    // middle of that box, below the bar, does not meet it.
    TObj& bar = Picture("Bar", 60, 4, 2);
    bar.SetAngle(std::numbers::pi / 4);
    env.window.client = {0, 0, 1000, 1000};
    // Between columns 95 and 105 the bar runs near rows 70 to 80, so row 93 is inside its box but
    // well clear of the bar itself.
    Line(93, 95, 105);
    dm.CutPartsAlongLine(env.board.get());
    EXPECT_TRUE(StillPlaced(&bar));
    EXPECT_EQ(Placed().size(), 1u);
}

TEST_F(StraightCutTest, LineSettingOffOrShortLineOnEmptyPageChangesNothing) {
    TObj& part = Picture("Kept", 40, 20, 2);
    // Bit 0 of MediaFlags switches the line cut off. The call still returns true and drops the
    // region buffer, but the part stays.
    dm.Settings.MediaFlags |= 1;
    Line(75);
    EXPECT_TRUE(dm.CutPartsAlongLine(env.board.get()));
    EXPECT_TRUE(StillPlaced(&part));
    EXPECT_EQ(dm.RegionBuffer, nullptr);
    dm.Settings.MediaFlags &= ~1;
    part.RemoveFromParent(0, nullptr);
    Dot(10, 10);
    env.window.client = {0, 0, 200, 150};
    // 61 columns are less than a third of 200, about 66.7, so on a page without parts neither the
    // ink nor the page changes.
    Line(100, 0, 60);  // under a third of the window's width
    dm.CutPartsAlongLine(env.board.get());
    EXPECT_TRUE(Placed().empty());
    EXPECT_EQ(env.InkCount(), 1);
}

}  // namespace
}  // namespace tallisk
