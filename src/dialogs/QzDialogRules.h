#pragma once
// The decisions of the main command dialog, apart from its widgets: which buttons are usable and
// pressed when it is shown, when the floating dialog closes by itself, how a dragged command button
// ends, and what the exit button does under the auto-save mode.
#include <array>
#include <cstdint>
#include <string>

#include "imaging/Rect.h"

namespace tallisk {

enum TQzDialogButton : std::int32_t {
    NewBtn,
    OpenBtn,
    SaveBtn,
    SaveAsBtn,
    SendBtn,
    ExitBtn,
    PrintBtn,
    ConfigBtn,
    PageBackQzBtn,
    PageBackPCBtn,
    PageBackCameraBtn,
    PageBackFileBtn,
    NormalWindowBtn,
    TopMostWindowBtn,
    FullScreenBtn,
    GridDispBtn,
    SendToNetBtn,
    HideOrShowToolBtn,
    HintDispBtn,
    HelpBtn,
    CancelBtn1,
    QzDialogButtonCount
};

// What the dialog reads when it is shown.
struct TQzDialogInputs {
    std::int32_t StoredPageKind = 0;  // 0 board, 1 transparent, 2 linked application, 3 camera
    bool ClientConnected = false;     // sharing is connected to another board as a client
    bool Borderless = false;          // the main window is full screen
    bool StayOnTop = false;
    bool ApplicationLinked = false;   // a presentation program runs behind the board's linked pages
    // The main window's layout: 0 normal, 2 full screen, 4 in front of other windows.
    std::int32_t WindowLayout = 0;
    bool StandaloneProgram = false;
    std::string DocumentPath;
    bool GridShown = false;
    std::int32_t HintLevel = 0;
    std::uint32_t ToolDisplayWord = 0;
};

struct TQzDialogView {
    std::string GroupCaption;
    std::string HideToolCaption;
    std::array<bool, QzDialogButtonCount> Enabled{};
    std::array<bool, QzDialogButtonCount> Down{};
};

TQzDialogView ComputeQzDialogView(const TQzDialogInputs& inputs);

// What a page-background or window-mode button asks of the main window once the dialog has gone:
// a window layout (0 normal, 2 full screen, 4 in front, 7 normal at the standard size) and a page
// kind (0 board, 1 transparent); -1 leaves either as it was.
struct TWindowRequest {
    std::int32_t Layout = -1;
    std::int32_t PageKind = -1;
};
void RequestWindowMode(TQzDialogButton button, std::int32_t windowLayout, TWindowRequest& request);

// The rule of the floating panels opened at the pointer: once the pointer has been inside, leaving
// the bounds grown by 32 pixels or pressing the right button closes the panel; never during the
// first 750 ms after showing.  One Tick per 100 ms timer step.  Panels that take drops (the edit
// panel, the pen palette) pass `leftHeld`: once entered, they stay while the left button is held.
class TFloatingPanelCloser {
public:
    void Shown(std::int32_t msOfDay);
    // True when the panel should close now.
    bool Tick(std::int32_t msOfDay, const IntRect& bounds, std::int32_t cursorX, std::int32_t cursorY,
              bool rightPressed, bool leftHeld = false);

private:
    bool entered_ = false;
    std::int32_t shownAt_ = 0;
};

// A command button released at (x, y) runs its command when the point lies in the dialog's client
// rectangle (a plain click reads (0, 0)); anywhere else the dialog just closes.
bool DragEndRunsCommand(std::int32_t clientWidth, std::int32_t clientHeight, std::int32_t x, std::int32_t y);

// The exit button: close under the auto-save mode at once (the main window's command 18), or ask
// whether to save first.
enum class TExitStep { CloseUnderAutoSave, AskSaveChoice };
TExitStep DecideExit(std::int32_t autoSaveMode, bool hasDocumentPath);

}  // namespace tallisk
