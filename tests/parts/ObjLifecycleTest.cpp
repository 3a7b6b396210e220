// Making, copying, replacing, renaming and removing parts.
#include <gtest/gtest.h>

#include "PartsTestSupport.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"

namespace tallisk::test {
namespace {

// Takes parts through creation, naming, copying, replacement, renaming and removal in small trees
// under a root of kind 5. A part is owned by the Children list of its parent, while placements on
// the parent's pages point at it and set its stacking. The tests change one of these and check
// that the others follow, together with the virtual files named after the part's path. A spy hub,
// installed by the fixture for the length of each test, records the change notifications.
struct HubCall {
    std::string what;
    TObj* first;
    TObj* second;
    std::int32_t page;
};

// Exists answers true so that the code under test sees a hub to notify. The calls are kept in
// order, and the source argument is dropped.
class SpyHub final : public TChangeHubNone {
public:
    bool Exists() override { return true; }
    void NotifyObjReplaced(TObj* oldPart, TObj* newPart, std::int32_t page, TObj* /*source*/) override {
        calls.push_back({"replaced", oldPart, newPart, page});
    }
    void RecordParentChildUndo(TObj& part, TObj* /*source*/) override {
        calls.push_back({"parentchild", &part, nullptr, 0});
    }
    std::vector<HubCall> calls;
};

class Lifecycle : public ::testing::Test {
protected:
    Lifecycle() { SetChangeHub(&hub); }
    // The destructor body runs before the members are destroyed, so the hub pointer is withdrawn
    // while the spy still exists.
    ~Lifecycle() override { SetChangeHub(nullptr); }
    PartsEnv env;
    SpyHub hub;
};

// Keeps the order of Children, so a comparison checks the sorting as well as the names.
std::vector<std::string> ChildNames(const TObj& part) {
    std::vector<std::string> names;
    for (const auto& child : part.Children) names.push_back(child->Name);
    return names;
}

TEST_F(Lifecycle, NewPartsGetUniqueNames) {
    struct Case {
        std::vector<std::string> siblings;
        std::string wanted;
        std::string expected;
    };
    // A name that is taken loses its trailing digits, and the bare stem is used if it is free:
    // beside box3, a second box3 becomes box. Otherwise the number goes one above the highest in
    // use, so with a, a1 and a2 present a wanted a1 becomes a3. A dot is dropped from the name,
    // and an empty name becomes _0.
    for (const Case& c :
         {Case{{"box", "box1"}, "box", "box2"}, Case{{"box3"}, "box3", "box"},
          Case{{"a", "a1", "a2"}, "a1", "a3"}, Case{{"other"}, "a.b", "ab"}, Case{{}, "", "_0"},
          Case{{"k2"}, "k2", "k"},
          // Leading zeros: the value counts, however many digits it takes.
          Case{{"box00007"}, "box00007", "box"}, Case{{"box", "box00001"}, "box", "box2"},
          // Values above 9999 count as 0.
          Case{{"c", "c10000"}, "c", "c1"}, Case{{"d", "d123456789012345678901"}, "d", "d1"}}) {
        TObj root(nullptr, "R", 5, 0);
        for (const std::string& name : c.siblings) new TObj(&root, name, 5, 0);
        TObj* made = new TObj(&root, c.wanted, 5, 0);
        EXPECT_EQ(made->Name, c.expected) << c.wanted;
    }
}

TEST_F(Lifecycle, RenameMakesTheNameUniqueAmongSiblings) {
    TObj root(nullptr, "R", 5, 0);
    TObj* part = new TObj(&root, "x01", 5, 0);
    new TObj(&root, "x1", 5, 0);
    // The sibling holds x1 and the stem x is free, so x is the result. The return value is 0 even
    // though the name differs from the one asked for; the name given has to be read from the part.
    EXPECT_EQ(part->Rename("x1", false), 0);
    EXPECT_EQ(part->Name, "x");
}

TEST_F(Lifecycle, UniqueNameGoesOnPastEveryUsedNumber) {
    TObj root(nullptr, "R", 5, 0);
    // Siblings b, b1 .. b9999 and b10001, made directly: the constructor would sort each time.
    for (int i = 0; i <= 10001; ++i) {
        // Leaves b10000 free. The expected name is still b10002, one past the highest number, so
        // the gap is not filled.
        if (i == 10000) continue;
        auto child = std::make_unique<TObj>();
        child->Name = i == 0 ? "b" : "b" + std::to_string(i);
        child->Parent = &root;
        root.Children.push_back(std::move(child));
    }
    TObj candidate;
    // The candidate is not among the children; its Parent is what leads the search to the
    // siblings.
    candidate.Parent = &root;
    EXPECT_EQ(TObj::MakeUniqueName(candidate, "b"), "b10002");
}

TEST_F(Lifecycle, NewPartsByKind) {
    TObj root(nullptr, "R", 5, 0);
    struct Case {
        std::int32_t kind;
        std::int32_t size;
        std::vector<std::string> pages;
        std::optional<std::vector<std::int32_t>> times;
        std::uint8_t mouseMode;
    };
    // Kinds 10, 11 and 6 start with a second page and a time for each page. Kind 1 has a single
    // page and no time list at all, which is not the same as a list of -1 entries. The names are
    // not compared, since parts after the first find p already taken.
    for (const Case& c : {Case{10, 64, {"", "PLAY"}, std::vector<std::int32_t>{-1, 200}, 0},
                          Case{11, 64, {"", "PLAY"}, std::vector<std::int32_t>{-1, 200}, 0},
                          Case{6, 64, {"", "PLAY"}, std::vector<std::int32_t>{-1, -1}, 1},
                          Case{1, 32, {""}, std::nullopt, 0}}) {
        TObj* part = new TObj(&root, "p", c.kind, 0);
        EXPECT_EQ(part->Width, c.size);
        EXPECT_EQ(part->Height, c.size);
        std::vector<std::string> pages;
        for (const auto& page : part->PageList) pages.push_back(page.Text);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(part->PageTimes, c.times);
        // Masks off the upper four bits, so only the lower half of the byte is compared.
        EXPECT_EQ(part->Settings.MouseByte() & 0x0F, c.mouseMode);
        EXPECT_EQ(part->DirtyFlags, 0x73);
        ASSERT_NE(part->FindPlacement(0), nullptr);
        EXPECT_EQ(part->FindPlacement(0)->TargetPage, -1);
        EXPECT_EQ(part->FindPlacement(0)->Alpha, 255);
    }
}

TEST_F(Lifecycle, RecordingPagesGetIdsAndKeepTheirNames) {
    TObj root(nullptr, "R", 5, 0);
    TObj* recording = new TObj(&root, "rec", 6, 0);
    recording->AssignPageIds();
    EXPECT_EQ(*recording->PageIdList, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(recording->GetPageName(0), "");
    EXPECT_EQ(recording->GetPageName(1), "PLAY");
}

TEST_F(Lifecycle, BarePartHasNoPagesAndNoPlacement) {
    TObj root(nullptr, "R", 5, 0);
    // Kind 0 makes a part that joins the children and knows its root but drops the given name and
    // gets no page or placement.
    TObj* bare = new TObj(&root, "ignored", 0, 0);
    EXPECT_TRUE(bare->PageList.empty());
    EXPECT_TRUE(bare->Name.empty());
    EXPECT_EQ(bare->Root, &root);
    EXPECT_EQ(bare->FindPlacement(0), nullptr);
    EXPECT_EQ(root.Children.size(), 1u);
}

TEST_F(Lifecycle, RemovingFromTheOnlyPageLeavesTheTreeWithAnUndoRecord) {
    TObj root(nullptr, "R", 5, 0);
    TObj* part = new TObj(&root, "p", 5, 0);
    WriteVirtualFile(*root.PFile, "R/p!0", "data");
    part->RemoveFromParent(0, nullptr);
    EXPECT_TRUE(root.Children.empty());
    EXPECT_TRUE(root.PageList[0].Placements.empty());
    EXPECT_FALSE(root.PFile->HasFile("R/p!0"));
    // The record was not cleared after the part was made, so a count of one also shows that making
    // it notified nothing.
    ASSERT_EQ(hub.calls.size(), 1u);
    EXPECT_EQ(hub.calls[0].what, "replaced");
    EXPECT_EQ(hub.calls[0].first, part);
    EXPECT_EQ(hub.calls[0].second, nullptr);
    EXPECT_EQ(hub.calls[0].page, 0);

    hub.calls.clear();
    new TObj(&root, "q", 5, 0);
    // With -3 in place of a page number the part leaves the tree and the hub is told nothing.
    root.Children[0]->RemoveFromParent(-3, nullptr);
    EXPECT_TRUE(root.Children.empty());
    EXPECT_TRUE(hub.calls.empty());
}

TEST_F(Lifecycle, RemovingFromOneOfTwoPagesKeepsThePart) {
    TObj root(nullptr, "R", 5, 0);
    root.PageList.resize(2);
    TObj* part = new TObj(&root, "p", 5, 0);
    new TObj(&root, "other", 5, 1);
    // Gives the part a second placement by hand. Removing that one leaves the placement on page 0,
    // so the part stays a child and the hub gets a parent and child record instead of a
    // replacement.
    root.PageList[1].Placements.push_back(std::make_unique<TPlacement>(TPlacement{part}));
    part->RemoveFromParent(1, nullptr);
    EXPECT_EQ(root.Children.size(), 2u);
    EXPECT_NE(part->FindPlacement(0), nullptr);
    EXPECT_EQ(part->FindPlacement(1), nullptr);
    EXPECT_EQ(root.PageList[1].Placements.size(), 1u);
    ASSERT_EQ(hub.calls.size(), 1u);
    EXPECT_EQ(hub.calls[0].what, "parentchild");
}

TEST_F(Lifecycle, CopyWithoutAdoptStaysOutOfTheParent) {
    TObj root(nullptr, "R", 5, 0);
    TObj* source = new TObj(&root, "s", 5, 0);
    // Without adoption no Children list owns the copy, so the test holds it. Being declared after
    // root, it is destroyed first, while its Parent pointer is still valid. It also keeps the name
    // s although a sibling has it.
    std::unique_ptr<TObj> copy(new TObj(&root, *source, false, -1));
    EXPECT_EQ(copy->Parent, &root);
    EXPECT_EQ(root.Children.size(), 1u);
    EXPECT_EQ(copy->FindPlacement(0), nullptr);
    EXPECT_EQ(copy->Name, "s");
}

TEST_F(Lifecycle, CopyDropsPlacementsOfPartsThatAreNotChildren) {
    TObj root(nullptr, "R", 5, 0);
    TObj* source = new TObj(&root, "s", 5, 0);
    TObj* child = new TObj(source, "c", 5, 0);
    TObj* stranger = new TObj(&root, "x", 5, 0);
    // Puts a sibling on the source's page, a part the source does not own. Of the two placements
    // just the one for the real child has a counterpart in the copy, so the other is dropped.
    source->PageList[0].Placements.push_back(std::make_unique<TPlacement>(TPlacement{stranger}));
    TObj* copy = new TObj(&root, *source, true, -1);
    EXPECT_EQ(copy->Name, "s1");
    ASSERT_EQ(copy->Children.size(), 1u);
    ASSERT_EQ(copy->PageList[0].Placements.size(), 1u);
    EXPECT_EQ(copy->PageList[0].Placements[0]->Child, copy->Children[0].get());
    EXPECT_NE(copy->Children[0].get(), child);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"s", "s1", "x"}));
    EXPECT_NE(copy->FindPlacement(0), nullptr);
}

