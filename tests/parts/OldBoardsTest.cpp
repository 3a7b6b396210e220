// Boards of older versions, written by hand from the older record layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "PartsTestSupport.h"
#include "parts/Connector.h"
#include "parts/Equation.h"
#include "parts/Obj.h"
#include "parts/Services.h"

namespace tallisk::test {
namespace {

// Builds boards byte by byte in three older layouts, opens them as files and checks the resulting
// tree. One helper emits the record used from version 555 on, one the record of versions 501 to
// 554, and OldPart the oldest. Open wraps the bytes in a container whose magic carries the
// version, and that version decides how the record is read. Upgrade steps are recorded through the
// program services, message boxes are collected by the environment, and a board that could not be
// read shows as Kind 0.
class UpgradeRecorder final : public TProgServicesNone {
public:
    UpgradeRecorder() { SetProgServices(this); }
    ~UpgradeRecorder() override { SetProgServices(nullptr); }
    void UpgradeGetSyntax(TObj&) override { calls.push_back("get"); }
    void UpgradeOldestKeywords(TObj&) override { calls.push_back("oldest"); }
    std::int32_t UpgradeStringPlus(TObj&, bool ask) override {
        calls.push_back(ask ? "plus-ask" : "plus");
        return 1;
    }
    void CompileTree(TObj&, bool) override { calls.push_back("compile"); }
    std::vector<std::string> calls;
};

// The result is 16 characters and the buffer leaves one more for the terminator. The version fills
// four digits, so 600 gives an ending of 020600; a fifth digit would be cut off.
std::string Magic(int version) {
    char text[17];
    std::snprintf(text, sizeof text, "Quorvelan 02%04d", version);
    return text;
}

class OldBoards : public ::testing::Test {
protected:
    std::unique_ptr<TObj> Open(const std::string& tree, int version) {
        // The path is stored before the board is opened, so TearDown removes the file whatever the
        // outcome of the read.
        paths.push_back(env.KeptFile("old", ContainerImage({{"/", tree}}, Magic(version))));
        return std::make_unique<TObj>(paths.back());
    }
    // Runs after the test body, when the boards local to it have been destroyed and no longer use
    // their files.
    void TearDown() override {
        for (const std::string& path : paths) platform::RemoveFile(path);
    }
    PartsEnv env;
    // Declared after env, so the services are withdrawn before the environment goes.
    UpgradeRecorder prog;
    std::vector<std::string> paths;
};

std::string ErrorBox(int number) { return "部品が正しく読み込めません。#" + std::to_string(number); }

// Requires a carriage return right after the prefix, so that looking for error 1 does not match a
// box for error 13. The size test comes first because a box may end exactly with the prefix.
bool HasBoxStarting(const std::vector<std::string>& boxes, const std::string& prefix) {
    for (const std::string& box : boxes)
        if (box.compare(0, prefix.size(), prefix) == 0 && box.size() > prefix.size() &&
            (box[prefix.size()] == '\r'))
            return true;
    return false;
}

// A version-600 board: the current record, sorted and upgraded after reading.
TEST_F(OldBoards, Version600ReadsSortsAndUpgrades) {
    PartRec b = NamedRec("b");
    PartRec a = NamedRec("A");
    // Stored as b, then A, to show that reading sorts the children. The leading 3 in the tree
    // record equals the root plus these two.
    PartRec root = RootRec("Root", {{1, b}, {2, a}});
    auto board = Open(TreeRecord(3, root), 600);
    ASSERT_EQ(board->Kind, 5);
    ASSERT_EQ(board->Children.size(), 2u);
    EXPECT_EQ(board->Children[0]->Name, "A");
    EXPECT_EQ(board->Children[1]->Name, "b");
    EXPECT_EQ(prog.calls, (std::vector<std::string>{"get", "plus-ask", "compile"}));
}

TEST_F(OldBoards, Version975IsNeitherUpgradedNorSorted) {
    PartRec root = RootRec("Root");
    auto board = Open(TreeRecord(1, root), 975);
    ASSERT_EQ(board->Kind, 5);
    // Not even the compile step is expected for this version, in contrast to 600.
    EXPECT_EQ(prog.calls, std::vector<std::string>{});
}

TEST_F(OldBoards, Version600KeepsTildeInNames) {
    PartRec root = RootRec("Ro~ot");
    auto board = Open(TreeRecord(1, root), 600);
    EXPECT_EQ(board->Name, "Ro~ot");
}

// Version 501..554 record: `placementSize` bytes per placement, no message trailer written by
// PartRec (the root's trailer is appended by hand).
std::string V5xxTree(PartRec root, const std::vector<std::pair<std::int32_t, double>>& placed,
                     int placementSize) {
    root.root = false;
    root.pages = {};
    root.placements = {};
    root.pageCountOverride = 1;
    ByteWriter w;
    w.I32(99);  // stored count, ignored
    root.Emit(w);
    w.Str("0\t").I32(static_cast<std::int32_t>(placed.size()));
    for (const auto& [id, pagePos] : placed) {
        // The placement size leaves out the four-byte id: two 16-bit values and five doubles make
        // 4 + 40 = 44 bytes, and the page position adds 8 for 52.
        w.I32(id).I16(200).I16(-1).F64(3).F64(4).F64(1).F64(1).F64(0);
        if (placementSize == 52) w.F64(pagePos);
    }
    w.I32(0);
    return w.Bytes();
}

TEST_F(OldBoards, PlacementSizeFollowsTheVersion) {
    PartRec child = NamedRec("C");
    child.pages = {"0\t", "1\t"};
    PartRec root = NamedRec("Root");
    root.children = {{1, child}};
    for (const int version : {501, 520}) {
        SCOPED_TRACE(version);
        // Version 501 stores a page position with each placement and 520 does not. Reading with
        // the wrong size would shift everything that follows; where the position is absent it has
        // to come out as 0.
        const int size = version == 501 ? 52 : 44;
        auto board = Open(V5xxTree(root, {{1, 0.5}}, size), version);
        ASSERT_EQ(board->Kind, 5);
        ASSERT_EQ(board->PageList[0].Placements.size(), 1u);
        const TPlacement& p = *board->PageList[0].Placements[0];
        EXPECT_EQ(p.Child, board->Children[0].get());
        EXPECT_EQ(p.Alpha, 200);
        EXPECT_EQ(p.X, 3);
        EXPECT_EQ(p.PagePos, version == 501 ? 0.5 : 0.0);
    }
}

TEST_F(OldBoards, Version520RenamesPartsBeginningWithDigits) {
    PartRec child = NamedRec("9lives");
    PartRec root = NamedRec("Root");
    root.children = {{1, child}};
    auto board = Open(V5xxTree(root, {{1, 0}}, 44), 520);
    ASSERT_EQ(board->Kind, 5);
    EXPECT_EQ(board->Children[0]->Name, "_9lives");
}

// Settings bytes 5 and 6 as stored, with the part's kind and flags, followed by what the opened
// board should hold.
struct SettingsCase {
    std::uint8_t byte5, byte6;
    std::int8_t kind;
    std::uint32_t flags;
    std::uint8_t wantByte5, wantByte6;
    bool wantLocal, wantClip;
};

TEST_F(OldBoards, Version520ConvertsOlderSettingsBlocks) {
    // Byte 6 with both top bits set, as in 0xC4, counts as converted already and is kept. In the
    // other cases it gains 0x40. Modes 6 and 7 of byte 5 move into byte 6: 6 turns the 0x50 of the
    // first case into 0x51, and 7 turns 0x40 into 0x44. From 0x90 the top bit is dropped, leaving
    // 0x10.
    const SettingsCase cases[] = {
        {0x00, 0x05, 5, 0, 0x00, 0x50, false, false},  {0x06, 0x05, 5, 0, 0x00, 0x51, false, false},
        {0x07, 0x00, 5, 0, 0x00, 0x44, false, false},  {0x90, 0x00, 5, 0, 0x10, 0x40, false, false},
        {0x00, 0x00, 10, 0x2, 0x00, 0x40, true, true}, {0x00, 0xC4, 5, 0, 0x00, 0xC4, false, false},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.byte5) << "/" << int(c.byte6) << "/" << int(c.kind));
        PartRec root = NamedRec("Root");
        root.kind = c.kind;
        root.flags = c.flags;
        std::string settings = PartRec::DefaultSettings();
        settings[5] = static_cast<char>(c.byte5);
        settings[6] = static_cast<char>(c.byte6);
        // The sign is lost in every case, including the block that is not converted: -3 is read as
        // 3.
        settings[7] = static_cast<char>(-3);
        settings[8] = 12;
        root.settings = settings;
        auto board = Open(V5xxTree(root, {}, 44), 520);
        ASSERT_EQ(board->Kind, c.kind);
        const auto& d = board->Settings.Bytes;
        EXPECT_EQ(d[5], c.wantByte5);
        EXPECT_EQ(d[6], c.wantByte6);
        EXPECT_EQ(d[7], 3);
        EXPECT_EQ(d[9], 1);
        // The reset of byte 8 from 12 to 0 and the -1.0 at offset 40 belong to the conversion, so
        // they are not expected for 0xC4.
        if ((c.byte6 & 0xC0) != 0xC0) {
            EXPECT_EQ(d[8], 0);
            double marker = 0;
            // Copied out because the double lies inside a byte array.
            std::memcpy(&marker, d.data() + 40, 8);
            EXPECT_EQ(marker, -1.0);
        }
        EXPECT_EQ(board->Local, c.wantLocal);
        EXPECT_EQ(board->Clip, c.wantClip);
    }
}

