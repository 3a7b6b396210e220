/*
 * Tests message boxes, tracked modal dialogs, the nested wait cursor, the guarded message pump and
 * the periodic service calls made during long work. Each test creates a FakeForms, which also
 * installs headless boxes, pump, timers and clock and resets the shared state. Calls go through
 * the public functions, and the checks read what reached the fakes. Where a test must look inside
 * a call, it installs its own service for a while and then puts the headless ones back.
 */
#include <gtest/gtest.h>

#include "FakeForms.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/Placement.h"
#include "platform/headless/HeadlessScreen.h"

namespace tallisk {
namespace {

using platform::MessageKind;
using test::FakeForms;

struct BoxCase {
    const char* name;
    // A plain function pointer, which the lambdas in the table can convert to because they capture
    // nothing. Boxes without a result return 0, and boolean answers are turned into int.
    int (*show)(const std::string&);
    MessageKind kind;
    const char* title;
    std::vector<std::string> labels;
    std::vector<int> results;
    int defaultResult;
    // The result given when the box is dismissed with Escape. With Cancel present it is 2, with
    // Yes and No it is 7, and a box with a single OK gives 1.
    int escapeResult;
};

// Built on the first call and kept, so the reference stays valid for the whole run.
const std::vector<BoxCase>& Cases() {
    static const std::vector<BoxCase> cases = {
        {"error",
         [](const std::string& t) {
             ShowErrorBox(t);
             return 0;
         },
         MessageKind::Error,
         "エラー",
         {"OK"},
         {1},
         1,
         1},
        {"info",
         [](const std::string& t) {
             ShowInfoBox(t);
             return 0;
         },
         MessageKind::Information,
         "情報",
         {"OK"},
         {1},
         1,
         1},
        {"warning",
         [](const std::string& t) {
             ShowWarningBox(t);
             return 0;
         },
         MessageKind::Warning,
         "警告",
         {"OK"},
         {1},
         1,
         1},
        {"notice",
         [](const std::string& t) { return int(ShowNoticeBox(t)); },
         MessageKind::Confirmation,
         "確認",
         {"OK"},
         {1},
         1,
         1},
        {"yesno",
         [](const std::string& t) { return int(AskYesNo(t)); },
         MessageKind::Confirmation,
         "確認",
         {"はい(&Y)", "いいえ(&N)"},
         {6, 7},
         6,
         7},
        {"okcancel",
         [](const std::string& t) { return int(AskOkCancel(t)); },
         MessageKind::Confirmation,
         "確認",
         {"OK", "キャンセル"},
         {1, 2},
         1,
         2},
        {"yescancel",
         [](const std::string& t) { return int(AskYesCancel(t)); },
         MessageKind::Confirmation,
         "確認",
         {"はい(&Y)", "キャンセル"},
         {6, 2},
         6,
         2},
        {"yesnocancel",
         [](const std::string& t) { return AskYesNoCancel(t); },
         MessageKind::Confirmation,
         "確認",
         {"はい(&Y)", "いいえ(&N)", "キャンセル"},
         {6, 7, 2},
         6,
         2},
        {"yesnoall",
         [](const std::string& t) { return AskYesNoAll(t); },
         MessageKind::Confirmation,
         "確認",
         {"はい(&Y)", "いいえ(&N)", "すべてはい(&A)"},
         {6, 7, 10},
         6,
         7},
    };
    return cases;
}

TEST(MessageBoxes, TitlesButtonsDefaultsAndEscape) {
    for (const BoxCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A new fake per case empties the record of shown boxes, which is why exactly one is
        // expected.
        FakeForms forms;
        c.show("本文\r二行目");
        ASSERT_EQ(forms.ui.boxes.Shown().size(), 1u);
        const auto& request = forms.ui.boxes.Shown()[0];
        EXPECT_EQ(request.kind, c.kind);
        EXPECT_EQ(request.title, c.title);
        // The carriage return reaches the service unchanged; the box functions do not convert line
        // ends.
        EXPECT_EQ(request.text, "本文\r二行目");
        std::vector<std::string> labels;
        std::vector<int> results;
        for (const auto& b : request.buttons) labels.push_back(b.label), results.push_back(b.result);
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(request.defaultResult, c.defaultResult);
        EXPECT_EQ(request.escapeResult, c.escapeResult);
        // The fake starts with 99 here, so this shows that the box really reset the screen cursor.
        EXPECT_EQ(forms.screenCursor, crDefault);
    }
}

// Every box opens where dialogs open: centred on the pointer on the main window's monitor, moved
// clear of another program's small topmost window and kept inside the work area.
TEST(MessageBoxes, OpenWhereEveryDialogOpens) {
    platform::ScopedHeadlessScreen headless;
    // The work area is 40 pixels shorter than the monitor, so the corner case can tell which of
    // the two limits the box.
    const ScreenRect work{0, 0, 1920, 1040};
    headless.screen.monitors = {{{0, 0, 1920, 1080}, work}};
    struct Case {
        ScreenPoint cursor;
        int width, height;
        std::vector<platform::TopmostWindow> topmost;
        ScreenPoint expected;
    };
    // Centring gives 500 - 150 = 350 and 400 - 100 = 300. In the corner the box stops 8 pixels
    // inside the work area: 1920 - 300 - 8 = 1612 and 1040 - 200 - 8 = 832. In the last case its
    // bottom, 368 + 100 = 468, lies above the topmost window's top at 480.
    const Case cases[] = {
        {{500, 400}, 300, 200, {}, {350, 300}},     // centred on the pointer
        {{1919, 1039}, 300, 200, {}, {1612, 832}},  // inside the bottom-right corner
        {{960, 520}, 200, 100, {{7, "ﾂｰﾙ", {900, 480, 1000, 560}}}, {800, 368}},  // clear of a topmost window
    };
    for (const Case& c : cases) {
        FakeForms forms;
        headless.screen.cursor = c.cursor;
        headless.screen.topmost = c.topmost;
        ShowErrorBox("失敗");
        ASSERT_EQ(forms.ui.boxes.Shown().size(), 1u);
        const auto& place = forms.ui.boxes.Shown()[0].place;
        // The request carries a function instead of a position, because the size of the box is not
        // known until the window system has laid it out.
        ASSERT_TRUE(place) << "the box is left to the window system";
        const auto [left, top] = place(c.width, c.height);
        EXPECT_EQ((ScreenPoint{left, top}), c.expected);
    }
}

TEST(MessageBoxes, ResultsFollowTheChosenButton) {
    FakeForms forms;
    auto& boxes = forms.ui.boxes;
    // Answers are queued and used up in order, one per box, so they must be lined up before the
    // calls they belong to.
    boxes.Answer(6), boxes.Answer(7);
    EXPECT_TRUE(AskYesNo("a"));
    EXPECT_FALSE(AskYesNo("b"));
    boxes.Answer(2);
    EXPECT_FALSE(AskOkCancel("c"));
    boxes.Answer(1);
    EXPECT_TRUE(AskOkCancel("d"));
    boxes.Answer(2);
    EXPECT_FALSE(AskYesCancel("e"));
    // The three-button question returns the raw button number and not a boolean, so that No (7)
    // and Cancel (2) can be told apart.
    boxes.Answer(7), boxes.Answer(2), boxes.Answer(6);
    EXPECT_EQ(AskYesNoCancel("f"), 7);
    EXPECT_EQ(AskYesNoCancel("g"), 2);
    EXPECT_EQ(AskYesNoCancel("h"), 6);
    boxes.Answer(10);
    EXPECT_EQ(AskYesNoAll("i"), 10);
    boxes.Answer(2);  // closed some other way: a notice is still true
    EXPECT_TRUE(ShowNoticeBox("j"));
}

TEST(MessageBoxes, HideAVisibleProgressDialogForTheirLifetime) {
    FakeForms forms;
    BeginProgress("保存", false);
    // Beginning the task does not show the dialog yet; this update does, as the assertion below
    // makes sure.
    UpdateProgress("", -10);
    ASSERT_TRUE(forms.dialog.visible);
    // Stands in for the box service to look at the dialog at the moment a box is up, which cannot
    // be seen from outside the call.
    struct Watch final : platform::MessageBoxService {
        test::FakeProgressDialog* dialog;
        // Starts as true, so the test also fails if the box is never shown.
        bool visibleDuringBox = true;
        int Show(const platform::MessageBoxRequest&) override {
            visibleDuringBox = dialog->visible;
            return platform::mrOk;
        }
    } watch;
    watch.dialog = &forms.dialog;
    // Replaces just the boxes; pump and timers stay the headless ones.
    platform::InstallUi({&watch, &forms.ui.pump, &forms.ui.timers});
    ShowErrorBox("失敗");
    EXPECT_FALSE(watch.visibleDuringBox);
    EXPECT_TRUE(forms.dialog.visible);
    // The headless boxes go back in before watch is destroyed, since it is a local object and the
    // installed pointer would outlive it.
    platform::InstallUi({&forms.ui.boxes, &forms.ui.pump, &forms.ui.timers});
}

TEST(MessageBoxes, LeaveAStartedButHiddenProgressDialogHidden) {
    FakeForms forms;
    BeginProgress("保存", false);
    ShowInfoBox("情報");
    EXPECT_FALSE(forms.dialog.visible);
    // Checking the count as well as the state rules out a dialog that was shown briefly and hidden
    // again.
    EXPECT_EQ(forms.dialog.shows, 0);
}

TEST(MessageBoxes, WorkBeforeTheProgressDialogExists) {
    FakeForms forms;
    // Progress() now gives null, so the box and progress code have to cope without a dialog to
    // hide or update.
    forms.dialogExists = false;
    BeginProgress("起動", false);
    EXPECT_FALSE(IsProgressShown());
    ShowWarningBox("早い");
    EXPECT_EQ(forms.ui.boxes.Shown().size(), 1u);
}

TEST(ModalShowing, RecordsTheDialogWhileItIsUpAndRestoresTheRecord) {
    FakeForms forms;
    // Just the addresses matter; they serve as two distinct form handles.
    int outer = 0, dialog = 0;
    forms.openModal = &outer;
    forms.modalResult = 2;
    EXPECT_EQ(ShowModalTracked(&dialog), 2);
    // Seen from inside the call, the record already names the new dialog. Afterwards it must name
    // the outer one again and not be cleared, so nested dialogs work.
    EXPECT_EQ(forms.modalSeen, &dialog);
    EXPECT_EQ(forms.shownModal, &dialog);
    EXPECT_EQ(forms.openModal, &outer);
}

TEST(WaitCursor, NestsAndRestoresOnlyAtTheOutermostOff) {
    FakeForms forms;
    int control = 0;
    forms.controlCursor = 1005;
    // The level goes 1, 2, 1, 0 over the four calls. The old cursor, 1005, is saved at the first
    // and restored at the last; saving it again at the second would store the hourglass.
    SetWaitCursor(&control, true);
    EXPECT_EQ(forms.controlCursor, crHourGlass);
    EXPECT_EQ(forms.currentCursor, crHourGlass);
    EXPECT_EQ(forms.capture, &control);
    SetWaitCursor(&control, true);
    SetWaitCursor(&control, false);
    EXPECT_EQ(WaitCursorLevel(), 1);
    EXPECT_EQ(forms.controlCursor, crHourGlass);
    SetWaitCursor(&control, false);
    EXPECT_EQ(WaitCursorLevel(), 0);
    EXPECT_EQ(forms.controlCursor, 1005);
    EXPECT_EQ(forms.currentCursor, 1005);
    EXPECT_EQ(forms.capture, nullptr);
    // One call too many is ignored. A level of -1 would make the next wait cursor start at 0 and
    // never show.
    SetWaitCursor(&control, false);
    EXPECT_EQ(WaitCursorLevel(), 0);
}

TEST(WaitCursor, PointsAtTheCancelButtonWhileATaskCanBeCancelled) {
    FakeForms forms;
    // The second argument makes the task cancellable, which turns the cursor into crAppStart and
    // sends the mouse capture to the cancel button, so a click can still reach it.
    BeginProgress("書き出し", true);
    UpdateProgress("", -1);
    SetWaitCursor(nullptr, true);
    EXPECT_EQ(forms.controlCursor, crAppStart);
    EXPECT_EQ(forms.capture, forms.dialog.CancelButton());
    // The level is shared by the whole process, so it is brought back to zero.
    SetWaitCursor(nullptr, false);
}

TEST(MessagePump, GuardBlocksPumpingAndNeverGoesBelowZero) {
    FakeForms forms;
    // Counted from here because setting up the fakes may already have pumped.
    const int before = forms.ui.pump.Calls();
    PumpMessages();
    EXPECT_EQ(forms.ui.pump.Calls(), before + 1);
    SuppressMessagePump();
    SuppressMessagePump();
    PumpMessages();
    EXPECT_EQ(forms.ui.pump.Calls(), before + 1);
    // Resume returns the remaining level: two suppressions give 1, then 0, and a third call stays
    // at 0 instead of making the guard negative.
    EXPECT_EQ(ResumeMessagePump(), 1);
    EXPECT_EQ(ResumeMessagePump(), 0);
    EXPECT_EQ(ResumeMessagePump(), 0);
    EXPECT_EQ(MessagePumpGuard(), 0);
    SuppressMessagePump();
    ResetMessagePumpGuard();
    EXPECT_EQ(MessagePumpGuard(), 0);
}

TEST(MessagePump, AHandlerThatPumpsAgainDoesNothing) {
    FakeForms forms;
    // Acts like an event handler that pumps again. Without the guard raised during the outer call,
    // this would recurse without end.
    struct Reentrant final : platform::EventPump {
        int calls = 0;
        int guardSeen = -1;
        void ProcessPendingEvents() override {
            ++calls;
            guardSeen = MessagePumpGuard();
            PumpMessages();
        }
    } pump;
    platform::InstallUi({&forms.ui.boxes, &pump, &forms.ui.timers});
    PumpMessages();
    EXPECT_EQ(pump.calls, 1);
    // The guard is 1 while events are handled and back at 0 after the call, so later pumping works
    // again.
    EXPECT_EQ(pump.guardSeen, 1);
    EXPECT_EQ(MessagePumpGuard(), 0);
    platform::InstallUi({&forms.ui.boxes, &forms.ui.pump, &forms.ui.timers});
}

TEST(ServiceDuringWork, RunsAtMostEvery10MsAndYieldsEveryFourthCallWhileRunning) {
    FakeForms forms;
    RunInProgress = true;
    // Five seconds on, so the first call is due whatever time the last service ran.
    forms.ui.clock.SetMsOfDay(forms.ui.clock.MsOfDay() + 5000);
    const int sleepsBefore = forms.ui.clock.SleepCalls();
    const int pumpsBefore = forms.ui.pump.Calls();
    ServiceDuringWork();
    const int first = forms.refills;
    ASSERT_EQ(first, 1);
    EXPECT_EQ(forms.drains, first);
    // Nine milliseconds are one short of the interval, so this call must not refill anything.
    forms.ui.clock.SetMsOfDay(forms.ui.clock.MsOfDay() + 9);
    ServiceDuringWork();
    EXPECT_EQ(forms.refills, first);
    for (int i = 0; i < 8; ++i) {
        forms.ui.clock.SetMsOfDay(forms.ui.clock.MsOfDay() + 10);
        ServiceDuringWork();
    }
    EXPECT_EQ(forms.refills, first + 8);
    // Nine serviced calls contain two or three that are a fourth one, depending on where the
    // running count stood at the start, hence the range.
    const int yields = forms.ui.clock.SleepCalls() - sleepsBefore;
    EXPECT_GE(yields, 2);
    EXPECT_LE(yields, 3);
    // One pump for each of the nine calls that were due; the one that came too early does not
    // pump.
    EXPECT_EQ(forms.ui.pump.Calls() - pumpsBefore, 9);  // the main window is the active form
    RunInProgress = false;
}

TEST(ServiceDuringWork, AClockThatWentBackCountsAsLongAgo) {
    FakeForms forms;
    forms.ui.clock.SetMsOfDay(forms.ui.clock.MsOfDay() + 5000);
    ServiceDuringWork();
    const int before = forms.refills;
    ASSERT_EQ(before, 1);
    // The elapsed time is now -5. Taken as it is, that is less than 10 and would block service
    // until the clock caught up, for example after midnight, when the time of day starts again at
    // zero.
    forms.ui.clock.SetMsOfDay(forms.ui.clock.MsOfDay() - 5);
    ServiceDuringWork();
    EXPECT_EQ(forms.refills, before + 1);
}

}  // namespace
}  // namespace tallisk
