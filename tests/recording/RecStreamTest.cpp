// The recording part's "!0" stream and the blobs of its "!1" stream: bytes written by hand from
// the layout, round trips, the older layouts and damaged counts.
#include <gtest/gtest.h>

#include <algorithm>

#include "ByteWriter.h"
#include "RecordingEnv.h"

namespace tallisk::test {
namespace {

// Checks how the recorder reads and writes its two streams: "!0" with text, events, pools, tables
// and state, and "!1" with the blobs. A test either stores bytes built with ByteWriter and calls
// Reopen, which makes a new recorder from them, or fills the recorder, saves it and reopens it.
// FormatSection and StateSection supply the parts of the layout that several tests share. A
// reference taken before Reopen must not be used after it. The blob tests need no Reopen, as
// LoadBlob or a TVFile reads the second stream directly.
class RecStreamTest : public RecordingEnv {
protected:
    std::string Stream() { return rec->GetPath() + "!0"; }
    std::string Blobs() { return rec->GetPath() + "!1"; }
};

// The fields after the pools up to the tables tag, in the current layout.
ByteWriter& FormatSection(ByteWriter& w, std::int32_t tag = TRecObjData::FormatTag) {
    return w.I32(tag).I32(7).F64(1.0).F64(1.0).I32(-3).I32(-4).I32(5).I32(6).F64(1.0).F64(1.0);
}

ByteWriter& StateSection(ByteWriter& w, std::int32_t state) {
    // The word after the state is the playing flag. The counters run from 1 to 6 so that fields
    // read out of order show up: the first must come back as speedAccumulator, the sixth as
    // progress.
    w.I32(TRecObjData::StateTag).I32(state).I32(0);
    for (std::int32_t counter = 1; counter <= 6; ++counter) w.I32(counter);
    return w.I32(0).F64(0.25).F64(0.5).F64(0.75).F64(1.0).U8(1).I32(-1).I32(0);
}

std::string FullStream() {
    ByteWriter w;
    w.Str("@x=5;").I32(-1);
    // Six words make two events of target, code and value. The first sets X on entry 0 of the
    // object table; the second, with target -2, is a wait of 40 ticks.
    w.I32(6).I32(0).I32(sysvar::X).I32(0x01010005).I32(-2).I32(0).I32(40);
    w.I32(2).F64(0.5).F64(1.5);
    w.I32(1).Str("abc");
    w.I32(0).I32(0);
    FormatSection(w);
    w.I32(TRecObjData::TablesTag).I32(1).Str("a").I32(1).Str("a/v");
    StateSection(w, RecStopped);
    return w.Bytes();
}

TEST_F(RecStreamTest, ReadsBytesWrittenByHandAndWritesThemBack) {
    Write(Stream(), FullStream());
    TRecObjData& r = Reopen(*rec);
    EXPECT_EQ(r.recordText, "@x=5;");
    EXPECT_FALSE(r.warnings);
    EXPECT_EQ(r.events, (std::vector<std::int32_t>{0, sysvar::X, 0x01010005, -2, 0, 40}));
    EXPECT_EQ(r.valueCapacity, 2);
    EXPECT_EQ(r.valuePool, (std::vector<double>{0.5, 1.5}));
    EXPECT_EQ(r.stringPool, (std::vector<std::string>{"abc"}));
    EXPECT_TRUE(r.blobs.empty());
    EXPECT_EQ(r.formatTag, TRecObjData::FormatTag);
    EXPECT_EQ(r.reservedInt, 7);
    EXPECT_EQ(r.drawBounds, (IntRect{-3, -4, 5, 6}));
    ASSERT_EQ(r.objectTable.size(), 1u);
    EXPECT_EQ(r.objectTable[0].path, "a");
    ASSERT_EQ(r.variableTable.size(), 1u);
    EXPECT_EQ(r.variableTable[0].path, "a/v");
    EXPECT_EQ(r.state, RecStopped);
    EXPECT_FALSE(r.playing);
    EXPECT_EQ(r.speedAccumulator, 1);
    EXPECT_EQ(r.progress, 6);
    EXPECT_EQ(r.viewRect, (std::array<double, 4>{0.25, 0.5, 0.75, 1.0}));
    EXPECT_TRUE(r.viewChanged);
    EXPECT_EQ(r.pendingPage, -1);
    EXPECT_EQ(r.snapshotPage, -1);
    EXPECT_TRUE(r.layerSnapshot.empty());

    // Save does not touch a stream whose content would stay the same. Without emptying it first,
    // the comparison would pass on the bytes written by hand even if Save wrote nothing.
    Write(Stream(), "");
    r.Save();
    EXPECT_EQ(Hex(Read(Stream())), Hex(FullStream()));
}

TEST_F(RecStreamTest, SavedAndLoadedRecorderKeepsEveryField) {
    TObj* a = new TObj(root.get(), "a", KindControl, 0);
    TRecObjData& r = Rec();
    r.recordText = "// text\r\n";
    r.warnings.emplace();
    r.warnings->push_back(RecordWarningLine{"** 警告 ** 1", 3});
    // Part a is the first to ask for an index and gets 0, which ResolvePart(0) relies on below.
    // The 2 in the top byte of its code is a wait carried by the event.
    r.events = {r.PartIndex(*a), 2 << 24 | sysvar::X, r.EncodeDouble(0.5),   RecWaitTarget, 0, 300,
                r.PartIndex(*a), sysvar::T,           r.EncodeString("文字")};
    r.blobs.push_back(std::make_unique<TRecArrayData>());
    r.reservedD3 = 2.5;
    r.elapsedTicks = 77;
    r.pendingPage = 2;
    r.state = RecPaused;
    r.Save();
    // Reopening replaces the recorder: what the new one must hold is taken first.
    const std::vector<std::int32_t> events = r.events;

    TRecObjData& back = Reopen(*rec);
    EXPECT_EQ(back.recordText, "// text\r\n");
    ASSERT_TRUE(back.warnings);
    ASSERT_EQ(back.warnings->size(), 1u);
    EXPECT_EQ((*back.warnings)[0].Text, "** 警告 ** 1");
    EXPECT_EQ((*back.warnings)[0].TokenLength, 3);
    EXPECT_EQ(back.events, events);
    // A single pooled value gives a capacity of 1024, and the stream keeps that whole capacity,
    // not just the used entries.
    EXPECT_EQ(back.valueCapacity, 1024);
    EXPECT_EQ(back.valuePool[0], 0.5);
    EXPECT_EQ(back.stringPool, (std::vector<std::string>{"文字"}));
    EXPECT_EQ(back.blobs.size(), 1u);
    EXPECT_EQ(back.reservedD3, 2.5);
    EXPECT_EQ(back.elapsedTicks, 77);
    EXPECT_EQ(back.pendingPage, 2);
    EXPECT_EQ(back.state, RecPaused);
    EXPECT_EQ(back.ResolvePart(0), a);
}

TEST_F(RecStreamTest, AnUnchangedSaveLeavesTheStreamUntouched) {
    Rec().events = {0, sysvar::X, RecImmediateWord(1)};
    Rec().Save();
    const std::uint64_t version = Version(Stream());
    ASSERT_NE(version, 0u);
    Rec().Save();
    EXPECT_EQ(Version(Stream()), version);
    Rec().events[2] = RecImmediateWord(2);
    Rec().Save();
    EXPECT_NE(Version(Stream()), version);
}

TEST_F(RecStreamTest, APlayingRecorderRejoinsThePlayers) {
    ByteWriter w;
    w.Str("").I32(-1).I32(0).I32(0).I32(0).I32(0).I32(0);
    FormatSection(w).I32(TRecObjData::TablesTag).I32(0).I32(0);
    // The section ends right after the playing flag; the reader must still take the state and the
    // flag from it.
    w.I32(TRecObjData::StateTag).I32(RecPlaying).I32(1);
    Write(Stream(), w.Bytes());
    hub.calls.clear();
    TRecObjData& r = Reopen(*rec);
    EXPECT_TRUE(r.playing);
    EXPECT_EQ(r.state, RecPlaying);
    EXPECT_EQ(std::count(hub.calls.begin(), hub.calls.end(), "AddPlayer"), 1);
}

TEST_F(RecStreamTest, MissingSectionsLeaveTablesEventsAndStateEmpty) {
    // Without the tables tag the events cannot name their targets.
    ByteWriter noTables;
    noTables.Str("t").I32(-1).I32(3).I32(0).I32(2).I32(0x01010001).I32(0).I32(0).I32(0).I32(0);
    // 12345 stands where TablesTag belongs. The event's target 0 is an index into the object
    // table, so without tables it means nothing.
    FormatSection(noTables).I32(12345);
    Write(Stream(), noTables.Bytes());
    TRecObjData& r = Reopen(*rec);
    EXPECT_EQ(r.recordText, "t");
    EXPECT_TRUE(r.events.empty());
    EXPECT_TRUE(r.objectTable.empty());

    // Without the state section the part is empty and has no snapshot.
    ByteWriter noState;
    noState.Str("t").I32(-1).I32(3).I32(0).I32(2).I32(0x01010001).I32(0).I32(0).I32(0).I32(0);
    FormatSection(noState).I32(TRecObjData::TablesTag).I32(1).Str("x").I32(0);
    Write(Stream(), noState.Bytes());
    TRecObjData& s = Reopen(*rec);
    EXPECT_EQ(s.events.size(), 3u);
    EXPECT_EQ(s.state, RecEmpty);
    EXPECT_TRUE(s.layerSnapshot.empty());
}

// ScaleY and the settings belong to the part, not to the recorder, so what is set before Reopen is
// the input of the conversion. Format tag 0 marks the older layout, and the word behind the state
// section selects the conversion.
TEST_F(RecStreamTest, OlderLayoutsKeepThePauseFlagInTheScale) {
    const auto older = [](std::int32_t trailing) {
        ByteWriter w;
        w.Str("").I32(-1).I32(0).I32(0).I32(0).I32(0).I32(0);
        FormatSection(w, 0).I32(TRecObjData::TablesTag).I32(0).I32(0);
        StateSection(w, RecEmpty).I32(trailing);
        return w.Bytes();
    };
    rec->ScaleY = 2;
    rec->Settings.MouseByte() = 3;
    Write(Stream(), older(TRecObjData::MirroredScaleTag));
    Reopen(*rec);
    EXPECT_EQ(rec->ScaleY, -2);
    EXPECT_EQ(rec->Settings.MouseByte(), 1);

    // Otherwise a positive scale meant "start when shown", and the sign comes from autozeropage.
    rec->ScaleY = 2;
    rec->Settings.DispAnim() = 0;
    rec->Settings.AutoZeroPage() = 0;
    Write(Stream(), older(0));
    Reopen(*rec);
    EXPECT_EQ(rec->Settings.DispAnim(), 1);
    EXPECT_EQ(rec->ScaleY, -2);
    // ScaleY enters this load as -2 and must leave as 2: autozeropage picks the sign, the
    // magnitude stays, and the flag is then reset.
    rec->Settings.AutoZeroPage() = 1;
    Write(Stream(), older(0));
    Reopen(*rec);
    EXPECT_EQ(rec->ScaleY, 2);
    EXPECT_EQ(rec->Settings.AutoZeroPage(), 0);
}

TEST_F(RecStreamTest, CountsBeyondTheStreamLoadNothingButTheText) {
    const auto stream = [](std::int32_t warnings, std::int32_t words, std::int32_t doubles,
                           std::int32_t strings, std::int32_t blobs) {
        ByteWriter w;
        w.Str("@x=1;").I32(warnings).I32(words);
        if (words == 3) w.I32(0).I32(2).I32(0x01010001);
        w.I32(doubles).I32(strings).I32(blobs).I32(0);
        FormatSection(w).I32(TRecObjData::TablesTag).I32(0).I32(0);
        return w.Bytes();
    };
    // The large counts overflow 32 bits when multiplied by the element size: 0x40000000 words of 4
    // bytes come to 0, and 0x10000000 doubles of 8 bytes turn negative. As a warning count only -1
    // means none, so -2 is damage. Two blobs are too many beside a single event.
    const std::string damaged[] = {
        stream(0x7FFFFFFF, 3, 0, 0, 0), stream(-2, 3, 0, 0, 0),         stream(0, 0x40000000, 0, 0, 0),
        stream(0, -3, 0, 0, 0),         stream(0, 3, 0x10000000, 0, 0), stream(0, 3, -1, 0, 0),
        stream(0, 3, 0, 0x20000000, 0), stream(0, 3, 0, 0, 2),          stream(0, 3, 0, 0, -1),
    };
    for (const std::string& bytes : damaged) {
        Write(Stream(), bytes);
        TRecObjData& r = Reopen(*rec);
        EXPECT_EQ(r.recordText, "@x=1;");
        EXPECT_TRUE(r.events.empty()) << Hex(bytes.substr(0, 40));
        EXPECT_LE(r.valuePool.size(), 1u);
    }
    // A count that is no multiple of 3 leaves the events empty but reads on.
    Write(Stream(), stream(0, 2, 0, 0, 0).insert(17, std::string(8, '\0')));
    // Offset 17 is just past the word count: 9 bytes of text with its length, 4 of warning count,
    // 4 of word count. The eight zero bytes are the two event words.
    EXPECT_TRUE(Reopen(*rec).events.empty());
}

TEST_F(RecStreamTest, BlobsLoadLazilyAndInOrderFromTheBlobStream) {
    ByteWriter blobs;
    // A blob is the number of range words, the ranges, the kind and the payload. No payload size
    // is stored: the range 0 to 2 implies two ints, 8 bytes.
    blobs.I32(2).I32(0).I32(2).I32(BlobInts).I32(11).I32(-12);
    blobs.I32(2).I32(0).I32(1).I32(BlobStrings).Str("hi");
    blobs.I32(2).I32(0).I32(1).I32(BlobDoubles).F64(2.5);
    Write(Blobs(), blobs.Bytes());
    TRecObjData& r = Rec();
    r.events.assign(9, 0);
    r.blobs.resize(3);

    // Blobs carry no index or offset in the stream, so reaching blob 1 means reading blob 0 first.
    r.LoadBlob(1);
    ASSERT_TRUE(r.blobs[0] && r.blobs[1]);
    EXPECT_FALSE(r.blobs[2]);
    EXPECT_EQ(r.blobs[0]->kind, BlobInts);
    EXPECT_EQ(*r.blobs[0]->ranges, (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(r.blobs[0]->data.size(), 8u);
    EXPECT_EQ(*r.blobs[1]->strings, (std::vector<std::string>{"hi"}));
    EXPECT_EQ(r.nextBlobToLoad, 2);

    r.LoadBlob(5);
    EXPECT_FALSE(r.blobs[2]) << "an index beyond the list loads nothing";
    r.LoadBlob(2);
    ASSERT_TRUE(r.blobs[2]);
    EXPECT_EQ(r.blobs[2]->kind, BlobDoubles);
    EXPECT_EQ(r.blobs[2]->data.size(), 8u);
}

TEST_F(RecStreamTest, ADamagedBlobLeavesItAndTheLaterOnesEmpty) {
    ByteWriter blobs;
    // The range claims 1000 ints, far more than the stream holds. A blob's end is known only
    // through its own ranges, so the intact one behind it is lost too; both slots get a BlobEmpty
    // object, not null.
    blobs.I32(2).I32(0).I32(1000).I32(BlobInts).I32(1);
    blobs.I32(2).I32(0).I32(1).I32(BlobInts).I32(5);
    Write(Blobs(), blobs.Bytes());
    TRecObjData& r = Rec();
    r.events.assign(6, 0);
    r.blobs.resize(2);
    r.LoadBlob(1);
    ASSERT_TRUE(r.blobs[0] && r.blobs[1]);
    EXPECT_EQ(r.blobs[0]->kind, BlobEmpty);
    EXPECT_EQ(r.blobs[1]->kind, BlobEmpty);
}

TEST_F(RecStreamTest, EveryBlobKindSurvivesTheBlobStream) {
    std::vector<TRecArrayData> made(5);
    made[0].kind = BlobInts;
    // Ranges are pairs of start and end, the end not included: 1 to 3 and 4 to 5 give 2 + 1 = 3
    // ints, the 12 bytes below.
    made[0].ranges = {1, 3, 4, 5};
    made[0].data = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    made[1].kind = BlobDoubles;
    made[1].ranges = {0, 1};
    made[1].data.assign(8, 0x40);
    made[2].kind = BlobStrings;
    made[2].ranges = {0, 3};
    made[2].strings = std::vector<std::string>{"a", "", "文字"};
    made[3].kind = BlobLayer;
    made[3].ranges = {0, 4, 14, 16};
    made[3].data = {8, 0, 2, 0, 90, 91};
    made[4].kind = BlobPart;
    // A part blob uses its two words differently: 5 is the byte count of all its data, 2 the
    // length of the path "a/" at the end.
    made[4].ranges = {5, 2};
    made[4].data = {'x', 'y', 'z', 'a', '/'};
    {
        TVFile file(&Container(), Blobs());
        for (const TRecArrayData& blob : made) blob.WriteToStream(file);
    }
    TVFile file(&Container(), Blobs());
    for (const TRecArrayData& blob : made) {
        TRecArrayData back;
        ASSERT_TRUE(back.ReadFromStream(file)) << int{blob.kind};
        EXPECT_EQ(back.kind, blob.kind);
        EXPECT_EQ(back.ranges, blob.ranges);
        EXPECT_EQ(back.data, blob.data);
        EXPECT_EQ(back.strings, blob.strings);
    }
    EXPECT_EQ(file.GetPosition(), file.GetSize());
}

}  // namespace
}  // namespace tallisk::test
