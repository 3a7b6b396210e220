// The layer snapshot's run-length code and its place in the stored recorder, and placement
// snapshots applied to a part found by its path.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "DrawingHubEnv.h"
#include "RecordingEnv.h"
#include "files/AddOrReplace.h"
#include "files/PageOperations.h"
#include "parts/Connector.h"
#include "parts/Services.h"
#include "platform/ServiceSlot.h"
#include "recording/RecCapture.h"
#include "recording/RecLayerDiff.h"
#include "recording/RecModelGaps.h"

namespace tallisk::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Rle(const Bytes& bytes, std::int64_t layerBytes = 0) {
    return TRecObjData::EncodeRle(bytes.data(), static_cast<std::int64_t>(bytes.size()), layerBytes);
}

Bytes Decoded(const Bytes& code, std::size_t room) {
    Bytes out(room, 0xEE);
    TRecObjData::DecodeRle(code.data(), static_cast<std::int64_t>(code.size()), out.data(),
                           static_cast<std::int64_t>(room));
    return out;
}

TEST(RecRleTest, RunsTakeTheShortestToken) {
    struct Case {
        std::size_t length;
        Bytes code;
    };
    const Case cases[] = {
        {1, {0x80}},
        {2, {1, 0x80}},
        {60, {59, 0x80}},
        {61, {60, 60, 0x80}},
        {256, {60, 255, 0x80}},
        {300, {61, 0x01, 0x2B, 0x80}},
        {65537, {62, 0x01, 0x00, 0x00, 0x80}},
    };
    for (const Case& c : cases) {
        const Bytes run(c.length, 0x80);
        EXPECT_EQ(Rle(run), c.code) << c.length;
        EXPECT_EQ(Decoded(c.code, c.length), run) << c.length;
    }
}

TEST(RecRleTest, LayerBytesWithoutInkCodeAsZeroAndLoneSmallBytesAsLongRuns) {
    // Four layer bytes below 64 and one ink byte, then map bytes kept as they are.
    const Bytes bytes{3, 0, 63, 12, 200, 1, 1, 5, 0};
    const Bytes code = Rle(bytes, 5);
    EXPECT_EQ(code, (Bytes{3, 0, 200, 1, 1, 60, 0, 5, 0}));
    EXPECT_EQ(Decoded(code, bytes.size()), (Bytes{0, 0, 0, 0, 200, 1, 1, 5, 0}));
}

TEST(RecRleTest, ARunLongerThanTheRoomIsCutAndACutCodeStops) {
    EXPECT_EQ(Decoded({61, 0x01, 0x2B, 7}, 4), (Bytes{7, 7, 7, 7}));
    EXPECT_EQ(Decoded({2, 9, 63, 0xFF}, 5), (Bytes{9, 9, 9, 0xEE, 0xEE}));
    EXPECT_EQ(Decoded({5}, 3), (Bytes{0xEE, 0xEE, 0xEE}));
}

class RecSnapshotTest : public RecordingEnv {};

TEST_F(RecSnapshotTest, TheSnapshotAndItsMapSurviveTheStream) {
    TRecObjData& r = Rec();
    r.snapshotWidth = 4;
    r.snapshotHeight = 3;
    r.snapshotPage = 2;
    r.layerSnapshot.assign(static_cast<std::size_t>(TRecObjData::SnapshotBytes(4, 3)), 0);
    r.layerSnapshot[5] = 0x90;
    r.layerSnapshot[6] = 0x10;  // no ink: stored as 0
    r.DrawnAreaMap()[0] = 1;
    r.Save();
    // Reopening replaces the recorder: its size is taken first.
    const std::size_t bytes = r.layerSnapshot.size();

    TRecObjData& back = Reopen(*rec);
    EXPECT_EQ(back.snapshotWidth, 4);
    EXPECT_EQ(back.snapshotHeight, 3);
    EXPECT_EQ(back.snapshotPage, 2);
    ASSERT_EQ(back.layerSnapshot.size(), bytes);
    EXPECT_EQ(back.layerSnapshot[5], 0x90);
    EXPECT_EQ(back.layerSnapshot[6], 0);
    EXPECT_EQ(back.DrawnAreaMap()[0], 1);
}

