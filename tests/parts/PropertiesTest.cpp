// Property setters, change flags and their propagation, events, stacking order, Lock and Local.
#include <gtest/gtest.h>

#include <cmath>

#include "PartsTestSupport.h"
#include "ServiceFakes.h"
#include "common/Globals.h"
#include "parts/ObjData.h"

namespace tallisk::test {
namespace {

// Holds a three-level tree, so that a test can tell the part itself, its parent and the root
// apart. The service fakes are members ahead of root, so they are in place while parts are
// constructed and outlive them during teardown.
class Properties : public ::testing::Test {
protected:
    Properties() : root(nullptr, "R", 5, 0) {
        child = new TObj(&root, "c", 5, 0);
        grandchild = new TObj(child, "g", 5, 0);
    }
    // Wipes the flags left from building the tree, so that the values checked afterwards come from
    // the setter under test.
    void ClearFlags() { root.DirtyFlags = child->DirtyFlags = grandchild->DirtyFlags = 0; }

    PartsEnv env;
    Fakes fakes;
    TObj root;
    TObj* child;
    TObj* grandchild;
};

TEST_F(Properties, SetterMarksThePartAndPassesTheHighBitsUp) {
    ClearFlags();
    BoardUpdatePending = false;
    grandchild->SetX(5);
    // 0x73 is 0x70 plus 0x03. The low two bits stay on the part that changed, and the 0x70 group
    // travels through the parent up to the root.
    EXPECT_EQ(grandchild->DirtyFlags, 0x73);
    EXPECT_EQ(child->DirtyFlags, 0x70);
    EXPECT_EQ(root.DirtyFlags, 0x70);
    EXPECT_TRUE(BoardUpdatePending);
}

TEST_F(Properties, FlagsWithoutRedrawDoNotAskForAnUpdate) {
    ClearFlags();
    BoardUpdatePending = false;
    // On a part of this kind a new text sets just 0x10, which reaches the root but leaves
    // BoardUpdatePending alone.
    grandchild->SetText("t");
    EXPECT_EQ(grandchild->DirtyFlags, 0x10);
    EXPECT_EQ(child->DirtyFlags, 0x10);
    EXPECT_EQ(root.DirtyFlags, 0x10);
    EXPECT_FALSE(BoardUpdatePending);
}

TEST_F(Properties, PenChildOfAFigureRedrawsTheFigure) {
    TObj* figure = new TObj(&root, "f", KindDraw, 0);
    TObj* pen = new TObj(figure, "p", KindPen, 0);
    TObj* plain = new TObj(figure, "q", KindControl, 0);
    figure->DirtyFlags = 0;
    pen->SetY(3);
    // A pen is part of its figure's drawing, so the figure gets the low bits 0x03 as well. The
    // KindControl child below passes up 0x70 like an ordinary child.
    EXPECT_EQ(figure->DirtyFlags, 0x73);
    figure->DirtyFlags = 0;
    plain->SetY(3);
    EXPECT_EQ(figure->DirtyFlags, 0x70);
}

TEST_F(Properties, SettingTheCurrentValueDoesNothing) {
    AddHandler(*child, 2, root);
    ClearFlags();
    child->SetX(child->X);
    EXPECT_EQ(child->DirtyFlags, 0);
    EXPECT_TRUE(fakes.machine.runs.empty());
    const double old = child->X;
    // The linked form compares with the old value passed in, not with a stored one. As both are
    // equal here, it neither marks the part nor reports to the hub.
    child->SetXFrom(nullptr, &old);
    EXPECT_EQ(child->DirtyFlags, 0);
    EXPECT_TRUE(fakes.hub.calls.empty());
}

TEST_F(Properties, EachSetterFiresItsEvents) {
    // Each handler's entry number equals its event code, so comparing the two after a run shows
    // that the handler belonging to the event was the one started.
    for (std::int32_t code = 1; code <= 15; ++code) AddHandler(*child, code, root, code);
    struct Case {
        const char* name;
        void (*set)(TObj&);
        std::vector<std::int32_t> events;
    };
    const Case cases[] = {
        {"x", [](TObj& p) { p.SetX(1); }, {2}},
        {"y", [](TObj& p) { p.SetY(1); }, {3}},
        {"alpha", [](TObj& p) { p.SetAlpha(10); }, {4}},
        {"angle", [](TObj& p) { p.SetAngle(1); }, {5}},
        {"scale x", [](TObj& p) { p.SetScaleX(2); }, {6, 7}},
        {"scale y", [](TObj& p) { p.SetScaleY(2); }, {8, 9}},
        {"text", [](TObj& p) { p.SetText("a"); }, {10}},
    };
    for (const Case& c : cases) {
        fakes.machine.runs.clear();
        c.set(*child);
        EXPECT_EQ(fakes.machine.EventsOf(child), c.events) << c.name;
        for (const auto& run : fakes.machine.runs) EXPECT_EQ(run.entry, run.event) << c.name;
    }
}

TEST_F(Properties, LinkedSettersApplyFireAndReport) {
    AddHandler(*child, 6, root);
    AddHandler(*child, 7, root);
    // The linked setters are called after the field has already been overwritten, which is why the
    // old value has to be saved and passed along. A scale of 0 is replaced by 1e-8, both in the
    // part and in its placement.
    const double oldScale = child->ScaleX;
    child->ScaleX = 0;
    child->SetScaleXFrom(nullptr, &oldScale);
    EXPECT_EQ(child->ScaleX, 1e-8);
    EXPECT_EQ(child->FindPlacement(0)->ScaleX, 1e-8);
    EXPECT_EQ(fakes.machine.EventsOf(child), (std::vector<std::int32_t>{6, 7}));
    auto reports = fakes.hub.Named("property");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, 6);
    EXPECT_EQ(reports[0].oldNumber, 1.0);
    EXPECT_EQ(reports[0].page, -1);