TEST_F(Lifecycle, CopiedConnectorIsBoundToTheCopysVariable) {
    TObj root(nullptr, "R", 5, 0);
    TObj* source = new TObj(&root, "s", 5, 0);
    // Names and data alternate in the list: entry 2 is the name v and entry 3 its data. The
    // connector refers to the name entry, so its index has to stay 2 in the copy.
    source->VarList.emplace_back("other", 0x100000);
    source->VarList.emplace_back("").SetOwned(std::make_unique<TValData>());
    source->VarList.emplace_back("v", 0x100000);
    source->VarList.emplace_back("").SetOwned(std::make_unique<TValData>());
    auto connector = std::make_unique<TConnector>();
    connector->Owner = source;
    connector->Radius = 7;
    connector->VarIndex = 2;
    source->Connectors.push_back(std::move(connector));
    TObj* copy = new TObj(&root, *source, true, -1);
    ASSERT_EQ(copy->Connectors.size(), 1u);
    EXPECT_EQ(copy->Connectors[0]->Owner, copy);
    EXPECT_EQ(copy->Connectors[0]->Radius, 7);
    EXPECT_EQ(copy->Connectors[0]->VarIndex, 2);
    ASSERT_EQ(copy->VarList.size(), 4u);
    // The copy must have its own data object, not share the source's.
    EXPECT_NE(copy->VarList[3].Value, source->VarList[3].Value);
}

