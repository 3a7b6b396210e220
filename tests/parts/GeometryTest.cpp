// Part frames, transforms up the tree, bounds, effective alpha and box changes, with the values the
// arithmetic worked out by hand gives.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "PartsTestSupport.h"
#include "common/Globals.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "parts/ObjRender.h"
#include "parts/Services.h"

namespace tallisk::test {
namespace geometry_test {

// Kind data that answers the geometry hooks from fields the test sets, and records resizes.
struct ShapeProbe final : TKindData {
    explicit ShapeProbe(TObj& owner) : TKindData(owner) {}
    IntRect outer{};
    // While false, GetOuterRect falls back to the base class, so setting outer alone has no
    // effect.
    bool hasOuter = false;
    TObj* penChild = nullptr;
    std::uint8_t penStyle = 0;
    // Kept call by call, so a test can count resizes or look at the last one; the shifts below are
    // summed instead.
    std::vector<IntRect> resized;
    double shiftedX = 0, shiftedY = 0;
    IntRect GetOuterRect() override { return hasOuter ? outer : TKindData::GetOuterRect(); }
    TObj* FindPenChild() override { return penChild; }
    std::uint8_t PenRecordFirstByte() const override { return penStyle; }
    void Resize(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, TObj*) override {
        resized.push_back({l, t, r, b});
    }
    void ShiftPoints(double dx, double dy) override {
        shiftedX += dx;
        shiftedY += dy;
    }
};

std::unique_ptr<TKindData> MakeProbe(TObj& owner) { return std::make_unique<ShapeProbe>(owner); }
// The cast is unchecked, so call this only for parts of the four kinds the fixture registers. A
// KindControl part such as root does not get a probe from it.
ShapeProbe& Probe(TObj& part) { return static_cast<ShapeProbe&>(*part.KindData); }

// Gives each test a bare root and registers the probe for four kinds before any child exists,
// because a part's kind data comes from the factory registered for its kind. Tests then build a
// small tree with Child, change fields or call setters, and compare the results with numbers
// worked out by hand.
class Geometry : public ::testing::Test {
protected:
    Geometry() {
        for (std::int32_t kind : {KindPen, KindDraw, KindText, KindExe}) RegisterKindData(kind, &MakeProbe);
    }
    ~Geometry() override {
        for (std::int32_t kind : {KindPen, KindDraw, KindText, KindExe}) UnregisterKindData(kind);
        // BoardRunning is a global that some tests set to 1; left set, it would change alpha and
        // bounds results in later tests.
        BoardRunning = 0;
    }
    PartsEnv env;
    TObj root{nullptr, "R", KindControl, 0};

    // Adds a part under parent, which takes it into its tree, so callers hold the pointer without
    // owning it. The position goes through SetX and SetY because they also update the part's
    // placement on page 0, which assigning the fields would not. Stored y points up: a y of 20
    // lands at -20 in the parent's drawing coordinates.
    TObj* Child(TObj& parent, std::int32_t kind, int w, int h, double x, double y) {
        TObj* part = new TObj(&parent, "p", kind, 0);
        part->Width = w;
        part->Height = h;
        part->SetX(x);
        part->SetY(y);
        return part;
    }
};

TEST_F(Geometry, BoxOfAnOddWidthPutsTheExtraPixelRight) {
    root.Width = 5;
    root.Height = 4;
    // Half of 5 truncates to 2, so x runs from -2 to 3, while the even height splits into -2 and
    // 2.
    EXPECT_EQ(root.GetTransformedBounds(&root, 1, 1, nullptr), (IntRect{-2, -2, 3, 2}));
    // w = trunc(5 * 1.5) = 7: -3 .. 4; a view scale Y of 0 follows the X one.
    EXPECT_EQ(root.GetTransformedBounds(&root, 1.5, 0, nullptr), (IntRect{-3, -3, 4, 3}));
    EXPECT_EQ(root.GetLocalRect(), (IntRect{-2, -2, 3, 2}));
}

TEST_F(Geometry, PointsGoUpByScaleRotationAndPosition) {
    TObj* turned = Child(root, KindControl, 10, 10, 0, 0);
    turned->SetAngle(std::numbers::pi / 2);
    double x = 1, y = 0;
    turned->PointsToAncestor(&root, &x, &y, 1);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, -1, 1e-12);  // above the centre: y points down

