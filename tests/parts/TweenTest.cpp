// Page positions: applying them to the children, tweening, effect words, times and visibility.
#include <gtest/gtest.h>

#include <tuple>

#include "PartsTestSupport.h"
#include "ServiceFakes.h"
#include "parts/ObjData.h"

namespace tallisk::test {
namespace {

// Builds a two-page parent whose child moves from X 0, opaque, on page 0 to X 100, fully
// transparent, on page 1. Expected values below are blends of these two.
class Tween : public ::testing::Test {
protected:
    // The pages must exist before Place indexes them. Creating the child on page 0 already gives
    // it a placement there, so only page 1 is added by hand.
    Tween() {
        parent = new TObj(&root, "p", 5, 0);
        parent->PageList.resize(2);
        child = new TObj(parent, "c", 5, 0);
        Place(1, child, 100, 0);
    }
    // The page owns the placement; the returned pointer lets a test change further fields, such as
    // PagePos, and is valid while the page keeps it.
    TPlacement* Place(std::int32_t page, TObj* part, double x, std::int16_t alpha) {
        auto placement = std::make_unique<TPlacement>();
        placement->Child = part;
        placement->X = x;
        placement->Alpha = alpha;
        TPlacement* raw = placement.get();
        parent->PageList[static_cast<std::size_t>(page)].Placements.push_back(std::move(placement));
        return raw;
    }

    // The environment and fakes come before root, so they still exist while the part tree is
    // destroyed.
    PartsEnv env;
    Fakes fakes;
    TObj root{nullptr, "R", 5, 0};
    TObj* parent;
    TObj* child;
};

TEST_F(Tween, ChildrenMoveAndFadeBetweenPlacements) {
    // Events reach the fake machine through handlers, so the test adds one for X (2) and one for
    // alpha (4).
    AddHandler(*child, 2, root);
    AddHandler(*child, 4, root);
    parent->SetPagePos(0.25);
    // A quarter of the way from 0 to 100. Alpha is 0.75 * 255 = 191.25, shown as 191.
    EXPECT_DOUBLE_EQ(child->X, 25);
    EXPECT_EQ(child->Alpha, 191);
    EXPECT_EQ(fakes.machine.EventsOf(child), (std::vector<std::int32_t>{2, 4}));
    EXPECT_EQ(child->PageSwitchBits, 0x05);
}

TEST_F(Tween, ValuesSetBetweenPagesAreSolvedIntoTheNearerPage) {
    parent->SetPagePos(0.25);
    child->SetX(50);
    // Page 0 is nearer, so its X is solved from 0.75 * x + 0.25 * 100 = 50, which gives 33.33.
    // Page 1 keeps its value.
    EXPECT_NEAR(child->FindPlacement(0)->X, 33.3333333333, 1e-9);
    EXPECT_EQ(child->FindPlacement(1)->X, 100);
    // Page 0 is put back so that the second half starts from the original values. At 0.75 page 1
    // is nearer: 0.75 * x = 50 gives 66.67.
    child->FindPlacement(0)->X = 0;
    parent->SetPagePos(0.75);
    child->SetX(50);
    EXPECT_NEAR(child->FindPlacement(1)->X, 66.6666666667, 1e-9);
    EXPECT_EQ(child->FindPlacement(0)->X, 0);
}

TEST_F(Tween, OnlyTheShownBoardReportsTweenedValuesToRecorders) {
    parent->SetPagePos(0.5);
    EXPECT_TRUE(fakes.hub.Named("placement").empty());
    // From here the parent is the board in the window, so the next move is reported. The old X of
    // 50 comes from the earlier, unreported move to 0.5.
    fakes.window.board = parent;
    parent->SetPagePos(0.25);
    const auto reports = fakes.hub.Named("placement");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].code, 2);
    EXPECT_EQ(reports[0].oldNumber, 50);
    EXPECT_EQ(reports[1].code, 4);
    // The fake window outlives the tree, so it must not keep pointing at the parent.
    fakes.window.board = nullptr;
}

