// Keys of the board engine: function keys press and release tool buttons once, key levels limit
// what forwarded keys do, control characters run their menu commands; and the volume and speed
// steps of Ctrl + arrow keys.
#include <gtest/gtest.h>

#include "EngineTestEnv.h"
#include "board/BoardKeys.h"

namespace tallisk {
namespace {

using test::EngineEnv;
using test::FocusFake;

// Windows virtual key codes.
constexpr std::int32_t kF8 = 0x77, kF9 = 0x78;

TEST(VolumeAndSpeedKeys, StepsAndLimits) {
    struct Case {
        std::int32_t key;
        std::uint32_t shift;
        std::int32_t volume, speed, newVolume, newSpeed;
    };
    // Speed moves by 1 up to 10 and by 10 above it: 10 goes down to 9 but up to 20, and 11 goes
    // down to 1. Shift makes the step 1. Results are held to 500 for speed and 0 to 100 for
    // volume. A volume key also brings a speed of 900 down to 500, while a key that is not an
    // arrow leaves even out-of-range values alone.
    for (const Case& c :
         {Case{VkLeft, 0, 50, 10, 50, 9}, Case{VkRight, 0, 50, 9, 50, 10}, Case{VkRight, 0, 50, 10, 50, 20},
          Case{VkLeft, 0, 50, 11, 50, 1}, Case{VkRight, KeyShift, 50, 100, 50, 101},
          Case{VkRight, 0, 50, 495, 50, 500}, Case{VkUp, 0, 95, 100, 100, 100},
          Case{VkDown, 0, 3, 100, 0, 100}, Case{VkUp, KeyShift, 50, 100, 51, 100},
          Case{VkUp, 0, 50, 900, 60, 500}, Case{VkF1, 0, 150, 900, 150, 900}}) {
        std::int32_t volume = c.volume, speed = c.speed;
        StepVolumeAndSpeed(c.key, c.shift, volume, speed);
        EXPECT_EQ(volume, c.newVolume) << "key " << c.key << " volume " << c.volume;
        EXPECT_EQ(speed, c.newSpeed) << "key " << c.key << " speed " << c.speed;
    }
}

class KeysTest : public ::testing::Test {
protected:
    // Starts with the bar shown and the arrow active, so a change of tool by a key is plain to
    // see.
    KeysTest() {
        TQzExeDM::DefaultToolButtons(dm.ButtonIds, dm.ButtonCount);
        dm.BarPosition = 0;
        dm.ShowToolButtons(true, true);
        dm.SetTool(ToolArrow);
    }
    // The codes of the commands sent so far, in the order they were sent.
    std::vector<std::int32_t> Codes() const {
        std::vector<std::int32_t> codes;
        for (const TBoardCommand& c : env.window.commands) codes.push_back(c.Code);
        return codes;
    }
    // Five pages, numbered 0 to 4.
    EngineEnv env{400, 300, 5};
    TQzExeDM& dm = env.engine;
    FocusFake run;
};

TEST_F(KeysTest, HoldingAFunctionKeyPressesItsButtonOnce) {
    EXPECT_TRUE(dm.KeyDown(kF9, 0, 0, nullptr));
    EXPECT_EQ(dm.ActiveTool, 6);
    EXPECT_EQ(dm.IsButtonPressed(6), 1);
    // Changes the tool while the key is still down. If the repeated key press counted as a new
    // one, it would switch back to pen 6.
    dm.SetTool(ToolArrow);
    EXPECT_FALSE(dm.KeyDown(kF9, 0, 0, nullptr)) << "auto-repeat while held";
    EXPECT_EQ(dm.ActiveTool, ToolArrow);
    // The release ends the hold and leaves no drag behind, although the press went through the
    // tool button.
    EXPECT_TRUE(dm.KeyUp(kF9, 0, 0, nullptr));
    EXPECT_FALSE(dm.KeyToolSwitch);
    EXPECT_EQ(dm.DragState, DragNone);
}

TEST_F(KeysTest, ShiftKeepsAFunctionKeyButCtrlAndAltTakeItAway) {
    EXPECT_TRUE(dm.KeyDown(kF8, KeyShift, 0, nullptr));
    EXPECT_EQ(dm.ActiveTool, ToolEraser);
    // Without this release the later presses of the same key would be taken for auto-repeat, and
    // their refusal would say nothing about Ctrl and Alt.
    dm.KeyUp(kF8, KeyShift, 0, nullptr);
    dm.SetTool(ToolArrow);
    EXPECT_FALSE(dm.KeyDown(kF8, KeyCtrl, 0, nullptr));
    EXPECT_FALSE(dm.KeyDown(kF8, KeyAlt, 0, nullptr));
    EXPECT_EQ(dm.ActiveTool, ToolArrow);
    EXPECT_FALSE(dm.KeyUp(kF8, KeyCtrl, 0, nullptr));
}

TEST_F(KeysTest, CtrlDigitTurnsThePageAndLeavesTheKeyToThePart) {
    // Returns false although the page turns: the result tells whether the key is used up, and here
    // the part may still see it.
    EXPECT_FALSE(dm.KeyDown('2', KeyCtrl, 0, nullptr));
    EXPECT_EQ(env.board->CurPage, 2);
    EXPECT_FALSE(dm.KeyDown(0x69, KeyCtrl, 0, nullptr)) << "numeric pad 9";
    EXPECT_EQ(env.board->CurPage, 4) << "past the pages: the last";
}

TEST_F(KeysTest, DeleteOpensThePartPanelOnRelease) {
    TObj* part = new TObj(env.board.get(), "p", KindControl, 0);
    run.focus = part;
    EXPECT_FALSE(dm.KeyDown(VkDelete, 0, 0, nullptr));
    // The press sends nothing; the command follows on release.
    EXPECT_TRUE(env.window.commands.empty());
    EXPECT_FALSE(dm.KeyUp(VkDelete, 0, 0, nullptr));
    ASSERT_EQ(Codes(), std::vector<std::int32_t>{1});
    EXPECT_EQ(env.window.commands[0].Part, part);
    EXPECT_EQ(env.window.commands[0].Value, 5);
    // The third argument is the key level, 2 here for a part's own window. The count stays at the
    // single command of the release above.
    EXPECT_FALSE(dm.KeyUp(VkDelete, 0, 2, nullptr));
    EXPECT_EQ(env.window.commands.size(), 1u) << "not for a part's own window";
}

TEST_F(KeysTest, ForwardedKeysOnlyReachTheGeneralOnes) {
    EXPECT_TRUE(dm.KeyDown(VkF1, 0, 3, nullptr));
    EXPECT_TRUE(dm.KeyDown(VkF3, 0, 3, nullptr));
    EXPECT_FALSE(dm.ButtonsShown);
    EXPECT_EQ(dm.BarDisplay, 1) << "the always-shown bar becomes hidden";
    // Level 3 lets F1, F3 and Escape through but stops the tool keys, Insert and Ctrl+Z, so the
    // tool and the undo count do not change.
    EXPECT_FALSE(dm.KeyDown(kF9, 0, 3, nullptr));
    EXPECT_EQ(dm.ActiveTool, ToolArrow);
    EXPECT_FALSE(dm.KeyDown(VkInsert, 0, 3, nullptr));
    EXPECT_TRUE(dm.KeyPress(27, 3, nullptr));
    EXPECT_FALSE(dm.KeyPress(26, 3, nullptr));
    EXPECT_EQ(env.hub.undos, 0);
    EXPECT_TRUE(dm.KeyPress(19, 4, nullptr)) << "Ctrl+S from anywhere";
    // Level 4 is narrower still: even Escape, accepted at level 3, is refused.
    EXPECT_FALSE(dm.KeyPress(27, 4, nullptr));
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{21, 0, 8}));
}