    TObj* placed = Child(root, KindControl, 10, 10, 10, 20);
    // PointsToAncestor changes the point in place, so it has to be reset before each use.
    x = y = 0;
    placed->PointsToAncestor(&root, &x, &y, 1);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, -20);
    EXPECT_EQ(placed->FindPlacement(0)->X, 10);
    EXPECT_EQ(placed->FindPlacement(0)->Y, 20);

    // Scale before rotation before position, level by level to the root.
    TObj* scaled = Child(root, KindControl, 10, 10, 10, 5);
    scaled->SetScaleX(2);
    scaled->SetScaleY(3);
    TObj* inner = Child(*scaled, KindControl, 4, 4, 3, 1);
    x = 1, y = 1;
    inner->PointsToAncestor(&root, &x, &y, 1);
    // A y of 1 moves up and is therefore subtracted. The point (1, 1) becomes (4, 0) in the scaled
    // part, (8, 0) after its scale and (18, -5) on the root.
    EXPECT_EQ(x, (1 + 3) * 2 + 10);
    EXPECT_EQ(y, (1 - 1) * 3 - 5);
}

TEST_F(Geometry, LockedScaleIgnoresTheParentsScale) {
    TObj* parent = Child(root, KindControl, 10, 10, 0, 0);
    parent->SetScaleX(2);
    TObj* locked = Child(*parent, KindControl, 4, 4, 0, 0);
    locked->ScaleX = 2;  // stored relative scale times the parent's factor
    locked->Lock = true;
    double xs[4], ys[4];
    EXPECT_FALSE(locked->CornersToAncestor(parent, xs, ys));
    // The corner lies 2 from the centre. The stored scale 2 is divided by the parent's 2, leaving
    // 1, so it stays at 2; going on to the root applies the parent's scale once and gives 4.
    EXPECT_EQ(xs[1], 2);
    EXPECT_TRUE(locked->CornersToAncestor(&root, xs, ys));
    EXPECT_EQ(xs[1], 4);
}

TEST_F(Geometry, MatrixOfAPlainPartIsATranslation) {
    TObj* part = Child(root, KindControl, 6, 4, 7, -3);
    TObjMatrix m;
    const IntRect r = part->GetTransformedBounds(&root, 1, 1, &m);
    EXPECT_EQ(r, (IntRect{4, 1, 10, 5}));
    // The first six numbers map view to local, the last six local to view, each as two rows of x
    // factor, y factor and offset. A y of -3 lies 3 below the centre, hence +3 forward and -3
    // back.
    const TObjMatrix expected{{1, 0, -7, 0, 1, -3, 1, 0, 7, 0, 1, 3}};
    EXPECT_EQ(m.m, expected.m);

    TObjMatrix self;
    part->GetTransformedBounds(part, 2, 4, &self);
    // With the part as its own reference, position drops out and only the view scales 2 and 4
    // remain, with their reciprocals in the inverse.
    const TObjMatrix own{{0.5, 0, 0, 0, 0.25, 0, 2, 0, 0, 0, 4, 0}};
    EXPECT_EQ(self.m, own.m);
}