// A received board's recorders come onto the open board with its pages: one that kept the layer of
// the received page keeps the layer of the page that page became; one that kept none still keeps none.
TEST_F(RecSnapshotTest, ARecorderOfAReceivedBoardKeepsTheLayerOfItsPageOnTheBoard) {
    TRecObjData& kept = Rec();
    kept.snapshotWidth = 4;
    kept.snapshotHeight = 3;
    kept.snapshotPage = 0;
    kept.layerSnapshot.assign(static_cast<std::size_t>(TRecObjData::SnapshotBytes(4, 3)), 0);
    kept.Save();
    TObj& none = *new TObj(root.get(), "none", KindRecording, 0);
    Rec(none).Save();
    auto board = std::make_unique<TObj>(nullptr, "board", KindImage, 0);
    board->SetSize(400, 300, nullptr);
    for (std::int32_t k = 1; k < 4; ++k) board->InsertPage(k, "", -1);
    board->SetPagePos(1);
    TAddOrReplaceRequest request;
    request.Board = board.get();
    InsertPagesFromBoard(request, *board, *root);
    ASSERT_EQ(board->PageCount(), 5);
    ASSERT_EQ(board->CurPage, 2);
    const struct {
        const char* name;
        std::int32_t page;
    } cases[] = {{"rec", 2}, {"none", -1}};
    for (const auto& c : cases) {
        TObj* copy = board->FindChildByPath(c.name);
        ASSERT_NE(copy, nullptr) << c.name;
        ASSERT_NE(RecorderOf(*copy), nullptr) << c.name;
        EXPECT_EQ(RecorderOf(*copy)->snapshotPage, c.page) << c.name;
    }
}

TEST_F(RecSnapshotTest, ASnapshotCodeLongerThanTheStreamLeavesNoSnapshot) {
    TRecObjData& r = Rec();
    r.snapshotWidth = 2;
    r.snapshotHeight = 2;
    r.layerSnapshot.assign(static_cast<std::size_t>(TRecObjData::SnapshotBytes(2, 2)), 0x80);
    r.Save();
    std::string bytes = Read("R/rec!0");
    // The code's byte count is the stream's last word but the code itself: make it claim more.
    const Bytes code = Rle(Bytes(8, 0x80));
    const std::size_t countAt = bytes.size() - code.size() - 4;
    bytes[countAt] = 100;
    Write("R/rec!0", bytes);
    TRecObjData& back = Reopen(*rec);
    EXPECT_TRUE(back.layerSnapshot.empty());
}

// Snapshots taken one after the other, as a board recording takes one at every segment start: the
// storage a finished recording gives up serves the next, whatever it held.
class RecSnapshotReuseTest : public DrawingHubEnv {
protected:
    RecSnapshotReuseTest() { sharing.on = false; }
    // The snapshot as taken into new memory: the layer plane, and zero after it.
    std::vector<std::uint8_t> FreshSnapshot() {
        TQzDrawDataCache* layer = dm.FindOrLoadLayer(root->CurPage);
        std::vector<std::uint8_t> bytes(
            static_cast<std::size_t>(TRecObjData::SnapshotBytes(layer->Width, layer->Height)), 0);
        const std::vector<std::uint8_t> plane = Layer(root->CurPage);
        std::copy(plane.begin(), plane.end(), bytes.begin());
        return bytes;
    }
    TRecObjData& Other() {
        if (!other) other = new TObj(root.get(), "rec2", KindRecording, 0);
        return Rec(*other);
    }
    TObj* other = nullptr;
};

TEST_F(RecSnapshotReuseTest, ASnapshotTakenAfterAnotherIsTheSameAsOneInNewMemory) {
    DrawStroke(20);
    TRecObjData& first = Rec();
    StartRecording(first, root.get());
    DrawStroke(40);
    ASSERT_FALSE(first.layerSnapshot.empty());
    const std::uint8_t* map = first.DrawnAreaMap();
    ASSERT_GT(std::count(map, map + first.snapshotWidth * first.snapshotHeight, 1), 0)
        << "the recording marked what it drew";
    EndRecording(first);
    EXPECT_EQ(first.layerSnapshot.capacity(), 0u) << "a finished recording keeps no snapshot storage";

    DrawStroke(60);
    TRecObjData& second = Other();
    StartRecording(second, root.get());
    EXPECT_EQ(second.layerSnapshot, FreshSnapshot());
}

