// Pointing at parts and drawing selection frames, checked against the arithmetic worked out by hand.
#include <gtest/gtest.h>

#include <cstdint>

#include "PartsTestSupport.h"
#include "ServiceFakes.h"
#include "common/Globals.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjHitTest.h"
#include "parts/ObjMatrix.h"

namespace tallisk::test {
namespace {

class HitTests : public ::testing::Test {
protected:
    ~HitTests() override { DisplayPercent = 100; }
    PartsEnv env;
    Fakes fakes;
    TObj root{nullptr, "R", KindControl, 0};

    TObj* Child(TObj& parent, int w, int h, double x = 0, double y = 0) {
        TObj* part = new TObj(&parent, "p", KindControl, 0);
        part->Width = w;
        part->Height = h;
        part->SetX(x);
        part->SetY(y);
        part->Settings.Bytes[6] = 0;  // neither dragged nor clicked: black edge, frame index 6
        return part;
    }
    // Whether the view point (vx, vy) of the root's view at `scale` hits the part.
    static bool Hits(TObj& part, TObj& reference, double scale, double vx, double vy, std::int32_t margin) {
        TObjMatrix m;
        part.GetTransformedBounds(&reference, scale, scale, &m);
        return part.HitTest(&reference, m.InverseX(vx, vy), m.InverseY(vx, vy), margin, m);
    }
};

// An image covering view pixels -half .. half-1 in both directions, every pixel `fill`.
TImg ViewImage(std::int32_t half, std::uint32_t fill = 0) {
    TImg image(IntRect{-half, -half, half, half});
    for (std::int32_t y = 0; y < image.Height; ++y)
        for (std::int32_t x = 0; x < image.Width; ++x) image.Row(y)[x] = fill;
    return image;
}
std::uint32_t At(const TImg& image, std::int32_t x, std::int32_t y) {
    return image.Row(y - image.PlaceRect.top)[x - image.PlaceRect.left];
}

TEST_F(HitTests, HandleSizeAndFrameMarginFollowTheDisplayPercentage) {
    EXPECT_EQ(SelectionHandleSize(), 24);
    EXPECT_EQ(SelectionFrameMargin(), 34);
    DisplayPercent = 150;
    EXPECT_EQ(SelectionHandleSize(), 36);
    EXPECT_EQ(SelectionFrameMargin(), 51);
}

TEST_F(HitTests, MarginZeroWidensASmallBoxToTheHandleSize) {
    TObj* part = Child(root, 4, 4);
    EXPECT_TRUE(Hits(*part, root, 1, 10, 0, 0));
    EXPECT_TRUE(Hits(*part, root, 1, 24, -24, 0));  // the edges count as inside
    EXPECT_FALSE(Hits(*part, root, 1, 30, 0, 0));
    EXPECT_FALSE(Hits(*part, root, 1, 0, 25, 0));
}

TEST_F(HitTests, MarginGrowsTheBoxByLocalLengthsOfViewPixels) {
    TObj* part = Child(root, 40, 20);
    // View scale 2: 3 view pixels are 1.5 local units beyond -20 .. 20 and -10 .. 10.
    struct Case {
        double vx, vy;
        bool hit;
    } cases[] = {{43, 0, true}, {43.2, 0, false}, {-43, 0, true}, {-43.2, 0, false},
                 {0, 23, true}, {0, 23.2, false}, {0, -23, true}, {0, -23.2, false}};
    for (const Case& c : cases) EXPECT_EQ(Hits(*part, root, 2, c.vx, c.vy, 3), c.hit) << c.vx << "," << c.vy;
}

TEST_F(HitTests, ClippedPartIsHitOnlyInsideItsParent) {
    TObj* parent = Child(root, 20, 20, 100, 0);
    TObj* part = Child(*parent, 60, 10);
    part->Clip = true;
    EXPECT_TRUE(Hits(*part, root, 1, 105, 0, 0));
    EXPECT_FALSE(Hits(*part, root, 1, 125, 0, 0));
    // The parent's half extents are tested in its own frame, turned with the part.
    part->SetScaleX(0.5);
    EXPECT_TRUE(Hits(*part, root, 1, 110, 0, 0));
    part->SetScaleX(1);

    fakes.sim.focus = part;
    EXPECT_TRUE(Hits(*part, root, 1, 125, 0, 0));
    fakes.sim.focus = parent;
    EXPECT_TRUE(Hits(*part, root, 1, 125, 0, 0));
    fakes.sim.focus = nullptr;
    part->Local = true;
    EXPECT_TRUE(Hits(*part, root, 1, 125, 0, 0));
    part->Local = false;
    // As the reference itself it is not clipped.
    EXPECT_TRUE(Hits(*part, *part, 1, 25, 0, 0));
}

TEST_F(HitTests, DistanceToBoxIsSquaredInViewPixels) {
    TObj* part = Child(root, 10, 10, 50, 0);
    TObjMatrix m;
    part->GetTransformedBounds(&root, 2, 2, &m);
    EXPECT_EQ(part->DistanceToBox(-8, 0, m), 36);  // 3 local units left at scale 2
    EXPECT_EQ(part->DistanceToBox(2, -3, m), 0);
    EXPECT_EQ(part->DistanceToBox(8, 9, m), 36 + 64);
}

TEST_F(HitTests, FrameIndexAndEdgeColourFollowTheMouseSettings) {
    const std::int32_t step[16] = {0, 1, 2, 3, 4, 6, 7, 9, 0, 0, 0, 0, 0, 0, 0, 0};
    TObj* part = Child(root, 10, 10);
    for (std::int32_t mode = 0; mode < 16; ++mode) {
        part->Settings.Bytes[6] = static_cast<std::uint8_t>(0x10 | mode);  // high nibble ignored
        EXPECT_EQ(SelectionFrameIndex(*part), 6 + step[mode]) << mode;
    }
    struct Case {
        std::uint8_t drag, mouse;
        std::uint32_t edge;
    } cases[] = {{2, 0, 0x0000FF}, {2, 1, 0xFF00FF}, {0, 0x10, 0xFF0000}, {0, 0, 0x000000}, {7, 0, 0x000000}};
    for (const Case& c : cases) {
        part->Settings.Bytes[6] = c.drag;
        part->Settings.Bytes[5] = c.mouse;
        TImg image = ViewImage(20);
        TObjMatrix m;
        const IntRect r = part->GetTransformedBounds(&root, 1, 1, &m);
        part->DrawSelectionRect(image, r, m, SelectionFrameIndex(*part), -2, 0, 0);
        // Thin frames of indexes 6..10 at twice 48; a transparent pixel takes the colour itself.
        const std::uint32_t alpha = SelectionFrameIndex(*part) <= 10 ? 96u : 48u;
        // Pixel -5 lies on the box edge (outside); the 2-pixel band is -4 (edge) and -3 (inside).
        EXPECT_EQ(At(image, -4, 0), alpha << 24 | c.edge) << int(c.drag) << "/" << int(c.mouse);
        EXPECT_EQ(At(image, -3, 0), alpha << 24 | 0xFFFFFF);
        EXPECT_EQ(At(image, -2, 0), 0u);
        EXPECT_EQ(At(image, -5, 0), 0u);
    }
}

TEST_F(HitTests, BlendWeighsThePixelsAlphaAgainstTheOpacity) {
    TObj* part = Child(root, 10, 10);
    TImg image = ViewImage(20, 0xFF204060);
    TObjMatrix m;
    const IntRect r = part->GetTransformedBounds(&root, 1, 1, &m);
    part->DrawSelectionRect(image, r, m, 5, -2, 0, 0);  // index 5: opacity 192, black edge
    const std::uint32_t ch = [](std::uint32_t v) { return (255 * v) / (255 + 192); }(0x40);
    EXPECT_EQ(At(image, -4, 0), 0xFF000000u | (0x20u * 255 / 447) << 16 | ch << 8 | (0x60u * 255 / 447));
    EXPECT_EQ(At(image, -3, 0), 0xFF000000u | ((0x20u * 255 + 192 * 255) / 447) << 16 |
                                    ((0x40u * 255 + 192 * 255) / 447) << 8 |
                                    ((0x60u * 255 + 192 * 255) / 447));
}

TEST_F(HitTests, GridFrameWithoutGridServicesLeavesPixelsAlone) {
    TObj* part = Child(root, 10, 10);
    TImg image = ViewImage(20);
    TObjMatrix m;
    const IntRect r = part->GetTransformedBounds(&root, 1, 1, &m);
    part->DrawSelectionRect(image, r, m, 11, -12, 0, 0);
    EXPECT_EQ(At(image, -4, 0), 0u);
}

TEST_F(HitTests, WithoutFocusPartThinFramesAroundPartAndVisibleChildren) {
    TObj* part = Child(root, 40, 40);
    Child(*part, 10, 10, 0, 0);
    TObj* faded = Child(*part, 6, 6, 12, 0);
    faded->SetAlpha(0);
    TImg image = ViewImage(60);
    std::int32_t hw = 99, hh = 99;
    const IntRect result = part->DrawSelectionFrame(&image, &root, 1, 1, hw, hh);
    EXPECT_EQ(result, (IntRect{-20, -20, 20, 20}));
    EXPECT_EQ(hw, -8);
    EXPECT_EQ(hh, -8);
    // The margin only widens the area visited: the 8-pixel band lies inside the part's box, its
    // outer half (local 16..19) in the edge colour and its inner half (12..15) white.
    EXPECT_EQ(At(image, -19, 0), 96u << 24);
    EXPECT_EQ(At(image, -13, 0), 96u << 24 | 0xFFFFFF);
    EXPECT_EQ(At(image, -11, 0), 0u);
    EXPECT_EQ(At(image, -20, 0), 0u);
    EXPECT_EQ(At(image, 0, -30), 0u);
    // The child's band fills its box (5 is less than 8); the faded child at 9 .. 15 has none.
    EXPECT_EQ(At(image, -4, 0), 96u << 24);
    EXPECT_EQ(At(image, 0, 0), 96u << 24 | 0xFFFFFF);
    EXPECT_EQ(At(image, 10, 0), 0u);
}

TEST_F(HitTests, FrameNeedsPlacementsUpToTheReference) {
    TObj* part = Child(root, 40, 40);
    TObj* inner = Child(*part, 10, 10);
    TImg image = ViewImage(60);
    std::int32_t hw = 0, hh = 0;
    part->RemovePlacementsOf(inner);
    EXPECT_EQ(inner->DrawSelectionFrame(&image, &root, 1, 1, hw, hh), IntRect{});
    TObj other{nullptr, "O", KindControl, 0};
    EXPECT_EQ(part->DrawSelectionFrame(&image, &other, 1, 1, hw, hh), IntRect{});
    for (std::int32_t y = -60; y < 60; ++y)
        for (std::int32_t x = -60; x < 60; ++x) ASSERT_EQ(At(image, x, y), 0u);
}

TEST_F(HitTests, HandlesShrinkOnSmallParts) {
    fakes.sim.focus = &root;
    TObj* part = Child(root, 40, 100);
    std::int32_t hw = 0, hh = 0;
    part->DrawSelectionFrame(nullptr, &root, 1, 1, hw, hh);
    TImg image = ViewImage(100);
    part->DrawSelectionFrame(&image, &root, 1, 1, hw, hh);
    EXPECT_EQ(hw, 0);  // 4 x 24 >= 40: (40 - 48) / 2 < 0
    EXPECT_EQ(hh, 24);
    part->Width = 70;  // (70 - 48) / 2
    part->DrawSelectionFrame(&image, &root, 1, 1, hw, hh);
    EXPECT_EQ(hw, 11);
}

TEST_F(HitTests, FrameWithHandles) {
    TObj* part = Child(root, 200, 200);
    TImg image = ViewImage(130);
    TObjMatrix m;
    part->GetTransformedBounds(&root, 1, 1, &m);
    part->DrawSelectionRect(image, IntRect{-124, -124, 124, 124}, m, 6, 24, 24, 24);
    const std::uint32_t white = 48u << 24 | 0xFFFFFF;
    const std::uint32_t black = 48u << 24;
    EXPECT_EQ(At(image, -110, -110), white);  // corner handle
    EXPECT_EQ(At(image, -100, -110), black);  // the box edge through the handle
    EXPECT_EQ(At(image, -110, 0), black);     // band along the edge, outside the handles
    EXPECT_EQ(At(image, 0, -50), black);      // the centre lines
    EXPECT_EQ(At(image, -50, -50), 0u);       // interior
    EXPECT_EQ(At(image, -124, 0), 0u);        // hs pixels out: beyond the frame
}

TEST_F(HitTests, OverlayModeKeysTheInterior) {
    struct Overlay final : TSelectionFrameServicesNone {
        bool OverlayMode() override { return true; }
        std::uint32_t OverlayKey() override { return 0x00010203; }
    } overlay;
    SetSelectionFrameServices(&overlay);
    TObj* part = Child(root, 200, 200);
    TImg image = ViewImage(130, 0x80000000);
    TObjMatrix m;
    part->GetTransformedBounds(&root, 1, 1, &m);
    part->DrawSelectionRect(image, IntRect{-124, -124, 124, 124}, m, 6, 24, 24, 24);
    SetSelectionFrameServices(nullptr);
    EXPECT_EQ(At(image, -50, -50), 0x80010203u);
}

}  // namespace
}  // namespace tallisk::test