TEST_F(OldBoards, ParentOfParentMouseModeWarns) {
    PartRec root = NamedRec("Root");
    std::string settings = PartRec::DefaultSettings();
    // This mode is dropped with a warning, not refused: the board still loads, and exactly one box
    // names the part.
    settings[5] = 0x70;
    settings[6] = 0;
    root.settings = settings;
    auto board = Open(V5xxTree(root, {}, 44), 520);
    ASSERT_EQ(board->Kind, 5);
    EXPECT_EQ(env.Boxes(), (std::vector<std::string>{"Root の親の親ﾍﾟｰｼﾞに対する操作は削除されました。"}));
}

struct ErrorCase {
    int version;
    std::string name;
    double pagePos;
    int error;
};

TEST_F(OldBoards, NumberedErrorsOfVersions501To979) {
    // The same faults carry different numbers by layout: a bad name is 5 or 9, a page position out
    // of range 7 or 10. The position must not be negative, and 1.0 already lies past a single
    // page.
    const ErrorCase cases[] = {
        {600, "*x", 0, 5}, {600, "P", 1.0, 7}, {600, "P", -0.5, 7}, {520, "*x", 0, 9}, {520, "P", 1.0, 10},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.version);
        // Boxes from the previous case would otherwise satisfy the check for this one.
        env.ui.boxes.Clear();
        PartRec root;
        root.name = c.name;
        root.pagePos = c.pagePos;
        // Matters for the newer layout; V5xxTree turns it off again in its own copy.
        root.root = true;
        auto board =
            c.version >= 555 ? Open(TreeRecord(1, root), c.version) : Open(V5xxTree(root, {}, 44), c.version);
        EXPECT_EQ(board->Kind, 0);
        EXPECT_TRUE(HasBoxStarting(env.Boxes(), ErrorBox(c.error))) << testing::PrintToString(env.Boxes());
    }
}

