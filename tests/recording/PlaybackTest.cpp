// Playback of record parts: the speed from the part's angle, the playback clock, and page starts
// merged into a recording's waits.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <numbers>

#include "DrawingHubEnv.h"
#include "HubEnv.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "recording/RecApply.h"
#include "recording/RecPlayback.h"
#include "recording/RecStartState.h"
#include "run/SimMain.h"

namespace tallisk::test {
namespace {

constexpr double kPi = std::numbers::pi;

class PlaybackTest : public HubEnv {};

TEST_F(PlaybackTest, TheAngleGivesTheSpeed) {
    const struct {
        double angle;
        std::int32_t percent;
    } cases[] = {{0, 100},          {2 * kPi, 100}, {-2 * kPi, 100}, {3 * kPi, 50}, {-3 * kPi, 200},
                 {-3.5 * kPi, 250}, {4 * kPi, 33},  {1e300, 0},      {-1e300, 0}};
    for (const auto& c : cases) EXPECT_EQ(PlaybackSpeedPercent(c.angle), c.percent) << c.angle;
}

TEST_F(PlaybackTest, ATickAtTwoHundredFiftyPercentAdvancesTwoTicksAndKeepsFifty) {
    TRecObjData& r = Rec();
    r.events = {RecWaitTarget, 0, 1000, r.PartIndex(*part), 1 << 24 | 2, RecImmediateWord(5)};
    r.recordText = "#1000;";
    rec->Angle = -3.5 * kPi;
    r.playing = true;
    r.SetState(RecPlaying);
    r.nextStepTick = 1000;
    r.totalTicks = 1001;
    Hub().AddPlayer(*rec);
    Hub().Tick();
    EXPECT_EQ(r.elapsedTicks, 2);
    EXPECT_EQ(r.speedAccumulator, 50);
    Hub().Tick();
    EXPECT_EQ(r.elapsedTicks, 5);
    EXPECT_EQ(r.speedAccumulator, 0);
    EXPECT_EQ(part->X, 0) << "the event waits for tick 1000";
}

// While a slide show turns the board's pages by their animation, a record part of the board that
// starts when shown stays stopped; any other part, or any other time, plays.
TEST_F(PlaybackTest, ASlideShowHoldsTheBoardsRecordPartsThatStartWhenShown) {
    struct SlideShow final : TBoardWindowModesNone {
        bool running = false;
        bool SlideShowRunning() override { return running; }
    } slides;
    platform::SlotOf<TBoardWindowModes>().installed = &slides;
    TObj* inner = new TObj(part, "inner", KindRecording, 0);
    struct Case {
        bool slideShow, pagesAnimate, startsWhenShown, onTheBoard, plays;
    };
    const Case cases[] = {
        {true, true, true, true, false},  {false, true, true, true, true}, {true, false, true, true, true},
        {true, true, false, true, true},  {true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.slideShow << c.pagesAnimate << c.startsWhenShown << c.onTheBoard);
        TObj& owner = c.onTheBoard ? *rec : *inner;
        TRecObjData& r = Rec(owner);
        r.recordText = "#5;";
        r.SetState(RecStopped);
        slides.running = c.slideShow;
        root->Settings.AnimRunning() = c.pagesAnimate ? 1 : 0;
        owner.Settings.DispAnim() = c.startsWhenShown ? 1 : 0;
        StartPlayback(r);
        EXPECT_EQ(r.playing, c.plays);
        if (!c.plays) {
            EXPECT_EQ(r.state, RecStopped);
        }
        StopPlayback(r);
    }
    platform::SlotOf<TBoardWindowModes>().installed = nullptr;
}

TEST_F(PlaybackTest, APlayerOffTheShownBoardDoesNotAdvance) {
    TRecObjData& r = Rec();
    r.events = {RecWaitTarget, 0, 1000};
    r.playing = true;
    r.SetState(RecPlaying);
    r.nextStepTick = 1000;
    shown.board = nullptr;
    Hub().AddPlayer(*rec);
    Hub().Tick();
    EXPECT_EQ(r.elapsedTicks, 0);
}

TEST_F(PlaybackTest, StepsApplyWhenTheirTimeComesAndTheEndStopsThePlayback) {
    TRecObjData& r = Rec();
    const std::int32_t p = r.PartIndex(*part);
    r.events = {p, 0 << 24 | 2, RecImmediateWord(7), p, 2 << 24 | 3, RecImmediateWord(9)};
    r.recordText = "text";
    r.playing = true;
    r.SetState(RecPlaying);
    r.totalTicks = 2;
    Hub().AddPlayer(*rec);
    Hub().Tick();  // tick 1: the first step (no wait)
    EXPECT_EQ(part->X, 7);
    EXPECT_EQ(part->Y, 0);
    Hub().Tick();  // tick 2: the second step, then the end
    EXPECT_EQ(part->Y, 9);
    EXPECT_FALSE(r.playing);
    EXPECT_EQ(r.state, RecStopped);
    EXPECT_FALSE(Hub().Players().Contains(*rec));
}

TEST_F(PlaybackTest, StartingAgainRefreshesTheHeaderInItsOwnPoolEntries) {
    TRecObjData& r = Rec();
    const std::int32_t p = r.PartIndex(*part);
    const std::int32_t x = RecValueWord(RecDouble, r.PushPoolValue(1.5));
    const std::int32_t text = r.EncodeString("before");
    r.events = {p, 0xFFFF00 | 2, x, p, 0xFFFF00 | 10, text, RecWaitTarget, 0, 5};
    r.recordText = "text";
    r.SetState(RecStopped);
    const std::int32_t capacity = r.valueCapacity;
    part->X = 12.5;
    part->Text = "now";
    for (int round = 0; round < 2; ++round) {
        StartPlayback(r);
        EXPECT_EQ(r.events[2], x) << "the X entry keeps its pool double";
        EXPECT_EQ(r.DecodeNumber(x), 12.5);
        EXPECT_EQ(r.events[5], text);
        EXPECT_EQ(r.stringPool.size(), 1u);
        EXPECT_EQ(r.stringPool[0], "now");
        EXPECT_EQ(r.valueCapacity, capacity) << "nothing to save when the playback stops";
        StopPlayback(r);
    }
}

TEST_F(PlaybackTest, PageStartsSplitTheWaitTheyFallInto) {
    TRecObjData& r = Rec();
    TObj* other = new TObj(root.get(), "o", KindControl, 0);
    const std::int32_t o = r.PartIndex(*other);
    r.events = {o, 40 << 24 | 2, RecImmediateWord(1)};
    const std::int32_t p = r.PartIndex(*part);
    MergeTimedPageStarts(r, {{part, 250}});
    const std::vector<std::int32_t> expected = {p, 25 << 24 | 1, 0x01010001,
                                                o, 15 << 24 | 2, RecImmediateWord(1)};
    EXPECT_EQ(r.events, expected);
}

TEST_F(PlaybackTest, TheFirstPageStartTakesAtLeastOneTickAndLatePairsAreAppended) {
    TRecObjData& r = Rec();
    const std::int32_t p = r.PartIndex(*part);
    r.events = {RecWaitTarget, 0, 200};
    MergeTimedPageStarts(r, {{part, 5}, {part, 3000}});
    const std::vector<std::int32_t> expected = {p,   1 << 24 | 1, 0x01010001,    RecWaitTarget, 0,
                                                199, p,           100 << 24 | 1, 0x01010001};
    EXPECT_EQ(r.events, expected);
}

// Played in an export of the 100 x 80 board, a recorded view moves the area the frames show; a
// view of the whole board narrows to the export's clip area; a damaged view changes nothing, and
// outside an export the view goes to the board's own view as before.
class PlaybackExportTest : public DrawingHubEnv {};

TEST_F(PlaybackExportTest, ARecordedViewMovesTheAreaAnExportShows) {
    struct Case {
        bool exporting;
        std::array<double, 4> view;
        IntRect clip;
        std::array<double, 4> shown;
        bool changed;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::array<double, 4> before{0.3, 0.3, 0.7, 0.7};
    const Case cases[] = {
        {true, {0.2, 0.1, 0.6, 0.5}, {}, {0.2, 0.1, 0.6, 0.5}, true},
        {true, {0, 0, 1, 1}, {10, 8, 60, 48}, {0.1, 0.1, 0.6, 0.6}, true},
        {true, {0.2, 0.1, 0.6, 0.5}, {10, 8, 60, 48}, {0.2, 0.1, 0.6, 0.5}, true},
        {true, {nan, 0.1, 0.6, 0.5}, {}, before, false},
        {true, {0.6, 0.1, 0.2, 0.5}, {}, before, false},
        {false, {0.2, 0.1, 0.6, 0.5}, {}, before, true},
    };
    TRecObjData& r = Rec();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.exporting << " " << c.view[0] << " " << c.clip.right);
        engine.ExportRunning = c.exporting;
        engine.ExportRoot = root.get();
        engine.ExportClip = c.clip;
        engine.SetExportView(before[0], before[1], before[2], before[3]);
        r.viewChanged = false;
        r.valuePool.assign(c.view.begin(), c.view.end());
        ApplyPropertyEvent(r, *root, 52, RecValueWord(RecFourDoubles, 0), -1);
        EXPECT_EQ((std::array<double, 4>{engine.ExportLeft, engine.ExportTop, engine.ExportRight,
                                         engine.ExportBottom}),
                  c.shown);
        EXPECT_EQ(r.viewChanged, c.changed);
    }
    engine.ExportRunning = false;
    engine.ExportRoot = nullptr;
    engine.ExportClip = {};
}

// The played pointer drawn into the board view and into export frames, on a 100 x 80 board.
class PointerDrawTest : public DrawingHubEnv {
protected:
    PointerDrawTest() {
        RegisterImageKind();
        auto* pointer = new TObj(nullptr, "$Pointer", KindImage, -1);
        pointer->SetSize(8, 8, nullptr);
        TImg red(8, 8);
        red.Fill(0xFFFF0000u);
        pointer->KindData->SetPageImage(0, red, nullptr);
        // The recorder owns its played pointer, as a copy made in playback is owned.
        Rec().pointerCopy.reset(pointer);
        Rec().pointerPart = pointer;
        // The pointer's top left corner at the centre of the board.
        Rec().pointerX = 0;
        Rec().pointerY = 0;
    }
    // The pointer's 8 x 8 pixels start at (x, y) of the image and nowhere before.
    static void ExpectPointerAt(const TImg& image, std::int32_t x, std::int32_t y) {
        const auto red = [&image](std::int32_t px, std::int32_t py) {
            return (image.Row(py)[px] & 0xFFFFFFu) == 0xFF0000u;
        };
        EXPECT_TRUE(red(x, y));
        EXPECT_TRUE(red(x + 7, y + 7)) << "the pointer keeps its own size";
        EXPECT_FALSE(red(x + 8, y + 4));
        if (x > 0) {
            EXPECT_FALSE(red(x - 1, y + 4));
        }
    }
};

TEST_F(PointerDrawTest, TheViewShowsThePointerAtItsBoardPosition) {
    // The rendered rectangle (10, 10)-(100, 80) of the view, as the board rendering lays it.
    TImg view(IntRect{10, 10, 100, 80});
    view.Fill(0xFFFFFFFFu);
    DrawPointerInRect(Rec(), view, view.PlaceRect);
    ExpectPointerAt(view, 40, 30);
}

TEST_F(PointerDrawTest, AnExportFrameShowsThePointerWhereTheExportsViewAreaHasIt) {
    const struct {
        bool exporting;
        double left, top, right, bottom;
        std::int32_t x, y;  // where the pointer's corner lands in a 50 x 40 frame
    } cases[] = {{false, 0.5, 0.5, 1, 1, 25, 20},
                 {true, 0, 0, 1, 1, 25, 20},
                 {true, 0.5, 0.5, 1, 1, 0, 0},
                 {true, 0.3, 0.25, 0.8, 0.75, 20, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        engine.ExportRunning = c.exporting;
        engine.ExportLeft = c.left;
        engine.ExportTop = c.top;
        engine.ExportRight = c.right;
        engine.ExportBottom = c.bottom;
        TImg frame(50, 40);
        frame.Fill(0xFFFFFFFFu);
        DrawPointerToFrame(Rec(), frame);
        ExpectPointerAt(frame, c.x, c.y);
    }
    engine.ExportRunning = false;
}

// A recording made over the whole board plays inside a part that is moved and scaled: the pointer
// follows the part, its position carried through the part's place and scale onto the board.
TEST_F(PointerDrawTest, APointerPlayedInsideAPartFollowsThePartsPlaceAndScale) {
    auto* holder = new TObj(root.get(), "holder", KindControl, 0);
    holder->SetSize(50, 40, nullptr);
    auto* inner = new TObj(holder, "inner", KindRecording, 0);
    // Each record part's own pointer part, 8 x 8.
    for (TObj* owner : {rec, inner}) {
        auto* look = new TObj(owner, "$Pointer", KindImage, 0);
        look->Local = true;
        look->SetSize(8, 8, nullptr);
    }
    const struct {
        const char* what;
        TObj* owner;
        double x, y, scale;  // the holder's place (y upward) and scale
        std::int32_t pointerX, pointerY;
    } cases[] = {
        // (40, 20) on the board plays at (20, 10) inside the half-sized holder.
        {"on the board itself", rec, 0, 0, 1, 36, 24},
        {"in the holder at the centre", inner, 0, 0, 1, 16, 14},
        {"in the holder moved", inner, 20, 10, 1, 36, 24},
        {"in the holder moved and doubled", inner, 20, 10, 2, 56, 34},
        {"in the holder mirrored", inner, 0, 0, -1, -24, -6},
    };
    for (const auto& c : cases) {
        holder->SetX(c.x);
        holder->SetY(c.y);
        holder->SetScaleX(c.scale);
        holder->SetScaleY(c.scale);
        TRecObjData& r = Rec(*c.owner);
        RemovePlayedPointer(r);
        ApplyPointerEvent(r, RecPointWord(40, 20));
        ASSERT_NE(r.pointerPart, nullptr) << c.what;
        EXPECT_EQ(r.pointerX, c.pointerX) << c.what;
        EXPECT_EQ(r.pointerY, c.pointerY) << c.what;
    }
}

}  // namespace
}  // namespace tallisk::test