    const std::int32_t oldAlpha = child->Alpha;
    // 300 is limited to 255, which is also the old value. The change is still reported, so the
    // comparison with the old value has to come before the limiting.
    child->Alpha = 300;
    child->SetAlphaFrom(&root, &oldAlpha);
    EXPECT_EQ(child->Alpha, 255);
    const std::string oldText = child->Text;
    child->Text = "new";
    child->SetTextFrom(nullptr, &oldText);
    // Without an old value there is nothing to compare, so the setter goes through and the report
    // is marked as having none.
    child->SetAngleFrom(nullptr, nullptr);
    reports = fakes.hub.Named("property");
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[1].code, 4);
    EXPECT_EQ(reports[1].oldInt, 255);
    EXPECT_EQ(reports[1].source, &root);
    EXPECT_EQ(reports[2].code, 10);
    EXPECT_EQ(reports[2].text, "");
    EXPECT_EQ(reports[3].code, 5);
    EXPECT_FALSE(reports[3].hasOld);
}

TEST_F(Properties, TheParentAsSenderDoesNotWriteBack) {
    child->X = 40;
    // A change sent by the parent stays out of the placement, which keeps its 0. With no sender
    // the same call stores the 40.
    child->ApplyX(false, &root);
    EXPECT_EQ(child->FindPlacement(0)->X, 0);
    child->ApplyX(false, nullptr);
    EXPECT_EQ(child->FindPlacement(0)->X, 40);
    child->Alpha = 7;
    child->ApplyAlpha(false, &root);
    EXPECT_EQ(child->FindPlacement(0)->Alpha, 255);
}

TEST_F(Properties, BetweenPagesTheNearerPlacementIsSolved) {
    TObj* parent = new TObj(&root, "p", 5, 0);
    parent->PageList.resize(4);
    // The last argument is the page on which the new part is placed, here page 2. The placement on
    // page 3 is added by hand with X = 30, giving two ends to blend between.
    TObj* k = new TObj(parent, "k", 5, 2);
    parent->PageList[3].Placements.push_back(std::make_unique<TPlacement>(TPlacement{k, 255, -1, 30}));
    parent->SetPagePos(2.25);
    k->SetX(10);
    // At 2.25 page 2 weighs 0.75 and page 3 weighs 0.25. Solving 0.75 * x + 0.25 * 30 = 10 gives x
    // = 2.5 / 0.75 = 3.333; the farther placement keeps its 30.
    EXPECT_NEAR(k->FindPlacement(2)->X, 3.3333333333, 1e-9);
    EXPECT_EQ(k->FindPlacement(3)->X, 30);
    const double x2 = k->FindPlacement(2)->X;
    // Moving the page position also changes the blended X, so the second SetX(10) is a real
    // change. Page 3 is now the nearer one and is solved as (10 - 0.25 * 3.333) / 0.75 = 12.222.
    parent->SetPagePos(2.75);
    k->SetX(10);
    EXPECT_NEAR(k->FindPlacement(3)->X, (10 - 0.25 * x2) / 0.75, 1e-9);
    EXPECT_EQ(k->FindPlacement(2)->X, x2);
}

TEST_F(Properties, ChildrenOfTheRootAreKeptOnTheBoardBetweenPages) {
    root.Width = 100;
    root.PageList.resize(2);
    root.PageList[1].Placements.push_back(std::make_unique<TPlacement>(TPlacement{child, 255, -1, 30}));
    root.SetPagePos(0.25);
    child->SetX(100);
    // Solving the blend alone would give (100 - 0.25 * 30) / 0.75 = 123.3. It is limited to 50,
    // half the board's width. On a whole page, as below, the 100 is stored unchanged.
    EXPECT_EQ(child->FindPlacement(0)->X, 50);
    root.SetPagePos(0);
    child->SetX(100);
    EXPECT_EQ(child->FindPlacement(0)->X, 100);
}

