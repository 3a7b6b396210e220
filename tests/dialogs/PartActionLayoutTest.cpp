// The part action panel offers its buttons by the part (or the page) it opens on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <memory>

#include "dialogs/PartActionLayout.h"
#include "dialogs/QzExePanel3.h"
#include "parts/Obj.h"

namespace tallisk {
namespace {

using B = TPartActionButton;

// One button as the layout should give it.
struct Expect {
    // The order of the fields matters, as the tables below fill them by position: button, caption,
    // code, enabled.
    B id;
    const char* caption;
    std::int32_t code;
    bool enabled;
};

// Checks just the buttons listed, and expects each of them to be visible. A button missing from
// the list goes unnoticed, and a hidden one needs its own check on Visible.
void ExpectButtons(const TPartActionLayout& layout, std::initializer_list<Expect> expected) {
    for (const Expect& e : expected) {
        const TPanelButton& button = ButtonOf(layout, e.id);
        // Adds the caption to each failure message of this round, as the checks below do not say
        // which button they looked at.
        SCOPED_TRACE(e.caption);
        EXPECT_TRUE(button.Visible);
        EXPECT_EQ(button.Caption, e.caption);
        EXPECT_EQ(button.Code, e.code);
        EXPECT_EQ(button.Enabled, e.enabled);
    }
}

class PartActionLayoutTest : public ::testing::Test {
protected:
    // The board ends up with three pages, 0 to 2, page 0 being there from the start. The ball is
    // created while page 0 is the current one and is placed there, which the tests about other
    // pages rely on.
    PartActionLayoutTest() {
        board->Width = 800;
        board->Height = 600;
        for (int page = 1; page < 3; ++page) board->InsertPage(page, "", board->NewPageId());
        board->CurPage = 0;
        ball = new TObj(board.get(), "Ball", KindImage, 0x8000);
        ball->Width = ball->Height = 40;
        ball->Settings.DragByte() = 0;  // fixed
    }
    // Places the part also on page `page` of the board.
    void AlsoOn(TObj& part, std::int32_t page) {
        // Adds a second placement of the same part, not a copy of it, so the part's settings are
        // shared by the pages that show it. The page must be one of the three that exist, as the
        // index is not checked.
        auto placement = std::make_unique<TPlacement>();
        placement->Child = &part;
        board->PageList[static_cast<std::size_t>(page)].Placements.push_back(std::move(placement));
    }
    // Returns the layout by value, so a reference from ButtonOf(For(...)) is good only within the
    // same statement. Tests that look at several buttons keep the layout in a local. A null part
    // or the board itself gives the page layout.
    TPartActionLayout For(TObj* part, TPartActionFacts facts = {}) {
        return BuildPartActionLayout(part, board.get(), facts);
    }

