/*
 * Exercises the progress dialog from start to end through fake forms, a fake clock and a fake
 * message pump. BeginProgress with a title starts a task, UpdateProgress changes text and bar and
 * decides whether the dialog appears, and BeginProgress with an empty title or EndProgressFor
 * finishes it. The return value of an update is the cancel state, not success. Time stands still
 * unless a test moves it, so the delays are checked to the millisecond.
 */
#include <gtest/gtest.h>

#include "FakeForms.h"
#include "common/Globals.h"
#include "common/MsgBox.h"

namespace tallisk {
namespace {

using test::FakeForms;

// Moves the fake clock forward without sleeping; the progress code sees the new time at its next
// call.
void Advance(FakeForms& forms, int ms) { forms.ui.clock.SetMsOfDay(forms.ui.clock.MsOfDay() + ms); }

TEST(Progress, ShowsOnlyAfter1000Ms) {
    FakeForms forms;
    Advance(forms, 1);  // an odd time: the stored start (bit 0 set) is exact
    BeginProgress("読み込み", false);
    EXPECT_TRUE(IsProgressRunning());
    EXPECT_FALSE(UpdateProgress("ページ 1", 10));
    // 999 ms after the start the dialog is still hidden; one more millisecond makes 1000 and the
    // next update shows it. Passing time alone shows nothing, as the decision is taken inside an
    // update.
    Advance(forms, 999);
    UpdateProgress("ページ 2", 20);
    EXPECT_FALSE(forms.dialog.visible);
    EXPECT_EQ(forms.dialog.bar, -1);  // the bar is not touched before the dialog shows
    EXPECT_EQ(forms.dialog.label, "ページ 2");
    Advance(forms, 1);
    UpdateProgress("ページ 3", 30);
    EXPECT_TRUE(forms.dialog.visible);
    EXPECT_TRUE(IsProgressShown());
    EXPECT_EQ(forms.dialog.Title(), "読み込み");
    EXPECT_EQ(forms.dialog.bar, 30);
    EXPECT_EQ(forms.dialog.height, 120);
    EXPECT_FALSE(forms.dialog.cancelVisible);
    // Without a cancel button the dialog itself takes the mouse capture.
    EXPECT_EQ(forms.capture, forms.dialog.Handle());
}

TEST(Progress, AFastOperationNeverShowsTheDialog) {
    FakeForms forms;
    BeginProgress("保存", true);
    // Eleven updates 9 ms apart end at 99 ms, far below the 1000 ms limit.
    for (int i = 0; i <= 100; i += 10) {
        Advance(forms, 9);
        EXPECT_FALSE(UpdateProgress("", i));
    }
    BeginProgress("", false);
    EXPECT_EQ(forms.dialog.shows, 0);
    EXPECT_FALSE(IsProgressRunning());
}

// The minus sign is a request to show without waiting, so no time passes here. An empty text puts
// the standard waiting message in the label.
TEST(Progress, ANegativePositionShowsAtOnceWithItsMagnitude) {
    FakeForms forms;
    BeginProgress("変換", false);
    UpdateProgress("", -40);
    EXPECT_TRUE(forms.dialog.visible);
    EXPECT_EQ(forms.dialog.bar, 40);
    EXPECT_EQ(forms.dialog.label, "しばらくお待ち下さい。");
}

TEST(Progress, NotShownWhileTheApplicationIsInactiveButTextAndBarStillChange) {
    FakeForms forms;
    forms.active = false;
    BeginProgress("書き出し", false);
    Advance(forms, 5000);
    // 5000 ms and a negative position would both show the dialog, yet the inactive application
    // holds it back. The later update with a plain 60 succeeds because the start time still
    // counts.
    UpdateProgress("途中", -55);
    EXPECT_FALSE(forms.dialog.visible);
    EXPECT_EQ(forms.dialog.label, "途中");
    EXPECT_EQ(forms.dialog.bar, 55);
    forms.active = true;
    UpdateProgress("続き", 60);
    EXPECT_TRUE(forms.dialog.visible);
}

TEST(Progress, WithoutATaskReturnsTheCancelStateAndTouchesNothing) {
    FakeForms forms;
    forms.dialog.label = "前";
    forms.dialog.bar = 7;
    EXPECT_FALSE(UpdateProgress("後", -50));
    EXPECT_EQ(forms.dialog.label, "前");
    EXPECT_EQ(forms.dialog.bar, 7);
    EXPECT_FALSE(forms.dialog.visible);
    // A dialog left up with a pressed cancel button still reports the press.
    forms.dialog.visible = forms.dialog.cancelVisible = true;
    // The cancel state is read from the dialog: a visible cancel button that is disabled counts as
    // pressed, even with no task running.
    forms.dialog.cancelEnabled = false;
    EXPECT_TRUE(UpdateProgress("", 0));
    forms.dialog.visible = false;
}

TEST(Progress, CancelButtonIsOfferedAndItsPressIsReported) {
    FakeForms forms;
    // DisplayPercent is a global, so it is put back at the end for the tests that follow. At 150
    // the height with a cancel button is 150 × 142 / 100 = 213.
    DisplayPercent = 150;
    // The main window holds the capture beforehand, which shows that the dialog takes it over and
    // hands it to the cancel button.
    forms.capture = &forms.mainWindow;
    BeginProgress("書き出し", true);
    EXPECT_FALSE(UpdateProgress("1", -1));
    EXPECT_TRUE(forms.dialog.cancelVisible);
    EXPECT_TRUE(forms.dialog.cancelEnabled);
    EXPECT_EQ(forms.dialog.height, 150 * 142 / 100);
    EXPECT_EQ(forms.screenCursor, crAppStart);
    EXPECT_EQ(forms.capture, forms.dialog.CancelButton());
    const int pumps = forms.ui.pump.Calls();
    EXPECT_FALSE(UpdateProgress("2", 2));
    EXPECT_EQ(forms.ui.pump.Calls(), pumps + 1);  // lets a click on the button arrive
    forms.dialog.PressCancel();
    // The press stays reported on later updates, so a caller that misses one return value still
    // learns of it.
    EXPECT_TRUE(UpdateProgress("3", 3));
    EXPECT_TRUE(UpdateProgress("4", 4));
    DisplayPercent = 100;
}

TEST(Progress, ASecondStartKeepsTheFirstStartTime) {
    FakeForms forms;
    BeginProgress("一", false);
    Advance(forms, 600);
    BeginProgress("二", true);
    // 600 + 401 is 1001 ms after the first start but 401 after the second. The extra millisecond
    // is needed because an even start time is stored one higher when bit 0 is set.
    Advance(forms, 401);
    UpdateProgress("", 1);
    EXPECT_TRUE(forms.dialog.visible);
    EXPECT_EQ(forms.dialog.Title(), "二");
    BeginProgress("三", false);
    EXPECT_EQ(forms.dialog.Title(), "三");
}

TEST(Progress, ShownOnceItComesBackAtOnceAfterAMessageBoxHidIt) {
    FakeForms forms;
    BeginProgress("保存", false);
    Advance(forms, 1001);
    UpdateProgress("", 5);
    ASSERT_TRUE(forms.dialog.visible);
    forms.dialog.Hide();  // as a box does before a re-show is due
    UpdateProgress("", 6);
    EXPECT_TRUE(forms.dialog.visible);
}

// Being minimised outranks the negative position that would otherwise show the dialog at once.
TEST(Progress, ARunningTaskStaysHiddenWhileTheMainFormIsMinimised) {
    FakeForms forms;
    forms.minimized = true;
    BeginProgress("保存", false);
    UpdateProgress("", -5);
    EXPECT_FALSE(forms.dialog.visible);
}

TEST(Progress, TextRepaintsAtMostEvery200Ms) {
    FakeForms forms;
    BeginProgress("保存", false);
    UpdateProgress("a", -1);
    EXPECT_EQ(forms.dialog.labelRepaints, 1);
    // The label takes "b" at once, but its repaint waits: 100 ms after the first one is too early,
    // 100 + 101 = 201 ms is late enough.
    Advance(forms, 100);
    UpdateProgress("b", 1);
    EXPECT_EQ(forms.dialog.labelRepaints, 1);
    EXPECT_EQ(forms.dialog.label, "b");
    Advance(forms, 101);
    UpdateProgress("c", 2);
    EXPECT_EQ(forms.dialog.labelRepaints, 2);
    UpdateProgress("c", 3);  // same text: nothing to repaint
    EXPECT_EQ(forms.dialog.labelRepaints, 2);
}

TEST(Progress, QuietUpdatesNeitherShowNorPump) {
    FakeForms forms;
    BeginProgress("書き込み", false);
    // Both the long wait and the negative position would show the dialog in a normal update; the
    // quiet one merely sets and repaints.
    Advance(forms, 5000);
    const int pumps = forms.ui.pump.Calls();
    UpdateProgressQuiet("", -70);
    EXPECT_FALSE(forms.dialog.visible);
    EXPECT_EQ(forms.dialog.bar, 70);
    EXPECT_EQ(forms.dialog.label, "しばらくお待ち下さい。");
    EXPECT_EQ(forms.dialog.barRepaints, 1);
    EXPECT_EQ(forms.ui.pump.Calls(), pumps);
    // While the pump is suppressed, UpdateProgress takes the quiet path.
    SuppressMessagePump();
    EXPECT_FALSE(UpdateProgress("抑止中", -80));
    EXPECT_FALSE(forms.dialog.visible);
    EXPECT_EQ(forms.dialog.bar, 80);
    // The suppression is not tied to the forms object, so it has to be lifted before the test
    // ends.
    ResumeMessagePump();
}

TEST(Progress, EndingHidesReleasesAndReshowsTheMainWindow) {
    FakeForms forms;
    forms.mainEnabled = false;
    // The dialog holds the capture and the main window is disabled, so the checks below prove that
    // ending undoes both.
    forms.capture = &forms.dialog;
    BeginProgress("保存", false);
    UpdateProgress("", -1);
    BeginProgress("", false);
    EXPECT_FALSE(forms.dialog.visible);
    EXPECT_EQ(forms.capture, nullptr);
    EXPECT_TRUE(forms.mainEnabled);
    EXPECT_EQ(forms.mainRepaints, 1);
    EXPECT_EQ(forms.shownForms, std::vector<FormHandle>{forms.mainForm});
}

TEST(Progress, EndProgressForChoosesWhetherTheMainWindowComesBack) {
    FakeForms forms;
    int otherForm = 0;
    // The active form is set against the flag both times: true brings the main form back although
    // another is active, and false leaves it alone although it was active.
    forms.activeForm = &otherForm;
    BeginProgress("保存", false);
    UpdateProgress("", -1);
    EndProgressFor(true);
    EXPECT_EQ(forms.shownForms, std::vector<FormHandle>{forms.mainForm});

    forms.shownForms.clear();
    forms.activeForm = forms.mainForm;
    BeginProgress("保存", false);
    UpdateProgress("", -1);
    EndProgressFor(false);
    EXPECT_TRUE(forms.shownForms.empty());
}

TEST(Progress, EndingATaskThatWasNeverShownOnlyClearsTheState) {
    FakeForms forms;
    BeginProgress("保存", false);
    BeginProgress("", false);
    EXPECT_TRUE(forms.shownForms.empty());
    // Hide is not called for a dialog that never appeared, and no form is brought forward.
    EXPECT_EQ(forms.dialog.hides, 0);
    EXPECT_FALSE(IsProgressRunning());
}

}  // namespace
}  // namespace tallisk