TEST_F(OldBoards, Version600RefusedEquationIsError6) {
    PartRec root = RootRec("R");
    ByteWriter eq;  // an equation record with more terms than an equation may hold
    // All 65537 terms are really written, so the refusal comes from the limit and not from data
    // running out.
    eq.I32(0).I32(65537);
    for (int i = 0; i < 65537; ++i) eq.I32(0);
    eq.I32(0);
    root.equations = eq.Bytes();
    root.equationCount = 1;
    auto board = Open(TreeRecord(1, root), 600);
    EXPECT_EQ(board->Kind, 0);
    EXPECT_TRUE(HasBoxStarting(env.Boxes(), ErrorBox(6))) << testing::PrintToString(env.Boxes());
}

// Versions 501..554 keep a refused equation in the list; saving the board afterwards writes a
// record that reads back, not the refused number of values.
TEST_F(OldBoards, Version520KeepsARefusedEquationThatSavesAndReadsBack) {
    PartRec root = NamedRec("Root");
    ByteWriter eq;  // no references, and more values than a record may hold
    // Code index 7, no references, then a value count with no values behind it. The reader has to
    // stop at the count, because the bytes that follow belong to the next section.
    eq.I32(7).I32(0).I32(0x7FFFFFFF);
    root.equations = eq.Bytes();
    root.equationCount = 1;
    auto board = Open(V5xxTree(root, {}, 44), 520);
    ASSERT_EQ(board->Kind, 5);
    EXPECT_TRUE(env.Boxes().empty()) << testing::PrintToString(env.Boxes());
    ASSERT_EQ(board->EquationList.size(), 1u);
    // The count is set back to 0, so saving does not try to write the announced number of values.
    // The small file size below confirms it.
    EXPECT_EQ(board->EquationList[0]->ValueCount, 0);

    const std::string saved = WriteTreeFile(*board);
    EXPECT_LT(saved.size(), 4096u);
    auto again = OpenImage(ContainerImage({{"/", saved}}));
    ASSERT_EQ(again->Kind, 5);
    ASSERT_EQ(again->EquationList.size(), 1u);
    EXPECT_EQ(again->EquationList[0]->CodeIndex, 7);
}

