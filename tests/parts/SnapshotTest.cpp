// Snapshots of a part's own settings, emptying a part in place, and the kind data file names.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "PartsTestSupport.h"
#include "parts/ObjData.h"
#include "parts/Services.h"

namespace tallisk::test {
namespace {

// Notes each request and its run flag but compiles nothing, so the tests can tell whether a
// compile was asked for, and how.
class CountingCompiler final : public TProgServicesNone {
public:
    std::vector<std::pair<TObj*, bool>> compiled;
    void CompileObject(TObj& part, bool run) override { compiled.emplace_back(&part, run); }
};

class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        root.PFile = FileM->NewPFile("");
        // The file needs the way back to its root part, because it is replaced here after the root
        // was built.
        root.PFile->Owner = &root;
        SetProgServices(&compiler);
    }
    // The compiler is a member of the fixture, so it has to be unregistered before it is
    // destroyed.
    void TearDown() override { SetProgServices(nullptr); }

    // A part with the given page ids.
    TObj* Paged(const std::string& name, const std::vector<std::int32_t>& ids) {
        TObj* part = new TObj(&root, name, KindControl, 0);
        // Drops the page a new part starts with and its id list, so that AssignPageIds takes the
        // ids from the texts: {10, 11} becomes "10\t" and "11\t".
        part->PageList.clear();
        part->PageIdList.reset();
        for (std::int32_t id : ids) part->PageList.emplace_back().Text = std::to_string(id) + "\t";
        part->AssignPageIds();
        return part;
    }
    std::unique_ptr<TVFile> Stream(const std::string& bytes = "") {
        // The counter gives each stream its own name, since they all live in the root's file and
        // would otherwise share bytes.
        auto file = std::make_unique<TVFile>(root.PFile.get(), "snap" + std::to_string(++streams_));
        file->Clear();
        if (!bytes.empty()) file->WriteBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        // Rewinds, because writing leaves the position at the end and readers start at the
        // beginning.
        file->Seek(0);
        return file;
    }
    std::unique_ptr<TVFile> Snapshot(TObj& part) {
        auto file = Stream();
        part.WriteHeader(*file);
        file->Seek(0);
        return file;
    }

    PartsEnv env;
    CountingCompiler compiler;
    // Declared after `env` and `compiler`, so it is destroyed before them.
    TObj root{nullptr, "R", KindControl, 0};

private:
    int streams_ = 0;
};

// A snapshot from the board's byte layout: name, comment, 112-byte fixed block, text, script,
// 48-byte settings, then (id, time, effect) per page.
std::string HandSnapshot(const std::string& name, std::uint32_t flags, std::uint16_t option,
                         const std::string& script, const std::vector<std::array<std::int32_t, 3>>& pages,
                         std::uint8_t settingsFill) {
    ByteWriter w;
    w.Str(name).Str("memo from snapshot");
    const std::size_t fixed = w.Size();
    // The values 999, 888, 77 and 66 are unlike those of a new part, so it would show if reading
    // applied them.
    w.U8(KindImage).Zeros(3).U32(flags).I32(999).I32(888).F64(77).F64(66).I16(12).U16(option).I32(0);
    // The page count lies 72 bytes into the fixed block, right after the page position at 64. The
    // damage test overwrites it there.
    w.F64(3).F64(4).F64(45).F64(0).I32(static_cast<std::int32_t>(pages.size()));
    w.PadTo(fixed + 112);
    w.Str("text ignored").Str(script);
    for (int i = 0; i < 48; ++i) w.U8(settingsFill);
    for (const auto& page : pages) w.I32(page[0]).I32(page[1]).I32(page[2]);
    return w.Bytes();
}

