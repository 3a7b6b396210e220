// The edit panel's own rules: when the floating panel closes, what its continuous-add and
// next-page buttons ask of the window, how the new-board panel reads a size, and what the
// record-end and new-board faces leave for their openers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "dialogs/BoardSize.h"
#include "dialogs/DialogServices.h"
#include "dialogs/EditPanelRules.h"
#include "dialogs/QzDialogRules.h"
#include "dialogs/QzExeDialog.h"
#include "dialogs/QzExePanel3.h"
#include "parts/Obj.h"

namespace tallisk {
namespace edit_panel_test {

// Leaving the panel: within 32 pixels it stays, beyond it closes; never in the first 750 ms, and
// not while the left button is held once the pointer was inside.
TEST(EditPanelClosing, LeavingByMoreThan32PixelsClosesUnlessTheLeftButtonIsHeld) {
    const IntRect bounds{100, 100, 300, 300};
    const struct {
        std::int32_t ms;
        std::int32_t x, y;
        bool right, left, closes;
    } steps[] = {
        {10'500, 500, 500, false, false, false},  // the first 750 ms count for nothing
        {10'800, 150, 150, false, false, false},  // enters
        {10'900, 331, 150, false, false, false},  // 31 pixels out
        {11'000, 150, 68, false, false, false},   // 32 pixels above: still inside the grown bounds
        {11'100, 400, 150, false, true, false},   // far out, but the left button is held
        {11'200, 400, 150, true, true, false},    // a held left button also keeps a right press
        {11'300, 333, 150, false, false, true},   // released: 33 pixels out closes
    };
    TFloatingPanelCloser closer;
    closer.Shown(10'000);
    for (const auto& s : steps)
        EXPECT_EQ(closer.Tick(s.ms, bounds, s.x, s.y, s.right, s.left), s.closes) << "at " << s.ms << " ms";
}

class PostedCommands final : public TBoardWindowServicesNone {
public:
    PostedCommands() { SetBoardWindowServices(this); }
    ~PostedCommands() override { SetBoardWindowServices(nullptr); }
    void PostCommand(const TBoardCommand& command) override { posted.push_back(command); }
    std::vector<TBoardCommand> posted;
};

class EditPanelTest : public ::testing::Test {
protected:
    EditPanelTest() {
        board->Width = 800;
        board->Height = 600;
        ball = new TObj(board.get(), "Ball", KindImage, 0);
        ball->Width = ball->Height = 40;
        box = new TObj(board.get(), "Box", KindImage, 0);
        box->Width = box->Height = 100;
    }
    TAddReplaceParts Parts(TObj* target, TObj* source) const {
        TAddReplaceParts parts;
        parts.Current = board.get();
        parts.Board = board.get();
        parts.Target = target;
        parts.Source = source;
        return parts;
    }
    // Shows the panel in the add/replace face for `parts` and runs `act` while it is up.
    void WhileShown(TQzExePanel3F& panel, const TAddReplaceParts& parts, const std::function<void()>& act) {
        panel.ResetState();
        panel.PanelMode = TQzExePanel3F::AddReplaceMode;
        panel.Parts = parts;
        QTimer::singleShot(0, &panel, [&] {
            act();
            panel.reject();
        });
        panel.exec();
    }

    std::unique_ptr<TObj> board = std::make_unique<TObj>(nullptr, "board", KindImage, 0);
    TObj* ball = nullptr;
    TObj* box = nullptr;
    PostedCommands window;
};

// "連続" keeps the panel open and adds the part once more per press, counting from 2; the count
// starts again at 2 when the panel is opened anew.  A target other than the page takes children.
TEST_F(EditPanelTest, ContinuousAddCountsFromTwoAndStartsAgainOnReopening) {
    TQzExePanel3F panel;
    std::vector<std::string> captions;
    const auto press = [&] {
        panel.Button(AddObjBtn)->click();
        EXPECT_TRUE(panel.isVisible()) << "the continuous add closed the panel";
        EXPECT_EQ(panel.ResultCode, -1);
        captions.push_back(panel.Button(DragBitBtnNew)->text().toStdString());
    };
    WhileShown(panel, Parts(board.get(), ball), [&] {
        press();
        press();
    });
    WhileShown(panel, Parts(board.get(), ball), press);
    WhileShown(panel, Parts(box, ball), press);
    EXPECT_EQ(captions, (std::vector<std::string>{"部品を追加 (2)", "部品を追加 (3)", "部品を追加 (2)",
                                                  "子部品を追加 (2)"}));
    ASSERT_EQ(window.posted.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(window.posted[i].Code, 1);
        EXPECT_EQ(window.posted[i].Part, ball);
        EXPECT_EQ(window.posted[i].Value, 0);
    }
    EXPECT_EQ(window.posted[3].Code, 49);
    EXPECT_EQ(window.posted[3].Part, ball);
    EXPECT_EQ(window.posted[3].Other, box);
}

// "次ページに追加": a part of the shown board goes to its parent's next page, any other part to the
// target's; the panel closes with nothing for its opener.
TEST_F(EditPanelTest, TheNextPageButtonAsksForTheHostsNextPage) {
    TObj* inner = new TObj(box, "Inner", KindImage, 0);
    const struct {
        TObj* target;
        TObj* source;
        TObj* host;
    } cases[] = {
        {board.get(), ball, board.get()},
        {board.get(), inner, box},
        {box, ball, box},
    };
    for (const auto& c : cases) {
        window.posted.clear();
        TQzExePanel3F panel;
        WhileShown(panel, Parts(c.target, c.source), [&] { panel.Button(SrcImgBitBtn)->click(); });
        EXPECT_EQ(panel.ResultCode, -1);
        ASSERT_EQ(window.posted.size(), 1u) << c.source->Name;
        EXPECT_EQ(window.posted[0].Code, 72);
        EXPECT_EQ(window.posted[0].Part, c.source);
        EXPECT_EQ(window.posted[0].Other, c.host) << c.source->Name;
    }
    EXPECT_EQ(NextPageAddOf(Parts(board.get(), board.get())), TNextPageAdd::CopyShownPage);
}

TEST(NewBoardSize, ReadsTheLeadingNumbersOfTheListText) {
    const struct {
        const char* text;
        std::int32_t width, height;
    } cases[] = {
        {"0x0 (全画面)", 0, 0},
        {"640x480", 640, 480},
        {"1181x840 (横用紙)", 1181, 840},
        {"[サイズ入力] (ｶｽﾀﾑ)", 0, 0},
        {"1024x768 (ｶｽﾀﾑ設定)", 1024, 768},
        {"", 0, 0},
        {"x600", 0, 600},
    };
    for (const auto& c : cases) {
        std::int32_t w = -1, h = -1;
        ParseBoardSizeEntry(c.text, w, h);
        EXPECT_EQ(w, c.width) << c.text;
        EXPECT_EQ(h, c.height) << c.text;
    }
    EXPECT_EQ(NewBoardParameter(800, 600, "Qz"), "***** 800 600 Qz");
}

TEST(EditPanelPoint, StaysInTheWindowAndAButtonAwayFromItsEdgesOverAToolButton) {
    const struct {
        std::int32_t x, y;
        bool onButton;
        std::int32_t wantX, wantY;
    } cases[] = {
        {-5, 900, false, 0, 600}, {400, 300, false, 400, 300}, {10, 590, true, 50, 560},
        {795, 5, true, 750, 40},  {400, 300, true, 400, 300},
    };
    for (const auto& c : cases) {
        std::int32_t x = c.x, y = c.y;
        ClampPanelPoint(x, y, 800, 600, c.onButton, 50, 40);
        EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
    }
}

TEST(EditPanelTarget, FollowsTheOpenersKind) {
    TObj board(nullptr, "board", KindImage, 0);
    TObj* part = new TObj(&board, "part", KindImage, 0);
    TObj* selected = new TObj(&board, "selected", KindImage, 0);
    EXPECT_EQ(EditPanelTarget(5, part, &board, selected), part);
    EXPECT_EQ(EditPanelTarget(0, part, &board, selected), selected);
    EXPECT_EQ(EditPanelTarget(0, part, &board, nullptr), &board);
    EXPECT_EQ(EditPanelTarget(3, part, &board, selected), &board);
    EXPECT_EQ(EditPanelShownTarget(7, &board, selected), selected);
    EXPECT_EQ(EditPanelShownTarget(3, &board, selected), &board);
}

TEST(PageLimit, RefusesPageAddsAtAThousandPages) {
    for (const std::int32_t code : {115, 116, 117, 120}) {
        EXPECT_TRUE(PageLimitRefuses(code, 1000)) << code;
        EXPECT_TRUE(PageLimitRefuses(code, 1200)) << code;
        EXPECT_FALSE(PageLimitRefuses(code, 999)) << code;
    }
    EXPECT_FALSE(PageLimitRefuses(128, 1000));
    EXPECT_FALSE(PageLimitRefuses(126, 1000));
}

// The record-end face: every button leaves its code, the boxes are read back, and a standalone
// program's board cannot save or choose sound.
TEST(RecordEndPanel, LeavesThePressedCodeAndItsBoxes) {
    TQzExePanel3F panel;
    const struct {
        std::int32_t code;
        const char* caption;
    } buttons[] = {{5, "自動"},
                   {6, "ｸﾘｯｸ"},
                   {4, "残す"},
                   {8, "繰返し"},
                   {1, "動画"},
                   {3, "GIF"},
                   {2, "保存"},
                   {9, nullptr},
                   {7, nullptr},
                   {0, nullptr},
                   {-1, "ｷｬﾝｾﾙ(保存しない)"}};
    for (const auto& b : buttons) {
        panel.ResetState();
        panel.PanelMode = TQzExePanel3F::RecordEndMode;
        panel.Caption = "記録終了 - 2ﾍﾟｰｼﾞ 約 5 秒";
        QAbstractButton* button = panel.RecordEndButton(b.code);
        ASSERT_NE(button, nullptr) << b.code;
        if (b.caption) {
            EXPECT_EQ(button->text().toStdString(), b.caption);
        }
        QTimer::singleShot(0, &panel, [&] {
            EXPECT_TRUE(panel.UseRecSoundCBox->isVisible());
            EXPECT_FALSE(panel.Button(DragBitBtnNew)->isVisible()) << "the add/replace face shows too";
            panel.AdjustTimeForLoopPlayCBox->setChecked(true);
            button->click();
        });
        panel.exec();
        EXPECT_EQ(panel.ResultCode, b.code);
        EXPECT_EQ(panel.windowTitle().toStdString(), "記録終了 - 2ﾍﾟｰｼﾞ 約 5 秒");
    }
    EXPECT_TRUE(panel.AdjustTimeForLoopPlayCBox->isChecked());

    StandaloneProgramMode = true;
    panel.ResetState();
    panel.PanelMode = TQzExePanel3F::RecordEndMode;
    QTimer::singleShot(0, &panel, [&] {
        for (const std::int32_t code : {0, 1, 2, 3})
            EXPECT_FALSE(panel.RecordEndButton(code)->isEnabled()) << code;
        EXPECT_TRUE(panel.RecordEndButton(6)->isEnabled());
        EXPECT_FALSE(panel.UseRecSoundCBox->isEnabled());
        panel.RecordEndButton(-1)->click();
    });
    panel.exec();
    StandaloneProgramMode = false;
    EXPECT_EQ(panel.ResultCode, -1);
}

// The new-board face offers the settings dialog's sizes, its first entry chosen, and leaves the
// chosen one; the last entry asks for a size; cancelling leaves none.
TEST(NewBoardPanel, OffersTheSettingsSizesAndLeavesTheChosenOne) {
    // The size dialog as the person fills it in.
    struct TypedSize : TBoardToolDialogsNone {
        bool AskPartBounds(TObj&, std::intptr_t, IntRect& rect) override {
            rect = {0, 0, 777, 555};
            return true;
        }
    } typed;
    platform::SlotOf<TBoardToolDialogs>().installed = &typed;
    TQzExeDM engine;
    TObj board(nullptr, "R", KindControl, 0);
    board.Width = 640;
    board.Height = 480;
    engine.Board = &board;
    engine.Settings.BoardSizeW = 800;
    engine.Settings.BoardSizeH = 600;
    QzExeDM = &engine;
    const std::vector<TMonitorSize> monitors = ScreenMonitorSizes();
    ASSERT_FALSE(monitors.empty());
    const auto fixed = static_cast<int>(monitors.size());

    const struct {
        bool ok, custom;
        std::int32_t width, height;
    } cases[] = {{true, false, 800, 600}, {true, true, 777, 555}, {false, false, 0, 0}};
    TQzExePanel3F panel;
    for (const auto& c : cases) {
        panel.ResetState();
        panel.PanelMode = TQzExePanel3F::NewBoardMode;
        QTimer::singleShot(0, &panel, [&] {
            EXPECT_EQ(panel.windowTitle().toStdString(), "新規 - 新しいボードを作成");
            ASSERT_EQ(panel.QzSizeCBox->count(), fixed + 17);
            EXPECT_EQ(panel.QzSizeCBox->currentText().toStdString(), MonitorSizeEntry(monitors[0]));
            EXPECT_EQ(panel.QzSizeCBox->itemText(fixed + 2).toStdString(), "800x600");
            if (c.custom) {
                const int last = panel.QzSizeCBox->count() - 1;
                panel.QzSizeCBox->setCurrentIndex(last);
                panel.QzSizeCBoxSelect();
                EXPECT_EQ(panel.QzSizeCBox->itemText(last).toStdString(), "777x555 (ｶｽﾀﾑ設定)");
                EXPECT_EQ(panel.QzSizeCBox->currentIndex(), last);
            } else {
                panel.QzSizeCBox->setCurrentIndex(fixed + 2);
            }
            panel.ClearAllPageCBox->setChecked(true);
            if (c.ok)
                panel.ChangeNewQzOKBtn->click();
            else
                panel.reject();
        });
        panel.exec();
        EXPECT_EQ(panel.NewBoardAccepted, c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(panel.NewBoardWidth, c.width);
        EXPECT_EQ(panel.NewBoardHeight, c.height);
        EXPECT_TRUE(panel.ClearAllPageCBox->isChecked());
    }
    QzExeDM = nullptr;
    platform::SlotOf<TBoardToolDialogs>().installed = nullptr;
}

}  // namespace edit_panel_test
}  // namespace tallisk
