// The tool hint under the pointer and the undo and redo buttons' availability.
#include <gtest/gtest.h>

#include <string>

#include "EngineTestEnv.h"
#include "board/QzExe.h"

namespace tallisk {
namespace {

using test::EngineEnv;
using test::FocusFake;

// Counts how often the engine reports the board as edited, so a test can tell one report from
// repeated ones.
class EdgeRecordingWindow final : public TBoardWindowServicesNone {
public:
    void MarkBoardEdited() override { ++edited; }
    std::int32_t edited = 0;
};

// Searching backwards from position 0 can match at the very start alone, so the rest of the text
// is not scanned.
bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

class HintsTest : public ::testing::Test {
protected:
    // The default buttons have to be on show before a hint is asked for, since the hints describe
    // those buttons.
    HintsTest() {
        TQzExeDM::DefaultToolButtons(dm.ButtonIds, dm.ButtonCount);
        dm.BarPosition = 0;
        dm.ShowToolButtons(true, true);
    }
    // Asks for the hint at the fixed point (5, 5) and returns the text the engine left in
    // HintText. Without a part, the pointer counts as resting on no part.
    std::string Hint(std::int32_t id, TObj* part = nullptr) {
        dm.ToolHintText(id, part, 5, 5);
        return dm.HintText;
    }
    EngineEnv env{800, 600};
    TQzExeDM& dm = env.engine;
    FocusFake run;
};

TEST_F(HintsTest, HoveredButtonsTellWhatTheyDoAndTheirKey) {
    // The pen's kind is set first because the second line of the hint depends on it: a marker and
    // a plain pen give different sentences.
    env.UsePen(8, PenKindMarker, 2, 0xFF0000);
    EXPECT_EQ(Hint(8), "ﾍﾟﾝ・ﾊﾞｹﾂﾎﾞﾀﾝ (F11ｷｰ)\nマーカーは半透明で描画します。");
    env.UsePen(6, PenKindPen, 1, 0);
    EXPECT_EQ(Hint(6), "ﾍﾟﾝ・ﾊﾞｹﾂﾎﾞﾀﾝ (F9ｷｰ)\n種類やサイズは選択中のクリックで変更します。");
    EXPECT_EQ(
        Hint(ToolUndo),
        "元に戻す(Ctrl+Z)\nひとつ前に戻します。\n\nこのボタンをドラッグして連続で元に戻すことも出来ます。");
    EXPECT_EQ(Hint(ToolPrevPage), "前ページ(PageUp,BackSpace)\n１つ前のページに戻ります。");
    EXPECT_EQ(Hint(ToolArrow),
              "矢印(F7)\n矢印で移動可能な部品の移動が行えます。部品の外から中にドラッグして選択が出来ます。"
              "透明表示中の操作も可能です。このﾎﾞﾀﾝのｸﾘｯｸで編集ﾀﾞｲｱﾛｸﾞを表示します。");
    struct Case {
        std::int32_t action;
        std::string middle;
    };
    for (const Case& c : {Case{0, ""}, Case{1, "選択中のボタンのクリックで全てクリアです。"},
                          Case{2, "ボタンのクリックで全てクリアです。"}}) {
        // The setting changes the middle sentence alone; with 0 it is empty and the surrounding
        // text joins up directly.
        dm.EraseButtonAction = c.action;
        EXPECT_EQ(Hint(ToolEraser),
                  "消しゴム(F8)\nペンで書いたものを消します。部品の場合ははさみや矢印で選択して削除します。" +
                      c.middle + "\n\n消しゴムの動作はﾀﾞｲｱﾛｸﾞの設定で変更出来ます。")
            << c.action;
    }
}

TEST_F(HintsTest, AHoveredShapePenTellsItsOwnModeNotTheActiveOnes) {
    env.UsePen(7, PenKindShape, 7, 0);
    // Set up second, so pen 6 is the active one when pen 7 is hovered. Their sizes, 0 and 7,
    // select different drawing modes and with them different texts.
    env.UsePen(6, PenKindShape, 0, 0);
    const std::string hovered = Hint(7);
    EXPECT_TRUE(StartsWith(hovered, "ﾍﾟﾝ・ﾊﾞｹﾂﾎﾞﾀﾝ (F10ｷｰ)\n1点ごとのクリックで図形を作成します。"))
        << hovered;
    EXPECT_NE(hovered.find("閉じてない図形の両端にはｺﾈｸﾀが作成されます。"), std::string::npos);
    // With no button hovered the text describes the active pen 6, and the button's name and key
    // are left out.
    EXPECT_TRUE(StartsWith(Hint(ToolNone), "ドラッグで図形（線、四角、楕円、矢印）を作成します。"));
}

TEST_F(HintsTest, TheToolTextGivesWayToTheSelectionAndToAButton) {
    dm.SetTool(ToolArrow);
    const std::string arrow =
        "矢印で移動可能な部品の移動が行えます。部品の外から中にドラッグして選択が出来ます。";
    EXPECT_EQ(Hint(255), arrow);
    TObj* part = env.board.get();
    // The same part is now the selected one, so its handling text replaces the arrow's. A hovered
    // button still takes precedence over both.
    run.focus = part;
    EXPECT_TRUE(StartsWith(Hint(255, part), "選択枠をドラッグで拡大や回転")) << dm.HintText;
    EXPECT_TRUE(StartsWith(Hint(ToolZoom, part), "虫眼鏡ボタン(F4)\nドラッグした範囲を拡大表示します。"));
    run.focus = nullptr;
    EXPECT_EQ(Hint(ToolNone, part), "") << "a part that is not selected hides the tool text";
}

TEST_F(HintsTest, ACustomButtonShowsTheHintItsDialogGaveIt) {
    // The new button goes into the first free place after the default ones; the count is raised
    // last, once id and hint are both set.
    dm.ButtonIds[static_cast<std::size_t>(dm.ButtonCount)] = 31;
    dm.ButtonHints[static_cast<std::size_t>(dm.ButtonCount)] = "音を鳴らします";
    ++dm.ButtonCount;
    EXPECT_EQ(Hint(31), "音を鳴らします");
}

TEST_F(HintsTest, APartPanelButtonTellsWhatItDoesToTheSelectedPart) {
    TObj* part = env.board.get();
    run.focus = part;
    // The panel's texts name the state a click leads to, so a part that can be moved gets a first
    // button that offers to stop it moving.
    part->Settings.Bytes[6] = 1;  // dragged freely
    part->Settings.Bytes[5] = 0;
    dm.ShowMiniPanel(6, 400, 300);
    // An assertion, because the rectangles read below mean something only while this panel is
    // open.
    ASSERT_EQ(dm.MiniPanelKind, 6);
    const IntRect first = dm.MiniPanelRects[0], second = dm.MiniPanelRects[1];
    // No button id and no part are passed: the point two pixels inside the rectangle is what finds
    // the panel's button.
    dm.ToolHintText(ToolNone, nullptr, first.left + 2, first.top + 2);
    EXPECT_EQ(dm.HintText, "移動なしにします。");
    dm.ToolHintText(ToolNone, nullptr, second.left + 2, second.top + 2);
    EXPECT_EQ(dm.HintText, "操作ありにします。");
    const IntRect last = dm.MiniPanelRects[static_cast<std::size_t>(dm.MiniPanelCount - 1)];
    dm.ToolHintText(ToolNone, nullptr, last.left + 2, last.top + 2);
    EXPECT_EQ(dm.HintText, "選択中の部品を削除します。");
}

TEST(UndoButtons, AvailabilityChangesMarkTheBoardEditedOnceAndRepaintTheButtons) {
    EngineEnv env;
    EdgeRecordingWindow window;
    // Takes the place of the environment's own window to count the edit reports; the last line of
    // the test puts that one back before this local goes away.
    SetBoardWindowServices(&window);
    TQzExeDM& dm = env.engine;
    // Cleared before a call so that the flag afterwards shows what that call did, and not an
    // earlier one.
    dm.UndoRedoImagesStale = false;
    dm.SetUndoRedoState(true, false);
    EXPECT_TRUE(dm.CanUndo);
    EXPECT_FALSE(dm.CanRedo);
    EXPECT_TRUE(dm.UndoRedoImagesStale);
    EXPECT_EQ(window.edited, 1);
    dm.UndoRedoImagesStale = false;
    dm.SetUndoRedoState(true, false);
    EXPECT_FALSE(dm.UndoRedoImagesStale) << "the same state again does nothing";
    EXPECT_EQ(window.edited, 1);
    dm.SetUndoRedoState(false, true);
    EXPECT_TRUE(dm.CanRedo);
    EXPECT_EQ(window.edited, 1) << "only an available undo marks the board edited";
    SetBoardWindowServices(&env.window);
}

TEST(UndoButtons, AClickOnAnAvailableUndoButtonAsksTheHubForOneUndo) {
    EngineEnv env;
    TQzExeDM& dm = env.engine;
    dm.SetTool(ToolPenFirst);
    // Cuts the bar down to a single undo button with a known rectangle, so that (10, 10) surely
    // hits it.
    dm.ButtonCount = 1;
    dm.ButtonIds[0] = ToolUndo;
    dm.ButtonRects[0] = {0, 0, 40, 40};
    dm.ButtonsShown = true;
    dm.SetUndoRedoState(true, false);
    dm.PointerDown(10, 10, 1, nullptr);
    dm.PointerUp(10, 10, 1, nullptr);
    // Calling back() on an empty list would be undefined, so the test stops here if the click sent
    // nothing.
    ASSERT_FALSE(env.window.commands.empty());
    EXPECT_EQ(env.window.commands.back().Code, 59);
    EXPECT_EQ(env.window.commands.back().Value, ToolUndo);
    // The window's button command runs the menu item, which asks the hub.
    dm.UndoMItemClick();
    dm.RedoMItemClick();
    EXPECT_EQ(env.hub.undos, 1);
    EXPECT_EQ(env.hub.redos, 1);
}

}  // namespace
}  // namespace tallisk
