// Dependency lists, references between parts and the variables such references create.
#include "CompilerFixture.h"
#include "common/Globals.h"

namespace tallisk::test {
namespace {

class Dependencies : public CompilerTest {
protected:
    std::vector<TObj*> ReferrerParts(const TObj& part, SystemVariableId id) {
        std::vector<TObj*> out;
        for (const THandler& h : part.Referrers) {
            if (h.Event == id) out.push_back(h.Target);
        }
        return out;
    }
};

TEST_F(Dependencies, PropertyReadersAreListedInTreeOrder) {
    TObj* first = Part(root.get(), "A");
    TObj* target = Part(root.get(), "B");
    TObj* third = Part(root.get(), "C");
    // Compiled in reverse tree order.
    Compile(third, "x = @B@x;");
    Compile(first, "x = @B@x;");
    EXPECT_EQ(ReferrerParts(*target, sysvar::X), (std::vector<TObj*>{first, third}));
    // Each reads it in its statement at 0.
    for (const THandler& h : target->Referrers) EXPECT_EQ(h.Entry, 0);
}

TEST_F(Dependencies, BoardWideValuesRegisterOnTheRoot) {
    TObj* a = Part(root.get(), "A");
    TObj* b = Part(root.get(), "B");
    Compile(a, "m = @B@mousex + @simtime;");
    EXPECT_TRUE(b->Referrers.empty());
    EXPECT_EQ(ReferrerParts(*root, sysvar::MouseX), (std::vector<TObj*>{a}));
    EXPECT_EQ(ReferrerParts(*root, sysvar::SimTime), (std::vector<TObj*>{a}));
    // The repetition "@" registers nothing.
    Compile(a, "m = @;");
    EXPECT_TRUE(root->Referrers.empty());
}

TEST_F(Dependencies, TransientSubtreesRegisterNothing) {
    TObj* hidden = Part(root.get(), "S");
    hidden->Name = "*scratch";
    TObj* below = Part(hidden, "A");
    TObj* b = Part(below, "B");
    Compile(below, "x = B@x; y = x;");
    EXPECT_TRUE(b->Referrers.empty());
    EXPECT_FALSE(Value(*below, "x")->Dependents.has_value());
}

TEST_F(Dependencies, RecompilingLeavesOneSetOfEntries) {
    TObj* a = Part(root.get(), "A");
    TObj* b = Compile(Part(root.get(), "B"), "v = 1;");
    for (int i = 0; i < 3; ++i) Compile(a, "x = @B@x + @B@v; y = x;");
    auto entriesOf = [](const TValData* value, const TObj* part) {
        std::vector<std::int32_t> out;
        for (const TValDependent& d : value->Dependents.value_or(std::vector<TValDependent>{})) {
            if (d.Part == part) out.push_back(d.CodeIndex);
        }
        return out;
    };
    EXPECT_EQ(ReferrerParts(*b, sysvar::X), (std::vector<TObj*>{a}));
    EXPECT_EQ(entriesOf(Value(*b, "v"), a), (std::vector<std::int32_t>{0}));
    // b's own whole-part entry stays beside it, after a in tree order.
    EXPECT_EQ(Value(*b, "v")->Dependents->back().Part, b);
    EXPECT_EQ(entriesOf(Value(*a, "x"), a), (std::vector<std::int32_t>{14}));
    // Unregistering removes them all.
    prog.UnregisterDependencies(*a);
    EXPECT_TRUE(b->Referrers.empty());
    EXPECT_TRUE(entriesOf(Value(*b, "v"), a).empty());
}

TEST_F(Dependencies, RunningBoardReportsReferrerChangesOnItsRoot) {
    TObj* a = Part(root.get(), "A");
    TObj* b = Part(root.get(), "B");
    host.Root = root.get();
    BoardRunning = 1;
    Compile(b, "t = @nowtime;");
    Compile(a, "t = @nowtime + @simtime;");
    // a comes before b in the tree: both its triples go in front of b's.
    EXPECT_EQ(host.Inserted, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                                 {0, sysvar::NowTime}, {0, sysvar::NowTime}, {3, sysvar::SimTime}}));
    prog.UnregisterDependencies(*a);
    EXPECT_EQ(host.Removed, (std::vector<std::int32_t>{3, 0}));
    BoardRunning = 0;
}

TEST_F(Dependencies, ChildReferenceCreatesAVariableThatGoesWithIt) {
    TObj* a = Part(root.get(), "A");
    TObj* c1 = Part(a, "c1");
    Compile(a, "s = c1@v;");
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    const int at = Var(*c1, "v");
    ASSERT_GE(at, 0);
    EXPECT_EQ(c1->VarList[static_cast<std::size_t>(at)].Code, VariableFlags::NewByReference);
    EXPECT_EQ(Value(*c1, "v")->ElemType, ValString);
    EXPECT_TRUE(Value(*c1, "v")->Dynamic);
    // Compiling the child itself keeps the variable while a reads it.
    Compile(c1, "");
    EXPECT_GE(Var(*c1, "v"), 0);
    Compile(a, "s = 1;");
    EXPECT_EQ(Var(*c1, "v"), -1);
}

TEST_F(Dependencies, ChildReferenceReadsOwnVariableElseProperty) {
    TObj* a = Part(root.get(), "A");
    TObj* c1 = Compile(Part(a, "c1"), "x = 1;");
    TObj* c2 = Part(a, "c2");
    Compile(a, "s = c1@x + c2@x;");
    EXPECT_EQ(Value(*a, "c1@x"), Value(*c1, "x"));
    EXPECT_EQ(a->VarList[static_cast<std::size_t>(Var(*a, "c2@x")) + 1].Part, c2);
    EXPECT_EQ(ReferrerParts(*c2, sysvar::X), (std::vector<TObj*>{a}));
}