TEST_F(Geometry, MatrixBetweenAPartAndAnAncestorOrTheRoot) {
    TObj* parent = Child(root, KindControl, 40, 40, 10, 5);
    parent->SetScaleX(2);
    parent->SetScaleY(2);
    TObj* part = Child(*parent, KindControl, 4, 2, 3, 1);
    TObjMatrix toRoot;
    const IntRect r = part->GetTransformedBounds(&root, 1, 1, &toRoot);
    // Origin: ((3, -1) * 2) + (10, -5) = (16, -7); the box doubles to 8 x 4.
    EXPECT_EQ(r, (IntRect{12, -9, 20, -5}));
    const double forward[6] = {2, 0, 16, 0, 2, -7};
    // Solves the forward rows: X = 2x + 16 gives x = 0.5X - 8, and Y = 2y - 7 gives y = 0.5Y +
    // 3.5.
    const double inverse[6] = {0.5, 0, -8, 0, 0.5, 3.5};
    for (int i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(toRoot.m[6 + i], forward[i]) << i;
        EXPECT_DOUBLE_EQ(toRoot.m[i], inverse[i]) << i;
    }
    TObjMatrix toParent;
    part->GetTransformedBounds(parent, 1, 1, &toParent);
    // The reference's own scale is not applied: the offset stays (3, -1) and the factor 1,
    // although the parent is scaled by 2.
    EXPECT_EQ(toParent.m[8], 3);
    EXPECT_EQ(toParent.m[11], -1);
    EXPECT_EQ(toParent.m[6], 1);

    // At view scale 2 everything doubles, offsets included.
    TObjMatrix zoomed;
    part->GetTransformedBounds(&root, 2, 2, &zoomed);
    EXPECT_DOUBLE_EQ(zoomed.m[6], 4);
    EXPECT_DOUBLE_EQ(zoomed.m[8], 32);
    EXPECT_DOUBLE_EQ(zoomed.m[0], 0.25);
}

TEST_F(Geometry, RotatedBoundsAndInverse) {
    // Half-pixel offsets keep the extremes off whole numbers, where rounding noise of the turn
    // would decide floor and ceiling.
    TObj* part = Child(root, KindControl, 10, 20, 5.5, 0.5);
    part->SetAngle(std::numbers::pi / 2);
    TObjMatrix m;
    // The quarter turn swaps the half extents 5 and 10. Around the centre (5.5, -0.5), x runs from
    // -4.5 to 15.5 and y from -5.5 to 4.5; rounding outwards gives the box.
    EXPECT_EQ(part->GetTransformedBounds(&root, 1, 1, &m), (IntRect{-5, -6, 16, 5}));
    // View (X, Y) -> local (-Y - 0.5, X - 5.5).
    EXPECT_NEAR(m.m[0], 0, 1e-12);
    EXPECT_NEAR(m.m[1], -1, 1e-12);
    EXPECT_NEAR(m.m[2], -0.5, 1e-12);
    EXPECT_NEAR(m.m[3], 1, 1e-12);
    EXPECT_NEAR(m.m[5], -5.5, 1e-12);
    // The view point 10 to the right of the centre is the middle of the part's lower side before
    // the turn, local (0, 10).
    EXPECT_NEAR(m.InverseX(15.5, -0.5), 0, 1e-12);
    EXPECT_NEAR(m.InverseY(15.5, -0.5), 10, 1e-12);
}

TEST_F(Geometry, DegenerateScaleGivesZeroInverseRows) {
    TObj* part = Child(root, KindControl, 10, 10, 0, 0);
    part->ScaleX = 1e-9;  // below what the setters allow: as a damaged record could hold
    TObjMatrix m;
    part->GetTransformedBounds(&root, 1, 1, &m);
    // The inverse half is zeroed instead of holding factors near 1e9.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m.m[i], 0) << i;
}

TEST_F(Geometry, BoundsOutsideInt32BecomeASmallBox) {
    TObj* part = Child(root, KindControl, 10000, 10000, 0, 0);
    // 10000 * 1e6 = 1e10 is beyond the int32 range, so the box cannot be stored as an IntRect.
    part->ScaleX = 1e6;
    EXPECT_EQ(part->GetTransformedBounds(&root, 1, 1, nullptr), (IntRect{-1, -1, 1, 1}));
}