TEST_F(KeysTest, BackSpaceIsLeftToASelectedTextAndToATableUnderARunningPointer) {
    TObj* text = new TObj(env.board.get(), "t", KindText, 0);
    run.focus = text;
    // False leaves the key to the text part, which needs it for editing.
    EXPECT_FALSE(dm.KeyDown(VkBack, 0, 0, nullptr));
    run.focus = nullptr;
    TObj* table = new TObj(env.board.get(), "w", KindControl, 0);
    table->Kind = KindTable;
    // The run shows the board; the pointer rests on the table.
    run.shown = env.board.get();
    run.contact = table;
    // A global, set back to 0 below so that it does not leak into the other tests.
    BoardRunning = 1;
    EXPECT_FALSE(dm.KeyDown(VkBack, 0, 0, nullptr));
    BoardRunning = 0;
    // The pointer still rests on the table, but with no run going that no longer matters, and the
    // key sends its own command.
    EXPECT_TRUE(dm.KeyDown(VkBack, 0, 0, nullptr));
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{34});
}

TEST_F(KeysTest, ControlCharactersRunTheirCommandsAlsoWhenBlocked) {
    struct Case {
        std::int32_t character, code;
    };
    // A control character is the letter's place in the alphabet, so 12 is Ctrl+L. Ctrl+C and
    // Ctrl+X, 3 and 24, share one code.
    for (const Case& c : {Case{9, 5}, Case{12, 35}, Case{21, 6}, Case{7, 7}, Case{22, 25}, Case{3, 48},
                          Case{24, 48}, Case{20, 32}}) {
        // Emptied each time, so that the list compared below holds this character's command and no
        // other.
        env.window.commands.clear();
        EXPECT_TRUE(dm.KeyPress(c.character, 0, nullptr)) << c.character;
        EXPECT_EQ(Codes(), std::vector<std::int32_t>{c.code}) << c.character;
    }
    // Ctrl+Z and Ctrl+Y reach the hub directly and are counted there, not in the window's command
    // list.
    EXPECT_TRUE(dm.KeyPress(26, 0, nullptr));
    EXPECT_TRUE(dm.KeyPress(25, 0, nullptr));
    EXPECT_EQ(env.hub.undos, 1);
    EXPECT_EQ(env.hub.redos, 1);
    // In this mode Ctrl+V, which sent code 25 above, sends nothing, yet the key still counts as
    // handled. The flag is global and is cleared again right after.
    StandaloneProgramMode = true;
    env.window.commands.clear();
    EXPECT_TRUE(dm.KeyPress(22, 0, nullptr)) << "consumed though it does nothing";
    StandaloneProgramMode = false;
    EXPECT_TRUE(env.window.commands.empty());
    EXPECT_FALSE(dm.KeyPress('a', 0, nullptr));
}

TEST_F(KeysTest, CtrlRResetsTheSelectedPartsTurnAndScale) {
    TObj* part = new TObj(env.board.get(), "p", KindControl, 0);
    run.focus = part;
    part->SetAngle(30);
    part->SetScaleX(2);
    part->SetScaleY(3);
    // With Shift only the turn goes back to 0; the second press without Shift also sets both
    // scales to 1.
    EXPECT_TRUE(dm.KeyDown('R', KeyCtrl | KeyShift, 0, nullptr));
    EXPECT_EQ(part->Angle, 0);
    EXPECT_EQ(part->ScaleX, 2) << "Shift keeps the scale";
    EXPECT_TRUE(dm.KeyDown('R', KeyCtrl, 0, nullptr));
    EXPECT_EQ(part->ScaleX, 1);
    EXPECT_EQ(part->ScaleY, 1);
}

}  // namespace
}  // namespace tallisk
