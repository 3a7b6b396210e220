#pragma once
#include <string>

namespace tallisk {

// The one family of message boxes.  Every box hides a visible progress dialog for its lifetime,
// shows a stay-on-top box with the Japanese title and buttons, and returns the choice.
void ShowErrorBox(const std::string& text);
void ShowInfoBox(const std::string& text);
void ShowWarningBox(const std::string& text);
bool ShowNoticeBox(const std::string& text);
bool AskYesNo(const std::string& text);
bool AskOkCancel(const std::string& text);
bool AskYesCancel(const std::string& text);
int AskYesNoCancel(const std::string& text);  // 6 Yes, 7 No, 2 Cancel
int AskYesNoAll(const std::string& text);     // 6 Yes, 7 No, 10 Yes to all

// The one shared progress task.
void BeginProgress(const std::string& caption, bool cancellable);
bool UpdateProgress(const std::string& text, int position);
void UpdateProgressQuiet(const std::string& text, int position);
bool IsProgressShown();
bool IsProgressRunning();
void EndProgressFor(bool reactivateMain);

// The guarded message pump.
void PumpMessages();
void SuppressMessagePump();
void ResumeMessagePump();
void ResetMessagePumpGuard();
int MessagePumpGuard();
void ServiceDuringWork();

}  // namespace tallisk