    // Initialized here because the constructor body already uses it to add pages and to create the
    // ball.
    std::unique_ptr<TObj> board = std::make_unique<TObj>(nullptr, "board", KindImage, 0);
    TObj* ball = nullptr;
};

TEST_F(PartActionLayoutTest, APartOnTheShownPageOffersItsCommandsWithTheirCodes) {
    // The ball is on page 0 alone, the shown one. So there is no other page to delete it from
    // (code 13 is off), while pages 1 and 2 can still receive it (code 14 is on).
    const TPartActionLayout layout = For(ball);
    EXPECT_EQ(layout.Title, "編集 - Ball");
    EXPECT_FALSE(layout.PageLayout);
    ExpectButtons(layout, {
                              {B::DeleteBtn, "削除", 7, true},
                              {B::DupBtn, "複写", 10, true},
                              {B::DrawFrontAndDeleteBtn, "前面に描画して削除", 8, true},
                              {B::DrawBackAndDeleteBtn, "背景に描画して削除", 9, true},
                              {B::PutObjBtn, "部品配置", 11, false},     // no children of its own
                              {B::DrawObjToObjBtn, "描画", 108, false},  // a picture without children
                              {B::DupToNextPageBtn, "次ページ", 12, true},
                              {B::DragMoveBtn, "移動", 18, true},
                              {B::ClickBtn, "有効", 24, true},
                              {B::ApplyMagBtn, "適用", 20, false},  // scale 1
                              {B::EditTextOrSoundBtn, "ﾃｷｽﾄ作成", EditTextOrSoundCode, true},
                              {B::DeleteFromAllPageBtn, "全ページから削除", 13, false},
                              {B::DupToAllPageBtn, "全ページに複写", 14, true},
                              {B::ColorEditBtn, "色", 15, true},
                              {B::SaveBhnBitBtn, "保存", 22, true},
                              {B::CopyBtn, "コピー", 34, true},
                              {B::PasteBtn, "貼付", 35, false},  // nothing to paste
                              {B::ConnectorEditBtn, "ｺﾈｸﾀ", 26, true},
                              {B::CloseBtn, "キャンセル", 0, true},
                          });
}

// Only on another page: nothing that acts on the shown page can be pressed.
TEST_F(PartActionLayoutTest, APartOnlyOnAnotherPageHasItsPageCommandsDisabled) {
    // The ball is now on pages 0 and 2 while page 1 is shown. Deleting from all pages is off too,
    // although two pages place the part.
    board->CurPage = 1;
    AlsoOn(*ball, 2);
    const TPartActionLayout layout = For(ball);
    for (const B id : {B::DeleteBtn, B::DupBtn, B::DrawFrontAndDeleteBtn, B::DrawBackAndDeleteBtn,
                       B::DupToNextPageBtn, B::DeleteFromAllPageBtn, B::DupToAllPageBtn})
        EXPECT_FALSE(ButtonOf(layout, id).Enabled) << static_cast<int>(id);
    // Being movable is a setting of the part, not of a page, so this button stays on.
    EXPECT_TRUE(ButtonOf(layout, B::DragMoveBtn).Enabled);
}

TEST_F(PartActionLayoutTest, DeletingFromEveryPageNeedsAnotherPageThatPlacesThePart) {
    // With page 0 as its sole place the button is off; once pages 1 and 2 place the ball as well
    // it is on.
    EXPECT_FALSE(ButtonOf(For(ball), B::DeleteFromAllPageBtn).Enabled);
    AlsoOn(*ball, 1);
    AlsoOn(*ball, 2);
    EXPECT_TRUE(ButtonOf(For(ball), B::DeleteFromAllPageBtn).Enabled);
}

// Operable: a mouse byte, a control at alpha 128 or more, a table with input.
TEST_F(PartActionLayoutTest, TheClickButtonOffersTheOppositeOfWhatThePartDoes) {
    struct Case {
        std::int32_t kind;
        std::int32_t alpha;
        std::uint8_t mouse;
        const char* caption;
        std::int32_t code;
    };
    // The caption names what a press will do, so an operable part shows "無効" with code 25 and any
    // other "有効" with 24. The two controls sit on either side of the alpha limit, 128 and 127. The
    // images have alpha 255 in both rows, which shows that for them the mouse byte decides.
    const Case cases[] = {
        {KindControl, 128, 0, "無効", 25},
        {KindControl, 127, 0, "有効", 24},
        {KindImage, 255, 1, "無効", 25},
        {KindImage, 255, 0, "有効", 24},
    };
    for (const Case& c : cases) {
        TObj& part = *new TObj(board.get(), "p", c.kind, 0x8000);
        part.Alpha = c.alpha;
        part.Settings.MouseByte() = c.mouse;
        // A copy: the layout For() returns goes at the end of this statement.
        const TPanelButton click = ButtonOf(For(&part), B::ClickBtn);
        EXPECT_EQ(click.Caption, c.caption) << c.kind << " " << c.alpha;
        EXPECT_EQ(click.Code, c.code);
    }
}

TEST_F(PartActionLayoutTest, AMovablePartOffersToFixItAndAScaledOneToApplyItsScale) {
    // The fixture sets this byte to 0, which offers "移動" with code 18; the value 4 turns the same
    // button to "固定" with code 19.
    ball->Settings.DragByte() = 4;
    // A changed horizontal scale is enough to enable the apply button, which is off at scale 1.
    ball->SetScaleX(0.5);
    const TPartActionLayout layout = For(ball);
    EXPECT_EQ(ButtonOf(layout, B::DragMoveBtn).Caption, "固定");
    EXPECT_EQ(ButtonOf(layout, B::DragMoveBtn).Code, 19);
    EXPECT_TRUE(ButtonOf(layout, B::ApplyMagBtn).Enabled);
}

TEST_F(PartActionLayoutTest, TheEditButtonNamesTheEditorOfThePartsKind) {
    // Text and control parts share one caption. A picture has no text to edit yet, so its button
    // offers to create one ("作成") instead of editing ("編集").
    const std::pair<std::int32_t, const char*> cases[] = {
        {KindSound, "ｻｳﾝﾄﾞ編集"},  {KindText, "ﾃｷｽﾄ編集"},      {KindControl, "ﾃｷｽﾄ編集"},
        {KindTable, "表ｸﾞﾗﾌ編集"}, {KindRecording, "記録編集"}, {KindImage, "ﾃｷｽﾄ作成"},
    };
    for (const auto& [kind, caption] : cases) {
        TObj& part = *new TObj(board.get(), "p", kind, 0x8000);
        EXPECT_EQ(ButtonOf(For(&part), B::EditTextOrSoundBtn).Caption, caption) << kind;
    }
}

// The page: an empty page, layer and background have nothing to turn into parts.
TEST_F(PartActionLayoutTest, ThePageLayoutTurnsAPageIntoPartsOnlyWhenItShowsSomething) {
    // The fixture has put the ball on this page, and a placed part alone would enable the convert
    // button.
    board->PageList[0].Placements.clear();
    TPartActionFacts empty;
    const TPartActionLayout layout = For(board.get(), empty);
    EXPECT_TRUE(layout.PageLayout);
    EXPECT_EQ(layout.Title, "編集 - (ボード)");
    EXPECT_EQ(ButtonOf(layout, B::PutObjBtn).Caption, "ﾍﾟｰｼﾞを部品に変換");
    EXPECT_FALSE(ButtonOf(layout, B::PutObjBtn).Enabled);
    // This button is hidden on the page layout, not just disabled, so Visible is what gets
    // checked.
    EXPECT_FALSE(ButtonOf(layout, B::DrawObjToObjBtn).Visible);
    EXPECT_EQ(ButtonOf(layout, B::ClickBtn).Caption, "(有効) ");
    TPartActionFacts inked;
    // Drawing on the front layer is enough by itself: the page still has no parts here.
    inked.FrontEmpty = false;
    EXPECT_TRUE(ButtonOf(For(board.get(), inked), B::PutObjBtn).Enabled);
    // No part at all is treated like the board: the page layout is built.
    EXPECT_TRUE(ButtonOf(For(nullptr, inked), B::PutObjBtn).Enabled);
}

TEST_F(PartActionLayoutTest, ThePageLayoutActsOnEveryPartOfThePage) {
    // The first six commands have page codes 6 below those for a single part: delete is 1 instead
    // of 7, copy 4 instead of 10, new page 6 instead of 12. The facts are left at their defaults,
    // so it is the ball's placement that enables the convert button.
    const TPartActionLayout layout = For(board.get());
    ExpectButtons(layout, {
                              {B::DeleteBtn, "削除", 1, true},
                              {B::DupBtn, "複写", 4, true},
                              {B::DrawFrontAndDeleteBtn, "部品を前面に描画", 2, true},
                              {B::DrawBackAndDeleteBtn, "部品を背景に描画", 3, true},
                              {B::PutObjBtn, "ﾍﾟｰｼﾞを部品に変換", 5, true},
                              {B::DupToNextPageBtn, "新ページ", 6, true},
                              {B::DragMoveBtn, "(移動)", 18, true},  // the ball is fixed
                              {B::ApplyMagBtn, "(適用)", 20, false},
                              {B::DeleteFromAllPageBtn, "全ページから削除", 13, false},
                              {B::DupToAllPageBtn, "全ページに複写", 14, false},
                          });
}

// The panel's widgets follow the layout; the text button asks for the part's editor and no code.
TEST_F(PartActionLayoutTest, ThePanelShowsTheLayoutAndItsTextButtonAsksForAnEditor) {
    TQzExePanel3F panel;
    panel.ResetState();
    // The mode and both objects must be set before BuildPartActionLayout, which works from them.
    panel.PanelMode = TQzExePanel3F::PartActionMode;
    panel.EditObj = ball;
    panel.CurrentObj = board.get();
    panel.BuildPartActionLayout();
    EXPECT_EQ(panel.ActionButton(B::DupBtn)->text().toStdString(), "複写");
    EXPECT_FALSE(panel.ActionButton(B::PasteBtn)->isEnabled());
    panel.PressAction(B::DupBtn);
    // The same code 10 that the layout gives the copy button of a part.
    EXPECT_EQ(panel.ResultCode, 10);
    panel.PressAction(B::EditTextOrSoundBtn);
    // The -1 replaces the 10 left by the press before. The request for an editor is carried by
    // TextEditObj instead; MediaEditObj stays null because the ball is a picture, whose button
    // leads to the text editor.
    EXPECT_EQ(panel.ResultCode, -1);
    EXPECT_EQ(panel.TextEditObj, ball);
    EXPECT_EQ(panel.MediaEditObj, nullptr);
}

}  // namespace
}  // namespace tallisk
