// Damaged and hostile part-tree records: every one fails the way the reader promises, never by crashing.
#include <gtest/gtest.h>

#include "PartsTestSupport.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/SerialIds.h"

namespace tallisk::test {
namespace {

// Builds part-tree records in memory, many with a deliberate defect, and checks how the loader
// answers them. TreeRecord wraps a PartRec tree with an id count, and the result is opened as the
// "/" entry of a container image. A refused record still yields an object, recognised by Kind 0.
// The boxes collected in env tell a silent failure from a reported one. The last test skips the
// image and drives the id table directly on a root's PFile.
class DamagedRecord : public ::testing::Test {
protected:
    std::unique_ptr<TObj> Open(std::int32_t count, const PartRec& root) {
        return OpenImage(ContainerImage({{"/", TreeRecord(count, root)}}));
    }
    PartsEnv env;
};

// Packs one connector: id, four doubles, an integer, a byte padded by three zero bytes, another
// integer, then the link count and the linked ids. The count comes from the vector, so it agrees
// with the list.
std::string Connector(std::int32_t id, const std::vector<std::int32_t>& links) {
    ByteWriter w;
    w.I32(id).F64(0).F64(0).F64(0).F64(0).I32(10).U8(0).Zeros(3).I32(-1).I32(
        static_cast<std::int32_t>(links.size()));
    for (std::int32_t link : links) w.I32(link);
    return w.Bytes();
}

TEST_F(DamagedRecord, ChildIdsThatCannotBeChildrenFailSilently) {
    PartRec withConnector = NamedRec("A");
    withConnector.connectors = Connector(2, {});
    withConnector.connectorCount = 1;
    struct Case {
        const char* what;
        PartRec root;
    };
    std::vector<Case> cases;
    {
        PartRec r = RootRec();
        r.children = {{0, NamedRec("A")}};  // the root itself
        cases.push_back({"root id", r});
    }
    {
        PartRec r = RootRec();
        r.children = {{1, NamedRec("A")}, {1, NamedRec("B")}};  // one id twice
        cases.push_back({"repeated id", r});
    }
    {
        PartRec a = NamedRec("A");
        a.children = {{1, NamedRec("B")}};  // its own id: a cycle
        PartRec r = RootRec();
        r.children = {{1, a}};
        cases.push_back({"own ancestor", r});
    }
    {
        PartRec r = RootRec();
        r.children = {{1, withConnector}, {2, NamedRec("B")}};  // id of a connector
        cases.push_back({"connector id", r});
    }
    {
        PartRec r = RootRec();
        r.children = {{-1, NamedRec("A")}};
        cases.push_back({"negative id", r});
    }
    // The ids in use are -1, 0, 1 and 2. With a count of 4 only the negative one is out of range;
    // the others have to be refused for the clash itself.
    for (const Case& c : cases) {
        // Boxes left by an earlier case would otherwise be blamed on this one.
        env.ui.boxes.Clear();
        auto board = Open(4, c.root);
        EXPECT_EQ(board->Kind, 0) << c.what;
        EXPECT_FALSE(board->PFile) << c.what;
        EXPECT_TRUE(env.Boxes().empty()) << c.what;
    }
}

TEST_F(DamagedRecord, CountsBeyondTheBytesLeftFailSilently) {
    // Starts each case from a fresh root and changes one field, so a refusal points to that field.
    auto withCounts = [](auto patch) {
        PartRec r = RootRec();
        patch(r);
        return r;
    };
    std::vector<PartRec> cases = {
        withCounts([](PartRec& r) { r.pageCountOverride = 0x7FFFFFFF; }),
        withCounts([](PartRec& r) { r.childCountOverride = 0x10000000; }),
        withCounts([](PartRec& r) { r.connectorCount = 3; }),
        withCounts([](PartRec& r) { r.variableStrings = 0x7FFFFFFE; }),
        withCounts([](PartRec& r) { r.variableStrings = 3; }),
        withCounts([](PartRec& r) { r.pageCountOverride = -1; }),
        withCounts([](PartRec& r) {
            r.handlers = {1, 2};
        }),
        withCounts([](PartRec& r) {
            // The second number is a part id: -4 lies below the range, and 99999999 in the next
            // case far above the id count of 1 given to Open.
            r.handlers = {1, -4, 0};
        }),
        withCounts([](PartRec& r) {
            r.handlers = {1, 99999999, 0};
        }),
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto board = Open(1, cases[i]);
        EXPECT_EQ(board->Kind, 0) << i;
    }
    EXPECT_TRUE(env.Boxes().empty());
}

TEST_F(DamagedRecord, ConnectorLimitIsTenThousand) {
    for (std::int32_t count : {10000, 10001}) {
        PartRec r = RootRec();
        std::string records;
        // Id 0 is the root, so connectors start at 1 and Open gets count + 1. All ids are then
        // distinct and in range, and only the number of connectors separates the two runs.
        for (std::int32_t i = 0; i < count; ++i) records += Connector(i + 1, {});
        r.connectors = records;
        r.connectorCount = count;
        auto board = Open(count + 1, r);
        EXPECT_EQ(board->Kind != 0, count == 10000);
        if (board->Kind) {
            EXPECT_EQ(board->Connectors.size(), 10000u);
        }
    }
    EXPECT_TRUE(env.Boxes().empty());
}

TEST_F(DamagedRecord, PlacementOfAPartThatIsNoChildFails) {
    PartRec a = NamedRec("A");
    a.children = {{2, NamedRec("inner")}};
    // A may place its own child 2. The last Open below succeeds with this same part, so the two
    // failures come from the root's placement.
    a.placements = {{{2}}};
    PartRec r = RootRec();
    r.children = {{1, a}};
    r.placements = {{{2}}};  // a grandchild on the root's page
    EXPECT_EQ(Open(3, r)->Kind, 0);
    r.placements = {{{7}}};  // nothing at all
    // A count of 8 brings id 7 into range, so it is refused for having no part rather than for its
    // value.
    EXPECT_EQ(Open(8, r)->Kind, 0);
    r.placements = {{{1}}};
    EXPECT_EQ(Open(3, r)->Kind, 5);
}

TEST_F(DamagedRecord, OwnVariableNamingAPropertyFails) {
    PartRec r = RootRec();
    ByteWriter w;
    w.Str("v").I32(0x100200).Str("").I32(0);
    r.variables = w.Bytes();
    // Matches the two strings written above, so the string count is not what gets the record
    // refused.
    r.variableStrings = 2;
    EXPECT_EQ(Open(1, r)->Kind, 0);
}

TEST_F(DamagedRecord, NestingDeeperThanTheLimitFailsWithoutExhaustingTheStack) {
    for (std::int32_t depth : {50, TObj::kMaxReadDepth + 5}) {
        PartRec current = NamedRec("p");
        // Works from the inside out: each pass wraps the tree so far in a new parent, and level 1
        // makes the root. Depth 50 gives ids 1 to 50 below root 0, hence 51 for Open.
        for (std::int32_t level = depth; level >= 1; --level) {
            PartRec outer = level == 1 ? RootRec() : NamedRec("p");
            outer.children.push_back({level, std::move(current)});
            outer.placements = {{{level}}};
            current = std::move(outer);
        }
        auto board = Open(depth + 1, current);
        EXPECT_EQ(board->Kind != 0, depth <= TObj::kMaxReadDepth) << depth;
    }
}

TEST_F(DamagedRecord, OneSidedAndRepeatedLinksAreDropped) {
    PartRec a = NamedRec("A");
    // Names 4 twice and itself once; a single link to 4 survives, because connector 4 names 2 in
    // return.
    a.connectors = Connector(2, {4, 4, 2});
    a.connectorCount = 1;
    PartRec b = NamedRec("B");
    b.connectors = Connector(4, {2});
    b.connectorCount = 1;
    PartRec c = NamedRec("C");
    c.connectors = Connector(6, {2});  // A does not list C
    c.connectorCount = 1;
    PartRec r = RootRec();
    r.children = {{1, a}, {3, b}, {5, c}};
    r.placements = {{{1}, {3}, {5}}};
    auto board = Open(7, r);
    ASSERT_EQ(board->Kind, 5);
    TConnector* ca = board->Children[0]->Connectors[0].get();
    TConnector* cb = board->Children[1]->Connectors[0].get();
    TConnector* cc = board->Children[2]->Connectors[0].get();
    EXPECT_EQ(ca->Links, (std::vector<TConnector*>{cb}));
    EXPECT_EQ(cb->Links, (std::vector<TConnector*>{ca}));
    EXPECT_TRUE(cc->Links.empty());
    // Removing B unlinks both sides; A keeps no pointer to the destroyed connector.
    board->Children[1]->RemoveFromParent(-1, nullptr);
    EXPECT_TRUE(ca->Links.empty());
}

TEST_F(DamagedRecord, ReferencesToRecordsThatNeverComeStayValid) {
    PartRec r = RootRec();
    r.handlers = {2, 9, 0};  // id 9 never gets a record
    auto board = Open(10, r);
    ASSERT_EQ(board->Kind, 5);
    ASSERT_EQ(board->Referrers.size(), 1u);
    ASSERT_TRUE(board->ReadLeftovers);
    EXPECT_EQ(board->ReadLeftovers->parts.size(), 1u);
    // The part made for id 9 is owned by ReadLeftovers, so Target stays valid as long as the board
    // keeps that list.
    EXPECT_EQ(board->Referrers[0].Target, board->ReadLeftovers->parts[0].get());
}

TEST_F(DamagedRecord, IdTableSizeFollowsTheStoredCountWithinTheRecord) {
    TObj root(nullptr, "R", 5, 0);
    TPFile& container = *root.PFile;
    {
        TSerialIdTable ids(container, 5, 1 << 20);
        EXPECT_EQ(ids.Size(), 1024);
        EXPECT_TRUE(ids.Reserve(5000));
        // Growth goes to the next multiple of 1024 that holds id 5000: 5 * 1024 = 5120.
        EXPECT_EQ(ids.Size(), 5120);
    }
    {
        TSerialIdTable ids(container, 300000, 1 << 20);
        // Within both limits the stored count is taken as it is, without rounding.
        EXPECT_EQ(ids.Size(), 300000);
    }
    {
        TSerialIdTable ids(container, 0x10000000, 2000);  // a huge count in a small record
        EXPECT_EQ(ids.Size(), 2000);
        // With 2000 entries the highest id is 1999, and the table cannot outgrow the record size
        // it was given.
        EXPECT_FALSE(ids.Reserve(2000));
        EXPECT_EQ(container.IdCount, 2000);
    }
    {
        TSerialIdTable ids(container, 0x10000001, 1 << 20);
        EXPECT_EQ(ids.Size(), 1024);
        EXPECT_FALSE(ids.Reserve(-1));
        // Asking for an unused id creates a part for it. From then on 3 is a part id, so
        // ConnectorAt gives null, and once TakePart has removed the part a second call finds
        // nothing.
        ASSERT_NE(ids.PartAt(3), nullptr);
        EXPECT_EQ(ids.ConnectorAt(3), nullptr);
        EXPECT_NE(ids.TakePart(3), nullptr);
        EXPECT_EQ(ids.TakePart(3), nullptr);
    }
    EXPECT_TRUE(container.IdTable.empty());
}

}  // namespace
}  // namespace tallisk::test