TEST_F(Geometry, FiguresGrowByTheirPenLine) {
    TObj* figure = Child(root, KindDraw, 20, 10, 0, 0);
    TObj* pen = Child(*figure, KindPen, 32, 3, 0, 0);
    Probe(*figure).penChild = pen;
    // The margin is the pen's height 3, not its width 32: half extents 10 and 5 become 13 and 8.
    // Doubled to 6 below, they become 16 and 11.
    EXPECT_EQ(figure->GetTransformedBounds(&root, 1, 1, nullptr), (IntRect{-13, -8, 13, 8}));
    Probe(*pen).penStyle = 1;  // doubled margin
    EXPECT_EQ(figure->GetTransformedBounds(figure, 1, 1, nullptr), (IntRect{-16, -11, 16, 11}));
}

TEST_F(Geometry, TextsUseTheirOuterRectangle) {
    TObj* text = Child(root, KindText, 20, 10, 10, 0);
    Probe(*text).hasOuter = true;
    Probe(*text).outer = {-15, -5, 10, 8};
    // Only the outer rectangle counts, each axis times its own view scale; the 20 x 10 size would
    // have given -20 to 20 in x.
    EXPECT_EQ(text->GetTransformedBounds(text, 2, 1, nullptr), (IntRect{-30, -5, 20, 8}));
    TObjMatrix m;
    EXPECT_EQ(text->GetTransformedBounds(&root, 1, 1, &m), (IntRect{-5, -5, 20, 8}));
    // A translation that puts the local origin at the part's position.
    EXPECT_EQ(m.m[8], 10);
    EXPECT_EQ(m.m[11], 0);
    EXPECT_EQ(m.m[2], -10);
}

TEST_F(Geometry, BoundsWithChildren) {
    root.Width = 100;
    root.Height = 100;
    TObj* a = Child(root, KindControl, 20, 10, 30, 0);
    Child(*a, KindControl, 4, 4, 10, 0);  // at (40, 0) on the board
    TObj* local = Child(root, KindControl, 10, 10, -30, 0);
    local->Local = true;
    TObj* shown = Child(root, KindControl, 2, 2, 0, 30);
    shown->Local = true;
    shown->Clip = true;
    Child(root, KindPen, 32, 32, -40, -40);
    Child(root, KindControl, 200, 10, 49, 0);

    const IntRect children = root.GetBoundsWithChildren(&root, 1, 1, true, false);
    // Left and right come from the 200 wide child (49 - 100 and 49 + 100), the top from shown at y
    // = -30. The pen would have pushed the bottom to 56 and is left out. With the fourth argument
    // false, as in the next check, root's own -50 to 50 is added.
    EXPECT_EQ(children, (IntRect{-51, -31, 149, 5}));
    EXPECT_EQ(root.GetBoundsWithChildren(&root, 1, 1, false, false), (IntRect{-51, -50, 149, 50}));
    // Seen from a, its shown-only-with-parent children follow the same rule.
    EXPECT_EQ(a->GetBoundsWithChildren(a, 1, 1, true, false), (IntRect{8, -2, 12, 2}));
}

TEST_F(Geometry, BoundsWithChildrenSkipWhatWouldExceed10000) {
    root.Width = 100;
    root.Height = 100;
    Child(root, KindControl, 20, 10, 30, 0);
    Child(root, KindControl, 200, 10, 9990, 0);
    // The far child reaches from 9890 to 10090; together with root's box that is 10140 wide, so it
    // is skipped and the rest is kept.
    EXPECT_EQ(root.GetBoundsWithChildren(&root, 1, 1, false, false), (IntRect{-50, -50, 50, 50}));
    root.Width = 20000;
    // Now root's own 20000 wide box is over the limit. The result is that of a 16 x 16 box at the
    // centre joined with the near child's 20 to 40.
    EXPECT_EQ(root.GetBoundsWithChildren(&root, 1, 1, false, false), (IntRect{-8, -8, 40, 8}));
}

