// Sharing a board: the transfer record, the names data files are sent under and the update block.
#include <gtest/gtest.h>

#include <cmath>

#include "PartsTestSupport.h"
#include "imaging/Image.h"
#include "parts/ObjData.h"
#include "parts/Services.h"

namespace tallisk::test {
namespace {

// A picture of the given size whose pixels differ from each other.
TImg Pattern(std::int32_t w, std::int32_t h) {
    // Rows are 40 apart and pixels 3 apart, so values stay distinct while x * 3 is below 40, that
    // is up to a width of 14. At 8 x 6 the largest offset is 5 * 40 + 7 * 3 = 221, which leaves
    // the alpha byte at 0xFF.
    TImg image(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            image.Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(y * 40 + x * 3);
    return image;
}

// Copies Width * 4 * Height bytes in one go from the start of row 0, so it relies on rows
// following each other without padding. A 6 x 4 picture gives 96 bytes.
std::string RawPixels(const TImg& image) {
    return std::string(reinterpret_cast<const char*>(image.Row(0)),
                       static_cast<std::size_t>(image.Width) * 4 * image.Height);
}

// Counts the kind data hooks that writing the tree may call; keeps a picture stream.
class SpyData final : public TKindData {
public:
    using TKindData::TKindData;
    // Static, so the counts survive the kind data object being given back and created again during
    // a write. They also carry over between tests, so a test must zero them before it counts.
    static inline int savesBeforeWrite = 0;
    static inline int savesForTransfer = 0;
    void SaveBeforeWrite(bool) override { ++savesBeforeWrite; }
    void SaveForTransfer() override { ++savesForTransfer; }
    // The stream is opened on the first call, under the name the owner has at that moment
    // ("Board/w!p" for a part w), and the same object is handed out afterwards. The root must
    // already have its container by then.
    TVFile* PictureStream() override {
        if (!picture_)
            picture_ = std::make_unique<TVFile>(Owner().Root->PFile.get(), Owner().GetStreamName("!p"));
        return picture_.get();
    }

private:
    // Owns the stream, so the pointer PictureStream returns is valid as long as this kind data
    // lives.
    std::unique_ptr<TVFile> picture_;
};

// Gives each test a sending board with its own container, plus helpers that build part trees and
// play both ends of a transfer.
class TransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The container and the board point at each other, so both links are set before a test
        // writes streams. The KindWmf factory is registered here too, ahead of the first KindWmf
        // child.
        sender.PFile = FileM->NewPFile("");
        sender.PFile->Owner = &sender;
        RegisterKindData(KindWmf,
                         [](TObj& o) -> std::unique_ptr<TKindData> { return std::make_unique<SpyData>(o); });
    }
    // The registration lives outside the fixture, so without this later tests would still get
    // SpyData for KindWmf parts.
    void TearDown() override { UnregisterKindData(KindWmf); }

