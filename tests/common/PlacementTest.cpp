#include <gtest/gtest.h>

#include <vector>

#include "common/Placement.h"
#include "platform/headless/HeadlessScreen.h"

namespace tallisk::test {
namespace {

const ScreenRect kWork{0, 0, 1920, 1040};

TEST(DialogPlacementTest, OpensCentredOnTheCursorWhenItsCellsAreFree) {
    EXPECT_EQ(ComputeDialogPlacement(kWork, {500, 400}, 0, 0, 300, 200, {}), (ScreenPoint{350, 300}));
    // The shift moves the desired centre.
    EXPECT_EQ(ComputeDialogPlacement(kWork, {500, 400}, 40, -20, 300, 200, {}), (ScreenPoint{390, 280}));
    // A second monitor left of the primary one.
    const ScreenRect left{-1280, 0, 0, 1024};
    EXPECT_EQ(ComputeDialogPlacement(left, {-600, 500}, 0, 0, 301, 201, {}), (ScreenPoint{-750, 400}));
}

TEST(DialogPlacementTest, NearTheEdgeMovesToTheNearestFittingCellThenInsideTheMargin) {
    // Desired (1750, 300): 19 × 13 cells fit from column 101 at most, 8 columns away.  Rows 14 to
    // 18 are all at a truncated distance of 8; the first in scan order (row 14) wins.  The cell
    // corner (1616, 224) then moves left to keep 8 pixels from the right edge.
    EXPECT_EQ(ComputeDialogPlacement(kWork, {1900, 400}, 0, 0, 300, 200, {}), (ScreenPoint{1612, 224}));
    // Cursor in the bottom-right corner.
    EXPECT_EQ(ComputeDialogPlacement(kWork, {1919, 1039}, 0, 0, 160, 160, {}), (ScreenPoint{1752, 872}));
}

TEST(DialogPlacementTest, SmallTopmostWindowUnderTheCursorPushesTheDialogToTheNearestFreeCorner) {
    // Desired (860, 470), 13 × 7 cells from column 53, row 29; the window blocks columns 56..62
    // and rows 30..34.  Free blocks at distance 6 start at row 23; the first in scan order is
    // column 50 (a = 3, b = 6, trunc(6.7) = 6).
    const std::vector<ScreenRect> topmost = {{900, 480, 1000, 560}};
    const ScreenPoint p = ComputeDialogPlacement(kWork, {960, 520}, 0, 0, 200, 100, topmost);
    EXPECT_EQ(p, (ScreenPoint{800, 368}));
    EXPECT_LE(p.y + 100, 480);  // clear of the window
}

TEST(DialogPlacementTest, TopmostWindowsOfHalfTheWorkAreaOrMoreBlockNothing) {
    const std::vector<std::vector<ScreenRect>> large = {
        {{0, 0, 1920, 1040}},  // full screen
        {{0, 0, 960, 1040}},   // exactly half
    };
    for (const auto& windows : large)
        EXPECT_EQ(ComputeDialogPlacement(kWork, {500, 400}, 0, 0, 300, 200, windows),
                  (ScreenPoint{350, 300}));
    // Just under half blocks its cells.
    const std::vector<ScreenRect> under = {{0, 0, 959, 1040}};
    EXPECT_NE(ComputeDialogPlacement(kWork, {500, 400}, 0, 0, 300, 200, under), (ScreenPoint{350, 300}));
}

TEST(DialogPlacementTest, DialogLargerThanTheWorkAreaKeepsItsLeftAndTopEdgesInside) {
    EXPECT_EQ(ComputeDialogPlacement(kWork, {960, 520}, 0, 0, 2000, 1200, {}), (ScreenPoint{8, 8}));
    const ScreenRect second{1920, 30, 3200, 1024};
    EXPECT_EQ(ComputeDialogPlacement(second, {2500, 500}, 0, 0, 1400, 1100, {}), (ScreenPoint{1928, 38}));
}

TEST(DialogPlacementTest, CoveredEverywhereLeavesTheDesiredPlaceWithinTheMargin) {
    // Two windows just under half the area each leave no free block of this height.
    const std::vector<ScreenRect> topmost = {{0, 0, 1920, 500}, {0, 540, 1920, 1040}};
    EXPECT_EQ(ComputeDialogPlacement(kWork, {500, 1030}, 0, 0, 300, 200, topmost), (ScreenPoint{350, 832}));
}

class PlacedForm final : public PlacedDialog {
public:
    PlacedForm(int w, int h) : width(w), height(h) {}
    int Width() const override { return width; }
    int Height() const override { return height; }
    void SetPosition(int l, int t) override { left = l, top = t; }
    int width, height;
    int left = -1, top = -1;
};

TEST(PlaceDialogTest, UsesTheScreensCursorMonitorAndTopmostWindows) {
    platform::ScopedHeadlessScreen headless;
    headless.screen.monitors = {{{0, 0, 1920, 1080}, kWork}, {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1000}}};
    headless.screen.cursor = {960, 520};
    headless.screen.topmost = {{7, "ﾂｰﾙ", {900, 480, 1000, 560}}};
    PlacedForm form(200, 100);
    PlaceDialog(form);
    EXPECT_EQ(form.left, 800);
    EXPECT_EQ(form.top, 368);