// With two recordings, the earlier one putting its drawing back also puts it back into the later
// one's snapshot: the later recording ends with the layer as the earlier one left it.
TEST_F(RecSnapshotReuseTest, ARestoreReachesTheSnapshotOfALaterRecording) {
    DrawStroke(20);
    TRecObjData& first = Rec();
    StartRecording(first, root.get());
    first.snapshotMs = 1000;
    DrawStroke(40);
    TRecObjData& second = Other();
    StartRecording(second, root.get());
    second.snapshotMs = 2000;
    const auto plane = static_cast<std::ptrdiff_t>(second.snapshotWidth * second.snapshotHeight);
    const std::vector<std::uint8_t> earlier(first.layerSnapshot.begin(), first.layerSnapshot.begin() + plane);
    const auto laterPlane = [&] {
        return std::vector<std::uint8_t>(second.layerSnapshot.begin(), second.layerSnapshot.begin() + plane);
    };
    ASSERT_NE(laterPlane(), earlier) << "the later snapshot holds the second stroke";
    dm.LayerChangedRect = {};
    RestoreDrawnArea(first, true);
    // The change reported is the second stroke's band, not the whole layer.
    EXPECT_GT(dm.LayerChangedRect.Height(), 0);
    EXPECT_LT(dm.LayerChangedRect.Height(), root->Height / 2) << "the whole layer was reported";
    EXPECT_EQ(laterPlane(), earlier) << "the later snapshot keeps the pixels the earlier recording put back";
    EndRecording(second);
    EndRecording(first);
}

TEST_F(RecSnapshotReuseTest, WhateverTheGivenUpStorageHeldTheSnapshotIsAsNew) {
    TQzDrawDataCache* layer = dm.FindOrLoadLayer(0);
    const auto bytes = static_cast<std::size_t>(TRecObjData::SnapshotBytes(layer->Width, layer->Height));
    // Given-up storage of the layer's size, of another size, and none.
    for (const std::size_t size : {bytes, bytes / 2 + 3, std::size_t{0}}) {
        DrawStroke(10 + static_cast<std::int32_t>(size % 50));
        TRecObjData& r = Other();
        r.layerSnapshot.assign(size, 0xEE);
        r.DropSnapshot();
        EXPECT_TRUE(r.layerSnapshot.empty());
        r.SnapshotLayer(*root);
        EXPECT_EQ(r.layerSnapshot, FreshSnapshot()) << size;
        EXPECT_EQ(r.snapshotWidth, layer->Width);
        EXPECT_EQ(r.snapshotHeight, layer->Height);
        r.DropSnapshot();
    }
}

// A recording of the board that turns its page: the snapshot follows the page shown, so that each
// page gets back what it held, and the strokes on the new page are recorded against it.
class RecPageTurnTest : public DrawingHubEnv {
protected:
    RecPageTurnTest() { sharing.on = false; }
    std::int32_t Drawings() {
        std::int32_t n = 0;
        const TRecObjData& r = Rec();
        for (std::size_t i = 0; i + 3 <= r.events.size(); i += 3)
            if (r.events[i] != RecWaitTarget && RecCode(r.events[i + 1]) == reccode::Drawing) ++n;
        return n;
    }
    // A recording of one stroke over a drawn page; the page as it was before.
    std::vector<std::uint8_t> RecordOneStroke() {
        DrawStroke(10);
        std::vector<std::uint8_t> before = Layer(0);
        StartRecording(Rec(), root.get());
        DrawStroke(30);
        EndRecording(Rec());
        return before;
    }
};

// Pen strokes alone make no start-state header: the page still gets back what it held.
TEST_F(RecPageTurnTest, ARecordingOfStrokesAlonePutsThePageBackWhenItEnds) {
    const std::vector<std::uint8_t> before = RecordOneStroke();
    EXPECT_EQ(Layer(0), before);
    EXPECT_EQ(Drawings(), 1);
}