    // A child without the placement that joining its parent gives it.
    static TObj* Child(TObj& parent, const std::string& name, std::int32_t kind) {
        // The parent's child list owns the new part, so the returned pointer must not be deleted.
        // With the automatic placement gone, a test's placements are exactly those it adds with
        // Place.
        TObj* child = new TObj(&parent, name, kind, 0);
        parent.RemovePlacementsOf(child);
        return child;
    }
    // Each page text starts with its id and a tab, such as "100\tp", and AssignPageIds works from
    // those texts once the old id list is dropped. Clearing the pages also destroys their
    // placements, so call this before Place.
    static void SetPages(TObj& part, const std::vector<std::int32_t>& ids) {
        part.PageList.clear();
        part.PageIdList.reset();
        for (std::int32_t id : ids) part.PageList.emplace_back().Text = std::to_string(id) + "\tp";
        part.AssignPageIds();
    }
    // The page must exist, as the index is not checked. The placement sits on the heap, so the
    // returned reference stays good when more are added and callers can set further fields through
    // it.
    static TPlacement& Place(TObj& parent, std::int32_t page, TObj* child, double x, double y) {
        auto& placement = parent.PageList[static_cast<std::size_t>(page)].Placements.emplace_back(
            std::make_unique<TPlacement>());
        placement->Child = child;
        placement->X = x;
        placement->Y = y;
        return *placement;
    }
    // The sharing side's steps: "/" cleared, the tree numbered, the count and the record written.
    std::string SendTree(TObj& root) {
        // Numbering has to come before the record, because placements name their child by serial
        // number. The count goes in front: a root with one child is written as 2.
        TVFile tree(root.PFile.get(), "/");
        tree.Clear();
        tree.WriteInt(root.AssignSerialIds(0));
        root.WriteForTransfer(tree);
        return FileBytes(tree);
    }
    // The receiving side's steps: emptied root, new container, the bytes in "/", read from 0.
    bool Receive(TObj& root, const std::string& bytes) {
        // Clearing first means that children the root had before cannot mix with those in the
        // record. The result is passed on unchanged, so a test can also check that a read fails.
        root.ClearContents();
        root.PFile = FileM->NewPFile("");
        root.PFile->Owner = &root;
        WriteVirtualFile(*root.PFile, "/", bytes);
        TVFile tree(root.PFile.get(), "/");
        tree.Seek(0);
        return root.ReadForTransfer(tree);
    }