TEST_F(Properties, AlphaBetweenPagesIsRoundedAndLimited) {
    TObj* parent = new TObj(&root, "p", 5, 0);
    parent->PageList.resize(2);
    TObj* k = new TObj(parent, "k", 5, 0);
    parent->PageList[1].Placements.push_back(std::make_unique<TPlacement>(TPlacement{k, 0, -1}));
    parent->SetPagePos(0.25);
    k->SetAlpha(10);
    EXPECT_EQ(k->FindPlacement(0)->Alpha, 13);  // 10 / 0.75 + 0.5
    k->SetAlpha(250);
    // 250 / 0.75 is about 333, which does not fit the alpha range and ends at 255.
    EXPECT_EQ(k->FindPlacement(0)->Alpha, 255);
}

TEST_F(Properties, StackingOrder) {
    TObj* second = new TObj(&root, "d", 5, 0);
    TObj* third = new TObj(&root, "e", 5, 0);
    EXPECT_EQ(child->GetZOrder(0), 0);
    EXPECT_TRUE(third->IsTopmost());
    // 99 lies beyond the three children, so the part lands on the last place, 2, and the others
    // move down. The report carries the requested 99, not the place reached.
    child->SetZOrder(0, 99, nullptr);
    EXPECT_EQ(child->GetZOrder(0x8000), 2);
    EXPECT_EQ(second->GetZOrder(0), 0);
    EXPECT_TRUE(child->IsTopmost());
    auto texts = fakes.hub.Named("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].code, 53);
    EXPECT_EQ(texts[0].text, "99");
    EXPECT_EQ(texts[0].page, 0);

    // Every page: a report for each, also where the part is not placed.
    root.PageList.resize(3);
    fakes.hub.calls.clear();
    third->SetZOrder(0x8000, 0, nullptr);
    EXPECT_EQ(fakes.hub.Named("text").size(), 3u);
    EXPECT_EQ(third->GetZOrder(0), 0);
    // The added pages hold no placements, and the order of a part that is not placed reads as 0.
    EXPECT_EQ(third->GetZOrder(2), 0);
}

TEST_F(Properties, EventsPassThroughConnectorsOnlyForPagedParts) {
    TObj* single = new TObj(&root, "s", KindImage, 0);
    TObj* paged = new TObj(&root, "t", KindImage, 0);
    paged->PageList.resize(2);
    TObj* other = new TObj(&root, "o", 5, 0);
    // Joins the part to other with a pair of connectors that name each other in Links. These are
    // plain pointers, while the connectors belong to their parts, so the address returned stays
    // valid after the move.
    auto connect = [&](TObj& part) {
        auto mine = std::make_unique<TConnector>();
        auto theirs = std::make_unique<TConnector>();
        mine->Owner = &part;
        theirs->Owner = other;
        mine->Links.push_back(theirs.get());
        theirs->Links.push_back(mine.get());
        TConnector* target = theirs.get();
        part.Connectors.push_back(std::move(mine));
        other->Connectors.push_back(std::move(theirs));
        return target;
    };
    connect(*single);
    TConnector* target = connect(*paged);
    AddHandler(*single, 1, root);
    fakes.machine.valuePart = single;
    // The part with a single page runs its handler but passes nothing through its connector. The
    // one with two pages passes the event on although it has no handler.
    TObj::FireEvent(*single, 1);
    EXPECT_EQ(fakes.machine.runs.size(), 1u);
    EXPECT_TRUE(fakes.machine.passed.empty());
    fakes.machine.valuePart = paged;
    TObj::FireEvent(*paged, 1);
    ASSERT_EQ(fakes.machine.passed.size(), 1u);
    EXPECT_EQ(fakes.machine.passed[0].first, target);
    EXPECT_EQ(fakes.machine.passed[0].second, 1);
    // The busy mark must be lowered again after the event has been passed on.
    EXPECT_FALSE(paged->Connectors[0]->PushBusy);
    // A connector bound to a variable or of kind 2 never passes.
    fakes.machine.passed.clear();
    paged->Connectors[0]->VarIndex = 0;
    TObj::FireEvent(*paged, 1);
    paged->Connectors[0]->VarIndex = -1;
    paged->Connectors[0]->Kind = FixInput;
    TObj::FireEvent(*paged, 1);
    EXPECT_TRUE(fakes.machine.passed.empty());
    // The links are emptied while all connectors still exist, so that none is left pointing at one
    // destroyed earlier in the teardown.
    for (auto& c : paged->Connectors) c->Links.clear();
    for (auto& c : single->Connectors) c->Links.clear();
    for (auto& c : other->Connectors) c->Links.clear();
}

TEST_F(Properties, LockOnAndOffKeepsTheScales) {
    child->ScaleX = 2;
    child->ScaleY = 3;
    grandchild->Angle = 0.3;
    grandchild->SetScaleX(1.5);
    grandchild->SetScaleY(0.5);
    TObj::SetLockFlag(*grandchild, true);
    EXPECT_TRUE(grandchild->Lock);
    // Locking multiplies the stored scale by the stretch that the parent's scales give along the
    // part's turned axis. Here that is hypot(0.955 * 2, 0.296 * 3), about 2.106, so 1.5 is stored
    // as about 3.159. GetScaleX takes the factor out again, and so does unlocking.
    const double kx = std::hypot(std::cos(-0.3) * 2, std::sin(-0.3) * 3);
    EXPECT_NEAR(grandchild->ScaleX, 1.5 * kx, 1e-12);
    EXPECT_NEAR(grandchild->FindPlacement(0)->ScaleX, 1.5 * kx, 1e-12);
    EXPECT_NEAR(grandchild->GetScaleX(), 1.5, 1e-12);
    EXPECT_NEAR(grandchild->GetScaleY(), 0.5, 1e-12);
    TObj::SetLockFlag(*grandchild, false);
    EXPECT_NEAR(grandchild->ScaleX, 1.5, 1e-12);
    EXPECT_NEAR(grandchild->ScaleY, 0.5, 1e-12);
    EXPECT_NEAR(grandchild->FindPlacement(0)->ScaleY, 0.5, 1e-12);
}

TEST_F(Properties, ClearLockInSubtreeListsTheLockedParts) {
    TObj::SetLockFlag(*child, true);
    TObj::SetLockFlag(*grandchild, true);
    std::vector<TObj*> locked;
    TObj::ClearLockInSubtree(root, locked);
    // A locked parent is listed before its locked child, and the unlocked root does not appear in
    // the list.
    EXPECT_EQ(locked, (std::vector<TObj*>{child, grandchild}));
    EXPECT_FALSE(child->Lock);
    EXPECT_FALSE(grandchild->Lock);
}

TEST_F(Properties, LocalDeepClearsClipOnlyUnderTheRoot) {
    child->Clip = true;
    grandchild->Clip = true;
    TObj::SetLocalDeep(*child, true);
    EXPECT_TRUE(child->Local);
    EXPECT_TRUE(grandchild->Local);
    // The child directly below the root loses Clip, while the grandchild keeps it although both
    // become Local. Each of them sends its own undo record and its own report.
    EXPECT_FALSE(child->Clip);
    EXPECT_TRUE(grandchild->Clip);
    const auto undo = fakes.hub.Named("infoUndo");
    ASSERT_EQ(undo.size(), 2u);
    EXPECT_EQ(undo[0].part, child);
    EXPECT_EQ(undo[1].part, grandchild);
    EXPECT_EQ(fakes.hub.Named("info").size(), 2u);
    TObj::SetLocalDeep(*child, false);
    EXPECT_FALSE(grandchild->Local);
}

// Test double for the data of a text part: it keeps the text and last sender and counts calls, so
// a test can tell one write from two.
struct TextProbe final : TKindData {
    explicit TextProbe(TObj& owner) : TKindData(owner) {}
    std::string GetPlainText() const override { return plain; }
    void SetPlainText(const std::string& text, TObj* sender) override {
        plain = text;
        lastSender = sender;
        ++sets;
    }
    void ReloadTextEditor() override { ++reloads; }
    std::string plain;
    TObj* lastSender = nullptr;
    int sets = 0;
    int reloads = 0;
};

TEST_F(Properties, TextPartsTakeTheTextIntoTheirData) {
    // The factory must be registered before the part is created, since the part's KindData is used
    // right afterwards. The registration is global and is taken back at the end of the test.
    RegisterKindData(KindText, [](TObj& owner) -> std::unique_ptr<TKindData> {
        return std::make_unique<TextProbe>(owner);
    });
    TObj* text = new TObj(&root, "t", KindText, 0);
    auto& data = static_cast<TextProbe&>(*text->KindData);
    text->DirtyFlags = 0;
    text->SetText("hello");
    EXPECT_EQ(data.plain, "hello");
    EXPECT_EQ(data.sets, 1);
    EXPECT_EQ(data.reloads, 1);
    // A text part gets the full 0x73, where SetText on an ordinary part gives 0x10.
    EXPECT_EQ(text->DirtyFlags, 0x73);
    text->Text = "hello";
    // Sent by the parent with an unchanged text, this must not write the data a second time.
    text->ApplyText(false, &root);
    EXPECT_EQ(data.sets, 1);
    UnregisterKindData(KindText);
}

}  // namespace
}  // namespace tallisk::test
