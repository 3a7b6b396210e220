// The animation settings window on a small running board: typed waits, the loop count, page
// times by selection and in total, deletes that keep the last page, and typing that only counts
// when it was typed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "common/Globals.h"
#include "editors/AnimEdit.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/RunNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {
namespace anim_window_test {

// sendEvent hands both events to the target itself and returns once they are handled, so a check
// can follow at once. The target gets the key whether or not it has the focus.
void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Replaces an edit's text the way a person does: select all, then type.
void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    // The key code stays 0 because a line edit inserts the event's text, not its key. The first
    // character replaces the selection. Going through key events marks the edit as modified, which
    // setText would not do, and the window tells typed text from shown text. An empty string sends
    // no key and leaves the old text in place.
    for (QChar c : text) PressKey(edit, 0, Qt::NoModifier, QString(c));
}

// Keeps no undo data, only counts: the tests compare how often an edit was recorded, announced and
// closed as a step.
class StepHub final : public TChangeHubNone {
public:
    bool Exists() override { return true; }
    void RecordObjInfoUndo(TObj& /*part*/, TObj* /*source*/) override { ++recorded; }
    void NotifyObjInfoChanged(TObj& /*part*/, TObj* /*source*/) override { ++notified; }
    void EndUndoStep() override { ++steps; }
    int recorded = 0, notified = 0, steps = 0;
};

class AnimWindowTest : public ::testing::Test {
protected:
    AnimWindowTest() {
        // The hub is in its slot before the first part is made and leaves it after the board is
        // gone, so no part of the board lives without it.
        platform::SlotOf<TChangeHub>().installed = &hub;
        board = std::make_unique<TObj>(nullptr, "Board", KindControl, -1);
        // The parent owns its children, so this plain pointer is good only as long as the board
        // is.
        part = new TObj(board.get(), "clock", KindImage, -1);
        engine = std::make_unique<TSimMainF>();
        engine->Root = board.get();
        BoardRunning = 1;
        window = std::make_unique<TAnimEditF>(nullptr);
    }
    ~AnimWindowTest() override {
        // Taken down against the order of use: the window points at a part and the engine at the
        // board as its root, so both go before the board. BoardRunning is a global and would
        // otherwise stay set for the next test.
        window.reset();
        BoardRunning = 0;
        engine.reset();
        board.reset();
        platform::SlotOf<TChangeHub>().installed = nullptr;
    }
    // Gives the part one time per page, in milliseconds. Pages are only added, so the list should
    // be no shorter than the pages the part already has.
    void Pages(TObj& p, std::vector<std::int32_t> times) {
        while (p.PageCount() < static_cast<std::int32_t>(times.size()))
            p.InsertPage(p.PageCount(), "", p.NewPageId());
        p.PageTimes = std::move(times);
        // With the default at zero, a default seen later can only come from the edit under test.
        p.Settings.SetDefaultPageTime(0);
    }
    void Open(TObj& p) {
        window->ShowForPart(p);
        QApplication::processEvents();
    }

    StepHub hub;
    std::unique_ptr<TObj> board;
    TObj* part = nullptr;
    std::unique_ptr<TSimMainF> engine;
    std::unique_ptr<TAnimEditF> window;
};

