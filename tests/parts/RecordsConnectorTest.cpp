// Connectors: the stream record, links and binding to variables.
#include "RecordsFixture.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/SerialIds.h"
#include "parts/Services.h"
#include "parts/Valdata.h"

namespace tallisk::test {
namespace {

// The change hub, the run engine and the value flow as links call them, in one list.
class RecordingConnectorServices : public TChangeHubNone,
                                   public TSimMainServicesNone,
                                   public TConnectorFlowHooksNone {
public:
    // The undo, change and flow calls arrive through separate interfaces but land in one vector,
    // so a test can check their order relative to each other.
    void RecordConnectorUndo(TObj& part, TObj*) override { calls.push_back("undo " + part.Name); }
    void NotifyConnectorChanged(TObj& part, TObj*) override { calls.push_back("changed " + part.Name); }
    void AddRelinkedPart(TObj& part) override { calls.push_back("relinked " + part.Name); }
    void PushPartProperty(TConnector& target, TObj& part, std::int32_t code) override {
        calls.push_back("push " + std::to_string(code) + " from " + part.Name + " into " +
                        target.Owner->Name);
    }
    void RefreshAfterLink(TConnector& c) override { calls.push_back("linked " + c.Owner->Name); }
    // The value passed as "before" is reduced to whether it was there, which is enough to tell
    // that a driving variable was found.
    void RefreshAfterUnlink(TConnector& c, TValData* before, TConnector&) override {
        calls.push_back("refresh " + c.Owner->Name + (before ? " with driver" : ""));
    }
    std::vector<std::string> calls;
};

// Registers one recording object as change hub, run engine and flow hooks for the length of a
// test. The setters are given a pointer to a member of this fixture, so TearDown has to clear all
// three before the fixture is destroyed.
class ConnectorRecordTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        SetChangeHub(&services_);
        SetSimMainServices(&services_);
        SetConnectorFlowHooks(&services_);
    }
    void TearDown() override {
        SetChangeHub(nullptr);
        SetSimMainServices(nullptr);
        SetConnectorFlowHooks(nullptr);
        RecordsTest::TearDown();
    }
    // The default id 0 stands for a connector that has not been numbered. Unlike the loader, this
    // helper does not work out a board position.
    static TConnector& AddConnector(TObj& part, std::int32_t id = 0) {
        part.Connectors.push_back(std::make_unique<TConnector>());
        TConnector& c = *part.Connectors.back();
        c.Owner = &part;
        c.SerialId = id;
        return c;
    }
    RecordingConnectorServices services_;
};

// The fixed part of a connector record is 48 bytes: four doubles (32), the radius (4), the kind
// (1), three reserved bytes, the variable index (4) and the link count (4). The link ids follow as
// 32-bit numbers, appended by the caller.
ByteWriter RecordHead(double relX, double relY, double absX, double absY, std::int32_t radius,
                      std::uint8_t kind, const std::string& reserved, std::int32_t varIndex,
                      std::int32_t links) {
    ByteWriter w;
    w.F64(relX).F64(relY).F64(absX).F64(absY).I32(radius).U8(kind).Raw(reserved).I32(varIndex).I32(links);
    return w;
}

