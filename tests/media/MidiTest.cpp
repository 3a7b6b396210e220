// MIDI: Standard MIDI Files turned into event buffers (merging, tempo, limits, what is dropped),
// the player on a recording MIDI output, and MIDI parts steering it.
#include <gtest/gtest.h>

#include <numbers>

#include "MediaEnv.h"
#include "media/Midi.h"
#include "media/Midiobjdata.h"
#include "parts/Obj.h"
#include "run/SimMain.h"

namespace tallisk::test {
namespace {

using platform::MidiStreamEvent;

// A track's bytes: each event is a delta time (one byte, below 128) and its bytes.
std::string Track(std::initializer_list<std::pair<int, std::string>> events, bool endMarker = true) {
    // The body is built first because the track header states its length.
    std::string body;
    for (const auto& [delta, bytes] : events) {
        body.push_back(static_cast<char>(delta));
        body += bytes;
    }
    // The length 4 is given because the literal starts with a zero byte, which would otherwise end
    // the string at once.
    if (endMarker) body += std::string("\x00\xFF\x2F\x00", 4);
    ByteWriter w;
    w.Raw("MTrk");
    const std::uint32_t n = static_cast<std::uint32_t>(body.size());
    // MIDI files store numbers high byte first, so the length goes out byte by byte: a body of 8
    // bytes gives 00 00 00 08.
    w.U8(n >> 24).U8(n >> 16).U8(n >> 8).U8(n);
    return w.Bytes() + body;
}

// Writes a format 1 header, whose tracks play together. The track count goes into one byte, so at
// most 255 tracks fit.
std::vector<std::uint8_t> Smf(std::uint16_t division, std::initializer_list<std::string> tracks) {
    ByteWriter w;
    w.Raw("MThd").U8(0).U8(0).U8(0).U8(6).U8(0).U8(1).U8(0).U8(static_cast<std::uint8_t>(tracks.size()));
    w.U8(division >> 8).U8(division & 0xFF);
    std::string all = w.Bytes();
    for (const std::string& t : tracks) all += t;
    return {all.begin(), all.end()};
}

// A note-on for channel 0 with velocity 0x40; the key must stay below 128 to be a data byte.
std::string Note(int key) { return {'\x90', static_cast<char>(key), '\x40'}; }
// The tempo is in microseconds per quarter note and takes three bytes, high byte first: 500000
// becomes 07 A1 20.
std::string Tempo(std::uint32_t t) {
    return {
        '\xFF', '\x51', '\x03', static_cast<char>(t >> 16), static_cast<char>(t >> 8), static_cast<char>(t)};
}
// The same note as the player's event word, with the status in the lowest byte: key 60 gives
// 0x00403C90.
std::uint32_t NoteWord(int key) { return 0x90u | static_cast<std::uint32_t>(key) << 8 | 0x40u << 16; }

// With reset the sequence starts from its beginning; without it, filling goes on where the last
// buffer stopped. A failed fill marks the test but still returns the buffer, so callers check its
// size before indexing.
std::vector<MidiStreamEvent> Fill(TMidiSequence& seq, bool reset = true) {
    std::vector<MidiStreamEvent> buffer;
    EXPECT_EQ(seq.FillBuffer(reset, buffer), TMidiSequence::Fill::Ok);
    return buffer;
}

TEST(MidiSequence, TracksMergeByTickWithTiesInTrackOrder) {
    TMidiSequence seq;
    ASSERT_TRUE(seq.Open(Smf(96, {Track({{0, Tempo(500000)}}), Track({{0, Note(60)}, {10, Note(62)}}),
                                  Track({{0, Note(61)}, {10, Note(63)}})})));
    const auto events = Fill(seq);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_TRUE(events[0].Tempo);
    EXPECT_EQ(events[0].Word, 500000u);
    const std::uint32_t keys[] = {60, 61, 62, 63};
    // Each delta counts from the event before it in the merged order, not in its own track: key 63
    // is at tick 10 like key 62, so its delta is 0.
    const std::uint32_t deltas[] = {0, 0, 10, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i + 1].Word, NoteWord(keys[i]));
        EXPECT_EQ(events[i + 1].DeltaTicks, deltas[i]);
    }
}

