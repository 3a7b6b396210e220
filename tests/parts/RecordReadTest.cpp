// Reading the part tree from records written by hand from the board's byte layout.
#include <gtest/gtest.h>

#include <cmath>

#include "PartsTestSupport.h"
#include "parts/Connector.h"
#include "parts/Equation.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"

namespace tallisk::test {
namespace {

// Encodes the id followed by the connector's record: 52 bytes, plus 4 for each link. Links are the
// ids of other connectors, which the reader has to turn into pointers.
std::string ConnectorRecord(std::int32_t id, double rx, double ry, std::int32_t radius, std::uint8_t kind,
                            std::int32_t varIndex, const std::vector<std::int32_t>& links) {
    ByteWriter w;
    w.I32(id).F64(rx).F64(ry).F64(0).F64(0).I32(radius).U8(kind).Zeros(3).I32(varIndex);
    w.I32(static_cast<std::int32_t>(links.size()));
    for (std::int32_t link : links) w.I32(link);
    return w.Bytes();
}

// An own double variable holding one value, as the variable record stores it.
std::string OwnDoubleVariable(const std::string& name, std::int32_t id, double value,
                              std::int32_t connector = -1) {
    // The name with its code is the first string, and the empty one that carries the value is the
    // second. This is why a single variable counts as 2 in variableStrings.
    ByteWriter w;
    w.Str(name).I32(0x100000).Str("").I32(id);
    w.U8(0).U8(0).I32(connector).U8(0).I32(1).I32(1).I32(0).I32(0).I32(0).F64(value);
    return w.Bytes();
}

class RecordRead : public ::testing::Test {
protected:
    PartsEnv env;
};

TEST_F(RecordRead, FixtureBoardOpensIntoTheExpectedTree) {
    // Parts, connectors and variables share one series of ids: A is 1, its connector 2, its
    // variable 3 and B 4. With the root as 0 that makes the 5 passed to TreeRecord.
    PartRec a = NamedRec("A");
    a.kind = 5;
    a.memo = "memo";
    a.text = "hello";
    // The low bits come back as Lock (0x1) and Clip (0x4), with Local left off. The upper half of
    // the word becomes StateWord, 0x10.
    a.flags = 0x1 | 0x4 | (0x10u << 16);
    a.width = 40;
    a.height = 20;
    a.x = 10;
    a.y = -5;
    a.alpha = 128;
    a.option = 0x4001;
    a.scaleX = 2;
    a.scaleY = -0.5;
    a.angle = 0.25;
    // A page string holds the page id before the tab and the page name after it.
    a.pages = {"7\tfirst", "9\tsecond"};
    a.pagePos = 1.5;
    a.dataLines = {"d1", "d2"};
    a.stringConsts = {"s"};
    a.code = {5, 6, 7};
    a.numbers = {1.5};
    a.listFlags = 3;
    a.pageTimes = {500, 600};
    a.pageEffects = {0, 0x10004};
    a.connectors = ConnectorRecord(2, 3, 4, 10, 1, 0, {});
    a.connectorCount = 1;
    a.variables = OwnDoubleVariable("v", 3, 0.5, 0);
    a.variableStrings = 2;
    ByteWriter eq;
    // The order is the code index 4, one word preceded by its count, then two doubles preceded by
    // theirs.
    eq.I32(4).I32(1).I32(0).I32(2).F64(1.5).F64(2.5);
    a.equations = eq.Bytes();
    a.equationCount = 1;
    a.handlers = {2, 4, 1};  // event 2 runs B's code from entry 1

    PartRec b = NamedRec("B");
    b.kind = 5;

    PartRec root = NamedRec("Board");
    root.kind = 5;
    root.root = true;
    root.width = 800;
    root.height = 600;
    root.children = {{1, a}, {4, b}};
    // The first placement sets its own values (alpha 200, X 1, Y 2, page position 0.5), which
    // differ from those in A's record, so a mix-up of the two would show. The second keeps the
    // defaults.
    root.placements = {{{1, 200, -1, 1, 2, 1, 1, 0, 0.5}, {4}}};
    root.messages = {{"message", 1}};

    auto board = OpenImage(ContainerImage({{"/", TreeRecord(5, root)}}));
    ASSERT_EQ(board->Kind, 5);
    ASSERT_TRUE(board->PFile);
    EXPECT_EQ(board->Name, "Board");
    EXPECT_EQ(board->Width, 800);
    ASSERT_EQ(board->Children.size(), 2u);
    TObj& pa = *board->Children[0];
    TObj& pb = *board->Children[1];
    EXPECT_EQ(pa.Name, "A");
    EXPECT_EQ(pa.Parent, board.get());
    EXPECT_EQ(pa.Root, board.get());
    EXPECT_EQ(pa.Memo, "memo");
    EXPECT_EQ(pa.Text, "hello");
    EXPECT_TRUE(pa.Lock);
    EXPECT_FALSE(pa.Local);
    EXPECT_TRUE(pa.Clip);
    EXPECT_EQ(pa.StateWord, 0x10);
    EXPECT_EQ(pa.Width, 40);
    EXPECT_EQ(pa.Height, 20);
    EXPECT_EQ(pa.X, 10);
    EXPECT_EQ(pa.Y, -5);
    EXPECT_EQ(pa.Alpha, 128);
    EXPECT_EQ(pa.OptionWord, 0x4001);
    EXPECT_EQ(pa.ScaleX, 2);
    EXPECT_EQ(pa.ScaleY, -0.5);
    EXPECT_EQ(pa.Angle, 0.25);
    EXPECT_EQ(pa.PagePos, 1.5);
    // The current page is the whole part of the position, so 1.5 stands on page 1.
    EXPECT_EQ(pa.CurPage, 1);
    EXPECT_EQ(pa.GetPageName(0), "first");
    ASSERT_TRUE(pa.PageIdList);
    EXPECT_EQ(*pa.PageIdList, (std::vector<std::int32_t>{7, 9}));
    EXPECT_EQ(pa.DataList, (std::vector<std::string>{"d1", "d2"}));
    EXPECT_EQ(pa.StringConsts, (std::vector<std::string>{"s"}));
    EXPECT_EQ(pa.CodeList, (std::vector<std::int32_t>{5, 6, 7}));
    EXPECT_EQ(pa.CodeRecords, (std::vector<double>{1.5}));
    ASSERT_TRUE(pa.PageTimes);
    EXPECT_EQ(*pa.PageTimes, (std::vector<std::int32_t>{500, 600}));
    ASSERT_TRUE(pa.PageEffects);
    EXPECT_EQ((*pa.PageEffects)[1], 0x10004);
    ASSERT_EQ(pa.Connectors.size(), 1u);
    EXPECT_EQ(pa.Connectors[0]->Owner, &pa);
    EXPECT_EQ(pa.Connectors[0]->Radius, 10);
    EXPECT_EQ(pa.Connectors[0]->Kind, 1);
    ASSERT_EQ(pa.VarList.size(), 2u);
    EXPECT_EQ(pa.VarList[0].Text, "v");
    ASSERT_TRUE(pa.VarList[1].Value);
    // Value must point to the very object held in Owned, because this variable is the part's own
    // and not a reference to another.
    EXPECT_EQ(pa.VarList[1].Value, pa.VarList[1].Owned.get());
    EXPECT_EQ(pa.VarList[1].Value->Current.Doubles, (std::vector<double>{0.5}));
    ASSERT_EQ(pa.EquationList.size(), 1u);
    EXPECT_EQ(pa.EquationList[0]->CodeIndex, 4);
    EXPECT_EQ(pa.EquationList[0]->Values, (std::vector<double>{1.5, 2.5}));
    // The handler stays with A, whose record holds it, and its stored id 4 has become a pointer to
    // B.
    ASSERT_EQ(pa.Referrers.size(), 1u);
    EXPECT_EQ(pa.Referrers[0].Event, 2);
    EXPECT_EQ(pa.Referrers[0].Target, &pb);
    EXPECT_EQ(pa.Referrers[0].Entry, 1);
    ASSERT_EQ(board->PageList[0].Placements.size(), 2u);
    const TPlacement& placed = *board->PageList[0].Placements[0];
    EXPECT_EQ(placed.Child, &pa);
    EXPECT_EQ(placed.Alpha, 200);
    EXPECT_EQ(placed.TargetPage, -1);
    EXPECT_EQ(placed.X, 1);
    EXPECT_EQ(placed.Y, 2);
    EXPECT_EQ(placed.PagePos, 0.5);
    EXPECT_EQ(board->PageList[0].Placements[1]->Child, &pb);
    ASSERT_EQ(board->MessageList.size(), 1u);
    EXPECT_EQ(board->MessageList[0].Text, "message");
    EXPECT_EQ(board->MessageList[0].Part, &pa);
    EXPECT_TRUE(env.Boxes().empty());
}

TEST_F(RecordRead, BoardFileOnDiskOpens) {
    PartRec root = RootRec("Disk");
    const std::string path = env.KeptFile("board", ContainerImage({{"/", TreeRecord(1, root)}}));
    // KeptFile returns a value and can therefore only note a failed write and go on. This stops
    // the test before it opens a damaged file.
    ASSERT_FALSE(HasFailure());
    {
        TObj board(path);
        EXPECT_EQ(board.Kind, 5);
        EXPECT_EQ(board.Name, "Disk");
        ASSERT_TRUE(board.PFile);
        EXPECT_EQ(board.PFile->Owner, &board);
    }
    // The board above ends with its block, so the file is removed only after the board has been
    // destroyed.
    platform::RemoveFile(path);
}

TEST_F(RecordRead, ForwardHandlerTargetResolvesToTheFinishedPart) {
    PartRec b = NamedRec("B");
    PartRec a = NamedRec("A");
    a.handlers = {3, 2, 0};  // B (id 2) comes after A
    PartRec root = RootRec("R", {{1, a}, {2, b}});
    auto board = OpenImage(ContainerImage({{"/", TreeRecord(3, root)}}));
    ASSERT_EQ(board->Kind, 5);
    ASSERT_EQ(board->Children.size(), 2u);
    // When A is read, B's record has not been reached yet. The target must be the same object that
    // later stands among the children, and no helper data from reading may remain.
    EXPECT_EQ(board->Children[0]->Referrers[0].Target, board->Children[1].get());
    EXPECT_EQ(board->Children[1]->Name, "B");
    EXPECT_FALSE(board->ReadLeftovers);
}

TEST_F(RecordRead, LinkedConnectorsOfSiblingsComeBackOnBothSides) {
    PartRec a = NamedRec("A");
    // Each record names the other's connector, so the link is stored twice. Every side must still
    // end up with exactly one link, including the one that points forward to id 4.
    a.connectors = ConnectorRecord(2, 0, 0, 10, 0, -1, {4});
    a.connectorCount = 1;
    PartRec b = NamedRec("B");
    b.connectors = ConnectorRecord(4, 0, 0, 10, 0, -1, {2});
    b.connectorCount = 1;
    PartRec root = RootRec("R", {{1, a}, {3, b}});
    auto board = OpenImage(ContainerImage({{"/", TreeRecord(5, root)}}));
    ASSERT_EQ(board->Kind, 5);
    TConnector* ca = board->Children[0]->Connectors[0].get();
    TConnector* cb = board->Children[1]->Connectors[0].get();
    EXPECT_EQ(ca->Links, (std::vector<TConnector*>{cb}));
    EXPECT_EQ(cb->Links, (std::vector<TConnector*>{ca}));
}

TEST_F(RecordRead, EmptyTreeFileLeavesTheBoardUnopenedWithoutMessage) {
    auto board = OpenImage(ContainerImage({{"/", ""}}));
    // Kind 0 is how a failed opening shows. An empty tree file ends that way without a message
    // box, unlike the numbered errors further down.
    EXPECT_EQ(board->Kind, 0);
    EXPECT_FALSE(board->PFile);
    EXPECT_TRUE(env.Boxes().empty());
}

TEST_F(RecordRead, StoredNaNPagePositionReadsAsZero) {
    PartRec root = RootRec("R");
    root.pagePos = std::nan("");
    auto board = OpenImage(ContainerImage({{"/", TreeRecord(1, root)}}));
    ASSERT_EQ(board->Kind, 5);
    // NaN is turned into 0 before it can count as a position outside the pages, so the board still
    // opens.
    EXPECT_EQ(board->PagePos, 0);
    EXPECT_EQ(board->CurPage, 0);
}

TEST_F(RecordRead, KindNineReadsAsImage) {
    PartRec root = RootRec("R");
    root.kind = 9;
    auto board = OpenImage(ContainerImage({{"/", TreeRecord(1, root)}}));
    EXPECT_EQ(board->Kind, 8);
}

TEST_F(RecordRead, PagePositionMustLieInsideThePages) {
    struct Case {
        double position;
        bool opens;
        std::int32_t page;
    };
    for (const Case& c :
         {Case{2.0, false, 0}, Case{1.999, true, 1}, Case{-0.5, false, 0}, Case{0, true, 0}}) {
        // The recorder lives as long as the fixture, so it is cleared each round to let the counts
        // below refer to this case alone.
        env.ui.boxes.Clear();
        PartRec root = RootRec("R");
        root.pages = {"0\t", "1\t"};
        root.pagePos = c.position;
        auto board = OpenImage(ContainerImage({{"/", TreeRecord(1, root)}}));
        SCOPED_TRACE(c.position);
        EXPECT_EQ(board->Kind != 0, c.opens);
        if (c.opens) {
            EXPECT_EQ(board->CurPage, c.page);
            EXPECT_TRUE(env.Boxes().empty());
        } else {
            ASSERT_EQ(env.Boxes().size(), 1u);
            // Searching backwards from position 0 can match only at the start, which makes this a
            // test for a prefix.
            EXPECT_EQ(env.Boxes()[0].rfind("部品が正しく読み込めません。#3\r\"", 0), 0u);
        }
    }
}

TEST_F(RecordRead, NumberedErrorsNameTheCauseAndTheFile) {
    PartRec emptyName = RootRec("");
    PartRec scratchName = RootRec("*tmp");
    PartRec badEquation = RootRec("R");
    ByteWriter eq;
    // The record really contains all 65537 words that it announces. The error therefore comes from
    // the size of the count and not from data that ends too early.
    eq.I32(0).I32(65537);
    for (int i = 0; i < 65537; ++i) eq.I32(0);
    eq.I32(0);
    badEquation.equations = eq.Bytes();
    badEquation.equationCount = 1;
    PartRec noPages = RootRec("R");
    // With no pages at all, even position 0 lies outside them, so this gives the same error 3 as a
    // bad position.
    noPages.pages = {};

    struct Case {
        const PartRec* record;
        std::string prefix;
    };
    for (const Case& c : {Case{&emptyName, "部品が正しく読み込めません。#1 \r\""},
                          Case{&scratchName, "部品が正しく読み込めません。#1 \r\""},
                          Case{&badEquation, "部品が正しく読み込めません。#2\r\""},
                          Case{&noPages, "部品が正しく読み込めません。#3\r\""}}) {
        env.ui.boxes.Clear();
        auto board = OpenImage(ContainerImage({{"/", TreeRecord(1, *c.record)}}));
        SCOPED_TRACE(c.prefix);
        EXPECT_EQ(board->Kind, 0);
        EXPECT_FALSE(board->PFile);
        ASSERT_EQ(env.Boxes().size(), 1u);
        const std::string text = env.Boxes()[0];
        EXPECT_EQ(text.rfind(c.prefix, 0), 0u);
        EXPECT_EQ(text.back(), '"');
    }
}

TEST_F(RecordRead, ErrorBoxCarriesTheBoardPath) {
    PartRec root = RootRec("");
    const std::string path = env.KeptFile("bad", ContainerImage({{"/", TreeRecord(1, root)}}));
    {
        TObj board(path);
        EXPECT_EQ(board.Kind, 0);
    }
    ASSERT_EQ(env.Boxes().size(), 1u);
    // The whole text is compared here: the path stands between the quotes exactly as it was given
    // to the constructor.
    EXPECT_EQ(env.Boxes()[0], "部品が正しく読み込めません。#1 \r\"" + path + "\"");
    platform::RemoveFile(path);
}

TEST_F(RecordRead, TildeNameIsRepairedAndItsStreamsMove) {
    PartRec child = NamedRec("a~b");
    PartRec sibling = NamedRec("ab");
    // The sibling comes first and holds the name "ab". Dropping the tilde from "a~b" gives the
    // same name, so a number is added and the part becomes "ab1". Its stream moves along, and the
    // sibling's stream must keep its own data.
    PartRec root = RootRec("R", {{1, sibling}, {2, child}});
    auto board =
        OpenImage(ContainerImage({{"/", TreeRecord(3, root)}, {"R/a~b!0", "data"}, {"R/ab!0", "sibling"}}));
    ASSERT_EQ(board->Kind, 5);
    ASSERT_EQ(board->Children.size(), 2u);
    EXPECT_EQ(board->Children[0]->Name, "ab");
    EXPECT_EQ(board->Children[1]->Name, "ab1");
    EXPECT_EQ(ReadVirtualFile(*board->PFile, "R/ab1!0"), "data");
    EXPECT_EQ(ReadVirtualFile(*board->PFile, "R/ab!0"), "sibling");
    EXPECT_FALSE(board->PFile->HasFile("R/a~b!0"));
}

TEST_F(RecordRead, NamesWithSeparatorsAreRepairedWithoutTakingOtherStreams) {
    // "A/X" would otherwise name the streams of part X inside part A.
    PartRec x = NamedRec("X");
    PartRec a = NamedRec("A");
    a.children = {{2, x}};
    a.placements = {{{2}}};
    // Before repair, the path of "A/X" equals that of X inside A, and the path of "A!0" equals the
    // name of A's stream. Moving streams by these names would take data that belongs to other
    // parts.
    PartRec slash = NamedRec("A/X");
    PartRec bang = NamedRec("A!0");
    PartRec root = RootRec("R", {{1, a}, {3, slash}, {4, bang}});
    auto board =
        OpenImage(ContainerImage({{"/", TreeRecord(5, root)}, {"R/A/X!0", "x data"}, {"R/A!0", "a data"}}));
    ASSERT_EQ(board->Kind, 5);
    std::vector<std::string> names;
    for (const auto& child : board->Children) names.push_back(child->Name);
    // Both separators are dropped from the names. The children are expected as A, A0, AX, although
    // the record of "A/X" stands before that of "A!0".
    EXPECT_EQ(names, (std::vector<std::string>{"A", "A0", "AX"}));
    // Both streams must still be found under their old names with their old contents, since their
    // owners A and X were not renamed.
    EXPECT_EQ(ReadVirtualFile(*board->PFile, "R/A/X!0"), "x data");
    EXPECT_EQ(ReadVirtualFile(*board->PFile, "R/A!0"), "a data");
}

}  // namespace
}  // namespace tallisk::test
