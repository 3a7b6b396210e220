// The board's recording switches as the settings dialog leaves them: moves and turns as relative
// changes, the pointer, and the microphone's sound parts.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DrawingHubEnv.h"
#include "imaging/Cursor.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "recording/RecCapture.h"

namespace tallisk::test {
namespace {

// Runs a short recording twice per switch, once with it on and once with it off, and compares what
// is left behind. Record starts the recorder and moves the clock on, the test then changes a part
// or ticks the hub, and EndRecording closes the record. Codes reduces the events to their bare
// codes for the move and pointer tests, while the sound test looks at the record part's children
// instead.
class RecordingSwitchesTest : public DrawingHubEnv {
protected:
    // The pointer rests inside the board window.
    struct PointerInside : HubShown {
        bool CursorInClient(std::int32_t& x, std::int32_t& y) override {
            x = 30;
            y = 20;
            return true;
        }
    };

    RecordingSwitchesTest() {
        sharing.on = false;
        pointer.board = root.get();
        platform::SlotOf<TMainWindowServices>().installed = &pointer;
    }

    void Record() {
        engine.SimTime = 100;
        StartRecording(Rec(), root.get());
        // The clock stands five past the start, so what a test does next falls later than the
        // start of the record.
        engine.SimTime = 105;
    }
    // The codes of the recorded events, without waits and without the header that opens the record.
    std::vector<std::int32_t> Codes() {
        std::vector<std::int32_t> codes;
        const TRecObjData& r = Rec();
        // Events are three words each: target, page and code, value. The bound i + 3 leaves out an
        // incomplete triple at the end, and the mask 0xFF drops the page bits above the code.
        for (std::size_t i = 0; i + 3 <= r.events.size(); i += 3)
            if (r.events[i] != RecWaitTarget && (r.events[i + 1] & RecHeaderMark) != RecHeaderMark)
                codes.push_back(r.events[i + 1] & 0xFF);
        return codes;
    }

    PointerInside pointer;
};

TEST_F(RecordingSwitchesTest, MovesAreRecordedAsChangesOnlyWhileTheSwitchIsOn) {
    struct Case {
        bool on;
        std::vector<std::int32_t> codes;
    };
    // The same two notifications, codes 2 and 5, come out as 134 and 136 with the switch on and
    // unchanged with it off.
    for (const Case& c : {Case{true, {134, 136}}, Case{false, {2, 5}}}) {
        SCOPED_TRACE(c.on);
        dm.Settings.RecMoves = c.on;
        Rec().ClearEvents();
        Record();
        double old = part->X;
        // The part takes its new value before the hub is told, and the old one goes along by
        // address; the differences here are 7 and 0.5.
        part->X = old + 7;
        Hub().NotifyPropertyChanged(*part, 2, nullptr, &old, -1);
        old = part->Angle;
        part->Angle = old + 0.5;
        Hub().NotifyPropertyChanged(*part, 5, nullptr, &old, -1);
        EndRecording(Rec());
        EXPECT_EQ(Codes(), c.codes);
    }
}

TEST_F(RecordingSwitchesTest, ThePointerIsRecordedOnlyWhileTheSwitchIsOn) {
    RegisterImageKind();
    TCursorDM cursors;
    cursors.DataModuleCreate();
    TCursorDM* const previous = CursorDM;
    CursorDM = &cursors;
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        dm.Settings.RecPointer = on;
        Rec().ClearEvents();
        Record();
        // The run tick follows the pointer.
        Hub().Tick();
        EndRecording(Rec());
        // The pointer's look, then its place.
        const std::vector<std::int32_t> expected =
            on ? std::vector<std::int32_t>{55, 55} : std::vector<std::int32_t>{};
        EXPECT_EQ(Codes(), expected);
        // The part that playback shows the pointer with: a look per cursor kind and a hidden one.
        TObj* pointerPart = rec->Children.empty() ? nullptr : rec->Children.back().get();
        if (!on) {
            EXPECT_TRUE(!pointerPart || pointerPart->Name != "$Pointer");
            continue;
        }
        ASSERT_NE(pointerPart, nullptr);
        EXPECT_EQ(pointerPart->Name, "$Pointer");
        EXPECT_EQ(pointerPart->Kind, KindImage);
        EXPECT_EQ(pointerPart->PageCount(), 5);
        EXPECT_TRUE(pointerPart->Local);
        EXPECT_TRUE(pointerPart->Clip);
        // Both halves come from different parts: a pointer part 48 wide on a record part 20 high
        // belongs at 24 + 10 = 34.
        EXPECT_DOUBLE_EQ(pointerPart->Y, pointerPart->Width * 0.5 + rec->Height / 2.0);
        for (std::int32_t page = 0; page < 5; ++page) {
            const std::unique_ptr<TImg> look = pointerPart->KindData->ReadPageImage(page, 48, 48);
            ASSERT_NE(look, nullptr) << "page " << page;
            std::int32_t drawn = 0;
            // Counts pixels whose top byte, the alpha, is not zero: pages 0 to 3 must have some,
            // page 4 none.
            for (std::int32_t y = 0; y < look->Height; ++y)
                for (std::int32_t x = 0; x < look->Width; ++x) drawn += (look->Row(y)[x] >> 24) != 0;
            EXPECT_EQ(drawn > 0, page < 4) << "page " << page;
        }
        // Left in place, it would still be the last child in the round with the switch off and
        // fail the check there.
        pointerPart->RemoveFromParent(-1, nullptr);
    }
    CursorDM = previous;
}

TEST_F(RecordingSwitchesTest, TheSoundOfARecordingStaysOnlyWhileTheSwitchIsOn) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        dm.Settings.RecSound = on;
        TObj* sound = new TObj(rec, "Sound", KindSound, 0);
        Record();
        EndRecording(Rec());
        // Only the address is compared, because the part may already be destroyed when the
        // recording has ended.
        const bool kept = !rec->Children.empty() && rec->Children.back().get() == sound;
        EXPECT_EQ(kept, on);
        if (kept) sound->RemoveFromParent(-1, nullptr);
    }
}

}  // namespace
}  // namespace tallisk::test