TEST_F(Dependencies, ParentPositionOfTheRunningBoardIsAVariable) {
    TObj* a = Part(root.get(), "A");
    host.Root = root.get();
    Compile(a, "s = @@x + @@t;");
    EXPECT_EQ(Value(*a, "@@x"), Value(*root, "x"));
    EXPECT_TRUE(Flags(*root, "x") & VariableFlags::ByReference);
    EXPECT_EQ(a->VarList[static_cast<std::size_t>(Var(*a, "@@t")) + 1].Part, root.get());
    // Not the running board: a property.
    host.Root = nullptr;
    TObj* b = Compile(Part(root.get(), "B"), "s = @@y;");
    EXPECT_EQ(b->VarList[static_cast<std::size_t>(Var(*b, "@@y")) + 1].Part, root.get());
}

TEST_F(Dependencies, MissingSiblingIsReportedAndRequested) {
    TObj* a = Part(root.get(), "A");
    Compile(a, "s = @pp@v;");
    EXPECT_EQ(Reasons(), (std::vector<std::string>{"変数が見つかりません。兄弟部品 pp が見つかりません。"}));
    ASSERT_FALSE(host.TextPartRequests.empty());
    for (const auto& [parent, name] : host.TextPartRequests) {
        EXPECT_EQ(parent, root.get());
        EXPECT_EQ(name, "pp");
    }
    // Once the part exists, the recompilation resolves the reference.
    TObj* pp = Part(root.get(), "pp");
    Compile(a, "s = @pp@v;");
    EXPECT_TRUE(root->MessageList.empty());
    EXPECT_EQ(Value(*a, "@pp@v"), Value(*pp, "v"));
}

TEST_F(Dependencies, NewVariableHidesThePropertyFromReaders) {
    TObj* a = Part(root.get(), "A");
    TObj* b = Part(root.get(), "B");
    Compile(a, "s = @B@x;");
    ASSERT_EQ(a->VarList[3].Part, b);
    // B declares its own x: A's reference is cut and A recompiled onto the variable.
    Compile(b, "x = 5;");
    EXPECT_EQ(Value(*a, "@B@x"), Value(*b, "x"));
    EXPECT_TRUE(ReferrerParts(*b, sysvar::X).empty());
}

TEST_F(Dependencies, DeletedPartsReadersAreRecompiled) {
    TObj* a = Part(root.get(), "A");
    TObj* b = Compile(Part(root.get(), "B"), "v = 1;");
    Compile(a, "s = @B@v;");
    TValData* old = Value(*b, "v");
    ASSERT_EQ(Value(*a, "@B@v"), old);
    std::unique_ptr<TObj> gone = root->DetachChild(b);
    prog.UnregisterTree(*gone);
    prog.DetachObjectTree(*gone);
    EXPECT_NE(Value(*a, "@B@v"), old);
    EXPECT_EQ(Reasons(), (std::vector<std::string>{"変数が見つかりません。兄弟部品 B が見つかりません。"}));
}

TEST_F(Dependencies, DroppedVariableRecompilesItsReaders) {
    TObj* a = Compile(Part(root.get(), "A"), "v = 1; w = 2;");
    TObj* b = Part(root.get(), "B");
    Compile(b, "s = @A@v;");
    TValData* old = Value(*a, "v");
    ASSERT_EQ(Value(*b, "@A@v"), old);
    // A stops naming v: the pair goes and B is compiled again.  B's reference now makes a
    // variable on A of its own.
    Compile(a, "w = 2;");
    const int at = Var(*a, "v");
    ASSERT_GE(at, 0);
    EXPECT_TRUE(a->VarList[static_cast<std::size_t>(at)].Code & VariableFlags::ByReference);
    EXPECT_EQ(Value(*a, "v")->ElemType, ValString);
    EXPECT_EQ(Value(*b, "@A@v"), Value(*a, "v"));
    EXPECT_TRUE(root->MessageList.empty());
}

TEST_F(Dependencies, RemovingAPartFromTheTreeDetachesIt) {
    TObj* a = Part(root.get(), "A");
    TObj* b = Compile(Part(root.get(), "B"), "v = 1; y = @@g;");
    Compile(a, "s = @B@v + @B@x;");
    ASSERT_EQ(Value(*a, "@B@v"), Value(*b, "v"));
    ASSERT_NE(Value(*root, "g"), nullptr);
    b->RemoveFromParent(-1, nullptr);
    // A was compiled again and no longer reaches B.
    EXPECT_EQ(Var(*a, "@B@v"), -1);
    EXPECT_EQ(Var(*a, "@B@x"), -1);
    EXPECT_FALSE(Reasons().empty());
    // B's reading of the board's g is gone, and so is the by-reference g nothing else reads.
    EXPECT_EQ(Var(*root, "g"), -1);
}

TEST_F(Dependencies, ClearForeignReferencesBlanksOnlyReferences) {
    TObj* a = Part(root.get(), "A");
    Part(root.get(), "B");
    Compile(a, "v = @B@x + @y;");
    prog.ClearForeignReferences(*a);
    EXPECT_EQ(a->VarList[0].Text, "v");
    for (std::size_t i = 2; i < a->VarList.size(); i += 2) {
        EXPECT_EQ(a->VarList[i].Text, "");
        EXPECT_EQ(a->VarList[i].Code, 0);
        EXPECT_EQ(a->VarList[i + 1].Part, nullptr);
    }
    // The next compile drops the blanked pairs.
    Compile(a, "v = 1;");
    EXPECT_EQ(a->VarList.size(), 2u);
}

}  // namespace
}  // namespace tallisk::test