TEST_F(ConnectorRecordTest, RecordWithLinksReadsTheStoredBytes) {
    // With an id count of 10, the ids that can name a connector run from 1 to 9.
    TSerialIdTable ids(*pfile_, 10, 1 << 20);
    TObj owner, other;
    owner.Name = "owner";
    owner.X = 100;
    owner.Y = 50;
    // Link ids 7 and 9 resolve; 0, 10 (the id count) and -3 are skipped.
    ByteWriter w = RecordHead(10, -5, 999, 999, 12, FixOutput, "\xAB\xCD\xEF", 2, 5);
    // The last number is not part of the record. Reading it after the load shows that all five
    // link ids were consumed, the skipped ones included.
    w.I32(7).I32(0).I32(9).I32(10).I32(-3).I32(0x5EED);
    auto file = StreamWith(w.Bytes());
    TConnector c;
    // The owner must be set before loading, because the load computes the board position from it.
    c.Owner = &owner;
    ASSERT_TRUE(c.LoadFromVFile(*file, &ids));
    EXPECT_EQ(file->ReadInt(), 0x5EED);
    EXPECT_EQ(c.RelX, 10);
    EXPECT_EQ(c.RelY, -5);
    EXPECT_EQ(c.AbsX, 110) << "the board position follows the owner, not the stored one";
    // The owner's Y counts with its sign reversed: -5 - 50 = -55.
    EXPECT_EQ(c.AbsY, -55);
    EXPECT_EQ(c.Radius, 12);
    EXPECT_EQ(c.Kind, FixOutput);
    EXPECT_EQ(c.VarIndex, 2);
    ASSERT_EQ(c.Links.size(), 2u);
    EXPECT_EQ(c.Links[0], ids.ConnectorAt(7)) << "an id not met yet gets the table's placeholder";
    EXPECT_EQ(c.Links[1], ids.ConnectorAt(9));
    EXPECT_EQ(c.Links[0]->Owner, nullptr);

    // The placeholder at 7 was filled by its own record; the one at 9 never was and is written as 0.
    c.Links[0]->Owner = &other;
    c.Links[0]->SerialId = 7;
    // This placeholder gets a number but no owner, and it is the missing owner that makes the save
    // write 0 for it.
    c.Links[1]->SerialId = 9;
    auto out = EmptyStream();
    // The result is the number of links written, and a link written as 0 still counts.
    EXPECT_EQ(c.SaveToVFile(*out), 2);
    // The reserved bytes AB CD EF are not kept: they come back out as zeros.
    ByteWriter expected = RecordHead(10, -5, 110, -55, 12, FixOutput, std::string(3, '\0'), 2, 2);
    expected.I32(7).I32(0);
    EXPECT_EQ(Hex(Contents(*out)), Hex(expected.Bytes()));
}

// The record is loaded into a second connector with the same owner, so the recomputed board
// position has to match the one of the first.
TEST_F(ConnectorRecordTest, SaveLoadSaveKeepsTheBytes) {
    TSerialIdTable ids(*pfile_, 40, 1 << 20);
    TObj a, b;
    a.X = -3.25;
    a.Y = 8;
    a.Angle = 0.5;
    a.ScaleX = 2;
    TConnector& c = AddConnector(a, 1);
    TConnector& linked = AddConnector(b, 30);
    c.RelX = 4.5;
    c.RelY = -1;
    c.Radius = 10;
    c.Kind = DeformRotate;
    c.VarIndex = 6;
    c.LinkTo(linked, nullptr);
    // RelX and RelY were set directly, which leaves AbsX and AbsY behind. They are brought up to
    // date here because the load works them out anew and both results are compared below.
    c.UpdateAbsolutePosition();
    auto first = EmptyStream("first");
    c.SaveToVFile(*first);

    TConnector back;
    back.Owner = &a;
    ASSERT_TRUE(back.LoadFromVFile(*StreamWith(Contents(*first)), &ids));
    ASSERT_EQ(back.Links.size(), 1u);
    // The table's placeholder takes the place of the linked connector. It needs an owner and the
    // number 30 to be written back as that id and not as 0.
    back.Links[0]->Owner = &b;
    back.Links[0]->SerialId = 30;
    auto second = EmptyStream("second");
    back.SaveToVFile(*second);
    EXPECT_EQ(Hex(Contents(*second)), Hex(Contents(*first)));
    EXPECT_DOUBLE_EQ(back.AbsX, c.AbsX);
    EXPECT_DOUBLE_EQ(back.AbsY, c.AbsY);
    EXPECT_EQ(back.Kind, DeformRotate);
    EXPECT_EQ(back.VarIndex, 6);
    // The link is cut while both parts are still alive, so neither connector is left pointing at a
    // destroyed one.
    c.UnlinkAll(nullptr);
}