TEST_F(SnapshotTest, RestoreGivesBackOwnFieldsAndLeavesChildrenAndStreams) {
    TObj* part = Paged("P", {10, 11});
    TObj* child = new TObj(part, "kid", KindControl, 0);
    // A stream that belongs to the part but not to the snapshot; it must survive the restore.
    TVFile data(root.PFile.get(), part->GetStreamName("0"));
    data.WriteInt(1234);
    part->Memo = "before";
    part->Lock = true;
    part->Clip = true;
    part->StateWord = 0x1234;
    part->OptionWord = 0x55;
    part->ExprSource = "x=1";
    part->Settings.Bytes[1] = 3;   // stored setting
    part->Settings.Bytes[12] = 9;  // stored setting
    part->PageTimes = std::vector<std::int32_t>{500, 700};
    part->PageEffects = std::vector<std::int32_t>{0x40000, 0x10203};
    auto snap = Snapshot(*part);

    // These values differ from the ones in the snapshot, so a field that reading skips cannot pass
    // for a restored one.
    part->Memo = "after";
    part->Lock = false;
    part->Clip = false;
    part->StateWord = 0;
    part->OptionWord = 0;
    part->ExprSource = "y=2";
    part->Settings.Bytes[1] = 0;
    part->Settings.Bytes[12] = 0;
    part->Settings.Bytes[10] = 7;  // run-time byte: the live value stays
    part->PageTimes = std::vector<std::int32_t>{1, 1};
    part->PageEffects = std::vector<std::int32_t>{0, 0};
    part->X = 50;
    // Cleared so that the flags found after reading can only come from ReadHeader.
    part->DirtyFlags = 0;
    compiler.compiled.clear();

    ASSERT_TRUE(part->ReadHeader(*snap));
    EXPECT_EQ(part->Memo, "before");
    EXPECT_TRUE(part->Lock);
    EXPECT_TRUE(part->Clip);
    EXPECT_EQ(part->StateWord, 0x1234);
    EXPECT_EQ(part->OptionWord, 0x55);
    EXPECT_EQ(part->ExprSource, "x=1");
    EXPECT_EQ(part->Settings.Bytes[1], 3);
    EXPECT_EQ(part->Settings.Bytes[12], 9);
    EXPECT_EQ(part->Settings.Bytes[10], 7);
    EXPECT_EQ(*part->PageTimes, (std::vector<std::int32_t>{500, 700}));
    EXPECT_EQ(*part->PageEffects, (std::vector<std::int32_t>{0x40000, 0x10203}));
    EXPECT_EQ(part->X, 50);  // position is not applied
    EXPECT_EQ(part->DirtyFlags & DirtyAll, DirtyAll);
    ASSERT_EQ(part->Children.size(), 1u);
    // The same address means that the child was left in place and not rebuilt.
    EXPECT_EQ(part->Children[0].get(), child);
    data.Seek(0);
    EXPECT_EQ(data.ReadInt(), 1234);
    // The script went back from "y=2" to "x=1", which asks for exactly one compile, with the run
    // flag set.
    ASSERT_EQ(compiler.compiled.size(), 1u);
    EXPECT_TRUE(compiler.compiled[0].second);
}

