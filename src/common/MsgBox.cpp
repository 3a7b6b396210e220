/*
 * Runs the program's message boxes, its one progress task, the nested wait cursor and the guarded
 * message pump. The box functions all go through ShowBox, which takes a visible progress dialog
 * away and brings it back. A progress task starts with BeginProgress and a caption, is fed by
 * UpdateProgress, which opens the dialog only when the work takes long, and ends with an empty
 * caption. The pump counter ties these together: while it is raised, PumpMessages does nothing and
 * UpdateProgress only refreshes the dialog.
 */
#include "common/MsgBox.h"

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/Globals.h"
#include "common/Placement.h"
#include "common/TimeOfDay.h"
#include "platform/Clock.h"
#include "platform/Ui.h"

namespace tallisk {
namespace {

using platform::MessageButton;
using platform::MessageKind;
using platform::ModalResult;

const char* const kWaitText = "しばらくお待ち下さい。";

struct ProgressState {
    std::string caption;  // empty: no task
    // When the wait for the dialog began; 0 means not set.
    std::int32_t start = 0;
    bool cancellable = false;
    // The form that was active when the task began; decides whether the main form is shown again
    // at the end.
    FormHandle savedForm = nullptr;
    std::int32_t lastRepaint = 0;
};

ProgressState g_progress;
// Above 0 the pump is closed. Counts a running PumpMessages as well as the holds of
// SuppressMessagePump.
int g_pumpGuard = 0;
int g_waitLevel = 0;
std::int16_t g_savedCursor = crDefault;
std::int32_t g_serviceLast = 0;
std::uint8_t g_serviceCount = 0;

// A negative position asks for the dialog at once; the bar gets its size, so -30 shows as 30.
// INT_MIN has no positive counterpart and becomes INT_MAX.
int Magnitude(int position) { return position >= 0 ? position : position == INT_MIN ? INT_MAX : -position; }

// The pressed-cancel state: the dialog is up and its cancel button visible but disabled.
bool CancelState() {
    ProgressDialog* dialog = CommonDialogs().Progress();
    return dialog && dialog->Visible() && dialog->CancelVisible() && !dialog->CancelEnabled();
}

// Starts a new repaint interval when the last one is over 200 ms old.
bool RepaintDue() {
    // A true answer also claims the interval, so ask once per update. BeginProgress sets 0 to make
    // the first update repaint.
    if (g_progress.lastRepaint == 0 || MsSince(g_progress.lastRepaint) > 200) {
        g_progress.lastRepaint = MsOfDay();
        return true;
    }
    return false;
}

MessageButton Yes() { return {"はい(&Y)", platform::mrYes}; }
MessageButton No() { return {"いいえ(&N)", platform::mrNo}; }
MessageButton Ok() { return {"OK", platform::mrOk}; }
MessageButton Cancel() { return {"キャンセル", platform::mrCancel}; }
MessageButton YesToAll() { return {"すべてはい(&A)", platform::mrYesToAll}; }

// A box of a known size, placed as every dialog is: centred on the pointer, on the main window's
// monitor, clear of other programs' small topmost windows.
std::pair<int, int> PlaceBox(int width, int height) {
    class SizedBox final : public PlacedDialog {
    public:
        SizedBox(int w, int h) : width_(w), height_(h) {}
        int Width() const override { return width_; }
        int Height() const override { return height_; }
        void SetPosition(int left, int top) override { position = {left, top}; }
        std::pair<int, int> position;

    private:
        int width_, height_;
    } box(width, height);
    PlaceDialog(box);
    return box.position;
}

// Default and escape results are passed separately, so a question can offer Yes as the default and
// still take an escape as No or Cancel.
int ShowBox(MessageKind kind, const char* title, const std::string& text, std::vector<MessageButton> buttons,
            int defaultResult, int escapeResult) {
    // Remembered now, because IsProgressShown turns false as soon as the dialog is hidden.
    const bool hidProgress = IsProgressShown();
    if (hidProgress) CommonDialogs().Progress()->Hide();
    PumpMessages();
    // The progress dialog may have left the busy cursor on the whole screen.
    Forms().SetScreenCursor(crDefault);

    platform::MessageBoxRequest request;
    request.kind = kind;
    request.title = title;
    request.text = text;
    request.buttons = std::move(buttons);
    request.defaultResult = defaultResult;
    request.escapeResult = escapeResult;
    request.place = PlaceBox;
    const int result = platform::Ui().messageBoxes->Show(request);

    if (hidProgress) {
        // Fetched again rather than kept, since the dialog may no longer exist after the box.
        if (ProgressDialog* dialog = CommonDialogs().Progress()) dialog->Show();
    }
    return result;
}

}  // namespace

void ShowErrorBox(const std::string& text) {
    ShowBox(MessageKind::Error, "エラー", text, {Ok()}, platform::mrOk, platform::mrOk);
}

void ShowInfoBox(const std::string& text) {
    ShowBox(MessageKind::Information, "情報", text, {Ok()}, platform::mrOk, platform::mrOk);
}

void ShowWarningBox(const std::string& text) {
    ShowBox(MessageKind::Warning, "警告", text, {Ok()}, platform::mrOk, platform::mrOk);
}

bool ShowNoticeBox(const std::string& text) {
    ShowBox(MessageKind::Confirmation, "確認", text, {Ok()}, platform::mrOk, platform::mrOk);
    return true;
}

bool AskYesNo(const std::string& text) {
    return ShowBox(MessageKind::Confirmation, "確認", text, {Yes(), No()}, platform::mrYes, platform::mrNo) ==
           platform::mrYes;
}

bool AskYesNoDefaultNo(const std::string& text) {
    return ShowBox(MessageKind::Confirmation, "確認", text, {Yes(), No()}, platform::mrNo, platform::mrNo) ==
           platform::mrYes;
}

bool AskOkCancel(const std::string& text) {
    return ShowBox(MessageKind::Confirmation, "確認", text, {Ok(), Cancel()}, platform::mrOk,
                   platform::mrCancel) == platform::mrOk;
}

bool AskYesCancel(const std::string& text) {
    return ShowBox(MessageKind::Confirmation, "確認", text, {Yes(), Cancel()}, platform::mrYes,
                   platform::mrCancel) == platform::mrYes;
}

// Returns the raw result, as the caller must tell No from Cancel.
int AskYesNoCancel(const std::string& text) {
    return ShowBox(MessageKind::Confirmation, "確認", text, {Yes(), No(), Cancel()}, platform::mrYes,
                   platform::mrCancel);
}

int AskYesNoAll(const std::string& text) {
    return ShowBox(MessageKind::Confirmation, "確認", text, {Yes(), No(), YesToAll()}, platform::mrYes,
                   platform::mrNo);
}

bool AskBeforeLaunch(const std::string& text) {
    return ShowBox(MessageKind::Confirmation, "確認", text, {Yes(), No()}, platform::mrNo, platform::mrNo) ==
           platform::mrYes;
}

int AskBeforeLaunchAll(const std::string& text) {
    return ShowBox(MessageKind::Confirmation, "確認", text, {Yes(), No(), YesToAll()}, platform::mrNo,
                   platform::mrNo);
}

// Tasks do not nest: a second caption replaces the first, and a single empty caption ends the
// task.
void BeginProgress(const std::string& caption, bool cancellable) {
    FormServices& forms = Forms();
    // The lowest bit is set so that a start at midnight is not taken for "not set"; this shifts
    // the time by 1 ms at most. A start still waiting is kept, so a new caption does not prolong
    // the wait.
    if (g_progress.start == 0) g_progress.start = MsOfDay() | 1;
    g_progress.caption = caption;
    g_progress.cancellable = cancellable;
    ProgressDialog* dialog = CommonDialogs().Progress();
    if (caption.empty()) {
        bool wasVisible = false;
        if (dialog && dialog->Visible()) {
            dialog->Hide();
            forms.ReleaseMouseCapture();
            wasVisible = true;
        }
        const FormHandle mainForm = forms.MainForm();
        // Done even when the dialog never appeared, so a task cannot end with the main form
        // disabled.
        if (mainForm && !forms.MainFormEnabled()) forms.EnableMainForm();
        if (wasVisible && g_progress.savedForm && g_progress.savedForm == mainForm) {
            try {
                forms.ShowForm(mainForm);
            } catch (...) {
                // The main window may be closing; the task ends all the same.
            }
        }
        g_progress.savedForm = nullptr;
        g_progress.start = 0;
    } else {
        if (!g_progress.savedForm) {
            const FormHandle active = forms.ActiveForm();
            // The progress dialog is not recorded as the form to return to, since it is hidden at
            // the end.
            if (!dialog || active != dialog->Handle()) g_progress.savedForm = active;
        }
        if (dialog && dialog->Visible()) dialog->SetTitle(caption);
    }
    g_progress.lastRepaint = 0;
    PumpMessages();
}

// True means that the user has pressed cancel; the caller has to stop the work itself.
bool UpdateProgress(const std::string& text, int position) {
    // Events are being handled further up or are held back, so only the display is refreshed. A
    // pressed cancel is not lost: the button stays disabled and a later unguarded call reports it.
    if (g_pumpGuard != 0) {
        UpdateProgressQuiet(text, position);
        return false;
    }
    FormServices& forms = Forms();
    // A modal dialog is up: let it breathe even though the pump is ours to guard.
    if (forms.MainForm() && !forms.MainFormEnabled()) platform::Ui().pump->ProcessPendingEvents();
    if (g_progress.caption.empty()) return CancelState();
    ProgressDialog* dialog = CommonDialogs().Progress();
    if (!dialog) return false;

    const bool repaint = RepaintDue();
    const std::string shown = text.empty() ? kWaitText : text;
    if (dialog->LabelText() != shown) {
        dialog->SetLabelText(shown);
        if (repaint) dialog->RepaintLabel();
    }
    if (!dialog->Visible() && forms.ApplicationActive()) {
        // Short tasks never show the dialog: with a start of 5001, a call at 5800 returns here and
        // one at 6100 goes on. A negative position skips the wait.
        if (position >= 0 && MsSince(g_progress.start) < 1000) return false;
        g_progress.start = 0;
        dialog->SetTitle(g_progress.caption);
        if (g_progress.cancellable) {
            dialog->SetCancelVisible(true);
            // Must be enabled afresh, because a button left disabled by an earlier task would read
            // as a pressed cancel.
            dialog->SetCancelEnabled(true);
            if (forms.MouseCaptured()) {
                forms.ReleaseMouseCapture();
                forms.SetScreenCursor(crAppStart);
                forms.SetMouseCapture(dialog->CancelButton());
            } else {
                forms.SetScreenCursor(crAppStart);
            }
            // Multiplied before dividing to keep the fraction: 150 percent gives 213 pixels, while
            // 150 / 100 first would give 142.
            dialog->SetHeight(DisplayPercent * 142 / 100);
        } else {
            dialog->SetCancelVisible(false);
            dialog->SetHeight(DisplayPercent * 120 / 100);
        }
        // With the main form minimised the dialog stays hidden, and later updates come through
        // this block again.
        if (!forms.MainFormMinimized()) dialog->Show();
        PumpMessages();
        forms.ReleaseMouseCapture();
        // The capture steers mouse input to the cancel button, or to the dialog itself when there
        // is nothing to press.
        forms.SetMouseCapture(g_progress.cancellable ? dialog->CancelButton() : dialog->Handle());
        dialog->SetBarPosition(Magnitude(position));
    }
    dialog->SetBarPosition(Magnitude(position));
    // A press is noticed only when events are handled, so the pump runs as long as the button can
    // still be pressed.
    if (dialog->CancelVisible() && dialog->CancelEnabled()) PumpMessages();
    return CancelState();
}

// Handles no events and needs no running task, which makes it usable while the pump is closed.
void UpdateProgressQuiet(const std::string& text, int position) {
    ProgressDialog* dialog = CommonDialogs().Progress();
    if (!dialog) return;
    const bool repaint = RepaintDue();
    const std::string shown = text.empty() ? kWaitText : text;
    dialog->SetBarPosition(Magnitude(position));
    if (dialog->LabelText() != shown) dialog->SetLabelText(shown);
    if (repaint) {
        dialog->RepaintLabel();
        dialog->RepaintBar();
    }
}

bool IsProgressShown() {
    ProgressDialog* dialog = CommonDialogs().Progress();
    return dialog && dialog->Visible() && !g_progress.caption.empty();
}

// True from BeginProgress on, also during the wait before the dialog appears.
bool IsProgressRunning() { return !g_progress.caption.empty(); }

void EndProgressFor(bool reactivateMain) {
    // Replaces the recorded form: the main form makes BeginProgress show it again if the dialog
    // was visible, null leaves the windows as they are.
    g_progress.savedForm = reactivateMain ? Forms().MainForm() : nullptr;
    BeginProgress("", false);
}

// Switch on and off in pairs with the same control, as the saved cursor goes back to the control
// given in the last call.
void SetWaitCursor(FormHandle control, bool on) {
    FormServices& forms = Forms();
    if (!control) control = forms.MainForm();
    if (on) {
        // Only the outermost level saves; an inner one would record the wait cursor as the
        // original.
        if (g_waitLevel == 0) g_savedCursor = forms.ControlCursor(control);
        ProgressDialog* dialog = CommonDialogs().Progress();
        const bool canCancel =
            !g_progress.caption.empty() && dialog && dialog->CancelEnabled() && dialog->CancelVisible();
        forms.ReleaseMouseCapture();
        const std::int16_t cursor = canCancel ? crAppStart : crHourGlass;
        forms.SetControlCursor(control, cursor);
        forms.ShowCursorNow(cursor);
        // With a cancel button available the mouse goes there, so that the work can still be
        // stopped.
        forms.SetMouseCapture(canCancel ? dialog->CancelButton() : control);
        ++g_waitLevel;
        return;
    }
    // A surplus off stays at 0 and sets the saved cursor again.
    if (g_waitLevel > 0) --g_waitLevel;
    if (g_waitLevel == 0) {
        forms.ReleaseMouseCapture();
        forms.SetControlCursor(control, g_savedCursor);
        forms.ShowCursorNow(g_savedCursor);
    }
}

int WaitCursorLevel() { return g_waitLevel; }

void PumpMessages() {
    if (g_pumpGuard > 0) return;
    ++g_pumpGuard;
    struct Lower {
        // Runs also when an event handler throws, which would otherwise leave the pump closed. The
        // test matters when a handler called ResetMessagePumpGuard: going to -1 would make
        // UpdateProgress believe that the pump is held.
        ~Lower() {
            if (g_pumpGuard > 0) --g_pumpGuard;
        }
    } lower;
    platform::Ui().pump->ProcessPendingEvents();
}

void SuppressMessagePump() { ++g_pumpGuard; }

// A result of 0 means that the pump is open again; a surplus call changes nothing.
int ResumeMessagePump() {
    if (g_pumpGuard > 0) --g_pumpGuard;
    return g_pumpGuard;
}

// Drops all holds at once, including those whose ResumeMessagePump is still to come.
void ResetMessagePumpGuard() { g_pumpGuard = 0; }

int MessagePumpGuard() { return g_pumpGuard; }

// Meant for frequent calls from long loops: within 10 ms of the last service it returns at once.
void ServiceDuringWork() {
    // Compared unsigned, so that a clock that went back counts as long ago.
    if (static_cast<std::uint32_t>(MsBetween(MsOfDay(), g_serviceLast)) < 10) return;
    g_serviceLast = MsOfDay();
    FormServices& forms = Forms();
    MediaServiceStep().RefillSoundOutput();
    MediaServiceStep().DrainMicrophoneBuffers();
    const FormHandle mainForm = forms.MainForm();
    // Events are handled only while the main form is the active one.
    if (mainForm && forms.ActiveForm() == mainForm) PumpMessages();
    // Yields on the 1st, 5th, 9th service and so on. The byte wraps at 256, a multiple of 4, so
    // the rhythm holds.
    if (g_serviceCount++ % 4 == 0 && RunInProgress) platform::CurrentClock().SleepMs(0);
}

int ShowModalTracked(FormHandle form) {
    FormServices& forms = Forms();
    const FormHandle remembered = forms.OpenModalDialog();
    forms.SetOpenModalDialog(form);
    // Puts the outer dialog back on record after a nested one, also when ShowModal throws.
    struct Restore {
        FormServices& forms;
        FormHandle remembered;
        ~Restore() { forms.SetOpenModalDialog(remembered); }
    } restore{forms, remembered};
    return forms.ShowModal(form);
}

void BusyHook(bool) {}

void RenderStartHook() {}

}  // namespace tallisk