// A connector with id 0 is written as 0, and 0 is skipped on loading. Two links go out and one
// comes back, without the load failing.
TEST_F(ConnectorRecordTest, ALinkToAConnectorWithoutIdIsNotRestored) {
    TObj a, b;
    TConnector& c = AddConnector(a, 5);
    TConnector& numbered = AddConnector(b, 6);
    TConnector& unnumbered = AddConnector(b, 0);
    // The unnumbered connector is linked first, so the 0 stands before the 6 and the load has to
    // step over it to reach the valid id.
    c.LinkTo(unnumbered, nullptr);
    c.LinkTo(numbered, nullptr);
    auto out = EmptyStream();
    EXPECT_EQ(c.SaveToVFile(*out), 2);
    ByteWriter expected = RecordHead(0, 0, 0, 0, 0, ConnectAuto, std::string(3, '\0'), -1, 2);
    expected.I32(0).I32(6);
    EXPECT_EQ(Hex(Contents(*out)), Hex(expected.Bytes()));

    TSerialIdTable ids(*pfile_, 10, 1 << 20);
    TConnector back;
    back.Owner = &a;
    ASSERT_TRUE(back.LoadFromVFile(*StreamWith(Contents(*out)), &ids));
    EXPECT_EQ(back.Links, std::vector<TConnector*>{ids.ConnectorAt(6)});
    c.UnlinkAll(nullptr);
}

// With no id table the load looks for connectors that already exist in the parts of the page,
// comparing serial ids. Both parts need the common root for this, as "a" has to find the connector
// of "b".
TEST_F(ConnectorRecordTest, WithoutATableLinksAreFoundOnThePage) {
    TObj root(nullptr, "root", KindImage, 0);
    TObj* a = new TObj(&root, "a", KindImage, -1);
    TObj* b = new TObj(&root, "b", KindImage, -1);
    AddConnector(*a, 14);
    TConnector& target = AddConnector(*b, 12);
    ByteWriter w = RecordHead(0, 0, 0, 0, 10, ConnectAuto, std::string(3, '\0'), -1, 3);
    w.I32(12).I32(13).I32(14);
    TConnector c;
    // The connector being loaded is not in the list of "a"; it just names "a" as its owner, which
    // is enough to start the search and to recognise id 14 as the owner's own.
    c.Owner = a;
    ASSERT_TRUE(c.LoadFromVFile(*StreamWith(w.Bytes()), nullptr));
    EXPECT_EQ(c.Links, std::vector<TConnector*>{&target});
    // 13 is nowhere, 14 is the owner's own connector: one box each.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"ｺﾈｸﾀ情報の読み込みエラーが発生しました。",
                                                 "ｺﾈｸﾀ情報の読み込みエラーが発生しました。"}));
}

TEST_F(ConnectorRecordTest, MalformedRecordsFail) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The first record stops at 40 of its 48 bytes. The second claims 0x10000000 links, which
    // would be 1 GiB of ids, and holds a single one, so the count has to be checked against the
    // remaining bytes before space is reserved.
    const Case cases[] = {
        {"cut short", RecordHead(1, 2, 3, 4, 5, 0, std::string(3, '\0'), -1, 0).Bytes().substr(0, 40)},
        {"links beyond the bytes",
         RecordHead(1, 2, 3, 4, 5, 0, std::string(3, '\0'), -1, 0x10000000).I32(3).Bytes()},
        {"negative link count", RecordHead(1, 2, 3, 4, 5, 0, std::string(3, '\0'), -1, -1).Bytes()},
    };
    TSerialIdTable ids(*pfile_, 10, 1 << 20);
    TObj owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TConnector connector;
        connector.Owner = &owner;
        EXPECT_FALSE(connector.LoadFromVFile(*StreamWith(c.bytes), &ids));
        // A refused record leaves no partial list of links behind.
        EXPECT_TRUE(connector.Links.empty());
    }
}