TEST_F(Lifecycle, CopiedChildrenKeepTheirLinksAmongThemselves) {
    TObj root(nullptr, "R", 5, 0);
    TObj* source = new TObj(&root, "s", 5, 0);
    TObj* a = new TObj(source, "a", 5, 0);
    TObj* b = new TObj(source, "b", 5, 0);
    for (TObj* part : {a, b}) {
        auto connector = std::make_unique<TConnector>();
        connector->Owner = part;
        part->Connectors.push_back(std::move(connector));
    }
    // Links are plain pointers. Copied as they stand they would lead back to the source's
    // children, so the copy has to redirect them to the matching connectors among its own.
    a->Connectors[0]->Links.push_back(b->Connectors[0].get());
    b->Connectors[0]->Links.push_back(a->Connectors[0].get());
    TObj* copy = new TObj(&root, *source, true, -1);
    TConnector* ca = copy->Children[0]->Connectors[0].get();
    TConnector* cb = copy->Children[1]->Connectors[0].get();
    EXPECT_EQ(ca->Links, (std::vector<TConnector*>{cb}));
    EXPECT_EQ(cb->Links, (std::vector<TConnector*>{ca}));
}

TEST_F(Lifecycle, ReplacingKeepsStackingPlacementsAndName) {
    TObj root(nullptr, "R", 5, 0);
    root.PageList.resize(2);
    new TObj(&root, "below", 5, 0);
    TObj* old = new TObj(&root, "p", 5, 0);
    new TObj(&root, "above", 5, 0);
    old->FindPlacement(0)->X = 11;
    // The fourth value is X, which differs from the 11 on page 0, so the test can tell whether
    // each page kept its own placement.
    root.PageList[1].Placements.push_back(std::make_unique<TPlacement>(TPlacement{old, 50, -1, 22}));
    TObj* other = new TObj(&root, "src", 7, 0);
    hub.calls.clear();
    TObj* made = old->ReplaceWithCopy(*other, false, nullptr);
    EXPECT_EQ(made->Name, "p");
    // The copy takes over the old slot between below and above instead of going on top. The fourth
    // placement on this page belongs to src.
    EXPECT_EQ(root.PageList[0].Placements[1]->Child, made);
    EXPECT_EQ(root.PageList[0].Placements[1]->X, 11);
    EXPECT_EQ(root.PageList[0].Placements.size(), 4u);
    EXPECT_EQ(root.PageList[1].Placements[0]->Child, made);
    EXPECT_EQ(root.PageList[1].Placements[0]->X, 22);
    EXPECT_EQ(made->Kind, 7);
    // Children are sorted by name, unlike placements, which keep their stacking order.
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"above", "below", "p", "src"}));
    ASSERT_FALSE(hub.calls.empty());
    EXPECT_EQ(hub.calls.back().what, "replaced");
    EXPECT_EQ(hub.calls.back().second, made);
}

