#pragma once
#include <string>

#include "common/FormServices.h"

namespace tallisk {

// The one family of message boxes.  Every box hides a visible progress dialog for its lifetime,
// shows a stay-on-top box with the Japanese title and buttons, and returns the choice.
void ShowErrorBox(const std::string& text);
void ShowInfoBox(const std::string& text);
void ShowWarningBox(const std::string& text);
bool ShowNoticeBox(const std::string& text);
bool AskYesNo(const std::string& text);
// Yes / No with No as the default: for what another machine asks of this one.
bool AskYesNoDefaultNo(const std::string& text);
bool AskOkCancel(const std::string& text);
bool AskYesCancel(const std::string& text);
int AskYesNoCancel(const std::string& text);  // 6 Yes, 7 No, 2 Cancel
int AskYesNoAll(const std::string& text);     // 6 Yes, 7 No, 10 Yes to all
// Questions before something is opened or started: "No" is the default, so that Enter pressed
// without reading starts nothing.
bool AskBeforeLaunch(const std::string& text);
int AskBeforeLaunchAll(const std::string& text);  // 6 Yes, 7 No, 10 Yes to all

// The one shared progress task.
void BeginProgress(const std::string& caption, bool cancellable);
bool UpdateProgress(const std::string& text, int position);
void UpdateProgressQuiet(const std::string& text, int position);
bool IsProgressShown();
bool IsProgressRunning();
void EndProgressFor(bool reactivateMain);

// Nested wait cursor with mouse capture; a null control means the main form.
void SetWaitCursor(FormHandle control, bool on);
int WaitCursorLevel();

// The guarded message pump.
void PumpMessages();
void SuppressMessagePump();
int ResumeMessagePump();  // returns the new counter
void ResetMessagePumpGuard();
int MessagePumpGuard();
void ServiceDuringWork();

// Shows a form modally while the main window records it as the open modal dialog.
int ShowModalTracked(FormHandle form);

// Called around long operations and before export loops; they do nothing.
void BusyHook(bool on);
void RenderStartHook();

}  // namespace tallisk
