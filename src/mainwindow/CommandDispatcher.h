#pragma once
// The meaning of every deferred command code (0..90): most codes hand their work to the subsystem
// that owns it (the drawing engine, files and transfer, the dialogs, the editors, the run engine);
// codes that change the board directly (rename, page changes, typed characters, deferred clicks)
// are carried out here.
#include <cstdint>
#include <string>
#include <vector>

#include "mainwindow/CommandQueue.h"

namespace tallisk {

class TBoardEngineLink;
struct TSaveContext;
struct TOpenContext;
struct TImportContext;

// What the dispatcher asks of the main window.
class TCommandHost {
public:
    virtual ~TCommandHost() = default;
    virtual TObj* BoardRoot() = 0;
    virtual TObj* ShownPart() = 0;
    virtual TBoardEngineLink& Engine() = 0;
    virtual void PostCommand(std::intptr_t argument1, std::intptr_t argument2, std::uint8_t code) = 0;
    // The screen cursor in client coordinates, and the last pointer point of the pointer road.
    virtual void CursorPoint(std::int32_t& x, std::int32_t& y) = 0;
    virtual void LastPointerPoint(std::int32_t& x, std::int32_t& y) = 0;
    // The run engine's step counter (it advances once per run step).
    virtual std::int32_t RunStepCounter() = 0;
    virtual bool OpenMenuShown() = 0;
    virtual void RunUpdateCycle() = 0;
    // The update cycle, only while a board runs.
    virtual void UpdateBoardIfRunning() = 0;
    virtual void MarkClosingAndClose() = 0;
    // What the file operations read and change of the window; null while it has no board.
    virtual TSaveContext* SaveContext() = 0;
    virtual TOpenContext* OpenContext() = 0;
    virtual TImportContext* ImportContext() = 0;
    // The main command dialog (open, save, save as, exit, print).
    virtual void ShowMainDialog() = 0;
    virtual void SaveAndClose() = 0;
    virtual void RequestStop() = 0;
    // A borderless window comes to the front again (a part was dragged out to another window).
    virtual void ReclaimForeground() = 0;
    // Command 71: a board without parent that the window takes over and opens.
    virtual void SetCurrentBoard(TObj* board) = 0;
    virtual void CancelHint() = 0;
    virtual void SetDefaultCursor() = 0;
    // A stay-on-top window that a dialog pushed down goes back on top, unless a modal dialog is up.
    virtual void RestoreTopmost() = 0;
    // A borderless window stops being topmost while a dialog of its own is open.
    virtual void DropTopmostIfBorderless() = 0;
    // A window mode (full screen, overlay, in front) is in effect.
    virtual bool WindowModeActive() = 0;
    virtual void RefreshCaptionAndMenu() = 0;
};

class TCommandDispatcher {
public:
    explicit TCommandDispatcher(TCommandHost& host) : host_(host) {}

    void ExecuteCommand(const TEventData& command);
    // Deferred clicks wait here, not in the queue, until the run engine has made another step: the
    // queue would run them again every cycle while the run is paused.  Called after each run tick.
    void ReleaseWaitingClicks();
    bool HasWaitingClicks() const { return !waitingClicks_.empty(); }

    // A typed character into a text: Enter appends CR LF, BackSpace removes the last character (a
    // trailing CR LF as a pair), characters from 32 up are appended; others change nothing.
    static std::string TypeCharacter(const std::string& text, std::int32_t character);

private:
    bool InBoard(const TObj* part);
    void PopupMenu(TObj* part);
    void Scissors(std::uint8_t code, std::intptr_t mode);
    void RecompilePart(TObj& part);
    void ChangePartPage(TObj& part, std::int32_t page);
    void TypeIntoTextPart(TObj& part, std::int32_t character);
    void DeferredClick(const TEventData& command);
    void PopupMiniPanelOfFocus();
    void RefreshPartsMiniPanel();
    void UpdateOutsideWork();
    void AddOrReplace(std::int32_t operation, TObj* source, TObj* target, std::int32_t x, std::int32_t y);
    void ImportDroppedFiles();

    TCommandHost& host_;
    std::vector<TEventData> waitingClicks_;
};

}  // namespace tallisk