// --- the oldest layout ---------------------------------------------------------------------

struct OldPart {
    std::uint8_t kind = 1;
    std::string name = "P";
    std::uint8_t flags = 0;
    std::int32_t width = 40, height = 30;
    double x = 5, y = 6;
    // With this value a double and the text follow in the record; with another both are left out.
    std::int32_t tag = 0x1234;
    std::string text = "t";
    double pagePos = 0;
    // Selects the shape of the settings block: above 40 the block is extended by a tag and further
    // data, up to 40 it is cut to this length, and 0 still writes 44 bytes.
    std::int32_t settingsLength = 40;
    std::string block = std::string(40, '\0');
    std::int32_t tag2 = 534;
    std::vector<std::int32_t> pageTimes;  // written when block[6] != 0
    std::int32_t pageCount = -1;          // -1: the pages' count
    struct Placed {
        std::string child;
        double x = 0, y = 0;
        std::int32_t alpha = 255;
        const OldPart* record = nullptr;  // written after the first placement of the name
    };
    std::vector<std::vector<Placed>> pages = {{}};

    // Quorvelan-era layout of placements.
    void Emit(ByteWriter& w) const {
        w.U8(kind).U8(0).Str(name).Str("memo").U8(flags).U8(0).U8(0);
        w.I32(width).I32(height).F64(x).F64(y).I32(tag);
        if (tag == 0x1234) w.F64(0).Str(text);
        w.I32(200).F64(1).F64(1).F64(0.5).F64(pagePos);
        w.Str("x=1;");
        w.I32(1).Str("v").F64(2).F64(3).I32(4).U8(1).U8(0);                               // one connector
        w.I32(1).Str("v").U8(0).U8(0).I16(-2).I16(2).I16(0).I16(0).I16(0).F64(1).F64(2);  // one variable
        w.I32(settingsLength);
        if (settingsLength > 40) {
            w.Raw(block.substr(0, 40)).I32(tag2);
            if (tag2 == 534 || tag2 == 533)
                w.F64(0).F64(0).Str("block text");
            else
                w.Zeros(static_cast<std::size_t>(settingsLength - 44));
        } else if (settingsLength == 0) {
            w.Zeros(44);
        } else {
            // A length of 32 writes the first 32 bytes. A length of -1 becomes the largest size,
            // which substr limits to the whole block.
            w.Raw(block.substr(0, static_cast<std::size_t>(settingsLength)));
        }
        // An explicit count lets a test announce a number of pages that differs from the pages
        // written.
        w.I32(pageCount >= 0 ? pageCount : static_cast<std::int32_t>(pages.size()));
        if (block[6] != 0)
            for (std::int32_t t : pageTimes) w.I32(t);
        std::vector<std::string> written;
        int index = 0;
        for (const auto& page : pages) {
            w.Str("page" + std::to_string(index++)).Zeros(24).I32(static_cast<std::int32_t>(page.size()));
            for (const Placed& p : page) {
                w.Str(p.child).I32(p.alpha).F64(p.x).F64(p.y).F64(1).F64(1).F64(0.25).F64(0);
                // A name seen before on this part gets no second record, so the record pointer may
                // be null there. On the first placement it is dereferenced and must be set.
                if (std::find(written.begin(), written.end(), p.child) == written.end()) {
                    written.push_back(p.child);
                    p.record->Emit(w);
                }
            }
        }
    }
};