    // The main window reports the second monitor.
    SetMainMonitorSource([](ScreenRect* full, ScreenRect* work) {
        if (full) *full = {1920, 0, 3200, 1024};
        if (work) *work = {1920, 0, 3200, 1000};
        return true;
    });
    headless.screen.topmost.clear();
    PlaceDialogAt(form, 0, 0);
    // The cursor lies left of that monitor: the first column, 67 cells away; rows 18..40 all
    // truncate to that distance and the first wins.  Then 8 pixels inside.
    EXPECT_EQ(form.left, 1928);
    EXPECT_EQ(form.top, 288);
    SetMainMonitorSource(nullptr);
}

TEST(PlaceDialogTest, WithoutAnyMonitorTheDialogIsCentredOnTheCursor) {
    platform::ScopedHeadlessScreen headless;
    headless.screen.cursor = {100, 50};
    PlacedForm form(300, 200);
    PlaceDialogAt(form, 10, 0);
    EXPECT_EQ(form.left, -40);
    EXPECT_EQ(form.top, -50);
}

TEST(AdjustWindowPosChangingTest, SizeStaysBetweenTheMinimumAndThePrimaryWorkArea) {
    WindowPosChange change{50, 5000, true};
    AdjustWindowPosChanging(change, 120, 80, kWork, {});
    EXPECT_EQ(change.Width, 120);
    EXPECT_EQ(change.Height, 1040);
}

TEST(AdjustWindowPosChangingTest, StackingIsKeptOnlyUnderTheDialogOrHintTheUserWorksIn) {
    StackingFacts base;
    base.FormStayOnTop = true;
    base.ApplicationActive = true;
    base.ActiveWindowExists = true;
    base.FocusExists = true;
    base.ActiveIsHintWindow = true;
    const auto keeps = [](const StackingFacts& facts) {
        WindowPosChange change{100, 100, false};
        AdjustWindowPosChanging(change, 0, 0, kWork, facts);
        return change.NoZOrder;
    };
    EXPECT_TRUE(keeps(base));
    StackingFacts sibling = base;
    sibling.ActiveIsHintWindow = false;
    sibling.ActiveIsSiblingToolForm = true;
    EXPECT_TRUE(keeps(sibling));

    StackingFacts other = base;
    other.ActiveIsHintWindow = false;
    EXPECT_FALSE(keeps(other));
    for (auto change :
         {&StackingFacts::FormStayOnTop, &StackingFacts::ApplicationActive,
          &StackingFacts::ActiveWindowExists, &StackingFacts::FocusExists, &StackingFacts::ActiveEnabled}) {
        StackingFacts facts = base;
        facts.*change = false;
        EXPECT_FALSE(keeps(facts));
    }
    for (auto change : {&StackingFacts::ActiveIsThisForm, &StackingFacts::ActiveInOtherProcess}) {
        StackingFacts facts = base;
        facts.*change = true;
        EXPECT_FALSE(keeps(facts));
    }
}

}  // namespace
}  // namespace tallisk::test