TEST_F(Tween, PageChangeTakesThePlacementAndMarksAppearingChildren) {
    TObj* onlyFirst = new TObj(parent, "f", 5, 0);
    TObj* onlySecond = new TObj(parent, "s", 5, 1);
    AddHandler(*parent, 1, root);
    AddHandler(*parent, 15, root);
    // Creating parts leaves flags set. They are cleared so that what is found afterwards comes
    // from the page change alone.
    onlyFirst->DirtyFlags = onlySecond->DirtyFlags = child->DirtyFlags = 0;
    parent->SetPagePos(1);
    EXPECT_EQ(parent->CurPage, 1);
    EXPECT_EQ(child->X, 100);
    EXPECT_EQ(child->Alpha, 0);
    // The child that disappears gets the same flags as the one that appears.
    EXPECT_EQ(onlyFirst->DirtyFlags, 0x73);
    EXPECT_EQ(onlySecond->DirtyFlags, 0x73);
    EXPECT_EQ(fakes.machine.EventsOf(parent), (std::vector<std::int32_t>{1, 15}));
}

TEST_F(Tween, APendingChildStoresItsValuesFirst) {
    TObj* late = new TObj(parent, "l", 5, 1);
    late->SetX(7);
    // The part belongs to page 1 while page 0 is current, so its new X waits under this flag. The
    // page change stores it in the placement before reading placements; the other way round, the 7
    // would be overwritten.
    EXPECT_NE(late->StateWord & TObj::StatePlacementPending, 0);
    parent->SetPagePos(1);
    EXPECT_EQ(late->StateWord & TObj::StatePlacementPending, 0);
    EXPECT_EQ(late->FindPlacement(1)->X, 7);
    EXPECT_EQ(late->X, 7);
}

TEST_F(Tween, ChildrenThatRunTheirOwnPagesKeepTheirPosition) {
    child->PageList.resize(3);
    TObj* recording = new TObj(parent, "r", KindRecording, 0);
    // A placement can also carry the page position its child should take. A recording ignores it
    // throughout this test.
    Place(1, recording, 0, 255)->PagePos = 1;
    child->FindPlacement(1)->PagePos = 2;
    // While its own animation runs, the child is not moved to the position in the placement.
    child->Settings.AnimRunning() = 1;
    parent->SetPagePos(1);
    EXPECT_EQ(child->PagePos, 0);
    EXPECT_EQ(recording->PagePos, 0);
    child->Settings.AnimRunning() = 0;
    // Going back and forward applies the page 1 placement again, now that the animation is
    // stopped.
    parent->SetPagePos(0);
    parent->SetPagePos(1);
    EXPECT_EQ(child->PagePos, 2);
    EXPECT_EQ(child->CurPage, 2);
    EXPECT_EQ(recording->PagePos, 0);
}

TEST_F(Tween, AChildMissingOnTheNextPageKeepsOrFades) {
    TObj* alone = new TObj(parent, "a", 5, 0);
    alone->X = 9;
    // X was set directly, and this stores it in the placement on page 0.
    alone->ApplyX(false, nullptr);
    parent->SetPagePos(0.5);
    EXPECT_EQ(alone->X, 9);
    EXPECT_EQ(alone->Alpha, 255);
    // SetPagePos left this child as it was, since page 1 has no placement to blend with.
    // ApplyPlacement treats the missing side as transparent and fades it.
    alone->ApplyPlacement(nullptr);
    EXPECT_EQ(alone->Alpha, 128);  // trunc(0.5 * 255 + 0.5)
    EXPECT_EQ(alone->X, 9);
    // The fade is shown, not kept: the page's own placement stays opaque.
    EXPECT_EQ(alone->FindPlacement(0)->Alpha, 255);
    EXPECT_EQ(alone->FindPlacement(0)->X, 9);
    const auto reports = fakes.hub.Named("property");
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().code, 4);
}

TEST_F(Tween, PlacementsAreTakenBackWithTheLinkedSetters) {
    parent->SetPagePos(0.5);
    // The fields are written directly, so the setters do not solve these values into the
    // placements. ApplyPlacement then has something to restore.
    child->X = 0;
    child->Alpha = 255;
    fakes.hub.calls.clear();
    child->ApplyPlacement(&root);
    EXPECT_EQ(child->X, 50);
    EXPECT_EQ(child->Alpha, 128);
    // The blend is shown, not solved back into either page (which rounds the alpha to 1).
    for (const auto& [page, x, alpha] : {std::tuple{0, 0.0, 255}, std::tuple{1, 100.0, 0}}) {
        // Solving the shown 128 back into page 1 would give (128 - 127.5) / 0.5 = 1 instead of 0.
        EXPECT_EQ(child->FindPlacement(page)->X, x) << "page " << page;
        EXPECT_EQ(child->FindPlacement(page)->Alpha, alpha) << "page " << page;
    }
    const auto reports = fakes.hub.Named("property");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].code, 2);
    EXPECT_EQ(reports[0].source, &root);
    EXPECT_EQ(reports[1].code, 4);
}

