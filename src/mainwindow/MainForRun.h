#pragma once
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/CommandLine.h"
#include "dialogs/QzDialog.h"
#include "files/Import.h"
#include "files/Open.h"
#include "files/Save.h"
#include "mainwindow/BoardOptions.h"
#include "mainwindow/BoardView.h"
#include "mainwindow/CommandDispatcher.h"
#include "mainwindow/InstanceMessages.h"
#include "mainwindow/KeyRouter.h"
#include "mainwindow/OpenMenuWindow.h"
#include "mainwindow/OverlayPixels.h"
#include "mainwindow/PointerRouter.h"
#include "mainwindow/PresentationLink.h"
#include "mainwindow/RunTimeMenu.h"
#include "mainwindow/Stylus.h"
#include "mainwindow/VariableDrop.h"
#include "mainwindow/WindowModes.h"
#include "platform/Bitmap.h"
#include "platform/x11/X11WindowPixels.h"
#include "run/TouchData.h"

class QTimer;
class QTabletEvent;
class QTouchEvent;

namespace tallisk {

class TOverlayWindow;

// The program's single main window.  It shows the open board's current page, takes every pointer
// event and hands it down the pointer road, and runs deferred commands and repaints through its
// board view.  Qt paints only in paintEvent, which copies the backing image to the screen.
class TMainForRunF final : public QWidget,
                           private TBoardViewHost,
                           private TPointerHost,
                           private TKeyHost,
                           private TCommandHost,
                           private TStylusHost,
                           private TQzDialogHost,
                           private TOpenMenuHost {
public:
    explicit TMainForRunF(QWidget* parent = nullptr);
    ~TMainForRunF() override;

    TBoardView& View() { return view_; }
    TPointerRouter& Pointer() { return pointer_; }
    TStylusDM& Stylus() { return stylus_; }
    // The pen and touch contacts that do not drive the mouse road, by id.
    TContactList& Contacts() { return contacts_; }
    bool ContactLive(std::int32_t id) { return contacts_.Live(id); }
    TKeyRouter& Keys() { return keys_; }
    TObj* BoardRoot() override { return view_.BoardRoot.get(); }
    TObj* ShownPart() override { return view_.ShownPart; }

    // Close confirmation of the board (board option).
    bool ConfirmQuit = false;
    // The part this instance edits on behalf of another instance, and that instance's window.
    std::string LinkEditName;
    std::int64_t LinkEditParent = 0;
    // Closing the window ends the program.  Nothing else does: a message box closed while the
    // window is not shown yet (a document that cannot be read) must not end it.
    bool EndsProgramWhenClosed = false;
    bool CaptionDirty() const { return view_.CaptionDirty; }
    // Files brought in as a drop of them would be: imported at the pointer by the update cycle.
    void QueueDroppedFiles(const std::vector<std::string>& files);
    // How a part the board tools bring is placed on the open board (its board null without one).
    TAddOrReplaceRequest PlacementRequest();
    // The drop list and import state that drops from other programs work on (null without a board).
    TOpenContext* DropOpenContext() { return OpenContext(); }
    TImportContext* DropImportContext() { return ImportContext(); }

    // --- board options and caption ---
    // The command line's page options on the freshly opened board: pages rearranged or shuffled,
    // speed, volume and window placement preset.  Answers the page-animation request (-2 none).
    std::int32_t ApplyPageOptions(TObj& root);
    // The open board's option words as window state; no board, no effect.
    void ApplyBoardOptions();
    const TBoardOptionFlags& BoardOptions() const { return options_; }
    // The command line named a board or a settings file.
    bool CommandLineNamedBoardOrSettings() const { return commandLineNamedBoard_; }
    bool FileDropAllowed() const { return fileDrop_; }
    std::int32_t EditorFontSize() const { return editorFontSize_; }
    // The caption and the application title of the open board and its page.
    void RebuildCaption();
    const std::string& ApplicationTitle() const { return applicationTitle_; }
    // The fixed palette in platform colour order, for the colour dialogs.
    const std::array<std::uint32_t, 256>& Palette() const { return palette_; }
    // The text as an alpha mask for the on-screen keypad, kept in the window until the next call.
    const std::uint32_t* MakeTextMask(const std::string& text, std::int32_t height, std::int32_t& width,
                                      std::int32_t& maskHeight);
    // Makes `root` the open board (an image board) and starts it; the old board goes once the new
    // one runs.  With `restoreWindow` a bordered window is placed anew as a framed window.
    void SetCurrentBoard(std::unique_ptr<TObj> root, bool restoreWindow);
    // Empties the current page of the board before its picture is replaced: the parts shown over
    // the picture leave the page and the picture becomes transparent, as one undoable change.
    void ClearBoardPageForReplace();
    // The window's client area changed size: the view follows it, and the title bar's buttons
    // fit its width.
    void FormResize();
    // --- window modes, monitors and the slide show ---
    // 0 framed, 2 full screen on the window's monitor, 4 framed and kept on top, 7 framed and
    // placed anew (a second request puts it back); afterwards the mode reads 0, 2 or 4.
    void SetWindowMode(std::int32_t mode);
    std::int32_t WindowMode() const { return windowMode_; }
    // The framed window's bounds (frame included): the kept ones while their title bar lies on
    // the work area, else the board's size centred there.  Kept in the board tools' settings.
    QRect DefaultWindowBounds();
    // The monitors and their work areas: the count; index below 0 is the window's own monitor,
    // an index outside the count copies nothing.
    std::int32_t GetMonitorByIndex(std::int32_t index, QRect* monitor, QRect* work);
    // 0 with one monitor; else the monitor the settings choose, or the one the window lies on most.
    std::int32_t WindowMonitorIndex();
    // Plays the pages at the settings' time per page, full screen unless told to stay.
    void StartSlideShow();
    void EndSlideShow();
    bool SlideShowRunning() const { return slideShow_; }
    // The help file in the program's folder, with the desktop's viewer.
    void ShowHelp();
    // The run-time menu at a client point, its items' state, and what an item does.
    void ShowRunTimeMenu(std::int32_t x, std::int32_t y);
    TRunTimeMenuState RunTimeMenuState();
    void RunTimeMenuItemClick(TRunTimeItem item);
    bool Translucent() const { return translucent_; }
    // The hint level (0..7) into the drawing engine's settings and the board's second option word.
    void TakeHintLevel(std::int32_t level);
    // --- the overlay window (MainForRunOverlay.cpp) ---
    // Full screen as a translucent window over the desktop, or back.  False when it could not go on
    // (no compositing manager: the user is told).
    bool SetOverlayMode(bool on);
    bool OverlayModeOn() const { return overlayPicture_ != nullptr; }
    // The overlay takes the pointer everywhere (on), or lets it through where nothing is drawn.
    void SetOverlayInput(bool on);
    bool OverlayInputOn() const { return overlayInput_; }
    const TOverlayKeys& OverlayKeys() const { return overlayKeys_; }
    const TImg* OverlayPicture() const { return overlayPicture_.get(); }
    // The overlay's own drawing taken out of a capture of the screen at window pixel (column, row).
    void CompositeOverlay(TImg& image, std::int32_t column, std::int32_t row, bool keepAlpha);
    // The screen behind the overlay into the desktop picture: band -1 all of it, 0..7 an eighth.
    bool CaptureBehindOverlay(std::int32_t band, bool park);
    // The run tick's step of the periodic capture, one band a step.
    void CaptureBehindOverlayStep();
    // A page was added or turned: the desktop is captured whole again.
    void RestartOverlayCapture() { captureBand_ = -1; }
    const TImg* DesktopImage() const { return desktopImage_.get(); }
    // In overlay mode the program's other windows go out of the way of a screen capture of `area`
    // (window pixels; null: the whole screen), and with `force` the overlay turns see-through
    // there; UnparkForms brings them back and, with `force`, paints the overlay again.
    void ParkForms(const IntRect* area, bool force);
    void UnparkForms(const IntRect* area, bool force);
    // The screen under `view` (window pixels) without the program's own windows and drawing,
    // opaque; on a zoomed view the desktop picture as the view shows it.  False when the screen
    // cannot be read.
    bool GrabBehindView(const IntRect& view, TImg& image);
    // Moves the system pointer one pixel and back, so that the overlay sees a move.
    void NudgePointer();
    // --- page kinds, snapshots and the presentation link (MainForRunPageKinds.cpp) ---
    // Makes the current page of kind 0..3; with `keep` the page is first frozen into a snapshot and
    // the new kind goes to a new page after it.  `linkFile` names the file a kind-2 page links.
    void SwitchPageKind(std::int32_t kind, bool keep, const std::string& linkFile = {});
    // The snapshot of a page (-1, -2: the current one) under `target` (null: the board); none while
    // snapshots are suppressed (the undo history's steps).
    void MakePageSnapshot(std::int32_t page, TObj* target);
    // Answers whether snapshots were suppressed.
    bool SuppressPageSnapshots(bool on);
    std::int32_t RemovePageSnapshots(std::int32_t page, bool remove);
    void ClearPageImage();
    // The board went one page forward while running: the step goes on to what the page shows behind.
    void ForwardPageStep();
    TObj* PageBackgroundPart(std::int32_t page);
    // The camera behind the capture pages is framed while its window captures live.
    bool FramesPageBackground(const TObj& part);
    bool ShowsScreenBehind();
    bool IsDesktopPageShown(std::int32_t page);
    bool LinkedProgramShown(std::int32_t page);
    TPresentationLinkF& Link() { return link_; }
    bool PresentationOpened() const { return presentationOpened_; }
    // At start the current page shows what it stands for: a transparent page only when the board
    // asks for the overlay at start or the window has no frame.
    void StartPageKind(TObj& root);
    // --- housekeeping and the window system's news ---
    // The periodic step: monitors, caption, board area, the engine's timed buttons, window drag.
    void MouseCheckTimerTimer();
    // The monitors changed since the last step (the next step follows them).
    bool MonitorsChanged() const { return monitorsChanged_; }
    // The desktop session ends: the run stops at once, the loop timer with it.
    void EndSession();
    // The application's activation as the window system reports it.  Deactivated while a board
    // runs, the run engine is told (its scripts read it); activated, it is told again.  Minimised,
    // a linked program's window goes out of sight; restored, it comes back on a linked page, the
    // other instances' borderless windows minimise and a borderless window covers its monitor.
    void AppActivate();
    void AppDeactivate();
    void AppMinimize();
    void AppRestore();
    bool AppActive = false;
    bool AppMinimized = false;
    bool DeactivatedWhileRunning = false;
    // Asked to end from outside (SIGTERM, SIGHUP, the session's save request): a changed board is
    // kept as a copy in the dated folder for boards saved at exit without a name, and the program
    // ends within 2 s, asking nothing.
    void EndOnRequest();
    // That copy; its path, or empty when the board had not changed or nothing was written.
    std::string KeepChangedBoard();
    // The copy the last end on request kept, told once by the next start.
    void TellKeptBoard();
    // The window goes to the top of the windows, unless a modal dialog is open.
    void MakeTopmost();
    // The window is kept above the other programs' windows (or no longer), and goes to the top of
    // its kind of windows.
    void KeepOnTop(bool onTop);
    bool KeptOnTop() const { return keptOnTop_; }
    // The program comes above the other windows: in overlay mode the overlay, which shows the board
    // while this window stays hidden under it.
    void BringAboveOtherWindows() { ReclaimForeground(); }
    // The usable board area: the client area of a framed window, else the monitor's work area
    // with the monitor's corner at (0, 0).
    QRect BoardAreaRect();
    // The last text another instance sent this window (nothing reads it yet).
    const std::string& ReceivedText() const { return receivedText_; }
    TInstanceMessages& InstanceMessages() { return messages_; }
    // The other instances' borderless windows are asked to minimise.
    void MinimizeOtherInstances();
    // Read by the pen-tablet module.
    void SetPenTouchFlag(bool on) { penTouch_ = on; }
    bool PenTouchFlag() const { return penTouch_; }

    // --- lifecycle ---
    // Opens the board of `DocumentPath`, or a new board, and starts it (until the full start-up
    // sequence exists: no settings file, options or password).
    void OpenStartBoard();
    // The program file the start-up judges by (its name tells the editing program from a board
    // saved as a program); empty: the running program's own.
    std::string ProgramFile;
    // After a run ended: writes a JPEG board's kept copy back, then closes the window.
    void CloseBoard();
    // The close query: false keeps the window open (the drawing tools save first).
    bool FormCloseQuery();
    void SkipCloseConfirmation();

    // --- commands and update cycle ---
    void PostCommand(std::intptr_t argument1, std::intptr_t argument2, std::uint8_t code) override {
        view_.PostCommand(argument1, argument2, code);
    }
    void RunUpdateCycle() override { view_.RunUpdateCycle(); }
    void UpdateBoardIfRunning() override;
    void ExecuteCommand(const TEventData& command) override;
    // The overwrite save of the open board; the path written, or empty when nothing was saved.
    std::string SaveBoard();
    // Once per pass of the run engine's main loop, after its run tick.
    void AfterRunTick() {
        commands_.ReleaseWaitingClicks();
        if (view_.CaptionDirty) RebuildCaption();
        if (view_.OpenMenuShown && view_.Commands.Empty()) openMenu_.UpdateThumbnails();
    }

    // The engine while one draws on the board (null: the window presents its own pictures).
    void SetEngine(TBoardEngineLink* engine) { view_.SetEngine(engine); }
    TViewPresenter& Presenter() { return view_; }

    void ForgetPart(TObj* part, TObj* replacement, std::int32_t page);
    void ResetInputState() override { pointer_.ResetInputState(); }
    // Full screen on and off (the window's own key and the engine's button).
    void ToggleFullScreen() override;
    // The window's pointer-move handling at the pointer's current position.
    void ReplayPointerMove() override;
    // The main command dialog, made hidden on first need.
    TQzDialogF& MainDialog();
    // The board list shown in this window.
    TOpenMenuWindow& OpenMenu() { return openMenu_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Files, pictures, links and texts from other programs, and parts from other windows.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Where a variable dragged out of the information window would land at the client point.
    TDropPlace VariableDropPlace(QPoint client);
    // Tab cycles the parts on the board, not the window's controls.
    bool focusNextPrevChild(bool next) override;

private:
    enum class TRoute { Down, Move, Up };
    // One pointer event of the window system down the pointer road, with the pen's pressure
    // (-1 for the mouse) and the sub-pixel point.
    void RoutePointer(TRoute route, TPointerSender sender, TMouseButton button, std::uint32_t shift,
                      const QPointF& point, std::int32_t pressure);
    void FormCreate();
    void InitTempFolderAndPalette();
    // The program's own helper instance (file loading, camera server): no board, nothing to clear.
    void StartHelperInstance(std::int32_t kind);
    // The document and settings file named at start, shortcuts followed.
    void ChooseStartPaths();
    // The working folders under the documents folder, each made when missing (a failure is
    // reported; the start-up goes on).
    void MakeWorkingFolders();
    // A picture named as the document, read by the import, as a board of its own; null when it
    // cannot be read or is too large (RefusedPicturePages then keeps its page count).
    std::unique_ptr<TObj> PictureAsBoard(const std::string& path);
    // A board that requires its password opens only when it is typed; false when refused.
    // The page animation the command line asked for (-1 stop, 0 or more start, -2 none).
    void StartRequestedAnimation(TObj& root, std::int32_t request);
    // Screens, their work areas and the session's end reach the window.
    void WatchTheSystem();
    // A framed window's new bounds are kept in the board tools' settings.
    void KeepWindowRect();
    // Translucency on (the fixed alpha) or off.
    void SetTranslucent(bool on);
    // The window gets its frame back at the client size: a dialog frame or a sizeable one, as the
    // board's options say.
    void SetFramedStyle(QSize client);
    void TranslucentItemClick();
    void BorderItemClick();
    // The handlers of the messages other instances send, and the socket they reach them by.
    void ListenToOtherInstances();
    // A screen below full colour is reported; the start-up goes on either way.
    void CheckColourDepth();
    void StartTimerTimer();
    void FormClose();
    void SaveAndClose() override;
    // Pen and touch samples through the tablet module; false leaves a pen sample to the mouse road.
    // The pen tablets the window system lists go into the tablet module.
    void ListTablets();
    bool TabletInput(TRoute route, TMouseButton button, std::uint32_t shift, const QTabletEvent& event);
    void TouchEvent(QTouchEvent* event, std::uint32_t shift);
    // The global text editor on a text part, placed beside the part's rectangle on the screen.
    void EditTextPart(TObj& part);
    // One event of a pen or touch contact (TTouchData's bits), live from its down to its up.
    void SendContact(std::int32_t id, std::int32_t contactEvent, const QPointF& at);
    // The mouse road's press is called off: the part it dragged goes back, the button is released.
    void CancelPointerDrag();
    // --- TStylusHost ---
    void SelectToolForPenEnd(bool eraserEnd) override { view_.Engine().SelectToolForPenEnd(eraserEnd); }
    void SelectToolForPressure(bool on) override { view_.Engine().SelectToolForPressure(on); }
    TStylusOptions StylusOptions() override { return view_.Engine().StylusOptions(); }
    void BeginTwoFingerMode() override;
    void EndTwoFingerMode(bool putBack) override;

    // --- TBoardViewHost ---
    std::int32_t ClientWidth() override { return width(); }
    std::int32_t ClientHeight() override { return height(); }
    void ShowBackingRect(const IntRect& rect) override;
    void KeepForegroundAfterCommands(bool requested) override;
    // --- TPointerHost ---
    bool WindowActive() override { return isActiveWindow(); }
    void SetMouseCapture(bool on) override;
    bool Bordered() override { return !(windowFlags() & Qt::FramelessWindowHint); }
    bool Maximised() override { return isMaximized(); }
    bool PointerOverOtherWindow(std::int32_t x, std::int32_t y) override;
    void ClientToScreen(std::int32_t x, std::int32_t y, std::int32_t& sx, std::int32_t& sy) override;
    void WindowPosition(std::int32_t& left, std::int32_t& top) override;
    void MoveWindow(std::int32_t left, std::int32_t top) override;
    void SetHint(const std::string& text) override;
    void BringToFront() override;
    void ShowDefaultCursor() override { unsetCursor(); }
    // --- TKeyHost ---
    bool KeysBlocked() override { return view_.Commands.KeysBlocked; }
    bool ControlHasFocus() override;
    bool OpenMenuShown() override { return view_.OpenMenuShown; }
    void PostCommand(std::uint8_t code) override { PostCommand(0, 0, code); }
    void RequestTitleRefresh() override { view_.CaptionDirty = true; }
    bool EngineKeyDown(std::int32_t key, std::uint32_t shift, std::int32_t level, TObj* part) override;
    bool EngineKeyUp(std::int32_t key, std::uint32_t shift, std::int32_t level, TObj* part) override;
    bool EngineKeyPress(std::int32_t character, std::int32_t level, TObj* part) override;
    TObj* FocusPart() override;
    void SelectRunObject(TObj* part) override;
    void TogglePause() override;
    void RunKeyDown(TObj* target, std::int32_t& key, std::uint32_t shift) override;
    void RunKeyUp(TObj* target, std::int32_t& key) override;
    void RunKeyPress(TObj* target, std::int32_t& character) override;
    std::int32_t RunSpeed() override;
    void SetRunSpeed(std::int32_t percent) override;
    void SetMidiVolume(std::int32_t percent) override;
    bool RecordingArmed() override;
    void StartArmedRecording() override;
    // --- TCommandHost ---
    TBoardEngineLink& Engine() override { return view_.Engine(); }
    void CursorPoint(std::int32_t& x, std::int32_t& y) override;
    void LastPointerPoint(std::int32_t& x, std::int32_t& y) override;
    std::int32_t RunStepCounter() override;
    void MarkClosingAndClose() override;
    void RequestStop() override;
    TSaveContext* SaveContext() override;
    TOpenContext* OpenContext() override;
    // Whether the board has changed since it was opened or last saved, and the note that it is saved.
    bool BoardModified();
    void MarkBoardSaved();
    TImportContext* ImportContext() override;
    void ShowMainDialog() override;
    // A borderless board comes back above the other windows; a framed one to the front.
    void ReclaimForeground() override;
    void CancelHint() override;
    void SetDefaultCursor() override { unsetCursor(); }
    void RestoreTopmost() override;
    void DropTopmostIfBorderless() override;
    bool WindowModeActive() override { return isFullScreen(); }
    void RefreshCaptionAndMenu() override { RebuildCaption(); }
    // Command 71: the window takes the board over.
    void SetCurrentBoard(TObj* board) override;
    // --- TQzDialogHost ---
    TQzDialogInputs Inputs() override;
    std::int32_t AutoSaveMode() override { return view_.Engine().AutoSaveMode(); }
    std::int32_t AskSaveBeforeExit() override;
    void ShowSharingDialog() override;
    void ShowSendDialog() override;

    // --- TOpenMenuHost ---
    TObj* MenuBoard() override { return BoardRoot(); }
    bool MenuShown() override { return view_.OpenMenuShown; }
    void SetMenuShown(bool on) override { view_.OpenMenuShown = on; }
    std::string BaseFolder() override;
    void EndMenuRun() override;
    void PostMenuCommand(std::uint8_t code) override { PostCommand(0, 0, code); }
    QWidget* DialogOwner() override { return this; }
    void CloseWindow() override { close(); }
    // A right click on the list: the operations dialog, with Shift the popup menu.
    bool OpenMenuRightClick(const QPointF& point, bool shift);
    // The board chosen in the list replaces it in this window.
    void OpenFromMenuList(const std::string& next);

    // First, so that the records outlive the parts the board view frees.
    TContactList contacts_;
    TBoardView view_{*this};
    // The road to the drawing engine while one exists.
    std::unique_ptr<TBoardEngineLink> engineLink_;
    TPointerRouter pointer_{view_, *this};
    TKeyRouter keys_{*this};
    TCommandDispatcher commands_{*this};
    TStylusDM stylus_{*this};
    QTimer* startTimer_ = nullptr;
    std::int32_t startTicks_ = 0;
    // 2 once the run has ended and the next close really closes.
    std::int32_t closeMode_ = 0;
    // The camera server of a "/*2" helper instance (a child object of the window).
    class TCaptureServerHost* captureServer_ = nullptr;
    InstanceMutex instanceMutex_;
    TInstanceMessages messages_;
    std::int32_t windowMode_ = 0;
    // Kept above the other programs' windows.  The window system hears it from the program rather
    // than through the toolkit's stay-on-top flag, whose every change has the toolkit make the
    // window anew when it next shows.
    bool keptOnTop_ = false;
    // Tells the window system the window's kept-above state.
    void TellKeptOnTop();
    QRect alternateBounds_;
    // Moves and sizes the window so that its frame covers `outer`.
    void PlaceFrame(const QRect& outer);
    // The frame around the client area, seen last while the window had one: right after the border
    // comes back the window system may not have framed it yet.
    QSize keptFrame_;
    bool slideShow_ = false;
    bool translucent_ = false;
    // The server fills the window with the board colour as it maps, until the first paint.
    bool mapFill_ = false;
    bool monitorsChanged_ = false;
    // The usable board area as last seen: kept when the overlay begins and when the periodic
    // check finds it changed.
    QRect keptBoardArea_;
    std::vector<TPageTime> slideShowTimes_;
    std::int32_t slideShowBar_ = 0;
    std::string receivedText_;
    std::int32_t createdAt_ = 0;
    // The file operations' view of the window, brought up to the open board on every request.
    TSaveContext save_;
    TOpenContext open_;
    TImportContext import_;
    std::vector<std::string> pendingDrops_;
    // The change hub's count when the board was opened or last saved (`BoardModified`).
    std::uint64_t savedChanges_ = 0;
    bool endRequested_ = false;
    // Made on first use and kept: the on-board tool buttons call its handlers too.
    std::unique_ptr<TQzDialogF> mainDialog_;
    TBoardOptionFlags options_;
    bool fileDrop_ = true;
    std::int32_t editorFontSize_ = 15;
    bool pageSnapshotsSuppressed_ = false;
    bool penTouch_ = false;
    bool commandLineNamedBoard_ = false;
    // The start-up linked the presentation named as the document.
    bool presentationOpened_ = false;
    void OpenStartPresentation(const std::string& path);
    // A new board of the monitor's work area for a presentation opened as the board; null for
    // another file.
    std::unique_ptr<TObj> PresentationBoard(const std::string& path);
    // The window's frame changes on the window as it stands: neither hidden nor given a new
    // native window, whose id other programs and the overlay may hold.
    void ChangeWindowFlags(Qt::WindowFlags flags);
    void ChangeWindowFlag(Qt::WindowType flag, bool on) {
        ChangeWindowFlags(on ? windowFlags() | flag : windowFlags() & ~flag);
    }
    // Set while a pointer event presents the pen's newest segment itself.
    bool strokeAtOnce_ = false;
    // A segment goes to the window straight from the backing image; the toolkit's own copy of the
    // window, which it shows again without painting when a covered part is uncovered, catches up
    // with what was shown so once a frame.
    platform::X11WindowPixels windowPixels_;
    QRect shownDirectly_;
    QTimer* catchUpTimer_ = nullptr;
    bool PresentDirectly(const QRect& rect);
    // The command line's window placement: 0 none, 1 centred, 2 centred without a frame.
    std::int32_t startPlacement_ = 0;
    std::string applicationTitle_;
    std::array<std::uint32_t, 256> palette_{};
    std::vector<std::uint32_t> textMask_;
    // The overlay: its picture (while overlay mode is on), its window, the capture behind it.
    std::unique_ptr<TImg> overlayPicture_;
    std::unique_ptr<TOverlayWindow> overlayWindow_;
    TOverlayKeys overlayKeys_;
    bool overlayInput_ = true;
    std::unique_ptr<TImg> desktopImage_;
    // One band of the screen as read and as composed, kept for the next band of the same size.
    platform::Bitmap captureBitmap_;
    std::unique_ptr<TImg> captureImage_;
    std::int32_t captureBand_ = -1;
    std::int32_t lastCaptureTime_ = 0;
    // The windows ParkForms moved aside, until UnparkForms.
    std::vector<QPointer<QWidget>> parkedForms_;
    // Moves the program's other visible windows that meet `area` (screen pixels; null: all) aside
    // and answers them.
    std::vector<QPointer<QWidget>> MoveFormsAside(const QRect* area);
    static void MoveFormsBack(std::vector<QPointer<QWidget>>& forms);
    std::int32_t shownPageKind_ = 0;
    TPresentationLinkF link_;
    TOpenMenuWindow openMenu_{*this};
    // The page kind of the board the list opens next ("**": a transparent board).
    bool menuTransparentNext_ = false;
    // The picture of the board went to the overlay: shown there, and its input shape follows.
    void PresentOverlayRect(const IntRect& rect);
    void FollowInputShape(const IntRect& rect);
    // The overlay region of the current page: the kept board area on a transparent page.
    QRect OverlayRegion();
    // A left press that the see-through overlay let pass to the program below: the window sees
    // none of it, so the periodic step follows it by asking where the pointer is.
    struct TPolledPress {
        bool Held = false;
        std::int32_t X = 0, Y = 0;  // client point where it began
        bool OnPart = false;        // a part lay under that point
        bool Moved = false;         // the pointer went the drag threshold away
        std::int32_t Phase = 0;     // NextTearOffPhase's
        TObj* TornOff = nullptr;    // the copy torn off the focus part
    };
    TPolledPress polledPress_;
    // The periodic step's polling of such a press: a drag across the focus part tears a copy off,
    // a drag released over a part selects it.
    void PollClickThrough();
    // The part under a client point, as a press there would hit it.
    TObj* PartAtClient(std::int32_t x, std::int32_t y, std::int16_t& zone);
    // The part's centre goes to the client point; the change is announced as a drag's.
    void MovePartToClient(TObj& part, std::int32_t x, std::int32_t y);
    // The borderless board takes the screen back when another program's window covers it.
    void ReclaimIfCovered();
    // A window of this program: one of its own widgets or any window its process made.
    static bool OwnWindow(platform::WindowId window);
};

// A text drawn black at twice `height` and reduced 2 x 2 to an alpha mask of width x height pixels.
std::vector<std::uint32_t> RenderTextMask(const std::string& text, std::int32_t height, std::int32_t& width,
                                          std::int32_t& maskHeight);

// The main window while it exists.
extern TMainForRunF* MainForRunF;

}  // namespace tallisk