TEST_F(Lifecycle, RenameToTheSameNameChangesNothing) {
    TObj root(nullptr, "R", 5, 0);
    TObj* part = new TObj(&root, "p", 5, 0);
    WriteVirtualFile(*root.PFile, "R/p!0", "x");
    // A new part starts with flags set, so they are cleared to make a change visible.
    part->DirtyFlags = 0;
    EXPECT_EQ(part->Rename("p", false), 0);
    EXPECT_EQ(part->DirtyFlags, 0);
    EXPECT_TRUE(root.PFile->HasFile("R/p!0"));
}

TEST_F(Lifecycle, RenameMovesTheStreamsOfTheSubtree) {
    TObj root(nullptr, "R", 5, 0);
    TObj* part = new TObj(&root, "a", 5, 0);
    new TObj(part, "c", 5, 0);
    WriteVirtualFile(*root.PFile, "R/a!0", "own");
    WriteVirtualFile(*root.PFile, "R/a/c!1", "child");
    // Shares the leading characters R/a but belongs to another path, so a match on the bare prefix
    // would move it by mistake.
    WriteVirtualFile(*root.PFile, "R/ab!0", "neighbour");
    EXPECT_EQ(part->Rename("b", false), 0);
    EXPECT_EQ(ReadVirtualFile(*root.PFile, "R/b!0"), "own");
    EXPECT_EQ(ReadVirtualFile(*root.PFile, "R/b/c!1"), "child");
    EXPECT_EQ(ReadVirtualFile(*root.PFile, "R/ab!0"), "neighbour");
    EXPECT_EQ(part->GetPath(), "R/b");
}

TEST_F(Lifecycle, TreeIndexIsTheDepthFirstPosition) {
    TObj root(nullptr, "R", 5, 0);
    TObj* a = new TObj(&root, "a", 5, 0);
    TObj* a1 = new TObj(a, "a1", 5, 0);
    TObj* a2 = new TObj(a, "a2", 5, 0);
    TObj* b = new TObj(&root, "b", 5, 0);
    // The count includes the root itself, and the positions run from 0 to 4, each parent before
    // its children.
    EXPECT_EQ(root.CountSubtree(), 5);
    EXPECT_EQ(root.GetTreeIndex(), 0);
    EXPECT_EQ(a->GetTreeIndex(), 1);
    EXPECT_EQ(a1->GetTreeIndex(), 2);
    EXPECT_EQ(a2->GetTreeIndex(), 3);
    EXPECT_EQ(b->GetTreeIndex(), 4);
}

TEST_F(Lifecycle, ChildrenStaySortedWithoutRegardToCase) {
    TObj root(nullptr, "R", 5, 0);
    for (const char* name : {"b", "C", "a", "Ｂ", "ａ"}) new TObj(&root, name, 5, 0);
    // Plain byte order would put C before a, and the full-width Ｂ before the full-width ａ. Case is
    // ignored for both widths, and the full-width letters follow the ASCII ones.
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "b", "C", "ａ", "Ｂ"}));
}

}  // namespace
}  // namespace tallisk::test