TEST_F(SnapshotTest, ReadsHandWrittenSnapshot) {
    TObj* part = Paged("P", {20, 21, 22});
    part->PageTimes = std::vector<std::int32_t>{0, 0, 0};
    // The low word 5 turns on Lock and Clip but not Local, and the high word 0x00AB becomes
    // StateWord. Of the two page records, id 21 matches the part's second page and id 99 matches
    // none.
    const std::string bytes =
        HandSnapshot("P", 0x00AB0005, 0x0102, "s", {{21, 900, 0x30000}, {99, 1, 1}}, 0x11);
    auto file = Stream(bytes);
    const std::int32_t kindBefore = part->Kind;
    const std::uint8_t runFlags = part->Settings.Bytes[0];
    ASSERT_TRUE(part->ReadHeader(*file));
    // The record of the unknown page 99 is read past as well, so the position ends up exactly
    // behind the snapshot.
    EXPECT_EQ(file->GetPosition(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(part->Memo, "memo from snapshot");
    EXPECT_TRUE(part->Lock);
    EXPECT_FALSE(part->Local);
    EXPECT_TRUE(part->Clip);
    EXPECT_EQ(part->StateWord, 0x00AB);
    EXPECT_EQ(part->OptionWord, 0x0102);
    EXPECT_EQ(part->Kind, kindBefore);
    EXPECT_EQ(part->Width, 32);
    EXPECT_EQ(part->Settings.Bytes[2], 0x11);
    EXPECT_EQ(part->Settings.Bytes[0], runFlags);  // run-time byte kept
    // Taken from page 21. Page 99 comes later with the time 1, but it was not found and so does
    // not count.
    EXPECT_EQ(part->Settings.DefaultPageTime(), 900);
    EXPECT_EQ(*part->PageTimes, (std::vector<std::int32_t>{0, 900, 0}));
    // The test set no effects beforehand; the pages without a record come out as 0.
    EXPECT_EQ(*part->PageEffects, (std::vector<std::int32_t>{0, 0x30000, 0}));
}

TEST_F(SnapshotTest, WritesTheStoredLayout) {
    TObj* part = Paged("P", {30, 31});
    part->Memo = "m";
    part->Settings.SetDefaultPageTime(1500);
    part->Settings.SetDefaultEffect(0x40000);
    part->PagePos = std::nan("");
    auto file = Snapshot(*part);
    std::string bytes(static_cast<std::size_t>(file->GetSize()), '\0');
    file->ReadBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    // Without lists every page carries the default time and effect.
    ByteWriter tail;
    // Each page takes 12 bytes, so the two records are the last 24 bytes of the snapshot.
    tail.I32(30).I32(1500).I32(0x40000).I32(31).I32(1500).I32(0x40000);
    ASSERT_GT(bytes.size(), tail.Size());
    EXPECT_EQ(Hex(bytes.substr(bytes.size() - tail.Size())), Hex(tail.Bytes()));
    // A string is a 4-byte length and its characters, so these two take 5 bytes each and the fixed
    // block starts at 10.
    EXPECT_EQ(bytes.substr(0, 10), ByteWriter().Str("P").Str("m").Bytes());
    const std::string fixed = bytes.substr(10, 112);
    EXPECT_EQ(static_cast<std::uint8_t>(fixed[0]), KindControl);
    EXPECT_EQ(fixed.substr(64, 8), ByteWriter().F64(0).Bytes());  // NaN page position became 0
    EXPECT_EQ(fixed.substr(72, 4), ByteWriter().I32(2).Bytes());
    // Byte 6 of the settings gets its two top bits.
    const std::size_t settingsAt = 10 + 112 + 4 + 4;
    // The settings start at 130: 10 bytes of names, 112 of fixed block and 4 bytes each for the
    // empty text and script. The byte tested is therefore 136.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[settingsAt + 6]) & 0xC0, 0xC0);
}

TEST_F(SnapshotTest, EdgeCasesOfReading) {
    // The default page time ends as the last found page's time.
    TObj* a = Paged("A", {1, 2, 3});
    a->PageTimes = std::vector<std::int32_t>{100, 200, 300};
    auto snapA = Snapshot(*a);
    // A value found nowhere in the snapshot, so the 300 below must come from the pages.
    a->Settings.SetDefaultPageTime(5);
    ASSERT_TRUE(a->ReadHeader(*snapA));
    EXPECT_EQ(a->Settings.DefaultPageTime(), 300);

    // A renamed part takes nothing.
    TObj* b = Paged("B", {1});
    b->Memo = "old";
    auto snapB = Snapshot(*b);
    // The name in the snapshot is compared with the part's present name. A mismatch is no error:
    // ReadHeader returns true and changes nothing.
    b->Name = "B2";
    b->Memo = "new";
    ASSERT_TRUE(b->ReadHeader(*snapB));
    EXPECT_EQ(b->Memo, "new");

    // The same script is not compiled again.
    TObj* c = Paged("C", {1});
    c->ExprSource = "z=3";
    auto snapC = Snapshot(*c);
    compiler.compiled.clear();
    ASSERT_TRUE(c->ReadHeader(*snapC));
    EXPECT_TRUE(compiler.compiled.empty());

    // The second page deleted since: the first and third get their words back.
    TObj* d = Paged("D", {1, 2, 3});
    d->PageTimes = std::vector<std::int32_t>{11, 22, 33};
    d->PageEffects = std::vector<std::int32_t>{0x101, 0x202, 0x303};
    auto snapD = Snapshot(*d);
    // The page and its id have to go together, as the two lists run in parallel. Matching by id
    // then gives the page at index 1 the words of id 3, where matching by index would give it
    // those of id 2.
    d->PageList.erase(d->PageList.begin() + 1);
    d->PageIdList->erase(d->PageIdList->begin() + 1);
    d->PageTimes = std::vector<std::int32_t>{0, 0};
    d->PageEffects = std::vector<std::int32_t>{0, 0};
    ASSERT_TRUE(d->ReadHeader(*snapD));
    EXPECT_EQ(*d->PageTimes, (std::vector<std::int32_t>{11, 33}));
    EXPECT_EQ(*d->PageEffects, (std::vector<std::int32_t>{0x101, 0x303}));

    // One page, no lists: none are made.
    TObj* e = Paged("E", {1});
    auto snapE = Snapshot(*e);
    ASSERT_TRUE(e->ReadHeader(*snapE));
    EXPECT_FALSE(e->PageTimes.has_value());
    EXPECT_FALSE(e->PageEffects.has_value());
}

TEST_F(SnapshotTest, CutShortSnapshotAppliesNothing) {
    const std::string bytes = HandSnapshot("P", 1, 7, "new script", {{1, 5, 6}}, 0x22);
    // Tries each length short of the whole. None may change the part, so ReadHeader has to read
    // everything before it applies anything.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        TObj* part = Paged("P", {1});
        part->Memo = "kept";
        auto file = Stream(bytes.substr(0, n));
        EXPECT_FALSE(part->ReadHeader(*file)) << n;
        EXPECT_EQ(part->Memo, "kept") << n;
        EXPECT_FALSE(part->Lock) << n;
        EXPECT_TRUE(part->ExprSource.empty()) << n;
        // Takes the part out again, so the next round's "P" does not meet one of the same name
        // under the root.
        root.DetachChild(part);
    }
    // A page count beyond the bytes is damage, not an allocation.
    std::string huge = HandSnapshot("P", 0, 0, "", {}, 0);
    // The count is at 5 bytes of name + 22 of comment + 72 = 99. At 12 bytes a page, 0x7FFFFFFF
    // pages would need about 24 GiB, so the count has to be checked against the bytes left before
    // memory is reserved.
    huge.replace(4 + 1 + 4 + 18 + 72, 4, ByteWriter().I32(0x7FFFFFFF).Bytes());
    TObj* part = Paged("P", {1});
    auto file = Stream(huge);
    EXPECT_FALSE(part->ReadHeader(*file));
}

TEST_F(SnapshotTest, ClearContentsEmptiesButKeepsOwnFields) {
    TObj* part = Paged("P", {1, 2});
    new TObj(part, "k1", KindControl, 0);
    new TObj(part, "k2", KindControl, 0);
    part->Memo = "memo";
    part->Text = "text";
    part->DataList = {"line"};
    part->ExprSource = "a=1";
    part->CodeList = {1, 2, 3};
    part->PageTimes = std::vector<std::int32_t>{1, 2};
    part->Settings.Bytes[3] = 4;
    part->Width = 77;
    compiler.compiled.clear();
    part->ClearContents();
    EXPECT_TRUE(part->Children.empty());
    EXPECT_TRUE(part->PageList.empty());
    EXPECT_FALSE(part->PageIdList.has_value());
    EXPECT_FALSE(part->PageTimes.has_value());
    EXPECT_TRUE(part->ExprSource.empty());
    EXPECT_TRUE(part->CodeList.empty());
    EXPECT_TRUE(part->VarList.empty());
    ASSERT_EQ(compiler.compiled.size(), 1u);
    // Emptying the script still asks for one compile, but with the run flag off.
    EXPECT_FALSE(compiler.compiled[0].second);
    EXPECT_EQ(part->Memo, "memo");
    EXPECT_EQ(part->Text, "text");
    EXPECT_EQ(part->DataList, std::vector<std::string>{"line"});
    EXPECT_EQ(part->Settings.Bytes[3], 4);
    EXPECT_EQ(part->Width, 77);
    EXPECT_EQ(part->Name, "P");
}

TEST_F(SnapshotTest, CollectKindFileNamesByKindAndPriority) {
    // Bit 0x10 of settings byte 0 sends a part's names to the first list. The text part below
    // lacks it, and both its names land in the second.
    root.Settings.Bytes[0] |= 0x10;
    TObj* image = new TObj(&root, "img", KindControl, 0);
    image->Kind = KindImage;
    image->PageList.resize(3);
    // Even with the bit set, an image part puts only its current page in the first list: page 1
    // goes there, pages 0 and 2 go to the rest.
    image->CurPage = 1;
    image->Settings.Bytes[0] |= 0x10;
    TObj* text = new TObj(&root, "txt", KindControl, 0);
    text->Kind = KindText;
    TObj* pen = new TObj(text, "pen", KindControl, 0);
    pen->Kind = KindPen;
    (new TObj(&root, "bare", KindControl, 0))->Kind = KindBare;
    std::vector<std::string> first, rest;
    root.CollectKindFileNames(first, rest);
    EXPECT_EQ(first, (std::vector<std::string>{"R!0", "R!1", "R/img!1"}));
    // A parent's names come before those of its children, and the bare part adds none.
    EXPECT_EQ(rest, (std::vector<std::string>{"R/img!0", "R/img!2", "R/txt!0", "R/txt!1", "R/txt/pen!0"}));
}

class MarkCounter final : public TKindData {
public:
    using TKindData::TKindData;
    // Static, because the parts create and own the counters and the test never holds one. It has
    // to be reset before each use.
    static inline int marks = 0;
    void MarkChanged(TObj* sender) override {
        EXPECT_EQ(sender, nullptr);
        ++marks;
    }
};

TEST_F(SnapshotTest, ShareKindDataChangeMarksTextTableAndMetafileOnly) {
    // All five kinds get the same counter, so a mark sent to the image or the shape would raise
    // the total above 3.
    const std::int32_t kinds[] = {KindText, KindTable, KindWmf, KindImage, KindShape};
    for (std::int32_t kind : kinds)
        RegisterKindData(
            kind, [](TObj& o) -> std::unique_ptr<TKindData> { return std::make_unique<MarkCounter>(o); });
    MarkCounter::marks = 0;
    for (std::int32_t kind : kinds) {
        TObj* part = new TObj(&root, "k", KindControl, 0);
        part->Kind = static_cast<std::int8_t>(kind);
        // Kind must be set first, since it selects which registered factory makes the data.
        part->CreateKindData();
        part->ShareKindDataChange();
    }
    // The registrations outlast the fixture and would hand counters to later tests.
    for (std::int32_t kind : kinds) UnregisterKindData(kind);
    EXPECT_EQ(MarkCounter::marks, 3);
}

}  // namespace
}  // namespace tallisk::test