std::string OldestTree(const OldPart& root) {
    ByteWriter w;
    root.Emit(w);
    return w.Bytes();
}

TEST_F(OldBoards, OldestLayoutReadsIntoTheExpectedTree) {
    OldPart child;
    child.name = "Kid";
    child.kind = 30;  // stays: the magic is one of the later ones
    OldPart root;
    root.name = "Root";
    // The 40-byte block, then 4 for the tag, 16 for two doubles, 4 for the string length and 10
    // for the characters of the block text.
    root.settingsLength = 44 + 16 + 4 + 10;
    root.block[5] = 0x01;
    root.block[7] = 4;
    root.block[35] = 3;
    root.block[32] = 0x04;
    // Kid is placed on two pages but must become one child with two placements pointing at it. The
    // value 0x100FF holds 0xFF for Alpha in its lower part; its upper half is 1, and TargetPage is
    // expected as 0.
    root.pages = {{{"Kid", 10, 20, 0x100FF, &child}}, {{"Kid", 30, 40, 128, nullptr}}};
    root.pagePos = 1.25;
    auto board = Open(OldestTree(root), 400);
    ASSERT_EQ(board->Kind, 1);
    EXPECT_EQ(board->Name, "Root");
    // The text in the extended block wins over the t written earlier. Kid has a plain 40-byte
    // block and keeps its t.
    EXPECT_EQ(board->Text, "block text");
    EXPECT_EQ(board->Y, 6);  // tag2 534: not mirrored
    // The whole part of the stored position 1.25.
    EXPECT_EQ(board->CurPage, 1);
    ASSERT_EQ(board->Children.size(), 1u);
    TObj& kid = *board->Children[0];
    EXPECT_EQ(kid.Name, "Kid");
    EXPECT_EQ(kid.Kind, 30);
    EXPECT_EQ(kid.Text, "t");
    EXPECT_EQ(kid.Alpha, 200);
    ASSERT_EQ(board->PageCount(), 2);
    ASSERT_EQ(board->PageList[0].Placements.size(), 1u);
    ASSERT_EQ(board->PageList[1].Placements.size(), 1u);
    const TPlacement& first = *board->PageList[0].Placements[0];
    EXPECT_EQ(first.Child, &kid);
    EXPECT_EQ(board->PageList[1].Placements[0]->Child, &kid);
    EXPECT_EQ(first.Alpha, 0xFF);
    EXPECT_EQ(first.Y, 20);
    EXPECT_EQ(first.TargetPage, 0);
    EXPECT_EQ(board->GetPageName(1), "page1");
    const auto& d = board->Settings.Bytes;
    EXPECT_EQ(d[5], 2);  // mouse table: 1 -> 2
    EXPECT_EQ(d[7], 4);
    EXPECT_EQ(d[8], 4);
    EXPECT_EQ(board->Settings.Bytes[30], 4);  // default effect word 0x040000
    ASSERT_EQ(board->Connectors.size(), 1u);
    EXPECT_EQ(board->Connectors[0]->RelX, 2);
    EXPECT_EQ(board->Connectors[0]->Owner, board.get());
    EXPECT_EQ(kid.Connectors.size(), 1u);
    EXPECT_EQ(prog.calls.front(), "compile");
}