// The layer took another size since the snapshot (the window was resized): the snapshot follows it
// before the strokes are marked, and they are put back all the same.
TEST_F(RecPageTurnTest, StrokesAfterTheLayerChangedSizeAreStillPutBack) {
    DrawStroke(10);
    const std::vector<std::uint8_t> before = Layer(0);
    TRecObjData& r = Rec();
    StartRecording(r, root.get());
    const std::int32_t w = r.snapshotWidth, h = r.snapshotHeight;
    ResampleSnapshot(r, w / 2, h / 2);
    DrawStroke(30);
    EXPECT_EQ(r.snapshotWidth, w);
    EXPECT_EQ(r.snapshotHeight, h);
    EndRecording(r);
    EXPECT_EQ(Ink(Layer(0)), Ink(before));
}

TEST_F(RecPageTurnTest, EachPageDrawnDuringTheRecordingGetsBackWhatItHeld) {
    DrawStroke(10);
    const std::vector<std::uint8_t> firstBefore = Layer(0), secondBefore = Layer(1);
    TRecObjData& r = Rec();
    StartRecording(r, root.get());
    DrawStroke(30);
    // The turn as the run engine makes it: the layer shown switches, then the hub hears of it.
    ++engine.SimTime;
    ShowPage(1);
    const double old[2] = {0, -1};
    Hub().NotifyPropertyChanged(*root, 131, nullptr, old, -1);
    EXPECT_EQ(Layer(0), firstBefore) << "the page left goes back as soon as it is left";
    EXPECT_EQ(r.snapshotPage, 1);
    DrawStroke(50);
    ASSERT_GT(Ink(Layer(1)), Ink(secondBefore));
    EndRecording(r);
    EXPECT_EQ(Drawings(), 2);
    EXPECT_EQ(Layer(1), secondBefore);
    EXPECT_EQ(Layer(0), firstBefore);
}

// An export plays the board on its own copy of the page layer: what a recording draws there makes
// the frames and leaves the board's page alone.
TEST_F(RecPageTurnTest, AStrokePlayedDuringAnExportGoesToTheExportsCopyOfThePage) {
    const std::vector<std::uint8_t> before = RecordOneStroke();
    TRecObjData& r = Rec();
    ASSERT_EQ(r.blobs.size(), 1u);
    const TQzDrawDataCache* layer = dm.FindOrLoadLayer(0);
    const std::int32_t w = layer->Width, h = layer->Height;
    root->DirtyFlags = 0;
    engine.ExportRunning = true;
    engine.ExportRoot = root.get();
    ApplyLayerDiff(r, 0, *r.blobs[0]);
    const std::uint8_t* exported = dm.GetPageLayerScaled(*root, w, h, 0);
    engine.ExportRunning = false;
    engine.ExportRoot = nullptr;
    EXPECT_EQ(Layer(0), before) << "the board's own page";
    ASSERT_NE(exported, nullptr);
    // The copy comes from the page as stored (nothing here): it holds the played stroke.
    EXPECT_GT(Ink({exported, exported + std::int64_t{w} * h}), 0);
    EXPECT_NE(root->DirtyFlags & 0x40, 0);
}

class RecPlacementTest : public RecordingEnv {
protected:
    RecPlacementTest() {
        for (const char* name : {"b", "c", "d"}) {
            TObj* child = new TObj(root.get(), name, KindControl, 0);
            siblings.push_back(child);
        }
        part = new TObj(root.get(), "p", KindControl, 0);
        while (root->PageCount() < 4) root->InsertPage(root->PageCount(), "", root->NewPageId());
        for (auto& page : root->PageList) page.Placements.clear();
        for (TObj* child : siblings) Place(*child, 0);
    }
    TPlacement& Place(TObj& child, std::size_t page) {
        auto& list = root->PageList[page].Placements;
        list.push_back(std::make_unique<TPlacement>());
        list.back()->Child = &child;
        return *list.back();
    }
    std::int32_t IndexOf(std::size_t page) {
        const auto& list = root->PageList[page].Placements;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i]->Child == part) return static_cast<std::int32_t>(i);
        return -1;
    }

    std::vector<TObj*> siblings;
    TObj* part = nullptr;
};