TEST_F(Tween, ChangePagePosReportsThePreviousPosition) {
    AddHandler(*parent, 1, root);
    AddHandler(*parent, 15, root);
    // Position 0.5 is still on page 0, so only the position event (1) fires. The page event (15)
    // follows when the position reaches 1.
    parent->ChangePagePos(&root, 1, 0.5);
    EXPECT_EQ(parent->TargetPage(), 1);
    EXPECT_EQ(parent->Settings.GlideStart(), 0.5);
    EXPECT_EQ(fakes.machine.EventsOf(parent), (std::vector<std::int32_t>{1}));
    auto reports = fakes.hub.Named("property");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, 131);
    EXPECT_EQ(reports[0].oldNumber, 0);
    EXPECT_EQ(reports[0].source, &root);
    // The position is unchanged, so neither a report nor an event is added.
    parent->ChangePagePos(nullptr, -1, 0.5);
    EXPECT_EQ(fakes.hub.Named("property").size(), 1u);
    parent->ChangePagePos(nullptr, -1, 1);
    EXPECT_EQ(fakes.machine.EventsOf(parent), (std::vector<std::int32_t>{1, 1, 15}));
}

TEST_F(Tween, PageNameChangeFromAScript) {
    AddHandler(*parent, 15, root);
    const std::string same = parent->GetPageName(0);
    // The second argument is the name before the change. If it equals the current name nothing
    // happened, so nothing is reported; otherwise the report carries the old name.
    parent->SetPageNameFrom(nullptr, &same);
    EXPECT_TRUE(fakes.hub.calls.empty());
    const std::string old = "before";
    parent->SetPageNameFrom(nullptr, &old);
    const auto reports = fakes.hub.Named("property");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, 15);
    EXPECT_EQ(reports[0].text, "before");
    EXPECT_EQ(fakes.machine.EventsOf(parent), (std::vector<std::int32_t>{15}));
}

TEST_F(Tween, EffectProgressRunsOverTheEffectTime) {
    parent->PageTimes = std::vector<std::int32_t>{10000, 10000};
    parent->PageEffects = std::vector<std::int32_t>{0x40004, 0x40010};
    struct Case {
        double pos;
        double progress;
    };
    // Page 0 runs its effect in the last tenth: 0.9 gives 0 and 0.95 gives 0.05 / 0.1 = 0.5. On
    // page 1 progress equals the fraction of the position, so 1.25 gives 0.25.
    for (const Case& c : {Case{0.5, 0}, Case{0.9, 0}, Case{0.95, 0.5}, Case{1.25, 0.25}}) {
        parent->PagePos = c.pos;
        parent->CurPage = static_cast<std::int32_t>(c.pos);
        EXPECT_NEAR(parent->GetEffectProgress(), c.progress, 1e-9) << c.pos;
    }
    // With a page time of zero there is nothing to divide by, and progress is 0.
    parent->PageTimes = std::vector<std::int32_t>{0, 0};
    parent->PagePos = 0.95;
    parent->CurPage = 0;
    EXPECT_EQ(parent->GetEffectProgress(), 0);
}

TEST_F(Tween, EffectWordsPerPageAndByDefault) {
    TObj* single = new TObj(&root, "s", 5, 0);
    single->PageEffects = std::vector<std::int32_t>{5};
    // A part with one page keeps its effect as the default, and the list per page is dropped.
    single->SetPageAnimEffect(0, 0x20008);
    EXPECT_FALSE(single->PageEffects);
    EXPECT_EQ(single->Settings.DefaultEffect(), 0x20008);
    EXPECT_EQ(single->GetAnimEffect(), 0x20008);

    // With two pages a list is created, and page 0, which was not set, is filled with 0x40000.
    parent->SetPageAnimEffect(1, 0x30004);
    EXPECT_EQ(*parent->PageEffects, (std::vector<std::int32_t>{0x40000, 0x30004}));
    EXPECT_EQ(parent->GetPageAnimEffect(1), 0x30004);
    EXPECT_EQ(parent->GetPageAnimEffect(-1), 0x40000);

    parent->SetPageAnimEffectFrom(0x10001, &root, -1);
    const auto reports = fakes.hub.Named("property");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, 97);
    EXPECT_EQ(reports[0].oldInt, 0x40000);
    EXPECT_EQ(reports[0].page, 0);
    // Page -1 was taken as page 0 above, so this sets the same word again and adds no report.
    parent->SetPageAnimEffectFrom(0x10001, &root, 0);
    EXPECT_EQ(fakes.hub.Named("property").size(), 1u);
}