// At this tempo 480 ticks last half a second, so 240 ms come to 230.4 ticks, cut to 230. The
// events lie at ticks 0, 100, 200, 231, 240 and 245; tick 200 is still below the limit, so the one
// at 231 is taken too.
TEST(MidiSequence, ATempoOf500000AtDivision480LimitsABufferTo230TicksPlusOneEvent) {
    TMidiSequence seq;
    ASSERT_TRUE(seq.Open(Smf(480, {Track({{0, Tempo(500000)},
                                          {100, Note(1)},
                                          {100, Note(2)},
                                          {31, Note(3)},
                                          {9, Note(4)},
                                          {5, Note(5)}})})));
    const auto first = Fill(seq);
    EXPECT_EQ(seq.TickLimit(), 230);
    ASSERT_EQ(first.size(), 4u);  // tempo, ticks 100, 200 and 231 (the one event past the limit)
    EXPECT_EQ(first.back().Word, NoteWord(3));
    const auto second = Fill(seq, false);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.front().Word, NoteWord(4));
    // The delta carries on across buffers: tick 240 less the 231 where the first one ended.
    EXPECT_EQ(second.front().DeltaTicks, 9u);
}

// A factor of 200 plays twice as fast, so 500000 microseconds a quarter become 250000. The sysex
// and text events are dropped, but their deltas are added to the next event kept: 5 + 5 + 5 = 15.
TEST(MidiSequence, TempoEventsCarryTheFactorAndSysexAndMetaEventsTakeNoTime) {
    TMidiSequence seq;
    seq.TempoFactor = 200;
    const std::string sysex = std::string("\xF0\x03\x01\x02\xF7", 5);
    const std::string text = std::string("\xFF\x01\x02hi", 5);
    ASSERT_TRUE(seq.Open(Smf(96, {Track({{0, Tempo(500000)}, {5, sysex}, {5, text}, {5, Note(70)}})})));
    const auto events = Fill(seq);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Word, 250000u);
    EXPECT_EQ(events[1].Word, NoteWord(70));
    EXPECT_EQ(events[1].DeltaTicks, 15u);
}