// The list ends up with four entries: "Speed", its owned value, "ref", and "child" with a value
// that belongs to nobody here.
TEST_F(ConnectorRecordTest, BindingFollowsOwnVariablesByName) {
    TObj part;
    TValData foreign;
    part.VarList.emplace_back("Speed", 0x10100000);
    part.VarList.emplace_back("");
    part.VarList.back().SetOwned(std::make_unique<TValData>());
    // The pointer stays valid while VarList grows, since the value is a separate allocation that
    // the entry merely holds.
    TValData* speed = part.VarList.back().Value;
    part.VarList.emplace_back("ref", 0x10300000);
    part.VarList.emplace_back("child");
    part.VarList.back().Value = &foreign;

    TConnector& c0 = AddConnector(part);
    TConnector& c1 = AddConnector(part);
    c1.BindVariableByName("SPEED");
    // Names match without regard to case, and VarIndex is the place of the name entry (0), not
    // that of the value after it (1).
    EXPECT_EQ(c1.VarIndex, 0);
    EXPECT_EQ(speed->ConnectorIndex, 1);
    c0.BindVariableByName("speed");
    EXPECT_EQ(speed->ConnectorIndex, 0) << "the lowest bound connector";
    EXPECT_EQ(c0.GetVariableName(), "Speed");
    // When the lowest connector lets go, the variable passes to the next one still bound, here c1.
    c0.SetVariableIndex(-1);
    EXPECT_EQ(speed->ConnectorIndex, 1);
    // A bind that fails still gives up the earlier binding: c1 leaves "Speed", and with no
    // connector left the variable's index returns to -1.
    c1.BindVariableByName("ref");
    EXPECT_EQ(c1.VarIndex, -1) << "a reference to another part's variable does not bind";
    EXPECT_EQ(speed->ConnectorIndex, -1);
    EXPECT_EQ(c1.GetVariableName(), "");
    // 40 lies beyond the four entries, and the lookup answers with an empty name.
    c1.VarIndex = 40;
    EXPECT_EQ(c1.GetVariableName(), "");
}

// LinkTo and UnlinkAt always work on both ends here, so each check looks at the lists of both
// connectors.
TEST_F(ConnectorRecordTest, LinksStaySymmetric) {
    TObj a, b, c;
    a.Name = "a";
    b.Name = "b";
    c.Name = "c";
    TConnector& ca = AddConnector(a);
    TConnector& cb = AddConnector(b);
    TConnector& cc = AddConnector(c);
    // The FixOutput side is the source of the property push: the call expected below goes from "a"
    // into "b".
    ca.Kind = FixOutput;
    ca.LinkTo(cb, nullptr);
    // Neither repeating the link nor making it from the other end adds a second entry.
    ca.LinkTo(cb, nullptr);
    cb.LinkTo(ca, nullptr);
    EXPECT_EQ(ca.Links, std::vector<TConnector*>{&cb});
    EXPECT_EQ(cb.Links, std::vector<TConnector*>{&ca});
    EXPECT_EQ(services_.calls[0], "undo a");
    EXPECT_NE(std::find(services_.calls.begin(), services_.calls.end(), "push 100 from a into b"),
              services_.calls.end());

    // A driving variable on the far side is noted before the cut.
    b.VarList.emplace_back("v", 0x10100000);
    b.VarList.emplace_back("");
    b.VarList.back().SetOwned(std::make_unique<TValData>());
    b.VarList.back().Value->Flags = ValAssigned;
    cb.VarIndex = 0;
    // Cleared so that the first and last calls checked below belong to the cut alone: the undo
    // record opens it and the change notice closes it.
    services_.calls.clear();
    ca.UnlinkAt(0, nullptr);
    EXPECT_TRUE(ca.Links.empty());
    EXPECT_TRUE(cb.Links.empty());
    EXPECT_EQ(services_.calls.front(), "undo a");
    // The refresh is logged for "a", the side the cut was made from, while the driver it reports
    // is the value bound to cb on the far side.
    EXPECT_NE(std::find(services_.calls.begin(), services_.calls.end(), "refresh a with driver"),
              services_.calls.end());
    EXPECT_EQ(services_.calls.back(), "changed a");
    auto out = EmptyStream();
    EXPECT_EQ(ca.SaveToVFile(*out), 0);

    cc.LinkTo(ca, nullptr);
    cc.LinkTo(cb, nullptr);
    ca.LinkTo(cb, nullptr);
    // Three connectors are linked in a triangle. Cutting all links of cc removes its entries in ca
    // and cb, but must leave the link between those two in place.
    cc.UnlinkAll(nullptr);
    EXPECT_TRUE(cc.Links.empty());
    EXPECT_EQ(ca.Links, std::vector<TConnector*>{&cb});
    EXPECT_EQ(cb.Links, std::vector<TConnector*>{&ca});
    ca.UnlinkAll(nullptr);
    EXPECT_TRUE(cb.Links.empty());
}

}  // namespace
}  // namespace tallisk::test