TEST_F(Tween, ActiveEffectDependsOnKindAndMode) {
    TObj* image = new TObj(&root, "i", KindImage, 0);
    // The default word is stored as given; the active effect is worked out from it, the kind and
    // the page count on each query.
    image->Settings.SetDefaultEffect(0x20004);
    EXPECT_EQ(image->GetActiveAnimEffect(), 0x20004);
    image->Settings.SetDefaultEffect(0x40004);
    EXPECT_EQ(image->GetActiveAnimEffect(), 0);  // a blend needs a second page
    image->PageList.resize(2);
    EXPECT_EQ(image->GetActiveAnimEffect(), 0x40004);
    parent->Settings.SetDefaultEffect(0x20004);
    EXPECT_EQ(parent->GetActiveAnimEffect(), 0);  // controls have no effects
}

TEST_F(Tween, NextPage) {
    parent->PageList.resize(3);
    parent->PagePos = 2.0;
    parent->CurPage = 2;
    // Past the last page the order wraps to 0. A target page takes precedence, even backwards from
    // 1 to 0, and -1 means no target, so 1 is followed by 2.
    EXPECT_EQ(parent->GetNextPage(), 0);
    parent->PagePos = 1.5;
    parent->CurPage = 1;
    parent->SetTargetPage(0);
    EXPECT_EQ(parent->GetNextPage(), 0);
    parent->SetTargetPage(-1);
    EXPECT_EQ(parent->GetNextPage(), 2);
}

TEST_F(Tween, PageTimesArePaddedAndDefaulted) {
    EXPECT_EQ(parent->GetPageTime(1), 1000);
    parent->Settings.SetDefaultPageTime(400);
    // Page 0 had no time yet and is padded with the default of 400.
    parent->SetPageTime(1, 250);
    EXPECT_EQ(*parent->PageTimes, (std::vector<std::int32_t>{400, 250}));
    parent->PageList.resize(3);
    // A page beyond the end of the list reads as 1000, not as the default used for padding.
    EXPECT_EQ(parent->GetPageTime(2), 1000);
    // Page 5 does not exist, so no entry is made for it; the list grows just to the three pages
    // there are.
    parent->SetPageTime(5, 1);
    EXPECT_EQ(parent->PageTimes->size(), 3u);
}

TEST_F(Tween, Visibility) {
    TObj* grand = new TObj(child, "g", 5, 0);
    // Visibility follows the chain of parents: root shows parent, parent shows child, child shows
    // grand. Root has a single page and parent has two, so positions 1 and 2 show nothing.
    EXPECT_TRUE(root.ShowsOnCurrentPage(grand));
    EXPECT_TRUE(root.ShowsAtPagePos(grand, 0));
    EXPECT_FALSE(root.ShowsAtPagePos(grand, 1));
    EXPECT_FALSE(parent->ShowsAtPagePos(grand, 2));
    TObj* second = new TObj(parent, "s", 5, 1);
    EXPECT_FALSE(parent->ShowsOnCurrentPage(second));
    EXPECT_TRUE(parent->ShowsAtPagePos(second, 1));
    parent->GoToPageShowing(second);
    EXPECT_EQ(parent->CurPage, 1);
    EXPECT_TRUE(parent->ShowsOnCurrentPage(second));
}

// Counts page change calls, so a test can tell how often a part was run.
struct ExeProbe final : TKindData {
    explicit ExeProbe(TObj& owner) : TKindData(owner) {}
    void OnPageChanged(TObj*) override { ++runs; }
    int runs = 0;
};

TEST_F(Tween, AOnePageExecutionPartRunsOnEveryApply) {
    // Must precede the creation of the part, whose kind data comes from this factory; the cast
    // below depends on it.
    RegisterKindData(
        KindExe, [](TObj& owner) -> std::unique_ptr<TKindData> { return std::make_unique<ExeProbe>(owner); });
    TObj* exe = new TObj(&root, "x", KindExe, 0);
    // Page 1 does not exist in this part, and the second call names the page it is already on.
    // Both still count as a run.
    exe->ApplyPage(1, nullptr);
    exe->ApplyPage(0, nullptr);
    EXPECT_EQ(static_cast<ExeProbe&>(*exe->KindData).runs, 2);
    UnregisterKindData(KindExe);
}

}  // namespace
}  // namespace tallisk::test