// Open refuses a wrong header or a track shorter than it states. Faults inside the events show up
// only when a buffer is filled.
TEST(MidiSequence, BrokenFilesDoNotPlay) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool opens;
    };
    std::vector<std::uint8_t> cut = Smf(96, {Track({{0, Note(60)}})});
    // Takes off the last three bytes of the end marker while the track header still states the
    // full length.
    cut.resize(cut.size() - 3);
    const Case cases[] = {
        {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"a track cut short", cut, false},
        {"a tempo of zero", Smf(96, {Track({{0, Tempo(0)}, {0, Note(60)}})}), true},
        {"data without a status", Smf(96, {Track({{0, std::string("\x40\x40", 2)}})}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMidiSequence seq;
        ASSERT_EQ(seq.Open(c.bytes), c.opens);
        if (!c.opens) continue;
        std::vector<MidiStreamEvent> buffer;
        EXPECT_EQ(seq.FillBuffer(true, buffer), TMidiSequence::Fill::Error);
        // The first failing fill says Error; going on without a reset then says Stuck.
        EXPECT_EQ(seq.FillBuffer(false, buffer), TMidiSequence::Fill::Stuck);
    }
}

class MidiPlayerTest : public ::testing::Test {
protected:
    MidiPlayerTest() {
        RegisterMidiKind();
        board = std::make_unique<TObj>(nullptr, "board", KindImage, 0);
        board->Width = 800;
    }
    ~MidiPlayerTest() override {
        // The player is global, so it must go before the parts and fake devices it uses, and must
        // not live on into the next test.
        DestroyMidiM();
        board.reset();
        UnregisterMidiKind();
    }
    // Makes a part owned by the board and replaces its stream with the file's bytes.
    TObj& MidiPart(const std::string& name, const std::vector<std::uint8_t>& file) {
        TObj* part = new TObj(board.get(), name, KindMidi, 0);
        TVFile* stream = MidiDataOf(*part)->Stream();
        stream->Clear();
        stream->Write(file.data(), static_cast<std::int32_t>(file.size()));
        part->CurPage = 1;
        part->PagePos = 1;
        return *part;
    }
    // The MIDI output opened last, so a test must start playback before calling this.
    platform::FakeMidiStream& Output() { return *env.devices.lastMidi; }

    MediaEnv env;
    TSimMainF engine;
    std::unique_ptr<TObj> board;
    // Three events: the tempo, a note at tick 0 and a note one quarter later, at tick 96.
    std::vector<std::uint8_t> song = Smf(96, {Track({{0, Tempo(500000)}, {0, Note(60)}, {96, Note(64)}})});
};

// At speed 50 the tempo stays 100, and at 200 it becomes 100 * 200 / 100 = 200. SetTempo is called
// again after each change to apply the new speed.
TEST_F(MidiPlayerTest, RunSpeedSpeedsMidiUpButNeverSlowsItDown) {
    TMidiM& player = EnsureMidiM();
    engine.RunSpeed = 50;
    player.SetTempo(100);
    EXPECT_EQ(player.AppliedTempo(), 100);
    engine.RunSpeed = 200;
    player.SetTempo(100);
    EXPECT_EQ(player.AppliedTempo(), 200);
}

TEST_F(MidiPlayerTest, APartTurnedAQuarterClockwisePlaysAtHalfAgainTheTempoFromItsFirstNote) {
    TObj& part = MidiPart("m", song);
    // A negative angle turns clockwise.
    part.Angle = -std::numbers::pi / 2;
    MidiDataOf(part)->StartPlayback();
    ASSERT_TRUE(MidiM && MidiM->IsPlaying());
    EXPECT_EQ(MidiM->AppliedTempo(), 150);
    // Set on the output before any tick has passed.
    ASSERT_FALSE(Output().tempos.empty());
    // Half again the tempo means shorter quarters: 500000 * 100 / 150 = 333333 microseconds.
    EXPECT_EQ(Output().tempos.back(), 500000u * 100 / 150);
    EXPECT_TRUE(Output().played.empty());
    EXPECT_EQ(Output().gainLeft, 4096);
    EXPECT_EQ(Output().gainRight, 4096);
}

TEST_F(MidiPlayerTest, ASequenceWithoutLoopEndsAndItsTimerClosesTheOutput) {
    TObj& part = MidiPart("m", song);
    MidiDataOf(part)->StartPlayback();
    platform::FakeMidiStream& out = Output();
    // Plays event by event until none is left, so no real time has to pass.
    while (out.PlayOne()) {
    }
    ASSERT_EQ(out.played.size(), 3u);
    EXPECT_EQ(out.played[2].DeltaTicks, 96u);
    EXPECT_EQ(MidiM->CurrentState(), TMidiM::Ended);
    // Reaching the end only sets the state to Ended; this tick, called by hand, is what stops the
    // player.
    MidiM->MidiModuleTimerTimer();
    EXPECT_FALSE(MidiM->IsPlaying());
}

TEST_F(MidiPlayerTest, ASecondPartStopsTheFirstAndDeletingAnyPartStopsThePlayer) {
    TObj& first = MidiPart("a", song);
    TObj& second = MidiPart("b", song);
    MidiDataOf(first)->StartPlayback();
    EXPECT_EQ(MidiM->PlayingPart(), &first);
    MidiDataOf(second)->StartPlayback();
    EXPECT_EQ(MidiM->PlayingPart(), &second);
    // The player reads the part's own sequence, so a playing part must not be destroyed under it.
    EXPECT_EQ(MidiM->Sequence(), MidiDataOf(second)->Sequence());

    TObj* other = new TObj(board.get(), "c", KindMidi, 0);
    board->RemovePlacementsOf(other);
    // DetachChild hands over ownership, so the reset destroys the part at once. Part c never
    // played, yet its end stops the playback of b.
    board->DetachChild(other).reset();
    EXPECT_FALSE(MidiM->IsPlaying());
}

}  // namespace
}  // namespace tallisk::test