TEST_F(RecPlacementTest, AStoredIndexBeyondThePageAppends) {
    Place(*part, 1).X = 5;
    TRecArrayData blob;
    TRecObjData::SnapshotPlacements(blob, *part);
    ASSERT_EQ(blob.ranges, (std::vector<std::int32_t>{60 + 2, 2}));
    // The record says page 0 at index 5.
    std::int32_t id = root->GetPageId(0);
    std::memcpy(blob.data.data(), &id, 4);
    std::int32_t index = 5;
    std::memcpy(blob.data.data() + 4, &index, 4);
    TRecObjData::ApplyPlacements(blob, *root, nullptr);
    EXPECT_EQ(IndexOf(0), 3);
    EXPECT_EQ(root->PageList[0].Placements[3]->X, 5);
    EXPECT_EQ(IndexOf(1), -1);
}

TEST_F(RecPlacementTest, PagesMissingFromTheSnapshotLoseThePart) {
    Place(*part, 1).Angle = 0.5;
    Place(*part, 3).PagePos = 2;
    TRecArrayData blob;
    TRecObjData::SnapshotPlacements(blob, *part);
    Place(*part, 2);
    root->PageList[1].Placements.clear();
    Place(*siblings[0], 1);
    Place(*part, 1);

    TRecObjData::ApplyPlacements(blob, *root, nullptr);
    EXPECT_EQ(IndexOf(1), 0);
    EXPECT_EQ(root->PageList[1].Placements[0]->Angle, 0.5);
    EXPECT_EQ(IndexOf(2), -1);
    EXPECT_EQ(IndexOf(3), 0);
    EXPECT_EQ(root->PageList[3].Placements[0]->PagePos, 2);
}

TEST_F(RecPlacementTest, ABlobNamingNoPartOrWithBadWordsChangesNothing) {
    Place(*part, 2);
    TRecArrayData blob;
    TRecObjData::SnapshotPlacements(blob, *part);
    root->PageList[2].Placements.clear();
    TRecArrayData gone = blob;
    gone.data.back() = 'x';  // "p/" becomes "px"
    TRecObjData::ApplyPlacements(gone, *root, nullptr);
    TRecArrayData bad = blob;
    (*bad.ranges)[0] = 1000;
    TRecObjData::ApplyPlacements(bad, *root, nullptr);
    EXPECT_EQ(IndexOf(2), -1);
    TRecObjData::ApplyPlacements(blob, *root, nullptr);
    EXPECT_EQ(IndexOf(2), 0);
}

TEST_F(RecPlacementTest, ThePageListHearsOfTheChangedPagesAndTheShowingFlagFollowsTheBoardsPage) {
    struct Shown : TMainWindowServicesNone {
        TObj* board = nullptr;
        TObj* OpenBoard() override { return board; }
    } shown;
    shown.board = root.get();
    struct Pages : TPageListServicesNone {
        bool Exists() override { return true; }
        void InvalidatePage(std::int32_t page) override { invalidated.push_back(page); }
        void OnObjChanged(TObj& /*part*/, std::int32_t /*page*/) override { ++entries; }
        std::vector<std::int32_t> invalidated;
        int entries = 0;
    } pages;
    platform::SlotOf<TMainWindowServices>().installed = &shown;
    SetPageListServices(&pages);

    Place(*part, 1).X = 5;
    Place(*part, 3);
    TRecArrayData blob;
    TRecObjData::SnapshotPlacements(blob, *part);
    root->PageList[1].Placements.back()->X = 9;
    Place(*part, 2);
    part->Settings.RunFlags() = 0x10;
    TRecObjData::ApplyPlacements(blob, *root, nullptr);
    EXPECT_EQ(pages.invalidated, (std::vector<std::int32_t>{1, 2})) << "page 3 did not change";
    EXPECT_EQ(pages.entries, 0);
    EXPECT_EQ(part->Settings.RunFlags(), 0) << "the board shows page 0, where the part is not";

    Place(*part, 0);
    TRecObjData::SnapshotPlacements(blob, *part);
    root->PageList[0].Placements.pop_back();
    TRecObjData::ApplyPlacements(blob, *root, nullptr);
    EXPECT_EQ(part->Settings.RunFlags(), 0x10);

    SetPageListServices(nullptr);
    platform::SlotOf<TMainWindowServices>().installed = nullptr;
}

