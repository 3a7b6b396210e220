// Screen recording without a display: slot times, the 32-byte records by hand, the recording loop
// over a screen whose pixels, pointer and keys the test sets, and the conversion of a stream into
// pages, patches and the cursor part.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "ByteWriter.h"
#include "FakeScreen.h"
#include "MediaEnv.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "kinds/Kinds.h"
#include "media/RecScreenCore.h"
#include "media/Soundobjdata.h"
#include "parts/Obj.h"

namespace tallisk::test {
namespace {

// Checks both halves of screen recording and the stream of 32-byte records that joins them. The
// recorder grabs a fake screen slot by slot and writes cursor records, rows records with their
// pixels, and an end record; Records reads the headers back and skips the pixels. The conversion
// tests write such a stream by hand and turn it into pages, patches and child parts. Stop flag,
// free space and messages live in the fixture, and the recorder reaches them through its
// environment.
std::vector<TRecRecord> Records(TVFile& stream, std::int32_t pitch) {
    std::vector<TRecRecord> records;
    stream.Seek(0);
    TRecRecord r;
    while (ReadRecRecord(stream, r)) {
        records.push_back(r);
        // The pixels follow their record directly, (last - first + 1) rows of `pitch` bytes. A
        // pitch that does not fit the recorded area would make the next read take pixels for a
        // record.
        if (r.Code == RecRowsCode)
            stream.Seek(stream.GetPosition() + (r.Fields[1] - r.Fields[0] + 1) * pitch);
    }
    return records;
}

class RecScreenTest : public ::testing::Test {
protected:
    RecScreenTest() { RegisterImageKind(), RegisterSoundKind(); }
    ~RecScreenTest() override {
        UnregisterSoundKind();
        UnregisterKindData(KindImage);
    }
    // The callbacks refer to the fixture and copy nothing, so a test may change the free space
    // after the recorder is made, and a stop by the recorder shows in `stop`.
    TRecEnvironment Environment() {
        TRecEnvironment e;
        e.StopRequest = &stop;
        e.FreeBytes = [this] { return free; };
        e.Info = [this](const std::string& text) { infos.push_back(text); };
        return e;
    }
    static TImageObjData& Data(TObj& part) { return *dynamic_cast<TImageObjData*>(part.KindData.get()); }
    static std::uint32_t Pixel(TObj& part, std::int32_t page, std::int32_t x, std::int32_t y) {
        std::unique_ptr<TImg> image = part.KindData->ReadPageImage(page, part.Width, part.Height);
        return image ? image->Row(y)[x] : 0;
    }

