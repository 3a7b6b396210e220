// Setters and page positions as far as the part's lifecycle uses them.
#include <gtest/gtest.h>

#include "PartsTestSupport.h"
#include "parts/Obj.h"

namespace tallisk::test {
namespace {

// Checks how SetPagePos limits a position and blends a child's values between two pages, and how
// the child's own setters write back into placements. The tests build small trees by hand, move
// the root to a position and compare the child with its stored placements.
class PagePosition : public ::testing::Test {
protected:
    PartsEnv env;
};

TEST_F(PagePosition, SettingAPagePositionClampsIt) {
    TObj root(nullptr, "R", 5, 0);
    root.PageList.resize(2);
    root.SetPagePos(2.5);
    // Just below the page count, so the whole part is still the valid page 1.
    EXPECT_DOUBLE_EQ(root.PagePos, 2 - 1e-8);
    EXPECT_EQ(root.CurPage, 1);
    root.SetPagePos(-3);
    EXPECT_EQ(root.PagePos, 0);
    root.Settings.StepAnim() = 1;
    root.SetPagePos(1.7);
    EXPECT_EQ(root.PagePos, 1);
}

TEST_F(PagePosition, ChildrenMoveBetweenTheirPlacements) {
    TObj root(nullptr, "R", 5, 0);
    root.PageList.resize(2);
    TObj* child = new TObj(&root, "c", 5, 0);
    root.PageList[1].Placements.push_back(std::make_unique<TPlacement>(TPlacement{child, 0, -1, 100}));
    root.SetPagePos(0.25);
    EXPECT_DOUBLE_EQ(child->X, 25);
    // A quarter of the way from 255 to 0 leaves 191.25, stored as 191.
    EXPECT_EQ(child->Alpha, 191);
    root.SetPagePos(1);
    EXPECT_EQ(child->X, 100);
    EXPECT_EQ(child->Alpha, 0);
}

TEST_F(PagePosition, ValueSetBetweenPagesGoesToTheNearerPlacement) {
    TObj root(nullptr, "R", 5, 0);
    root.PageList.resize(4);
    TObj* child = new TObj(&root, "c", 5, 2);
    root.PageList[3].Placements.push_back(std::make_unique<TPlacement>(TPlacement{child, 255, -1, 30}));
    root.SetPagePos(2.25);
    child->SetX(10);
    // Position 2.25 shows 0.75 of page 2 and 0.25 of page 3, so page 2 must hold 3.33 for the
    // blend to give 10.
    EXPECT_DOUBLE_EQ(child->FindPlacement(2)->X, (10 - 0.25 * 30) / 0.75);
    EXPECT_EQ(child->FindPlacement(3)->X, 30);
}

TEST_F(PagePosition, SettersLimitScalesAndAlpha) {
    TObj root(nullptr, "R", 5, 0);
    TObj* child = new TObj(&root, "c", 5, 0);
    child->SetScaleX(0);
    // Zero becomes a tiny scale, so the stored scale is never 0 here.
    EXPECT_EQ(child->ScaleX, 1e-8);
    child->SetScaleX(-20000);
    EXPECT_EQ(child->ScaleX, -10000);
    EXPECT_EQ(child->FindPlacement(0)->ScaleX, -10000);
    child->SetAlpha(-300);
    EXPECT_EQ(child->Alpha, 255);
    child->DirtyFlags = 0;
    child->SetX(child->X);
    EXPECT_EQ(child->DirtyFlags, 0);
}

TEST_F(PagePosition, MovingWithoutAPlacementMarksItPending) {
    TObj root(nullptr, "R", 5, 0);
    root.PageList.resize(2);
    // The child is placed on page 1 only, while the root shows page 0.
    TObj* child = new TObj(&root, "c", 5, 1);
    child->SetAlpha(10);
    EXPECT_EQ(child->StateWord & TObj::StatePlacementPending, 0);
    child->SetX(5);
    EXPECT_NE(child->StateWord & TObj::StatePlacementPending, 0);
}

}  // namespace
}  // namespace tallisk::test