TEST_F(OldBoards, OldestShortBlockGetsDefaultPageTimeAndMirroredY) {
    OldPart root;
    root.name = "Root";
    // Too short to reach the tag, so Y and the angle come out with their signs turned: 6 becomes
    // -6 and 0.5 becomes -0.5.
    root.settingsLength = 32;
    root.block = std::string(40, '\0');
    auto board = Open(OldestTree(root), 400);
    ASSERT_EQ(board->Kind, 1);
    EXPECT_EQ(board->Settings.DefaultPageTime(), 1000);
    EXPECT_EQ(board->Settings.Bytes[8], 1);
    // Byte 7 was written as zero and is expected as 1, whereas the 4 in the previous test is kept.
    EXPECT_EQ(board->Settings.Bytes[7], 1);
    EXPECT_EQ(board->Y, -6);
    EXPECT_EQ(board->Angle, -0.5);
}

TEST_F(OldBoards, OldestKindCodesFollowTheMagic) {
    OldPart root;
    root.kind = 30;
    root.name = "Root";
    const std::string image = ContainerImage({{"/", OldestTree(root)}}, Magic(400));
    for (const auto& [magic, wantKind] :
         std::vector<std::pair<std::string, int>>{{"QS0100A_0000400_", 2}, {"Quorvelan 020400", 30}}) {
        // Declared before the part, so it outlives the virtual file opened on it.
        TMemoryStream stream(image);
        TObj part;
        // A default-constructed part has neither root nor file, so both are set by hand before the
        // record is read directly.
        part.Root = &part;
        part.PFile = FileM->NewPFileFromStream(stream);
        ASSERT_TRUE(part.PFile);
        // The same bytes are read under both magics, so a difference in Kind can come from the
        // magic alone. It has to be replaced before the read.
        part.PFile->Header.SetMagic(magic);
        TVFile tree(part.PFile.get(), "/");
        TObj::TOldConnectorList connectors;
        // The record's placement layout is the Quorvelan one; only the kind code matters here.
        (void)part.ReadOldest(tree, connectors);
        // The kind is the first byte of the record, ahead of any placement.
        EXPECT_EQ(part.Kind, wantKind) << magic;
    }
}

TEST_F(OldBoards, OldestNumberedErrors) {
    struct Case {
        std::string name;
        std::int32_t pageCount;
        double pagePos;
        int error;
    };
    // A page count of -1 means the number of pages actually written, here one, which puts position
    // 1.0 out of range.
    const Case cases[] = {{"*x", -1, 0, 13}, {"P", 0, 0, 14}, {"P", -1, 1.0, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        env.ui.boxes.Clear();
        OldPart root;
        root.name = c.name;
        root.pageCount = c.pageCount;
        // No page data may follow an announced count of zero.
        if (c.pageCount == 0) root.pages = {};
        root.pagePos = c.pagePos;
        auto board = Open(OldestTree(root), 400);
        EXPECT_EQ(board->Kind, 0);
        EXPECT_TRUE(HasBoxStarting(env.Boxes(), ErrorBox(c.error))) << testing::PrintToString(env.Boxes());
    }
}

TEST_F(OldBoards, OldestDamageFailsSilently) {
    OldPart root;
    root.name = "Root";
    const std::string good = OldestTree(root);
    // Cuts the record at every seventh byte, starting with an empty one. No shortened record may
    // produce a board.
    for (std::size_t cut = 0; cut < good.size(); cut += 7) {
        env.ui.boxes.Clear();
        auto board = Open(good.substr(0, cut), 400);
        EXPECT_EQ(board->Kind, 0) << cut;
    }
    OldPart negative = root;
    // The block itself is written in full, so it is the negative length that has to be refused.
    negative.settingsLength = -1;
    EXPECT_EQ(Open(OldestTree(negative), 400)->Kind, 0);
}

}  // namespace
}  // namespace tallisk::test