TEST_F(Geometry, BoundsOverAllPagesUseEachPlacement) {
    root.Width = 100;
    root.Height = 100;
    root.PageList.emplace_back();
    TObj* a = Child(root, KindControl, 10, 10, 0, 0);
    // Fields in order include the part, its alpha, then X and Y at the end, so page 1 shows a at
    // 30 while page 0 has it at 0.
    root.PageList[1].Placements.push_back(std::make_unique<TPlacement>(TPlacement{a, 255, -1, 30, 0}));
    TObj* clip = Child(root, KindControl, 2, 2, -20, 0);
    clip->Clip = true;
    // The right edge 35 comes from page 1 and the left edge -21 from the clip part on page 0.
    EXPECT_EQ(root.GetBoundsWithChildren(&root, 1, 1, true, true), (IntRect{-21, -5, 35, 5}));
    // Visiting the other pages must leave the part's current position as it was.
    EXPECT_EQ(a->X, 0);
    BoardRunning = 1;  // a clip part without Local is left out while running
    EXPECT_EQ(root.GetBoundsWithChildren(&root, 1, 1, true, true), (IntRect{-5, -5, 35, 5}));
}

TEST_F(Geometry, ContentRectIsAtLeastSixteen) {
    TObj* small = Child(root, KindControl, 4, 4, 0, 0);
    EXPECT_EQ(small->GetContentRect(false), (IntRect{-8, -8, 8, 8}));
    TObj* odd = Child(root, KindControl, 15, 15, 0, 0);
    // The box -7 to 8 is one pixel short of 16. Both sides move out by one, so an odd size ends at
    // 17, not 16.
    EXPECT_EQ(odd->GetContentRect(false), (IntRect{-8, -8, 9, 9}));
    Child(*small, KindControl, 4, 4, 20, 0);
    // The minimum is applied per axis after the children are joined: x from -2 to 22 is wide
    // enough, while the height of 4 grows to 16.
    EXPECT_EQ(small->GetContentRect(true), (IntRect{-2, -8, 22, 8}));
}

TEST_F(Geometry, EffectiveAlphaWhileEditing) {
    TObj* parent = Child(root, KindControl, 10, 10, 0, 0);
    parent->SetAlpha(128);
    TObj* local = Child(*parent, KindControl, 4, 4, 0, 0);
    local->Local = true;
    // 255 / 2 = 127 for Local, then 127 * 128 / 255 = 63.
    EXPECT_EQ(local->GetEffectiveAlpha(&root), 63);
    // The alpha of the reference itself is left out, so only the halving for Local remains.
    EXPECT_EQ(local->GetEffectiveAlpha(parent), 127);
    local->Clip = true;  // shown with its parent as the reference
    EXPECT_EQ(local->GetEffectiveAlpha(parent), 255);
}

// One object serves both interfaces. The grid flag answers both grid questions, so the tests
// switch them together, and a tool of -1 stands for none active.
struct RunFakes : TSimMainServicesNone, TDrawingModuleServicesNone {
    TObj* focus = nullptr;
    std::int32_t tool = -1;
    bool grid = false;
    TObj* FocusPart() override { return focus; }
    std::int32_t ActiveTool() override { return tool; }
    bool GridShown() override { return grid; }
    bool ShowHiddenWithGrid() override { return grid; }
};

TEST_F(Geometry, EffectiveAlphaWhileRunning) {
    RunFakes fakes;
    SetSimMainServices(&fakes);
    SetDrawingModuleServices(&fakes);
    BoardRunning = 1;
    TObj* parent = Child(root, KindControl, 10, 10, 0, 0);
    parent->SetAlpha(128);
    TObj* local = Child(*parent, KindControl, 4, 4, 0, 0);
    local->Local = true;
    EXPECT_EQ(local->GetEffectiveAlpha(&root), 0);
    fakes.tool = 3;  // scissors show hidden parts at half
    EXPECT_EQ(local->GetEffectiveAlpha(&root), 127 * 128 / 255);
    fakes.tool = -1;
    fakes.grid = true;
    EXPECT_EQ(local->GetEffectiveAlpha(&root), 63);
    fakes.grid = false;
    fakes.focus = parent;  // inside the focus part: 127, times the alphas up to it, then 224/256
    // Each step truncates, so the order matters: 127 * 128 / 255 = 63, then 63 * 224 / 256 = 55.
    EXPECT_EQ(local->GetEffectiveAlpha(&root), (127 * 128 / 255) * 224 / 256);
    // fakes is a local, so the global services must let go of it before the test returns. The
    // checks above are EXPECTs, which do not leave the function on failure.
    SetSimMainServices(nullptr);
    SetDrawingModuleServices(nullptr);
}