TEST_F(AnimWindowTest, WaitsAreTypedOrSteppedAsUndoSteps) {
    Open(*part);
    EXPECT_EQ(window->windowTitle(), "ｱﾆﾒｰｼｮﾝ設定 - clock");
    TypeInto(window->WaitEdit(1), "75");
    // No Enter is sent, so typing alone applies the wait. 75 seconds would be 75000 ms and is held
    // at 60000.
    EXPECT_EQ(part->Settings.AnimMaxWait(), 60000);
    // How many steps the typing makes is left open; each recording must be closed by one step.
    EXPECT_EQ(hub.steps, hub.recorded);

    part->Settings.SetAnimMinWait(125);
    // The wait was set on the part directly, so the window has to be told to show it again. 125 ms
    // appears in seconds, padded to seven places.
    window->RefreshShown(true);
    EXPECT_EQ(window->WaitEdit(0)->text(), "  0.125");
    const int before = hub.steps;
    PressKey(window->WaitEdit(0), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(part->Settings.AnimMinWait(), 140);
    EXPECT_EQ(hub.steps, before + 1);
}

TEST_F(AnimWindowTest, ATypedLoopCountAboveFifteenGetsItsOwnItem) {
    Open(*part);
    QComboBox* loop = window->LoopCountBox();
    TypeInto(loop->lineEdit(), "20");
    // The list has the focus and hands its keys on to its edit.
    PressKey(loop, Qt::Key_Return);
    EXPECT_EQ(part->Settings.AnimCount(), 20);
    // The sixteen listed items take indexes 0 to 15 and 20 is not among them, so a seventeenth is
    // appended at index 16 and chosen.
    ASSERT_EQ(loop->count(), 17);
    EXPECT_EQ(loop->itemText(16), "20回");
    EXPECT_EQ(loop->currentIndex(), 16);
    // Back to a listed count: the extra item goes.
    loop->setCurrentIndex(3);
    // setCurrentIndex does not send activated, which Qt keeps for a choice by the user, so the
    // test sends it itself.
    emit loop->activated(3);
    EXPECT_EQ(part->Settings.AnimCount(), 3);
    EXPECT_EQ(loop->count(), 16);
}

TEST_F(AnimWindowTest, SelectedPagesShareATypedTimeByTheirRatio) {
    Pages(*part, {1000, 3000, 500});
    Open(*part);
    ASSERT_EQ(window->PageGrid()->rowCount(), 3);
    EXPECT_EQ(window->PageGrid()->item(1, 1)->text(), "   3.000");
    window->SelectPages(0, 1);
    window->UpdateSelectedTime(true);
    // The edit shows the sum of the selected pages: 1000 + 3000 ms is 4.000 seconds.
    EXPECT_EQ(window->PageTimeEdit()->text(), "   4.000");
    TypeInto(window->PageTimeEdit(), "8");
    PressKey(window->PageTimeEdit(), Qt::Key_Return);
    // Eight seconds over four is a factor of 2, so 1000 becomes 2000 and 3000 becomes 6000. The
    // third page is not selected and keeps its 500, which makes the total 8.5 seconds. Both pages
    // change under one recording.
    EXPECT_EQ(*part->PageTimes, (std::vector<std::int32_t>{2000, 6000, 500}));
    EXPECT_EQ(hub.recorded, 1);
    EXPECT_EQ(hub.steps, 1);
    EXPECT_EQ(window->TotalTimeEdit()->text(), "   8.500");
}

TEST_F(AnimWindowTest, TheTotalGrowsRunningPagesAndLeavesStops) {
    Pages(*part, {1000, 2000, -1000});
    Open(*part);
    EXPECT_EQ(window->PageGrid()->item(2, 1)->text(), " -1:停止");
    TypeInto(window->TotalTimeEdit(), "6");
    PressKey(window->TotalTimeEdit(), Qt::Key_Return);
    // A negative time is a stop and is neither counted nor scaled. The running pages add up to
    // 3000 ms, so a total of 6 seconds doubles each of them and -1000 stays.
    EXPECT_EQ(*part->PageTimes, (std::vector<std::int32_t>{2000, 4000, -1000}));

    // Shift+Up with every page selected sets them all: the list goes, the default carries it.
    window->SelectPages(0, 2);
    window->UpdateSelectedTime(true);
    TypeInto(window->PageTimeEdit(), "0.25");
    PressKey(window->PageTimeEdit(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_FALSE(part->PageTimes);
    // Shift+Up takes the typed 0.25 seconds to a full second, and the page that stopped gets it
    // too.
    EXPECT_EQ(part->Settings.DefaultPageTime(), 1000);
}

TEST_F(AnimWindowTest, LeavingAnEditAppliesOnlyWhatWasTyped) {
    Pages(*part, {60995, 1000});
    Open(*part);
    // The text is rounded to hundredths, so 60995 ms reads as 61.00 seconds. Applying it unasked
    // would store 61000, which is why this odd value shows whether leaving an edit writes
    // anything.
    EXPECT_EQ(window->PageTimeEdit()->text(), " 1'01.00");
    window->PageTimeEdit()->setFocus();
    window->PageGrid()->setFocus();
    window->WaitEdit(0)->setFocus();
    window->TotalTimeEdit()->setFocus();
    window->PageGrid()->setFocus();
    EXPECT_EQ(*part->PageTimes, (std::vector<std::int32_t>{60995, 1000}));
    EXPECT_EQ(hub.recorded, 0);
}

TEST_F(AnimWindowTest, DeletingEveryPageKeepsTheLast) {
    Pages(*part, {1000, 2000, 3000});
    // Mode 1 is the click to the next page, and it has to go when only one page is left.
    part->Settings.MouseByte() = 1;
    Open(*part);
    window->SelectPages(0, 2);
    window->DeleteSelectedPages();
    EXPECT_EQ(part->PageCount(), 1);
    // With one page left there is no next page to click to.
    EXPECT_EQ(part->GetMouseMode(), 0);
    EXPECT_FALSE(window->DeletePageButton()->isEnabled());
    EXPECT_EQ(window->PageGrid()->rowCount(), 1);
}

TEST_F(AnimWindowTest, APartOutsideTheBoardKeepsItsWaitsAndRecordsNothing) {
    // This part has no parent, so it is not in the tree under the engine's root.
    TObj outside(nullptr, "other", KindImage, -1);
    Open(outside);
    outside.Settings.SetAnimMinWait(500);
    TypeInto(window->WaitEdit(0), "3");
    EXPECT_EQ(outside.Settings.AnimMinWait(), 500);
    window->StartAnimBox()->click();
    // Only the waits are held back: the tick reaches the part, though nothing is recorded for
    // undo.
    EXPECT_EQ(outside.Settings.DispAnim(), 1);
    EXPECT_EQ(hub.recorded, 0);
    // The part is a local and dies before the fixture takes the window down, so the window must
    // let go of it here.
    window->ForgetPart(outside);
    EXPECT_EQ(window->GetObj(), nullptr);
}

TEST_F(AnimWindowTest, PerPageEffectsChangeOnlyTheCurrentPage) {
    Pages(*part, {1000, 1000, 1000});
    // Page 1 is made current before the window opens; it is the page the effect box then writes
    // to.
    part->SetPagePos(1);
    Open(*part);
    const std::int32_t first = part->GetPageAnimEffect(0);
    window->PerPageEffectBox()->click();
    window->EffectBox()->setCurrentIndex(2);
    emit window->EffectBox()->activated(2);
    ASSERT_TRUE(part->PageEffects);
    // The effect is in bits 16 to 23 of a page's word, and item 2 of the box stores 2 there. Page
    // 0 must still hold the word read before the box was ticked.
    EXPECT_EQ(((*part->PageEffects)[1] >> 16) & 0xFF, 2);
    EXPECT_EQ((*part->PageEffects)[0], first);
    EXPECT_TRUE(window->PerPageEffectBox()->isChecked());
    // Unticked: the current page's word goes to every page.
    window->PerPageEffectBox()->click();
    for (std::int32_t word : *part->PageEffects) EXPECT_EQ((word >> 16) & 0xFF, 2);
}

TEST_F(AnimWindowTest, AControlPartShowsItsRunSettingsDisabled) {
    TObj* button = new TObj(board.get(), "knob", KindControl, -1);
    button->Settings.SetMouseJumpPage(-9);
    Open(*button);
    EXPECT_FALSE(window->StartAnimBox()->isEnabled());
    EXPECT_FALSE(window->LoopCountBox()->isEnabled());
    EXPECT_FALSE(window->WaitEdit(0)->isEnabled());
    // A stored jump page of -9 has no number of its own in the box and is shown by the -7 item.
    EXPECT_EQ(window->JumpPageBox()->currentText(), "-7:ｸﾘｯｸで移動しない");
}

}  // namespace anim_window_test
}  // namespace tallisk