class RecConnectorTest : public RecordingEnv {
protected:
    RecConnectorTest() {
        part = new TObj(root.get(), "p", KindControl, 0);
        other = new TObj(root.get(), "q", KindControl, 0);
        AddVariable(*part, "v");
        AddConnector(*part, 1.5, -2, FixInput);
        AddConnector(*part, 3, 4, DeformRotate)->BindVariableByName("v");
        AddConnector(*other, 0, 0, ConnectAuto);
        part->Connectors[1]->LinkTo(*other->Connectors[0], nullptr);
    }
    static TConnector* AddConnector(TObj& owner, double x, double y, std::uint8_t kind) {
        auto c = std::make_unique<TConnector>();
        c->Owner = &owner;
        c->RelX = x;
        c->RelY = y;
        c->Radius = 12;
        c->Kind = kind;
        owner.Connectors.push_back(std::move(c));
        return owner.Connectors.back().get();
    }

    TObj* part = nullptr;
    TObj* other = nullptr;
};

TEST_F(RecConnectorTest, ConnectorsComeBackWithKindsBindingsAndLinks) {
    TRecArrayData blob;
    TRecObjData::SnapshotConnectors(blob, *part);
    EXPECT_EQ(blob.kind, BlobConnectors);
    TObj::DeleteConnectors(*part, -1, nullptr);
    ASSERT_TRUE(part->Connectors.empty());
    ASSERT_TRUE(other->Connectors[0]->Links.empty());

    TRecObjData::ApplyConnectors(blob, *root, nullptr);
    ASSERT_EQ(part->Connectors.size(), 2u);
    const TConnector& first = *part->Connectors[0];
    const TConnector& second = *part->Connectors[1];
    EXPECT_EQ(first.RelX, 1.5);
    EXPECT_EQ(first.RelY, -2);
    EXPECT_EQ(first.Radius, 12);
    EXPECT_EQ(first.Kind, FixInput);
    EXPECT_EQ(first.BoundVariable(), nullptr);
    EXPECT_EQ(second.Kind, DeformRotate);
    EXPECT_EQ(second.GetVariableName(), "v");
    EXPECT_TRUE(second.IsLinkedTo(other->Connectors[0].get()));
    EXPECT_TRUE(first.Links.empty());
}

TEST_F(RecConnectorTest, EveryKindSurvivesItsWord) {
    for (std::uint8_t kind = ConnectAuto; kind <= ConnectFixed; ++kind) {
        part->Connectors[0]->Kind = kind;
        TRecArrayData blob;
        TRecObjData::SnapshotConnectors(blob, *part);
        TRecObjData::ApplyConnectors(blob, *root, nullptr);
        EXPECT_EQ(part->Connectors[0]->Kind, kind);
    }
}

TEST_F(RecConnectorTest, AnEmptySnapshotHoldsThePathAndDeletesEveryConnector) {
    TObj* bare = new TObj(root.get(), "bare", KindControl, 0);
    TRecArrayData blob;
    TRecObjData::SnapshotConnectors(blob, *bare);
    EXPECT_EQ(blob.ranges, (std::vector<std::int32_t>{5, 5}));
    EXPECT_EQ(std::string(blob.data.begin(), blob.data.end()), "bare/");
    blob.data = {'p', '/'};
    *blob.ranges = {2, 2};
    TRecObjData::ApplyConnectors(blob, *root, nullptr);
    EXPECT_TRUE(part->Connectors.empty());
}

TEST_F(RecConnectorTest, ACutPayloadMakesNoMoreThanItHolds) {
    TRecArrayData blob;
    TRecObjData::SnapshotConnectors(blob, *part);
    const std::string path = "p/";
    // Keep the count and the first connector's doubles only.
    blob.data.resize(4 + 16);
    blob.data.insert(blob.data.end(), path.begin(), path.end());
    *blob.ranges = {static_cast<std::int32_t>(blob.data.size()), 2};
    TRecObjData::ApplyConnectors(blob, *root, nullptr);
    EXPECT_TRUE(part->Connectors.empty());
}

TEST_F(RecConnectorTest, SettingsComeBackFromTheirSnapshot) {
    part->Settings.DispAnim() = 1;
    TRecArrayData blob;
    TRecObjData::SnapshotSettings(blob, *part);
    EXPECT_EQ(blob.kind, BlobSettings);
    part->Settings.DispAnim() = 0;
    TRecObjData::ApplySettings(blob, *root, nullptr);
    EXPECT_EQ(part->Settings.DispAnim(), 1);
}

}  // namespace
}  // namespace tallisk::test