    // Declared before sender, so it is set up first and torn down after the board is gone.
    PartsEnv env;
    TObj sender{nullptr, "Board", KindControl, 0};
};

TEST_F(TransferTest, RecordIsTheTreeRecordAndReadsIntoAnEmptiedRoot) {
    SetPages(sender, {100, 101});
    TObj* a = Child(sender, "A", KindControl);
    TObj* w = Child(sender, "W", KindWmf);
    a->Memo = "memo";
    a->Width = 120;
    // A sits on both pages and W is second on page 1, so the read has to match placements to
    // children by number and not by position in the page.
    Place(sender, 0, a, 5, 6).ScaleX = 2;
    Place(sender, 1, a, 7, 8);
    Place(sender, 1, w, 1, 1);
    SetPages(*a, {7});
    // The counts are compared right after SendTree, before WriteTreeFile writes the tree a second
    // time.
    SpyData::savesBeforeWrite = SpyData::savesForTransfer = 0;
    const std::string sent = SendTree(sender);
    EXPECT_EQ(SpyData::savesBeforeWrite, 0);
    EXPECT_EQ(SpyData::savesForTransfer, 1);
    ASSERT_NE(w->KindData, nullptr);  // given back after the write
    EXPECT_EQ(sent, WriteTreeFile(sender));

    TObj receiver{nullptr, "Board", KindControl, 0};
    // A leftover that the read must remove: the receiver ends with two children, not three.
    Child(receiver, "old", KindControl);
    ASSERT_TRUE(Receive(receiver, sent));
    ASSERT_EQ(receiver.Children.size(), 2u);
    TObj& ra = *receiver.Children[0];
    EXPECT_EQ(ra.Name, "A");
    EXPECT_EQ(ra.Memo, "memo");
    EXPECT_EQ(ra.Width, 120);
    // Both trees are numbered afresh, so equal totals and an equal number for A show that the two
    // have the same shape and order.
    EXPECT_EQ(receiver.AssignSerialIds(0), sender.AssignSerialIds(0));
    EXPECT_EQ(ra.SerialId, a->SerialId);
    EXPECT_EQ(ra.Parent, &receiver);
    EXPECT_EQ(ra.GetPageId(0), 7);
    ASSERT_EQ(receiver.PageCount(), 2);
    EXPECT_EQ(receiver.PageList[1].Text, "101\tp");
    ASSERT_EQ(receiver.PageList[0].Placements.size(), 1u);
    EXPECT_EQ(receiver.PageList[0].Placements[0]->Child, &ra);
    EXPECT_EQ(receiver.PageList[0].Placements[0]->ScaleX, 2);
    EXPECT_EQ(receiver.PageList[1].Placements[1]->Child, receiver.Children[1].get());
}

TEST_F(TransferTest, ReadsHandWrittenRecord) {
    PartRec child = NamedRec("Kid");
    child.width = 40;
    PartRec root = RootRec("Board");
    root.children = {{1, child}};
    // The leading 1 is the child's serial number, matching the key in root.children. 200 is the
    // alpha, and 3 and 4 are the position.
    root.placements = {{{1, 200, -1, 3, 4, 1, 1, 0, 0}}};
    TObj receiver{nullptr, "Board", KindControl, 0};
    ASSERT_TRUE(Receive(receiver, TreeRecord(2, root)));
    ASSERT_EQ(receiver.Children.size(), 1u);
    EXPECT_EQ(receiver.Children[0]->Name, "Kid");
    EXPECT_EQ(receiver.Children[0]->Width, 40);
    ASSERT_EQ(receiver.PageList[0].Placements.size(), 1u);
    EXPECT_EQ(receiver.PageList[0].Placements[0]->X, 3);
    EXPECT_EQ(receiver.PageList[0].Placements[0]->Alpha, 200);
}

TEST_F(TransferTest, NamesWithTildeArriveUnchanged) {
    PartRec child = NamedRec("a~b");
    PartRec root = RootRec("Board", {{1, child}});
    TObj receiver{nullptr, "Board", KindControl, 0};
    ASSERT_TRUE(Receive(receiver, TreeRecord(2, root)));
    ASSERT_EQ(receiver.Children.size(), 1u);
    EXPECT_EQ(receiver.Children[0]->Name, "a~b");
}

TEST_F(TransferTest, DamagedOrCutRecordsFail) {
    PartRec child = NamedRec("Kid");
    PartRec root = RootRec("Board", {{1, child}});
    const std::string record = TreeRecord(2, root);
    // Tries every proper prefix, from the empty record to one byte short. A new receiver each time
    // keeps one failed read from influencing the next.
    for (std::size_t n = 0; n < record.size(); ++n) {
        TObj receiver{nullptr, "Board", KindControl, 0};
        EXPECT_FALSE(Receive(receiver, record.substr(0, n))) << n;
    }
    PartRec outside = root;
    outside.pagePos = 1;  // one page only
    TObj receiver{nullptr, "Board", KindControl, 0};
    EXPECT_FALSE(Receive(receiver, TreeRecord(2, outside)));
    EXPECT_TRUE(env.Boxes().empty());  // the sender reports, not the receiver
    PartRec scratchName = root;
    // A leading "*" marks scratch streams, as in "*Board/img!2", and a record whose root carries
    // such a name is refused.
    scratchName.name = "*tmp";
    TObj other{nullptr, "Board", KindControl, 0};
    EXPECT_FALSE(Receive(other, TreeRecord(2, scratchName)));
}

TEST_F(TransferTest, PrepareFileEncodesRawPicturesIntoScratchStreams) {
    TObj* image = Child(sender, "img", KindControl);
    // The kind is switched after construction, so the part is built as a control and only then
    // treated as an image.
    image->Kind = KindImage;
    image->Width = 6;
    image->Height = 4;
    // One colour, which the stored-image format keeps exactly.
    TImg picture(6, 4);
    picture.Fill(0xFF102030u);
    WriteVirtualFile(*sender.PFile, "Board/img!2", RawPixels(picture));
    WriteVirtualFile(*sender.PFile, "Board/img!0", RawPixels(picture));
    WriteVirtualFile(*sender.PFile, "Board/img!1", "encoded already, not raw");

    // The result is the name to send under: the scratch name when a picture was encoded, otherwise
    // the stream's own name. The original stream is not the one decoded below.
    EXPECT_EQ(image->PrepareFileForTransfer("Board/img!2"), "*Board/img!2");
    TVFile scratch(sender.PFile.get(), "*Board/img!2");
    TImg decoded(6, 4);
    scratch.Seek(0);
    EXPECT_EQ(decoded.LoadStored(scratch), 100);
    EXPECT_EQ(RawPixels(decoded), RawPixels(picture));
    // A request for "!x" is answered with the picture from "!0", encoded like any raw one.
    EXPECT_EQ(image->PrepareFileForTransfer("Board/img!x"), "*Board/img!0");
    // This stream holds 24 bytes where a raw 6 x 4 picture has 96, so it is sent as it is.
    EXPECT_EQ(image->PrepareFileForTransfer("Board/img!1"), "Board/img!1");
    EXPECT_EQ(image->PrepareFileForTransfer("Board/img!5"), "Board/img!5");  // empty

    TObj* text = Child(sender, "txt", KindControl);
    text->Kind = KindText;
    text->Width = 6;
    text->Height = 4;
    WriteVirtualFile(*sender.PFile, "Board/txt!0", RawPixels(picture));
    WriteVirtualFile(*sender.PFile, "Board/txt!1", "\x01\x02\x03\x04");
    // For a text part "!0" is the text record and stays untouched, even when it is exactly as long
    // as a raw picture. Its picture is in "!1", which is encoded.
    EXPECT_EQ(text->PrepareFileForTransfer("Board/txt!0"), "Board/txt!0");
    EXPECT_EQ(text->PrepareFileForTransfer("Board/txt!1"), "*Board/txt!1");
    TObj* bare = Child(sender, "b", KindControl);
    EXPECT_EQ(bare->PrepareFileForTransfer("Board/b!0"), "Board/b!0");
}

TEST_F(TransferTest, UpdateBlockOfTextPartFollowsTheLayout) {
    SetPages(sender, {100, 101, 102});
    TObj* text = Child(sender, "txt", KindControl);
    text->Kind = KindText;
    text->Width = 5;
    text->Height = 3;
    text->ScaleX = 1.5;
    Place(sender, 0, text, 0, 0).ScaleX = 2;
    Place(sender, 2, text, 0, 0).ScaleY = 3;
    WriteVirtualFile(*sender.PFile, "Board/txt!0", "text record");
    WriteVirtualFile(*sender.PFile, "Board/txt!1", RawPixels(Pattern(5, 3)));

    // The caller's offset reserves that many zero bytes at the front, and comes back as the end of
    // the block.
    std::int32_t offset = 10;
    const std::vector<std::uint8_t> block = text->BuildTransferUpdate(&offset);
    ASSERT_EQ(static_cast<std::size_t>(offset), block.size());
    // The builder leaves the encoded picture in this scratch stream, so the expected block can use
    // those bytes without encoding the picture again.
    TVFile stored(FileM->ScratchPFile(), "*TmpImageData");
    const std::string picture = FileBytes(stored);
    ASSERT_GT(picture.size(), 4u);
    ByteWriter want;
    want.Zeros(10).Raw(picture).Raw("text record");
    // One group of page id, ScaleX and ScaleY for each parent page that shows the part. Page 101
    // has no placement and so no group, which makes 6 * 8 = 48 bytes.
    want.F64(100).F64(2).F64(1).F64(102).F64(1).F64(3);
    // Length of the child name list, zero because the part has no children.
    want.I32(0);
    // The closing five numbers give the lengths of the picture, the text (11) and the parent
    // section (48), then the part's own scales. A reader starts from them, at the end of the
    // block.
    want.F64(static_cast<double>(picture.size())).F64(11).F64(48).F64(1.5).F64(1);
    EXPECT_EQ(Hex(std::string(block.begin(), block.end())), Hex(want.Bytes()));

    // Without an offset to advance, no block is built.
    std::int32_t* none = nullptr;
    EXPECT_TRUE(text->BuildTransferUpdate(none).empty());
}

TEST_F(TransferTest, UpdateRoundTripsPlacementsAndPicture) {
    SetPages(sender, {100});
    TObj* w = Child(sender, "w", KindWmf);
    w->Width = 8;
    w->Height = 6;
    Place(sender, 0, w, 0, 0).ScaleX = 2.5;
    SetPages(*w, {7, 8});
    TObj* c1 = Child(*w, "c1", KindControl);
    TObj* c2 = Child(*w, "c2", KindControl);
    Place(*w, 0, c1, 10, 20).Angle = 30;
    Place(*w, 1, c2, -5, 4).ScaleY = 0.5;
    const TImg picture = Pattern(8, 6);
    WriteVirtualFile(*sender.PFile, "Board/w!p", RawPixels(picture));
    std::int32_t offset = 0;
    const std::vector<std::uint8_t> block = w->BuildTransferUpdate(&offset);

    // The receiving copy has other placements and another size.
    TObj receiver{nullptr, "Board", KindControl, 0};
    receiver.PFile = FileM->NewPFile("");
    receiver.PFile->Owner = &receiver;
    // Page ids and child names match the sender's, because the update finds its targets by these
    // and carries no objects.
    SetPages(receiver, {100});
    TObj* rw = Child(receiver, "w", KindWmf);
    rw->Width = 4;
    rw->Height = 4;
    Place(receiver, 0, rw, 0, 0);
    SetPages(*rw, {7, 8});
    TObj* r1 = Child(*rw, "c1", KindControl);
    TObj* r2 = Child(*rw, "c2", KindControl);
    Place(*rw, 0, r1, 0, 0);
    Place(*rw, 1, r2, 0, 0);
    WriteVirtualFile(*receiver.PFile, "Board/w!p", "x");

    // 8 and 6 are the new size. The final true selects the layout with sections; false is the
    // plain form, a picture followed by two scales.
    ASSERT_TRUE(rw->ApplyTransferUpdate(block.data(), static_cast<std::int64_t>(block.size()), 8, 6, true));
    EXPECT_EQ(rw->Width, 8);
    EXPECT_EQ(rw->Height, 6);
    EXPECT_EQ(receiver.PageList[0].Placements[0]->ScaleX, 2.5);
    EXPECT_EQ(rw->PageList[0].Placements[0]->X, 10);
    EXPECT_EQ(rw->PageList[0].Placements[0]->Y, 20);
    EXPECT_EQ(rw->PageList[0].Placements[0]->Angle, 30);
    EXPECT_EQ(rw->PageList[1].Placements[0]->X, -5);
    EXPECT_EQ(rw->PageList[1].Placements[0]->ScaleY, 0.5);
    // The picture arrives at the new size.
    TVFile live(receiver.PFile.get(), "Board/w!p");
    // 192 bytes are the raw pixels at 8 x 6, so the encoded picture was decoded on arrival and the
    // "x" replaced.
    EXPECT_EQ(live.GetSize(), 8 * 4 * 6);
    EXPECT_EQ(rw->DirtyFlags & DirtyAll, DirtyAll);
}

TEST_F(TransferTest, HandWrittenUpdateSkipsEntriesThatDoNotResolve) {
    TObj* part = Child(sender, "p", KindControl);
    SetPages(*part, {7});
    TObj* kid = Child(*part, "kid", KindControl);
    Place(*part, 0, kid, 1, 2);
    ByteWriter w;
    w.Raw("PIC");                                           // A = 3
    // A length in bytes, then names that each end in a comma. The entries below refer to them by
    // index from 0.
    w.I32(4).Raw("kid,");                                   // names
    // An entry is seven numbers: page id, name index, X, Y, ScaleX, ScaleY and angle. No entry
    // count is stored; the 3 * 56 = 168 bytes between the names and the closing numbers show there
    // are three.
    w.F64(7).F64(0).F64(11).F64(12).F64(2).F64(3).F64(45);  // applies
    w.F64(7).F64(1).F64(99).F64(99).F64(9).F64(9).F64(9);   // index beyond the names
    w.F64(55).F64(0).F64(98).F64(98).F64(9).F64(9).F64(9);  // unknown page id
    w.F64(3).F64(0).F64(0).F64(1).F64(1);
    const std::string& b = w.Bytes();
    // Entries without a target are passed over and do not make the update fail.
    ASSERT_TRUE(part->ApplyTransferUpdate(reinterpret_cast<const std::uint8_t*>(b.data()),
                                          static_cast<std::int64_t>(b.size()), 32, 32, true));
    const TPlacement& p = *part->PageList[0].Placements[0];
    EXPECT_EQ(p.X, 11);
    EXPECT_EQ(p.Y, 12);
    EXPECT_EQ(p.ScaleX, 2);
    EXPECT_EQ(p.ScaleY, 3);
    EXPECT_EQ(p.Angle, 45);
    TVFile cache(sender.PFile.get(), "Board/p!1");
    EXPECT_EQ(FileBytes(cache), "PIC");
}

TEST_F(TransferTest, PlainUpdateStoresBlockAndTakesScales) {
    TObj* part = Child(sender, "p", KindControl);
    ByteWriter w;
    // In the plain form the last 16 bytes are the scales. They are read but not cut off, so the
    // stored stream has all 14 + 16 = 30 bytes.
    w.Raw("stored picture").F64(2).F64(0.5);
    const std::string& b = w.Bytes();
    ASSERT_TRUE(part->ApplyTransferUpdate(reinterpret_cast<const std::uint8_t*>(b.data()),
                                          static_cast<std::int64_t>(b.size()), 32, 32, false));
    EXPECT_EQ(part->ScaleX, 2);
    EXPECT_EQ(part->ScaleY, 0.5);
    TVFile cache(sender.PFile.get(), "Board/p!1");
    EXPECT_EQ(FileBytes(cache), b);
}

TEST_F(TransferTest, DamagedUpdateBlocksChangeNothing) {
    TObj* part = Child(sender, "p", KindControl);
    SetPages(*part, {7});
    TObj* kid = Child(*part, "kid", KindControl);
    Place(*part, 0, kid, 1, 2);
    WriteVirtualFile(*sender.PFile, "Board/p!1", "keep");
    // a, b and p become the picture, text and parent lengths at the end of the block; names is the
    // length in front of "kid,".
    struct Case {
        const char* what;
        double a, b, p;
        std::int32_t names;
    };
    // A block here is 4 + 4 + 5 * 8 = 48 bytes, so 1e6 and 1000 run past its end. NaN compares
    // false with any limit, so a simple "too large" test would let it through.
    const Case cases[] = {
        {"picture longer than the block", 1e6, 0, 0, 0}, {"negative text length", 0, -1, 0, 0},
        {"NaN parent section", 0, 0, std::nan(""), 0},   {"names beyond the block", 0, 0, 0, 1000},
        {"negative names length", 0, 0, 0, -4},
    };
    for (const Case& c : cases) {
        ByteWriter w;
        w.I32(c.names).Raw("kid,");
        w.F64(c.a).F64(c.b).F64(c.p).F64(1).F64(1);
        const std::string& b = w.Bytes();
        // The new size of 50 differs from the part's 32, so an unchanged width shows that the
        // block was refused before anything was applied.
        EXPECT_FALSE(part->ApplyTransferUpdate(reinterpret_cast<const std::uint8_t*>(b.data()),
                                               static_cast<std::int64_t>(b.size()), 50, 50, true))
            << c.what;
        EXPECT_EQ(part->Width, 32) << c.what;
        TVFile cache(sender.PFile.get(), "Board/p!1");
        EXPECT_EQ(FileBytes(cache), "keep") << c.what;
    }
    // Ten bytes cannot even hold the five closing numbers, which take 40.
    const std::uint8_t shortBlock[10] = {};
    EXPECT_FALSE(part->ApplyTransferUpdate(shortBlock, 10, 32, 32, true));
}

}  // namespace
}  // namespace tallisk::test