    MediaEnv env;
    bool stop = false;
    std::optional<std::uint64_t> free = std::uint64_t{1} << 40;
    std::vector<std::string> infos;
};

TEST(RecScreenRules, SlotIntervalsAndSoundFormats) {
    // The intervals are 1000 ms over 20, 15, 10, 5, 4, 3, 2 and 1 slots a second, rounded: 1000 /
    // 15 = 66.7 gives 67.
    const std::int32_t intervals[] = {50, 67, 100, 200, 250, 333, 500, 1000};
    for (std::int32_t i = 0; i < 8; ++i) EXPECT_EQ(SlotIntervalMs(i), intervals[i]) << i;
    const struct {
        std::int32_t index, rate, bits, channels;
    } formats[] = {
        {1, 11025, 8, 1}, {5, 22050, 16, 1}, {6, 44100, 16, 1}, {7, 11025, 8, 2}, {12, 44100, 16, 2}};
    for (const auto& f : formats) {
        const auto format = RecSoundFormatOf(f.index);
        ASSERT_TRUE(format) << f.index;
        EXPECT_EQ(format->Rate, f.rate) << f.index;
        EXPECT_EQ(format->Bits, f.bits) << f.index;
        EXPECT_EQ(format->Channels, f.channels) << f.index;
    }
    // Index 7 above is index 1 in stereo, and 12 is 6 in stereo; 0 and 13 lie just outside the
    // range and give no format.
    EXPECT_FALSE(RecSoundFormatOf(0));
    EXPECT_FALSE(RecSoundFormatOf(13));
}

TEST(RecScreenRules, CentringTakesEachChannelsMeanOff) {
    // Stereo 16 bits: left 100 and 300 (mean 200), right -10 and -30 (mean -20).
    ByteWriter w;
    w.I16(100).I16(-10).I16(300).I16(-30);
    std::string bytes = w.Bytes();
    CenterSoundBuffer(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size(), {44100, 16, 2});
    ByteWriter expected;
    expected.I16(-100).I16(10).I16(100).I16(-10);
    EXPECT_EQ(bytes, expected.Bytes());
    // 8 bits stay within 0..255 round 128.
    std::uint8_t mono[] = {0, 0, 0, 255};
    // Measured from the midpoint these are -128 three times and 127, with a mean of about -64. The
    // zeros move up to 64, and 255 would reach 319 and is held at 255.
    CenterSoundBuffer(mono, 4, {11025, 8, 1});
    EXPECT_EQ(std::vector<std::uint8_t>(mono, mono + 4), (std::vector<std::uint8_t>{64, 64, 64, 255}));
}

TEST_F(RecScreenTest, RecordsAreThirtyTwoLittleEndianBytes) {
    auto stream = env.Open("*TempData");
    WriteRecRecord(*stream, {RecCursorCode, 67, {2, -5, 300, 5}});
    ByteWriter w;
    // The first 67 is the cursor code and the second the slot time, which happens to be equal
    // here. Four fields follow, and two zero words fill the record to 32 bytes.
    w.I32(67).I32(67).I32(2).I32(-5).I32(300).I32(5).I32(0).I32(0);
    EXPECT_EQ(MediaEnv::Contents(*stream), w.Bytes());
    ByteWriter rows;
    rows.I32(73).I32(1000).I32(3).I32(9).I32(-1).I32(-1).I32(-1).I32(-1);
    auto byHand = env.Open("*ByHand");
    MediaEnv::Put(*byHand, rows.Bytes());
    TRecRecord r;
    ASSERT_TRUE(ReadRecRecord(*byHand, r));
    EXPECT_EQ(r.Code, RecRowsCode);
    EXPECT_EQ(r.SlotTime, 1000);
    EXPECT_EQ(r.Fields[0], 3);
    EXPECT_EQ(r.Fields[1], 9);
    EXPECT_FALSE(ReadRecRecord(*byHand, r));
}

TEST(RecScreenBands, GapsSplitsAndColumns) {
    const std::int32_t w = 40;
    auto bands = [w](std::vector<std::pair<std::int32_t, std::int32_t>> changed, std::int32_t h = 200) {
        TImg frame(w, h), base(w, h);
        for (auto [row, column] : changed) frame.Row(row)[column] = 1;
        return ChangedRowBands(frame, base);
    };
    // 16 unchanged rows between two changes: one band; 17: two.
    EXPECT_EQ(bands({{10, 3}, {27, 5}}), (std::vector<TRowBand>{{10, 28, 3, 6}}));
    // A band is first row, end row, first column, end column, with the ends exclusive: row 28,
    // column 5 alone is {28, 29, 5, 6}. The joined band above spans the columns of both changes.
    EXPECT_EQ(bands({{10, 3}, {28, 5}}), (std::vector<TRowBand>{{10, 11, 3, 4}, {28, 29, 5, 6}}));
    // A 100-row band becomes 32, 32 and 36 rows.
    std::vector<std::pair<std::int32_t, std::int32_t>> tall;
    // These are rows 50 to 149. After two cuts of 32 rows, 36 are left, and they stay together
    // rather than leave a sliver of 4.
    for (std::int32_t y = 50; y < 150; ++y) tall.push_back({y, 0});
    const auto split = bands(tall);
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(split[0], (TRowBand{50, 82, 0, 1}));
    EXPECT_EQ(split[1], (TRowBand{82, 114, 0, 1}));
    EXPECT_EQ(split[2], (TRowBand{114, 150, 0, 1}));
    EXPECT_TRUE(bands({}).empty());
}

TEST_F(RecScreenTest, StopAtOnceRecordsOneSlotAndNeverWritesBlackRows) {
    FakeScreen screen(64, 48);
    screen.Paint(20, 0xFF123456u);
    screen.Paint(22, 0xFF654321u);
    TRecSettings s;
    s.Stop = TRecStop::AtOnce;
    TScreenRecorder recorder(screen, s, {8, 10, 40, 30}, Environment());
    auto stream = env.Open("*TempData");
    recorder.RecordLoop(*stream);
    EXPECT_EQ(recorder.Slots(), 1);
    // The pitch takes the bits of a pixel first and then the width of the area, which runs from
    // column 8 to 40; the screen's own 64 columns do not count.
    const std::int32_t pitch = RecRowPitch(32, 32);
    const auto records = Records(*stream, pitch);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Code, RecCursorCode);
    // The fields are the cursor's index, the pointer's x and y on the screen, and the buttons. The
    // pointer at (5, 6) is recorded although it lies outside the area, which starts at (8, 10).
    EXPECT_EQ(records[0].Fields, (std::array<std::int32_t, 4>{0, 5, 6, 0}));
    EXPECT_EQ(records[1].Code, RecRowsCode);
    // Rows 20 and 22 of the screen are rows 10 and 12 of the area; the black rows round them are
    // never written.
    EXPECT_EQ(records[1].Fields[0], 10);
    EXPECT_EQ(records[1].Fields[1], 12);
    EXPECT_EQ(records[2].Code, RecEndCode);
    EXPECT_EQ(records[2].SlotTime, 0);
    // A cursor record, a rows record with rows 10 to 12, and an end record; the unchanged row 11
    // is written too, as part of the band.
    EXPECT_EQ(stream->GetSize(), 32 + 32 + 3 * pitch + 32);
    EXPECT_TRUE(stop);
}

TEST_F(RecScreenTest, AnUnchangedScreenWritesOneRowsRecordAndEscEndsIt) {
    FakeScreen screen(16, 16);
    screen.Paint(3, 0xFFFFFFFFu);
    // Escape is down from the fourth grab on, so four slots are recorded; the last three equal the
    // first and add no rows.
    screen.onGrab = [&screen](int grabs) { screen.escape = grabs >= 4; };
    TRecSettings s;
    s.SpeedIndex = 2;
    s.Stop = TRecStop::EscOnly;
    TScreenRecorder recorder(screen, s, {0, 0, 16, 16}, Environment());
    auto stream = env.Open("*TempData");
    recorder.RecordLoop(*stream);
    EXPECT_EQ(recorder.Slots(), 4);
    const auto records = Records(*stream, RecRowPitch(32, 16));
    std::int32_t rows = 0;
    for (const TRecRecord& r : records) rows += r.Code == RecRowsCode;
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(records.back().Code, RecEndCode);
}

TEST_F(RecScreenTest, EscDuringTheStartWaitStartsTheRecording) {
    FakeScreen screen(8, 8);
    TRecSettings s;
    s.Start = TRecStart::After3s;
    s.Stop = TRecStop::EscOr60s;
    TScreenRecorder recorder(screen, s, {0, 0, 8, 8}, Environment());
    platform::Clock& clock = platform::CurrentClock();
    const std::int64_t before = clock.MonotonicMs();
    screen.escape = false;
    int polls = 0;
    TRecEnvironment e = Environment();
    // Escape goes down at the fifth pump, so the wait ends early. `stop` staying false shows that
    // the key press ended only the wait and did not ask for a stop.
    e.Pump = [&] { screen.escape = ++polls >= 5; };
    TScreenRecorder waiting(screen, s, {0, 0, 8, 8}, e);
    waiting.StartWait();
    EXPECT_LT(clock.MonotonicMs() - before, 3000);
    EXPECT_FALSE(stop);
}

TEST_F(RecScreenTest, LimitsEndTheRecordingWithTheirMessages) {
    FakeScreen screen(8, 8);
    screen.Paint(0, 0xFFFFFFFFu);
    TRecSettings s;
    s.Stop = TRecStop::EscOnly;
    free = std::uint64_t{100} << 20;  // under 256 MiB
    {
        TScreenRecorder recorder(screen, s, {0, 0, 8, 8}, Environment());
        auto stream = env.Open("*TempData");
        recorder.RecordLoop(*stream);
        EXPECT_EQ(recorder.Slots(), 1);
    }
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_NE(infos[0].find("ハードディスクの空き容量"), std::string::npos);
    // 2400 slots at 20 a second: two minutes.
    free.reset();
    infos.clear();
    s.SpeedIndex = 0;
    const std::int64_t start = platform::CurrentClock().MonotonicMs();
    TScreenRecorder recorder(screen, s, {0, 0, 8, 8}, Environment());
    auto stream = env.Open("*TempData2");
    recorder.RecordLoop(*stream);
    EXPECT_EQ(recorder.Slots(), 2400);
    EXPECT_NEAR(platform::CurrentClock().MonotonicMs() - start, 120000, 200);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_NE(infos[0].find("2400ページ"), std::string::npos);
}

TEST_F(RecScreenTest, AHeldButtonIsWrittenInEverySlotWithAMousePart) {
    FakeScreen screen(8, 8);
    screen.pointer.Buttons = 1;
    screen.onGrab = [&screen](int grabs) { screen.escape = grabs >= 3; };
    TRecSettings s;
    s.MousePart = 1;
    s.Stop = TRecStop::EscOnly;
    TScreenRecorder recorder(screen, s, {0, 0, 8, 8}, Environment());
    auto stream = env.Open("*TempData");
    recorder.RecordLoop(*stream);
    // Per slot the last cursor record before the next slot's time carries the left button.
    std::map<std::int32_t, std::int32_t> lastButtons;
    for (const TRecRecord& r : Records(*stream, RecRowPitch(32, 8)))
        if (r.Code == RecCursorCode) lastButtons[r.SlotTime] = r.Fields[3];
    ASSERT_EQ(lastButtons.size(), 3u);
    for (const auto& [time, buttons] : lastButtons) EXPECT_EQ(buttons, 1) << time;
}

// --- conversion, from streams written by hand ---

class RecConvertTest : public RecScreenTest {
protected:
    // A stream with rows records of a w x h area whose pixels come from `paint`.
    void Rows(TVFile& s, std::int32_t time, std::int32_t first, std::int32_t last, std::uint32_t value) {
        // Both row numbers are inclusive, and each row is w x 4 bytes with nothing in between, as
        // 32-bit pixels need no padding. The sizes w and h are read at the call, so a test that
        // changes them must do so first.
        WriteRecRecord(s, {RecRowsCode, time, {first, last, 0, 0}});
        std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
        for (std::int32_t y = first; y <= last; ++y) {
            std::fill(row.begin(), row.end(), value);
            s.Write(row.data(), w * 4);
        }
    }
    TRecConversion Conversion() {
        TRecConversion c;
        // The area starts at (100, 50), so a conversion that forgot to take this corner off the
        // pointer's screen position would give wrong places. The cursor list is passed by address
        // and stays the fixture's.
        c.Area = {100, 50, 100 + w, 50 + h};
        c.Cursors = &cursors;
        return c;
    }
    std::int32_t w = 64, h = 48;
    std::vector<TRecCursorEntry> cursors{TRecCursorEntry{7, std::nullopt}};
};

TEST_F(RecConvertTest, OneSlotGivesOnePageOfTimeZero) {
    auto stream = env.Open("*TempData");
    WriteRecRecord(*stream, {RecCursorCode, 0, {0, 110, 60, 0}});
    Rows(*stream, 0, 0, h - 1, 0xFF00FF00u);
    WriteRecRecord(*stream, {RecEndCode, 0, {}});
    TObj part(nullptr, "Image", KindImage, -1);
    part.SetSize(w, h, nullptr);
    ConvertRecording(part, *stream, Conversion());
    EXPECT_EQ(part.PageCount(), 1);
    EXPECT_EQ(part.GetPageTime(0), 0);
    EXPECT_EQ(Pixel(part, 0, 10, 10), 0xFF00FF00u);
    ASSERT_EQ(part.Children.size(), 1u);
    EXPECT_EQ(part.Children[0]->Name, "CursorImg");
}

TEST_F(RecConvertTest, SmallChangesBecomePatchesAndHalfTheAreaAWholePage) {
    w = 200;
    h = 200;
    auto stream = env.Open("*TempData");
    WriteRecRecord(*stream, {RecCursorCode, 0, {0, 110, 60, 0}});
    Rows(*stream, 0, 0, h - 1, 0xFF000080u);
    // Slot 67: one row changes; slot 134: exactly half the area.
    Rows(*stream, 67, 100, 100, 0xFFFFFFFFu);
    Rows(*stream, 134, 0, 99, 0xFFFF0000u);
    WriteRecRecord(*stream, {RecEndCode, 134, {}});
    TObj part(nullptr, "Image", KindImage, -1);
    part.SetSize(w, h, nullptr);
    ConvertRecording(part, *stream, Conversion());
    ASSERT_EQ(part.PageCount(), 3);
    // Page times are the gaps between slots: 67 - 0, 134 - 67 and, up to the end record, 134 - 134
    // = 0.
    EXPECT_EQ(part.GetPageTime(0), 67);
    EXPECT_EQ(part.GetPageTime(1), 67);
    EXPECT_EQ(part.GetPageTime(2), 0);
    // Page 1 carries one patch of height 16 whose top row lies one row above the change.
    TObj* patch = nullptr;
    for (auto& child : part.Children)
        if (child->Name == "Image_0") patch = child.get();
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->Height, 16);
    EXPECT_EQ(patch->Width, 200);
    part.SetPagePos(1);
    // Positions run from centre to centre with y upwards. The patch covers rows 99 to 114, so its
    // centre is at row 107, and 100 - 107 = -7.
    EXPECT_EQ(patch->Y, h / 2 - 16 / 2 - 99);
    EXPECT_EQ(Pixel(*patch, 0, 0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(*patch, 0, 0, 0), 0xFF000080u);
    // Page 2 is a whole picture without the patch.
    EXPECT_EQ(Pixel(part, 2, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(part.PageList[2].Placements.size(), 1u);
}

TEST_F(RecConvertTest, AButtonChangeAfterTheFirstPageSplitsIt) {
    auto stream = env.Open("*TempData");
    WriteRecRecord(*stream, {RecCursorCode, 0, {0, 110, 60, 0}});
    Rows(*stream, 0, 0, h - 1, 0xFF000080u);
    WriteRecRecord(*stream, {RecCursorCode, 100, {0, 120, 60, 1}});
    WriteRecRecord(*stream, {RecEndCode, 100, {}});
    TObj part(nullptr, "Image", KindImage, -1);
    part.SetSize(w, h, nullptr);
    TRecConversion c = Conversion();
    c.MousePart = 1;
    ConvertRecording(part, *stream, c);
    // Page 1 keeps the old button state for no time; page 2 shows the press.
    ASSERT_EQ(part.PageCount(), 3);
    EXPECT_EQ(part.GetPageTime(0), 100);
    EXPECT_EQ(part.GetPageTime(1), 0);
    EXPECT_EQ(part.GetPageTime(2), 0);
    TObj* mouse = nullptr;
    for (auto& child : part.Children)
        if (child->Name == "ﾏｳｽ") mouse = child.get();
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->PageCount(), 8);
    // The mouse part stands on page 1, the same number as the button value in the last cursor
    // record.
    EXPECT_EQ(mouse->PagePos, 1);
}

TEST_F(RecConvertTest, CursorPagesAreTransparentWithoutACursor) {
    // Entry 0 is a 4 x 4 picture with its hotspot at (1, 2), and entry 1 has no picture; the
    // cursor records choose between them by index.
    cursors = {TRecCursorEntry{7, platform::ScreenCursorImage{7, 4, 4, 1, 2,
                                                              std::vector<std::uint32_t>(16, 0xFF102030u)}},
               TRecCursorEntry{0, std::nullopt}};
    auto stream = env.Open("*TempData");
    WriteRecRecord(*stream, {RecCursorCode, 0, {0, 110, 60, 0}});
    Rows(*stream, 0, 0, h - 1, 0xFF000080u);
    WriteRecRecord(*stream, {RecCursorCode, 50, {1, 111, 60, 0}});
    WriteRecRecord(*stream, {RecEndCode, 50, {}});
    TObj part(nullptr, "Image", KindImage, -1);
    part.SetSize(w, h, nullptr);
    ConvertRecording(part, *stream, Conversion());
    TObj& cursor = *part.Children[0];
    ASSERT_EQ(cursor.PageCount(), 2);
    EXPECT_EQ(Pixel(cursor, 0, 0, 0), 0xFF102030u);
    EXPECT_EQ(Pixel(cursor, 0, 10, 10), 0u);
    EXPECT_EQ(Pixel(cursor, 1, 0, 0), 0u);
    // At page 0 the cursor's picture has its top-left corner at the cursor less the hotspot.
    part.SetPagePos(0);
    // The picture's left edge is column 110 - 1 - 100 = 9 of the area, and 9 - 32 + 16 = -7 is the
    // centre of the 32-pixel part. Its top is row 60 - 2 - 50 = 8, and 24 - 8 - 16 = 0.
    EXPECT_DOUBLE_EQ(cursor.X, std::trunc(110 - 1 - 100 - w / 2) + 16);
    EXPECT_DOUBLE_EQ(cursor.Y, std::trunc(h / 2 - (60 - 2 - 50)) - 16);
}

TEST_F(RecConvertTest, SoundAddsACoverPageAndASoundPart) {
    TObj part(nullptr, "Image", KindImage, -1);
    part.SetSize(w, h, nullptr);
    auto stream = env.Open("*TempData");
    Rows(*stream, 0, 0, h - 1, 0xFF000080u);
    WriteRecRecord(*stream, {RecEndCode, 0, {}});
    ConvertRecording(part, *stream, Conversion());
    FinishRecordedPart(part, RecSoundFormatOf(5), std::vector<std::uint8_t>(4096, 1));
    EXPECT_EQ(part.PageCount(), 2);
    TObj* sound = nullptr;
    for (auto& child : part.Children)
        if (child->Kind == KindSound) sound = child.get();
    ASSERT_NE(sound, nullptr);
    // The cover has one placement fewer than the page after it: the sound is placed on page 1 and
    // not on the cover.
    EXPECT_EQ(part.PageList[0].Placements.size() + 1, part.PageList[1].Placements.size());
    // Without sound there is neither.
    TObj plain(nullptr, "Image", KindImage, -1);
    plain.SetSize(w, h, nullptr);
    stream->Seek(0);
    ConvertRecording(plain, *stream, Conversion());
    FinishRecordedPart(plain, std::nullopt, {});
    EXPECT_EQ(plain.PageCount(), 1);
}

}  // namespace
}  // namespace tallisk::test
