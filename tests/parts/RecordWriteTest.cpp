// Writing the part tree: numbering, the stored bytes and the round trip.
#include <gtest/gtest.h>

#include <cmath>

#include "PartsTestSupport.h"
#include "parts/Connector.h"
#include "parts/Equation.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"

namespace tallisk::test {
namespace {

// Builds small part trees in memory, writes them with WriteTreeFile and compares the result with
// records put together by hand or, for a fuller tree, with a second write after reading the first
// one back. Two helpers hang owned connectors and variables on a part, so that serial ids, links
// and variable references have something to point at. The tests that compare whole records run
// AssignPageIdsDeep before the write. The expected side starts from RootRec and NamedRec and
// changes just the fields a test is about.
class RecordWrite : public ::testing::Test {
protected:
    PartsEnv env;
};

// Owner, RelX and RelY are set before UpdateAbsolutePosition, which works the board position out
// from them. The returned reference outlives growth of Connectors, because the vector holds
// pointers and the connector itself stays where it was allocated.
TConnector& AddConnector(TObj& part, double rx, double ry) {
    auto connector = std::make_unique<TConnector>();
    connector->Owner = &part;
    connector->RelX = rx;
    connector->RelY = ry;
    connector->Radius = 10;
    TConnector& raw = *connector;
    part.Connectors.push_back(std::move(connector));
    raw.UpdateAbsolutePosition();
    return raw;
}

// One variable takes two places in VarList: an entry with the name, then an entry with an empty
// name that owns the value. The first variable added to an empty list is therefore reached as
// VarList[1].Value, while its name is in VarList[0].
TValData& AddOwnVariable(TObj& part, const std::string& name, double value) {
    part.VarList.emplace_back(name, 0x100000);
    // The reference comes from the second emplace_back; one taken from the first could dangle once
    // the vector grows.
    TVarItem& item = part.VarList.emplace_back("");
    auto variable = std::make_unique<TValData>();
    variable->Owner = &part;
    variable->ElemType = ValDouble;
    variable->Current.Doubles = {value};
    variable->Next.Doubles = {0};
    TValData& raw = *variable;
    item.SetOwned(std::move(variable));
    return raw;
}

// Numbers are handed out on the way down: a part, then its connectors, then its variables, then
// the next part. The root gets 0, "a" and its two belongings 1 to 3, "b" and its own 4 to 6, and
// the returned 7 is the next free id.
TEST_F(RecordWrite, SerialIdsRunDepthFirstThroughPartsConnectorsAndVariables) {
    TObj root(nullptr, "R", 5, 0);
    // Parts made with a parent are held by that parent's Children, so the test does not delete
    // them.
    TObj* first = new TObj(&root, "a", 5, 0);
    TObj* second = new TObj(&root, "b", 5, 0);
    for (TObj* part : {first, second}) {
        AddConnector(*part, 0, 0);
        AddOwnVariable(*part, "v", 1);
    }
    EXPECT_EQ(root.AssignSerialIds(0), 7);
    EXPECT_EQ(root.SerialId, 0);
    EXPECT_EQ(first->SerialId, 1);
    EXPECT_EQ(first->Connectors[0]->SerialId, 2);
    EXPECT_EQ(first->VarList[1].Value->SerialId, 3);
    EXPECT_EQ(second->SerialId, 4);
    EXPECT_EQ(second->Connectors[0]->SerialId, 5);
    EXPECT_EQ(second->VarList[1].Value->SerialId, 6);
    const std::string bytes = WriteTreeFile(root);
    // The file opens with the id count as a little-endian 32-bit number. The explicit length 4 is
    // needed because the literal contains zero bytes, at which a plain string conversion would
    // stop.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x07\0\0\0", 4));
}

TEST_F(RecordWrite, SimpleTreeMatchesTheStoredBytes) {
    TObj root(nullptr, "R", 5, 0);
    new TObj(&root, "C", 5, 0);
    AssignPageIdsDeep(root);

    PartRec child = NamedRec("C");
    // The root takes id 0 and "C" id 1, which gives the count 2 handed to TreeRecord.
    PartRec expected = RootRec("R", {{1, child}});
    EXPECT_EQ(Hex(WriteTreeFile(root)), Hex(TreeRecord(2, expected)));
}

TEST_F(RecordWrite, ShortPageListsArePaddedAndNaNPositionsBecomeZero) {
    TObj root(nullptr, "R", 5, 0);
    root.PageList.resize(3);
    AssignPageIdsDeep(root);
    // One entry for three pages: the write fills the times up with 1000 and the effects with 0, as
    // the expected lists show.
    root.PageTimes = std::vector<std::int32_t>{5};
    root.PageEffects = std::vector<std::int32_t>{7};
    root.PagePos = std::nan("");
    root.Settings.DragByte() = 0x05;

    PartRec expected = RootRec("R");
    expected.pages = {"0\t", "1\t", "2\t"};
    expected.listFlags = 3;
    expected.pageTimes = {5, 1000, 1000};
    expected.pageEffects = {7, 0, 0};
    // The drag byte goes out as 0xC5 although 0x05 was set. The write changes the part as well, as
    // it does for the NaN position, so both are checked on root afterwards.
    expected.settings[6] = static_cast<char>(0xC5);
    EXPECT_EQ(Hex(WriteTreeFile(root)), Hex(TreeRecord(1, expected)));
    EXPECT_EQ(root.PagePos, 0);
    EXPECT_EQ(root.Settings.DragByte(), 0xC5);
}

TEST_F(RecordWrite, OnlyTheRootEndsWithTheMessageList) {
    TObj root(nullptr, "R", 5, 0);
    TObj* child = new TObj(&root, "C", 5, 0);
    root.MessageList.push_back({"oops", child});
    AssignPageIdsDeep(root);
    PartRec c = NamedRec("C");
    PartRec expected = RootRec("R", {{1, c}});
    // The message points at its part by serial id, here 1 for "C". The child's expected record
    // carries no list of its own.
    expected.messages = {{"oops", 1}};
    EXPECT_EQ(Hex(WriteTreeFile(root)), Hex(TreeRecord(2, expected)));
}

// Equal bytes from two writes show that what the first one stored came back. They cannot show that
// a pointer was restored to the right object, which is why the references are checked one by one
// at the end.
TEST_F(RecordWrite, ReadBackTreeWritesTheSameBytes) {
    TObj root(nullptr, "Board", 5, 0);
    root.Width = 640;
    root.Height = 480;
    root.PageList.resize(2);
    TObj* a = new TObj(&root, "A", 5, 0);
    TObj* b = new TObj(&root, "B", 5, 0);
    TObj* c = new TObj(a, "C", 5, 0);
    root.PageList[1].Placements.push_back(
        std::make_unique<TPlacement>(TPlacement{a, 100, 1, 5, 6, 2, 3, 0.5, 0}));
    a->Memo = "memo";
    a->Text = "text";
    a->ExprSource = "x = 1;";
    a->Lock = true;
    a->Local = true;
    a->StateWord = 0x10;
    a->OptionWord = 0x8001;
    a->X = 12.5;
    a->Y = -3;
    a->ScaleX = 2;
    a->Alpha = 77;
    a->CodeList = {1, 2, 3};
    a->CodeRecords = {0.25, -8};
    a->StringConsts = {"const"};
    a->DataList = {"line1", "line2"};
    a->PageTimes = std::vector<std::int32_t>{300};
    a->PageEffects = std::vector<std::int32_t>{0x20004};
    TValData& av = AddOwnVariable(*a, "av", 0.5);
    AddOwnVariable(root, "rv", 2);
    b->VarList.emplace_back("rv", 0x400000);
    // Value is assigned directly, not through SetOwned, so "b" refers to the root's variable
    // without owning it. The root's variable has to be added first for VarList[1] to exist.
    b->VarList.emplace_back("").Value = root.VarList[1].Value;
    b->VarList.emplace_back("x", (4 << 20) | (2 << 8));
    b->VarList.emplace_back("A").Part = a;
    TConnector& ca = AddConnector(*a, 1, 2);
    TConnector& cb = AddConnector(*b, 3, 4);
    ca.Links.push_back(&cb);
    cb.Links.push_back(&ca);
    // Both directions are set by hand: the connector names entry 0 of the part's VarList, and the
    // variable names connector 0 of the same part.
    ca.VarIndex = 0;
    av.ConnectorIndex = 0;
    auto equation = std::make_unique<TEquationData>(a);
    equation->CodeIndex = 2;
    equation->VarRefs = {0};
    equation->ValueCount = 2;
    equation->Values = {1, 2};
    a->EquationList.push_back(std::move(equation));
    a->Referrers.push_back({2, b, 0});
    a->Referrers.push_back({3, c, -1});
    root.MessageList.push_back({"warning", c});
    AssignPageIdsDeep(root);

    const std::string first = WriteTreeFile(root);
    auto board = OpenImage(ContainerImage({{"/", first}}));
    ASSERT_EQ(board->Kind, 5);
    const std::string second = WriteTreeFile(*board);
    EXPECT_EQ(Hex(first), Hex(second));

    TObj& ra = *board->Children[0];
    TObj& rb = *board->Children[1];
    EXPECT_EQ(ra.Name, "A");
    // The expected pointers are taken from the newly read tree, so a reference that led anywhere
    // else would fail here.
    EXPECT_EQ(ra.Connectors[0]->Links, (std::vector<TConnector*>{rb.Connectors[0].get()}));
    EXPECT_EQ(rb.VarList[1].Value, board->VarList[1].Value);
    EXPECT_EQ(rb.VarList[3].Part, &ra);
    EXPECT_EQ(ra.Referrers[1].Target, ra.Children[0].get());
    EXPECT_EQ(board->MessageList[0].Part, ra.Children[0].get());
    EXPECT_EQ(board->PageList[1].Placements[0]->Child, &ra);
    EXPECT_EQ(board->PageList[1].Placements[0]->TargetPage, 1);
}

}  // namespace
}  // namespace tallisk::test