TEST_F(Geometry, SetBoundsRectMovesTheCentreAndKeepsChildren) {
    root.Width = 200;
    root.Height = 200;
    TObj* part = Child(root, KindExe, 40, 20, 0, 0);
    part->PageList.emplace_back();
    TObj* kid = Child(*part, KindControl, 4, 4, 5, 0);
    part->PageList[1].Placements.push_back(std::make_unique<TPlacement>(TPlacement{kid, 255, -1, 7, 0}));
    // The rectangle is given in the part's own frame. Its size is still 40 x 20 but its centre is
    // (10, 0), so the part moves by 10 and its children by -10 on each page: 5 becomes -5 and 7
    // becomes -3.
    part->SetBoundsRect(-10, -10, 30, 10, nullptr);
    EXPECT_EQ(part->X, 10);
    EXPECT_EQ(part->Y, 0);
    EXPECT_EQ(part->FindPlacement(0)->X, 10);
    EXPECT_EQ(part->Width, 40);
    EXPECT_EQ(kid->X, -5);
    EXPECT_EQ(kid->FindPlacement(0)->X, -5);
    EXPECT_EQ(kid->FindPlacement(1)->X, -3);
    ASSERT_EQ(Probe(*part).resized.size(), 1u);
    EXPECT_EQ(Probe(*part).resized[0], (IntRect{-10, -10, 30, 10}));
    // The kid stays where it was on the board.
    double x = 0, y = 0;
    kid->PointsToAncestor(&root, &x, &y, 1);
    EXPECT_EQ(x, 5);
}

TEST_F(Geometry, SetBoundsRectMovesInTheRotatedFrame) {
    root.Width = 200;
    root.Height = 200;
    TObj* part = Child(root, KindControl, 40, 20, 0, 0);
    part->SetAngle(std::numbers::pi / 2);
    part->SetBoundsRect(-10, -10, 30, 10, nullptr);
    EXPECT_NEAR(part->X, 0, 1e-9);
    // The centre moves by (10, 0) in the part's frame; the quarter turn makes that 10 upwards in
    // the parent, which is +10 in Y.
    EXPECT_NEAR(part->Y, 10, 1e-9);
}

struct BoundsCase {
    const char* what;
    std::int32_t kind;
    IntRect asked;
    IntRect box;  // resulting width and height as a box around the new centre
    double x, y;  // the part's new position
};

TEST_F(Geometry, SetBoundsRectEdgeRectangles) {
    root.Width = 30000;
    root.Height = 30000;
    // A side of zero length grows by one pixel both ways, so 5 to 5 becomes 4 to 6. Reversed edges
    // are swapped. Too wide a box is cut to 10000 around its own centre: 0 to 20000 keeps centre
    // 10000 and becomes 5000 to 15000.
    const BoundsCase cases[] = {
        {"one pixel wide", KindControl, {5, 0, 5, 10}, {4, 0, 6, 10}, 5, -5},
        {"zero high", KindControl, {0, 3, 10, 3}, {0, 2, 10, 4}, 5, -3},
        {"reversed", KindControl, {10, 10, 0, 0}, {0, 0, 10, 10}, 5, -5},
        {"sound parts keep 32 x 32", KindSound, {-100, -100, 100, 100}, {-16, -16, 16, 16}, 0, 0},
        {"wider than 10000", KindControl, {0, 0, 20000, 10}, {5000, 0, 15000, 10}, 10000, -5},
        {"reversed and wide", KindControl, {20000, 0, 0, 10}, {5000, 0, 15000, 10}, 10000, -5},
    };
    for (const auto& c : cases) {
        // A new part at the origin for each case keeps one case's move out of the next.
        TObj* part = Child(root, c.kind, 40, 20, 0, 0);
        part->SetBoundsRect(c.asked.left, c.asked.top, c.asked.right, c.asked.bottom, nullptr);
        EXPECT_EQ(part->Width, c.box.right - c.box.left) << c.what;
        EXPECT_EQ(part->Height, c.box.bottom - c.box.top) << c.what;
        EXPECT_EQ(part->X, c.x) << c.what;
        EXPECT_EQ(part->Y, c.y) << c.what;
    }
}

