/*
 * Holds the dialog's decisions as plain functions of their arguments, with no widget or engine
 * access. ComputeQzDialogView turns the board's state into enabled and pressed buttons,
 * RequestWindowMode turns a button into a layout and a page kind, and DecideExit picks the way
 * out. Only TFloatingPanelCloser keeps state between calls: Shown has to start each showing before
 * Tick is asked.
 */
#include "dialogs/QzDialogRules.h"

#include "common/TextHelpers.h"
#include "container/PFile.h"
#include "common/TimeOfDay.h"

namespace tallisk {

TQzDialogView ComputeQzDialogView(const TQzDialogInputs& in) {
    TQzDialogView view;
    view.Enabled.fill(true);
    if (in.ClientConnected) {
        view.GroupCaption = "ネットワーク接続中は接続先背景を表示";
        view.Enabled[PageBackQzBtn] = view.Enabled[PageBackPCBtn] = view.Enabled[PageBackCameraBtn] = false;
    } else {
        view.GroupCaption = "背景の切換、新しいページや部品の追加";
    }
    // Kind 2 comes before kind 3 in the numbering but belongs to the file button.
    view.Down[PageBackQzBtn] = in.StoredPageKind == 0;
    view.Down[PageBackPCBtn] = in.StoredPageKind == 1;
    view.Down[PageBackCameraBtn] = in.StoredPageKind == 3;
    view.Down[PageBackFileBtn] = in.StoredPageKind == 2;
    // Full screen wins over staying on top, so exactly one of the three window buttons is down.
    view.Down[FullScreenBtn] = in.Borderless;
    view.Down[TopMostWindowBtn] = !in.Borderless && in.StayOnTop;
    view.Down[NormalWindowBtn] = !in.Borderless && !in.StayOnTop;
    // Leaves exit, help, cancel and the normal and full screen modes usable; saving depends on the
    // document being a program file.
    if (in.StandaloneProgram) {
        view.Enabled[SaveBtn] = IsProgramFile(in.DocumentPath);
        for (const TQzDialogButton off :
             {NewBtn, PrintBtn, SendToNetBtn, OpenBtn, PageBackQzBtn, PageBackPCBtn, PageBackCameraBtn,
              PageBackFileBtn, TopMostWindowBtn, GridDispBtn, HideOrShowToolBtn, SaveAsBtn, SendBtn,
              ConfigBtn, HintDispBtn})
            view.Enabled[off] = false;
    }
    view.Down[GridDispBtn] = in.GridShown;
    view.Down[HintDispBtn] = in.HintLevel >= 1 && in.HintLevel <= 7;
    // The condition covers both tests: 1 and 0x100 give the caption for showing, 0 the one for
    // hiding.
    view.HideToolCaption = in.ToolDisplayWord == 1 || (in.ToolDisplayWord & 0x100) ? "表示" : "隠す";
    return view;
}

void RequestWindowMode(TQzDialogButton button, std::int32_t windowLayout, TWindowRequest& request) {
    switch (button) {
        case PageBackQzBtn:
            request.PageKind = 0;
            break;
        case PageBackPCBtn:
            request.PageKind = 1;
            break;
        case NormalWindowBtn:
            // Already normal: back to the standard window size.
            request.Layout = windowLayout == 0 ? 7 : 0;
            request.PageKind = 0;
            break;
        case TopMostWindowBtn:
            request.Layout = 4;
            request.PageKind = 0;
            break;
        case FullScreenBtn:
            // The page keeps its background.
            request.Layout = 2;
            break;
        default:
            break;
    }
}

void TFloatingPanelCloser::Shown(std::int32_t msOfDay) {
    entered_ = false;
    shownAt_ = msOfDay;
}

bool TFloatingPanelCloser::Tick(std::int32_t msOfDay, const IntRect& bounds, std::int32_t cursorX,
                                std::int32_t cursorY, bool rightPressed, bool leftHeld) {
    if (MsBetween(msOfDay, shownAt_) < 750) return false;
    if (entered_) {
        if (leftHeld) return false;
        // Bounds from 100 to 300 grow to 68 to 332, so a pointer at 320 keeps the panel open.
        const IntRect grown{bounds.left - 32, bounds.top - 32, bounds.right + 32, bounds.bottom + 32};
        return !grown.Contains(cursorX, cursorY) || rightPressed;
    }
    entered_ = bounds.Contains(cursorX, cursorY);
    return false;
}

bool DragEndRunsCommand(std::int32_t clientWidth, std::int32_t clientHeight, std::int32_t x, std::int32_t y) {
    return x >= 0 && x < clientWidth && y >= 0 && y < clientHeight;
}

TExitStep DecideExit(std::int32_t autoSaveMode, bool hasDocumentPath) {
    // Mode 1 closes at once only without a document path; with one it asks, as mode 0 does.
    if (autoSaveMode == 2 || autoSaveMode == 3 || (autoSaveMode == 1 && !hasDocumentPath))
        return TExitStep::CloseUnderAutoSave;
    return TExitStep::AskSaveChoice;
}

}  // namespace tallisk
