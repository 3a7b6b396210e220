// The pen-tablet module: pressure scaling, the sub-pixel point, and the pen's two ends picking the
// pen and the eraser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowTestEnv.h"
#include "common/Globals.h"
#include "mainwindow/Stylus.h"

namespace tallisk {
namespace {

// Records what the module asks of its host, in order, so that a test can compare whole sequences.
// The options are given out afresh at each call, so a test may change them between two contacts.
class FakeTools final : public TStylusHost {
public:
    void SelectToolForPenEnd(bool eraserEnd) override { ends.push_back(eraserEnd); }
    void SelectToolForPressure(bool on) override { pressure.push_back(on); }
    TStylusOptions StylusOptions() override { return options; }
    void BeginTwoFingerMode() override { ++twoFingerBegun; }
    void EndTwoFingerMode(bool putBack) override { twoFingerEnded.push_back(putBack); }
    std::vector<bool> ends, pressure, twoFingerEnded;
    std::int32_t twoFingerBegun = 0;
    TStylusOptions options;
};

constexpr std::int32_t kPen = 0;  // a tablet with pressure
// Two different tablet contexts, needed because a contact from the tablet already in use is
// treated differently from one of another tablet.
constexpr std::int64_t kTablet = 7, kOtherTablet = 8;

// Sets the global BoardRunning for one test and puts the earlier value back on leaving, also when
// an assertion ends the test early. Without that the value would leak into the tests that follow.
class BoardRunningScope {
public:
    BoardRunningScope() : before_(BoardRunning) { BoardRunning = 1; }
    ~BoardRunningScope() { BoardRunning = before_; }

private:
    std::uint8_t before_;
};

// A raw value and the tablet's range, with the pressure they must give.
struct PressureCase {
    std::int64_t value, range;
    std::int32_t pressure;
};

// Up to 32 tablets are kept in the order listed; more are told and the first 32 kept.
TEST(Stylus, AtMost32TabletsAreKeptAndMoreAreReported) {
    test::WindowTestEnv env;
    FakeTools tools;
    TStylusDM stylus(tools);
    // The same module lists twice, so the second round also shows that a new list replaces the old
    // one instead of adding to it.
    for (const std::size_t count : {std::size_t{32}, std::size_t{33}}) {
        std::vector<TStylusDM::TTablet> listed;
        for (std::size_t i = 0; i < count; ++i)
            listed.push_back({static_cast<std::int64_t>(i), "pen " + std::to_string(i), 4096});
        stylus.EnumerateTablets(listed);
        ASSERT_EQ(stylus.Tablets.size(), 32u) << count;
        // With 33 listed, "pen 32" is the one dropped; the order of the others is kept.
        EXPECT_EQ(stylus.Tablets.back().Name, "pen 31");
    }
    // One message after both rounds: exactly 32 tablets are still within the limit and raise none.
    EXPECT_EQ(env.ui.boxes.Texts(),
              std::vector<std::string>{"スタイラスデバイスの数は最大32個までの対応になります。"});
}

// Full pressure is 4096 and fractions are dropped: 512 of 1023 is 512 * 4096 / 1023 = 2050. Values
// outside the range are held to 0 and 4096. A range of 0 gives -1 rather than a division by zero,
// so callers can tell it from no pressure.
TEST(Stylus, PressureIsTheValueShiftedBy12OverTheRange) {
    const PressureCase cases[] = {
        {0, 1023, 0},         {1023, 1023, 4096}, {512, 1023, 2050}, {100, 1024, 400},
        {65535, 65535, 4096}, {2000, 1023, 4096}, {-5, 1023, 0},     {10, 0, -1},
    };
    for (const PressureCase& c : cases)
        EXPECT_EQ(TStylusDM::PressureOf(c.value, c.range), c.pressure) << c.value << " / " << c.range;
}

TEST(Stylus, ASampleKeepsItsFractionOfAPixel) {
    FakeTools tools;
    TStylusDM stylus(tools);
    // The fractions chosen are exact in binary, so the parts left after the whole pixels can be
    // compared without a tolerance.
    stylus.TakeSample(10.25, 7.75, 2048);
    EXPECT_DOUBLE_EQ(stylus.SubPixelX, 0.25);
    EXPECT_DOUBLE_EQ(stylus.SubPixelY, 0.75);
    EXPECT_EQ(stylus.Pressure, 2048);
}

// The module remembers the end it saw last and asks its host only when that changes, so four calls
// lead to two requests. True stands for the eraser end.
TEST(Stylus, TurningThePenAsksForTheToolOfItsEnd) {
    FakeTools tools;
    TStylusDM stylus(tools);
    stylus.SetCursorKind(TStylusDM::CursorTip);
    EXPECT_TRUE(tools.ends.empty()) << "the first end seen is only recorded";
    stylus.SetCursorKind(TStylusDM::CursorEraser);
    stylus.SetCursorKind(TStylusDM::CursorEraser);
    stylus.SetCursorKind(TStylusDM::CursorTip);
    EXPECT_EQ(tools.ends, (std::vector<bool>{true, false})) << "the same end again switches nothing";
}

// The state before, the step taken and the state that must follow. contactDown chooses between a
// new contact and a sample of one already known.
struct SourceCase {
    std::uint8_t before;
    bool contactDown;
    std::int32_t source;
    bool penDown;
    std::uint8_t after;
};

TEST(StylusSource, TheStepsMoveTheInputSourceState) {
    using S = TStylusDM;
    // A new contact takes over the source at once, even from the mouse. A sample may change it
    // only while the pen is up, so a stroke keeps the source it began with. The suspended state is
    // left by neither.
    const SourceCase cases[] = {
        {S::SourceIdle, true, kPen, false, S::SourcePen},
        {S::SourceIdle, true, S::FromNoPressure, false, S::SourceNoPressure},
        {S::SourceNoPressure, true, kPen, false, S::SourcePen},
        {S::SourcePen, true, S::FromNoPressure, false, S::SourceNoPressure},
        {S::SourceMouse, true, kPen, false, S::SourcePen},
        // Pen and touch events stay on here, so the mouse takes over nothing.
        {S::SourceIdle, true, S::FromMouse, false, S::SourceIdle},
        {S::SourceSuspended, true, kPen, false, S::SourceSuspended},
        {S::SourceIdle, false, kPen, false, S::SourcePen},
        {S::SourceNoPressure, false, kPen, false, S::SourcePen},
        {S::SourceNoPressure, false, kPen, true, S::SourceNoPressure},
        {S::SourcePen, false, S::FromNoPressure, true, S::SourcePen},
        {S::SourcePen, false, S::FromNoPressure, false, S::SourceNoPressure},
        {S::SourceSuspended, false, kPen, false, S::SourceSuspended},
    };
    for (const SourceCase& c : cases) {
        FakeTools tools;
        TStylusDM stylus(tools);
        stylus.InputSource = c.before;
        stylus.PenDown = c.penDown;
        // The active tablet and stylus are the ones the calls below use, so each step counts as
        // the same contact going on and the rules for a second finger or another tablet stay out
        // of the table.
        stylus.ActiveTabletContext = kTablet;
        stylus.ActiveStylusId = 1;
        if (c.contactDown) {
            stylus.NoteContactDown(c.source, kTablet, 1);
        } else {
            stylus.NoteInputSource(c.source, kTablet, 1);
        }
        // The state is a std::uint8_t, which a stream would print as a character; the cast makes
        // it a number.
        EXPECT_EQ(stylus.InputSource, c.after) << int(c.before) << (c.contactDown ? " down " : " sample ")
                                               << c.source << " pen down " << c.penDown;
    }
}

// With UseStylus off a contact does not become the source. It suspends the tablet instead, so the
// pointer is not driven by it.
TEST(StylusSource, WithoutPenAndTouchTheTabletIsSuspended) {
    FakeTools tools;
    tools.options.UseStylus = false;
    TStylusDM stylus(tools);
    stylus.NoteContactDown(kPen, kTablet, 1);
    EXPECT_EQ(stylus.InputSource, TStylusDM::SourceSuspended);
    EXPECT_FALSE(stylus.DrivesPointer());
}

// The first argument is false for a button other than the main one, and the second argument of
// MouseUp tells whether another button is still held. Only the release of the last one lets a
// contact take over again.
TEST(StylusSource, AnotherMouseButtonSuspendsTabletInputUntilItIsReleased) {
    FakeTools tools;
    TStylusDM stylus(tools);
    stylus.MouseDown(false);
    EXPECT_EQ(stylus.InputSource, TStylusDM::SourceSuspended);
    stylus.NoteContactDown(kPen, kTablet, 1);
    EXPECT_FALSE(stylus.DrivesPointer());
    stylus.MouseUp(false, true);
    EXPECT_EQ(stylus.InputSource, TStylusDM::SourceSuspended) << "another button is still held";
    stylus.MouseUp(false, false);
    stylus.NoteContactDown(kPen, kTablet, 1);
    EXPECT_EQ(stylus.InputSource, TStylusDM::SourcePen);
}

TEST(StylusSource, PenByPressureSwitchesBetweenPenAndEraserWithTheSource) {
    // The tool switching is tested with a board running, so this must stand before the first
    // contact.
    BoardRunningScope running;
    FakeTools tools;
    tools.options.PenByPressure = true;
    TStylusDM stylus(tools);
    stylus.NoteContactDown(kPen, kTablet, 1);
    stylus.NoteContactDown(TStylusDM::FromNoPressure, kTablet, 2);  // a finger: the eraser
    stylus.NoteContactDown(kPen, kTablet, 1);                       // the pen: its slot back
    stylus.MouseDown(true);                                         // the mouse switches nothing
    EXPECT_EQ(tools.pressure, (std::vector<bool>{true, false, true}));

    // The same pen and finger with the option left at its default: no request reaches the host,
    // and the module does not note pressure input either.
    FakeTools off;
    TStylusDM plain(off);
    plain.NoteContactDown(kPen, kTablet, 1);
    plain.NoteContactDown(TStylusDM::FromNoPressure, kTablet, 2);
    EXPECT_TRUE(off.pressure.empty()) << "without the option the tool stays";
    EXPECT_FALSE(plain.PressureInput);
}

TEST(StylusSource, ASecondFingerBeginsTwoFingerModeOnlyWithPinchZoom) {
    FakeTools tools;
    TStylusDM stylus(tools);
    stylus.NoteContactDown(TStylusDM::FromNoPressure, kTablet, 1);
    // Set by hand so that the next contact arrives while the first finger is still down; that is
    // what makes it a second finger.
    stylus.PenDown = true;
    stylus.NoteContactDown(TStylusDM::FromNoPressure, kTablet, 2);
    EXPECT_EQ(tools.twoFingerBegun, 0);
    EXPECT_EQ(stylus.InputSource, TStylusDM::SourceNoPressure);
    EXPECT_EQ(stylus.ActiveStylusId, 1) << "the first finger keeps drawing";

    // The option is changed on the living host and counts from the next contact, without a new
    // module.
    tools.options.PinchZoom = true;
    stylus.NoteContactDown(TStylusDM::FromNoPressure, kTablet, 3);
    EXPECT_EQ(tools.twoFingerBegun, 1);
    EXPECT_EQ(stylus.InputSource, TStylusDM::SourceTwoFinger);
    // Entering the mode ends the stroke in progress, or the first finger would go on drawing
    // during the pinch.
    EXPECT_FALSE(stylus.PenDown);
    // More fingers of the same tablet stay in the mode; another tablet ends it, parts put back.
    stylus.NoteContactDown(TStylusDM::FromNoPressure, kTablet, 4);
    EXPECT_TRUE(tools.twoFingerEnded.empty());
    // One call does two things: it ends the mode and then takes the new contact as usual, so the
    // source and the active tablet are already those of the pen.
    stylus.NoteContactDown(kPen, kOtherTablet, 9);
    EXPECT_EQ(tools.twoFingerEnded, (std::vector<bool>{true}));
    EXPECT_EQ(stylus.InputSource, TStylusDM::SourcePen);
    EXPECT_EQ(stylus.ActiveTabletContext, kOtherTablet);
}

// Opening fails even on request, and the module has a text ready that gives the reason, so a
// caller can show it instead of failing silently.
TEST(Stylus, WintabIsNotAvailable) {
    FakeTools tools;
    TStylusDM stylus(tools);
    EXPECT_FALSE(stylus.OpenWintab(true));
    EXPECT_FALSE(stylus.WintabOpen());
    EXPECT_FALSE(stylus.WintabProblem().empty());
}

}  // namespace
}  // namespace tallisk