TEST_F(Geometry, FiguresShiftTheirPoints) {
    TObj* figure = Child(root, KindDraw, 40, 20, 0, 0);
    figure->SetBoundsRect(-10, -4, 30, 20, nullptr);
    // The rectangle's centre (10, 8), with y down, is handed to ShiftPoints. A figure gets this
    // call in place of Resize.
    EXPECT_EQ(Probe(*figure).shiftedX, 10);
    EXPECT_EQ(Probe(*figure).shiftedY, 8);
    EXPECT_TRUE(Probe(*figure).resized.empty());
}

TEST_F(Geometry, SizeChanges) {
    TObj* part = Child(root, KindExe, 40, 20, 3, 4);
    part->SetSize(5, 4, nullptr);
    EXPECT_EQ(part->Width, 5);
    EXPECT_EQ(part->Height, 4);
    EXPECT_EQ(part->X, 3);

    part->SetSizeInPlace(30, 10, nullptr);
    EXPECT_EQ(part->Width, 30);
    // The kind data receives the new size as a box around the part's own centre.
    EXPECT_EQ(Probe(*part).resized.back(), (IntRect{-15, -5, 15, 5}));

    part->FitSizeToRect(100, 100, 150, 130, nullptr);
    EXPECT_EQ(part->Width, 50);
    EXPECT_EQ(part->Height, 30);
    // Only the rectangle's size is used; its place at 100, 100 does not move the part.
    EXPECT_EQ(part->X, 3);
    part->FitSizeToRect(0, 0, 10, 0, nullptr);  // 0 high: nothing
    EXPECT_EQ(part->Width, 50);
    part->FitSizeToRect(0, 0, 30000, 10, nullptr);
    EXPECT_EQ(part->Width, 10000);
}

TEST_F(Geometry, TransformAtAPagePosition) {
    root.PageList.emplace_back();
    TObj* part = Child(root, KindControl, 4, 4, 0, 0);
    root.PageList[1].Placements.push_back(
        std::make_unique<TPlacement>(TPlacement{part, 0, -1, 100, 0, 2, 2}));
    TObjMatrix m;
    double sx, sy, angle;
    std::int32_t alpha;
    // Page position 0.5 lies halfway between pages 0 and 1, so x goes from 0 to 100 and gives 50,
    // and the scale from 1 to 2 gives 1.5.
    part->ComputeTransformMatrix(&root, 0.5, m, sx, sy, angle, alpha);
    EXPECT_DOUBLE_EQ(m.m[8], 50);
    EXPECT_DOUBLE_EQ(m.m[6], 1.5);
    EXPECT_DOUBLE_EQ(sx, 1.5);
    // trunc((255 * 127.5 + 127) / 255) = 127.
    EXPECT_EQ(alpha, 127);
    EXPECT_EQ(part->X, 0);  // the part itself is not moved

    // No placement on the page asked: the identity, outputs untouched.
    root.PageList.emplace_back();
    part->ComputeTransformMatrix(&root, 2, m, sx, sy, angle, alpha);
    EXPECT_EQ(m.m, TObjMatrix::Identity().m);
    // The first call had left 127 in alpha and 1.5 in sx; after this one they read 255 and 1.
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(sx, 1);
}

}  // namespace geometry_test
}  // namespace tallisk::test
