#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/Rect.h"

namespace tallisk {

class TObj;
class TConnector;
class TImg;
class TValData;
class TVFile;
struct TObjMatrix;

// What the part tree asks of the folders above it.  Each interface has one owner, the subsystem
// that implements it; the program's start-up (mainwindow/ProgramStartup) installs every owner's
// implementation, or the main window's "not available" one for an owner not built yet (Set...;
// null restores the quiet answer).  Each interface's quiet answer (...None) does nothing and
// answers "none": the slot's fallback and the base of tests' neighbours.

class TProgServicesNone;
// Owner: the expression compiler.
class TProgServices {
public:
    using None = TProgServicesNone;
    virtual ~TProgServices() = default;
    virtual void ClearForeignVariableEntries(TObj& /*part*/) = 0;
    virtual void ClearObjectMessages(TObj& /*part*/, bool /*withDescendants*/) = 0;
    virtual void CompileObject(TObj& /*part*/, bool /*run*/) = 0;
    virtual void CompileTree(TObj& /*part*/, bool /*run*/) = 0;
    virtual void CopyVariableValues(TObj& /*part*/, TObj& /*source*/) = 0;
    virtual void DetachObjectTree(TObj& /*part*/) = 0;
    virtual void RecompileReferrers(TObj& /*part*/) = 0;
    virtual void ResolveReferencesTo(TObj& /*part*/) = 0;
    virtual void UnlinkVariableReferences(TObj& /*part*/) = 0;
    virtual void UnlinkVariableReferencesDeep(TObj& /*part*/) = 0;
    virtual void UpgradeGetSyntax(TObj& /*part*/) = 0;
    virtual void UpgradeOldestKeywords(TObj& /*part*/) = 0;
    // -1 when the user refused the conversion, else 1.
    virtual std::int32_t UpgradeStringPlus(TObj& /*part*/, bool /*ask*/) = 0;
    // The id of the user system variable "@"+name; 0 when there is none.
    virtual std::int32_t UserSystemVariableId(const std::string& /*name*/, bool /*any*/) = 0;
};

// TProgServices's quiet answer: does nothing and answers "none".
class TProgServicesNone : public TProgServices {
public:
    void ClearForeignVariableEntries(TObj& /*part*/) override {}
    void ClearObjectMessages(TObj& /*part*/, bool /*withDescendants*/) override {}
    void CompileObject(TObj& /*part*/, bool /*run*/) override {}
    void CompileTree(TObj& /*part*/, bool /*run*/) override {}
    void CopyVariableValues(TObj& /*part*/, TObj& /*source*/) override {}
    void DetachObjectTree(TObj& /*part*/) override {}
    void RecompileReferrers(TObj& /*part*/) override {}
    void ResolveReferencesTo(TObj& /*part*/) override {}
    void UnlinkVariableReferences(TObj& /*part*/) override {}
    void UnlinkVariableReferencesDeep(TObj& /*part*/) override {}
    void UpgradeGetSyntax(TObj& /*part*/) override {}
    void UpgradeOldestKeywords(TObj& /*part*/) override {}
    std::int32_t UpgradeStringPlus(TObj& /*part*/, bool /*ask*/) override { return 1; }
    std::int32_t UserSystemVariableId(const std::string& /*name*/, bool /*any*/) override { return 0; }
};

class TMachineServicesNone;
// Owner: the script machine.  Running code and the connector behaviours that pass values.
class TMachineServices {
public:
    using None = TMachineServicesNone;
    virtual ~TMachineServices() = default;
    // Runs `part`'s compiled code from word `entry`, caused by `cause` with `event`.
    virtual void RunCode(TObj& /*part*/, std::int32_t /*entry*/, TObj* /*cause*/, std::int32_t /*event*/) = 0;
    // The deepest part under the connector that carries a passable value; null when none.
    virtual TObj* FindValuePartUnder(TConnector& /*connector*/, TObj& /*part*/) = 0;
    // Hands the origin's changed property to the linked connector and onwards.
    virtual void PassChange(TConnector& /*linked*/, TObj& /*origin*/, std::int32_t /*event*/,
                            std::vector<TConnector*>& /*visited*/) = 0;
    // Draws the connector into the image through the view transform; returns its rectangle.
    virtual IntRect DrawConnector(TConnector& /*connector*/, TImg& /*image*/, const TObjMatrix& /*transform*/,
                                  double /*viewScale*/) = 0;
};

// TMachineServices's quiet answer: does nothing and answers "none".
class TMachineServicesNone : public TMachineServices {
public:
    void RunCode(TObj& /*part*/, std::int32_t /*entry*/, TObj* /*cause*/, std::int32_t /*event*/) override {}
    TObj* FindValuePartUnder(TConnector& /*connector*/, TObj& /*part*/) override { return nullptr; }
    void PassChange(TConnector& /*linked*/, TObj& /*origin*/, std::int32_t /*event*/,
                    std::vector<TConnector*>& /*visited*/) override {}
    IntRect DrawConnector(TConnector& /*connector*/, TImg& /*image*/, const TObjMatrix& /*transform*/,
                          double /*viewScale*/) override {
        return {};
    }
};

class TSimMainServicesNone;
// Owner: the run engine.
class TSimMainServices {
public:
    using None = TSimMainServicesNone;
    virtual ~TSimMainServices() = default;
    virtual void ForgetObj(TObj& /*part*/) = 0;
    virtual TObj* FocusPart() = 0;
    virtual void SelectRunObject(TObj* /*part*/) = 0;
    virtual void DeactivateObjectTree(TObj& /*part*/) = 0;
    // Destroys the part at the end of the run tick while a board runs and the engine has a
    // current part; the default destroys it at once.
    virtual void DeferObjectDelete(std::unique_ptr<TObj> part, TObj* sender) = 0;
    virtual bool IsDeferredDelete(const TObj& /*part*/) = 0;
    // Copies of the focus part's connectors kept while it is open, each with the name of the
    // variable it was bound to.
    struct SavedConnector {
        std::string VarName;
        const TConnector* Connector = nullptr;
    };
    virtual std::vector<SavedConnector> SavedFocusConnectors() = 0;
    // The same saved connectors, in the same order, for operations that move them.
    virtual std::vector<TConnector*> SavedFocusConnectorsToEdit() = 0;
    virtual TObj* CurrentPart() = 0;
    virtual void SetCurrentPart(TObj* /*part*/) = 0;
    virtual TObj* DraggedPart() = 0;
    // Drops the part's entry of the run image cache.
    virtual void DropRunImage(TObj& /*part*/) = 0;
    virtual void ChangeObjectPage(TObj& /*part*/, std::int32_t /*oldPage*/) = 0;
    // After a script changed "dispanim" or "loopanim": starts or stops the part's page animation
    // (run mode only).
    virtual void RefreshAutoAnimation(TObj& /*part*/, TObj* /*sender*/) = 0;
    // A link of the part was cut during the current pointer gesture: when the pointer is released
    // the engine deletes the part's unused automatic connectors.
    virtual void AddRelinkedPart(TObj& /*part*/) = 0;
    // The changed-value set of "#=" assignments: enters the value (without setting `Queued`);
    // clears the slot that its `QueueSlot` names when that slot holds it; clears every slot that
    // holds it.
    virtual void AddChangedValue(TValData& /*value*/) = 0;
    virtual void RemoveChangedValue(TValData& /*value*/) = 0;
    virtual void RemoveChangedValueBySearch(TValData& /*value*/) = 0;
    // Before a board is saved: every card record keeps its layout and forgets its home places.
    virtual void ResetAllCards() = 0;
};

// TSimMainServices's quiet answer: does nothing and answers "none".
class TSimMainServicesNone : public TSimMainServices {
public:
    // Destroys the part at once.
    void DeferObjectDelete(std::unique_ptr<TObj> part, TObj* sender) override;
    void ForgetObj(TObj& /*part*/) override {}
    TObj* FocusPart() override { return nullptr; }
    void SelectRunObject(TObj* /*part*/) override {}
    void DeactivateObjectTree(TObj& /*part*/) override {}
    bool IsDeferredDelete(const TObj& /*part*/) override { return false; }
    std::vector<SavedConnector> SavedFocusConnectors() override { return {}; }
    std::vector<TConnector*> SavedFocusConnectorsToEdit() override { return {}; }
    TObj* CurrentPart() override { return nullptr; }
    void SetCurrentPart(TObj* /*part*/) override {}
    TObj* DraggedPart() override { return nullptr; }
    void DropRunImage(TObj& /*part*/) override {}
    void ChangeObjectPage(TObj& /*part*/, std::int32_t /*oldPage*/) override {}
    void RefreshAutoAnimation(TObj& /*part*/, TObj* /*sender*/) override {}
    void AddRelinkedPart(TObj& /*part*/) override {}
    void AddChangedValue(TValData& /*value*/) override {}
    void RemoveChangedValue(TValData& /*value*/) override {}
    void RemoveChangedValueBySearch(TValData& /*value*/) override {}
    void ResetAllCards() override {}
};

class TMainWindowServicesNone;
// Owner: the main window.
class TMainWindowServices {
public:
    using None = TMainWindowServicesNone;
    virtual ~TMainWindowServices() = default;
    virtual void ForgetPart(TObj* /*part*/, TObj* /*replacement*/, std::int32_t /*page*/,
                            TObj* /*sender*/) = 0;
    virtual TObj* OpenBoard() = 0;
    virtual void RefreshCaptionAndMenu() = 0;

    // --- what the run engine asks of the main window ---
    // Repaints every child window of the application's main form (a run starts).
    virtual void RepaintChildForms() = 0;
    // Runs the update cycle (queued commands, repaint of dirty regions) when a board runs and
    // clears the board-needs-update flag.
    virtual void UpdateBoardIfRunning() = 0;
    virtual void RequestTitleRefresh() = 0;
    // After a run ended: writes back and frees the board, then loads the next one or closes.
    virtual void CloseBoard() = 0;
    // The run speed shown in the caption (-1 while none is shown).
    virtual std::int32_t CaptionSpeed() = 0;
    virtual void SetCaptionSpeed(std::int32_t /*percent*/) = 0;
    // Resets mouse and key state after an exception (and clears the message-pump guard).
    virtual void ResetInputState() = 0;
    // Set while the desktop session is ending.
    virtual bool SessionEnding() = 0;
    // The screen cursor in the window's client pixels; false while it lies outside the client area.
    virtual bool CursorInClient(std::int32_t& /*x*/, std::int32_t& /*y*/) = 0;
    // The topmost shown part whose shape holds the board-view point (flag: text and table parts only).
    virtual TObj* PartAtPoint(double /*x*/, double /*y*/, bool /*textAndTablesOnly*/) = 0;
};

// TMainWindowServices's quiet answer: does nothing and answers "none".
class TMainWindowServicesNone : public TMainWindowServices {
public:
    void ForgetPart(TObj* /*part*/, TObj* /*replacement*/, std::int32_t /*page*/, TObj* /*sender*/) override {
    }
    TObj* OpenBoard() override { return nullptr; }
    void RefreshCaptionAndMenu() override {}
    void RepaintChildForms() override {}
    void UpdateBoardIfRunning() override {}
    void RequestTitleRefresh() override {}
    void CloseBoard() override {}
    std::int32_t CaptionSpeed() override { return -1; }
    void SetCaptionSpeed(std::int32_t /*percent*/) override {}
    void ResetInputState() override {}
    bool SessionEnding() override { return false; }
    bool CursorInClient(std::int32_t& /*x*/, std::int32_t& /*y*/) override { return false; }
    TObj* PartAtPoint(double /*x*/, double /*y*/, bool /*textAndTablesOnly*/) override { return nullptr; }
};

// Ids of the on-board tools that code below the drawing module tests `ActiveTool` against (the
// drawing module names every id).
inline constexpr std::int32_t kToolScissors = 3, kToolArrow = 4, kToolEraser = 5, kToolLastPen = 10;

class TDrawingModuleServicesNone;
// Owner: the drawing module (the board engine): the board whose pen layers it keeps, its view image, the
// layer drawing the renderer asks for, page insertion, and what the part tree, saving and the run
// engine ask of it.  One interface for all of them: the module is one owner.
class TDrawingModuleServices {
public:
    using None = TDrawingModuleServicesNone;
    virtual ~TDrawingModuleServices() = default;
    virtual bool Exists() = 0;
    virtual TObj* AttachedBoard() = 0;
    // Set while the main window renders the attached board's parts for the module's view image,
    // which holds them without the layer.
    virtual bool RenderingView() = 0;
    virtual const TImg* ViewImage() = 0;
    virtual bool GridShown() = 0;
    // "Show connectors and transparent parts while the grid is shown".
    virtual bool ShowHiddenWithGrid() = 0;
    // The attached board's box changed to this size.
    virtual void SetBoardSize(std::int32_t /*width*/, std::int32_t /*height*/) = 0;
    virtual void ResetZoom() = 0;

    // --- layer drawing for the renderer ---
    // Composites page `page`'s layer (-1: the current one) resampled to the image's size.
    virtual void DrawLayerToImage(TImg& /*image*/, std::int32_t /*page*/) = 0;
    // Composites the stored layer of a page of `board` (the stream as last written).
    virtual void DrawPageLayerTo(TObj& /*board*/, TImg& /*image*/, std::int32_t /*page*/) = 0;
    // Composites the current layer at board scale 1 (the image placed in board coordinates).
    virtual void DrawLayerUnscaled(TImg& /*image*/) = 0;
    // Reads the stored layer of page trunc(pagePos) from the board's container and composites it
    // at the image's size (a dirty layer of that board is saved first).
    virtual void DrawPageLayer(TObj& /*root*/, TImg& /*image*/, double /*pagePos*/) = 0;
    // Inserts a page after the part's current page (the attached board with none): with `copy` a
    // copy of the current page, with `switchTo` the part then shows it; reports the change.
    virtual void InsertBoardPage(TObj* /*part*/, bool /*copy*/, bool /*switchTo*/) = 0;

    // The text part whose look new text on `board` copies (kind 0: any text; `excluded` is never
    // chosen); null while there is no drawing module.
    virtual TObj* FindTextStyleSource(TObj* /*board*/, std::int32_t /*kind*/, TObj* /*excluded*/) = 0;

    // --- page layers for the part tree and saving ---
    // Frees every page-layer cache; dirty layers are saved first unless `discard` is set.
    virtual void DropLayerCaches(bool /*discard*/) = 0;
    // Forgets that the current layer was drawn on, so that it is not written back.
    virtual void ClearLayerUnsaved() = 0;
    // Makes the current page's layer current again.
    virtual void SelectPageLayer() = 0;
    // Writes the current and dirty page layers into the board it draws on.
    virtual void FlushLayers() = 0;
    // The part with its children burnt into its board's page layer (-1: the shown page) behind the
    // ink there, the layer's snapshot first brought up to date when asked; false when the module
    // does not hold the part's board or nothing was burnt.
    virtual bool BurnPartIntoLayer(TObj& /*part*/, std::int32_t /*backgroundFlags*/, std::int32_t /*page*/,
                                   bool /*snapshotFirst*/) = 0;
    // Writes the board settings record into `file`, or with none into "QzExeConfig.dat" of the
    // board it draws on.
    virtual void WriteExeConfig(TVFile* /*file*/) = 0;

    // --- the part placed on the attached board on behalf of the run engine ---
    virtual TObj* TemporaryPart() = 0;
    virtual void SetTemporaryPart(TObj* /*part*/) = 0;
    // The id of the active on-board tool; -1 while there is no drawing module.
    virtual std::int32_t ActiveTool() = 0;

    // --- what the run engine asks of the drawing module ---
    // The page-number button's highlight (green number while the board's pages animate).
    virtual void SetPageButtonHighlight(bool /*on*/) = 0;
    // Draws the record button; a value of 0 or more shows as the recording time in 1/100 s.
    virtual void DrawRecButton(std::int32_t /*value*/, bool /*flag*/) = 0;
    // The view-update nesting counter: above 0 while the view image is being rebuilt.
    virtual std::int32_t ViewUpdateDepth() = 0;
    virtual void ResetViewUpdateDepth() = 0;
};

// TDrawingModuleServices's quiet answer: does nothing and answers "none".
class TDrawingModuleServicesNone : public TDrawingModuleServices {
public:
    bool Exists() override { return false; }
    TObj* AttachedBoard() override { return nullptr; }
    bool RenderingView() override { return false; }
    const TImg* ViewImage() override { return nullptr; }
    bool GridShown() override { return false; }
    bool ShowHiddenWithGrid() override { return false; }
    void SetBoardSize(std::int32_t /*width*/, std::int32_t /*height*/) override {}
    void ResetZoom() override {}
    void DrawLayerToImage(TImg& /*image*/, std::int32_t /*page*/) override {}
    void DrawPageLayerTo(TObj& /*board*/, TImg& /*image*/, std::int32_t /*page*/) override {}
    void DrawLayerUnscaled(TImg& /*image*/) override {}
    void DrawPageLayer(TObj& /*root*/, TImg& /*image*/, double /*pagePos*/) override {}
    void InsertBoardPage(TObj* /*part*/, bool /*copy*/, bool /*switchTo*/) override {}
    TObj* FindTextStyleSource(TObj* /*board*/, std::int32_t /*kind*/, TObj* /*excluded*/) override {
        return nullptr;
    }
    void DropLayerCaches(bool /*discard*/) override {}
    void ClearLayerUnsaved() override {}
    void SelectPageLayer() override {}
    void FlushLayers() override {}
    bool BurnPartIntoLayer(TObj& /*part*/, std::int32_t /*backgroundFlags*/, std::int32_t /*page*/,
                           bool /*snapshotFirst*/) override {
        return false;
    }
    void WriteExeConfig(TVFile* /*file*/) override {}
    TObj* TemporaryPart() override { return nullptr; }
    void SetTemporaryPart(TObj* /*part*/) override {}
    std::int32_t ActiveTool() override { return -1; }
    void SetPageButtonHighlight(bool /*on*/) override {}
    void DrawRecButton(std::int32_t /*value*/, bool /*flag*/) override {}
    std::int32_t ViewUpdateDepth() override { return 0; }
    void ResetViewUpdateDepth() override {}
};
// The name the run engine and the part tree's older callers use for the same interface.
using TBoardToolServices = TDrawingModuleServices;

class TPageListServicesNone;
// Owner: the board dialogs' page list (while the list is open).
class TPageListServices {
public:
    using None = TPageListServicesNone;
    virtual ~TPageListServices() = default;
    virtual bool Exists() = 0;
    virtual void OnObjChanged(TObj& /*part*/, std::int32_t /*page*/) = 0;
    virtual void OnObjVFileChanged(TObj& /*part*/, const std::string& /*fileName*/) = 0;
    // Thumbnail refreshes the change hub asks for while the list exists (page -1: every page).
    virtual void OnObjImageChanged(TObj& /*part*/, std::int32_t /*page*/) = 0;
    virtual void OnPropertyChanged(TObj& /*part*/, std::int32_t /*code*/) = 0;
    virtual void OnPageListChanged(TObj& /*board*/, std::int32_t /*from*/, std::int32_t /*to*/) = 0;
    virtual void OnObjReplaced(TObj* /*oldPart*/, TObj* /*newPart*/, std::int32_t /*page*/) = 0;
    virtual void InvalidatePage(std::int32_t /*page*/) = 0;
    virtual void Relayout() = 0;
    virtual bool Visible() = 0;
    // Renders stale page thumbnails and repaints the list.
    virtual void UpdateThumbnails() = 0;
    // The shown board turned to another page.
    virtual void OnCurrentPageChanged(std::int32_t page) = 0;
};

// TPageListServices's quiet answer: does nothing and answers "none".
class TPageListServicesNone : public TPageListServices {
public:
    bool Exists() override { return false; }
    void OnObjChanged(TObj& /*part*/, std::int32_t /*page*/) override {}
    void OnObjVFileChanged(TObj& /*part*/, const std::string& /*fileName*/) override {}
    void OnObjImageChanged(TObj& /*part*/, std::int32_t /*page*/) override {}
    void OnPropertyChanged(TObj& /*part*/, std::int32_t /*code*/) override {}
    void OnPageListChanged(TObj& /*board*/, std::int32_t /*from*/, std::int32_t /*to*/) override {}
    void OnObjReplaced(TObj* /*oldPart*/, TObj* /*newPart*/, std::int32_t /*page*/) override {}
    void InvalidatePage(std::int32_t /*page*/) override {}
    void Relayout() override {}
    bool Visible() override { return false; }
    void UpdateThumbnails() override {}
    void OnCurrentPageChanged(std::int32_t /*page*/) override {}
};

class TNetServicesNone;
// Owner: the network sharing.
class TNetServices {
public:
    using None = TNetServicesNone;
    virtual ~TNetServices() = default;
    virtual bool Exists() = 0;
    virtual TObj* ReceiveRecorder() = 0;
    virtual std::int32_t MachineNumber() = 0;
    // This machine is connected to a server as a client.
    virtual bool IsClientConnected() = 0;
    // Received items waiting to be applied (an item beginning with "*" is complete); null
    // while there is no sharing form.
    virtual std::vector<std::string>* PendingReceived() = 0;
    // Polls the sockets and applies received changes and parts.
    virtual void ReceiveStep() = 0;
    // Sends pending shared changes, server announcements and page holds.
    virtual void SendStep() = 0;
    // Stops sharing: tells the peers, drains the queues, closes the sockets.
    virtual void CloseConnections() = 0;
    // Joined to a server: the part showing the server's picture behind the page, or none.
    virtual TObj* SharedScreenPart() = 0;
};

// TNetServices's quiet answer: does nothing and answers "none".
class TNetServicesNone : public TNetServices {
public:
    bool Exists() override { return false; }
    TObj* ReceiveRecorder() override { return nullptr; }
    std::int32_t MachineNumber() override { return 0; }
    bool IsClientConnected() override { return false; }
    std::vector<std::string>* PendingReceived() override { return nullptr; }
    void ReceiveStep() override {}
    void SendStep() override {}
    void CloseConnections() override {}
    TObj* SharedScreenPart() override { return nullptr; }
};

class TWindowModeServicesNone;
// Owner: the main window's window modes: the periodic mouse check and the overlay window.
class TWindowModeServices {
public:
    using None = TWindowModeServicesNone;
    virtual ~TWindowModeServices() = default;
    // The periodic check of monitors, window size, caption, hints and the click-through overlay.
    virtual void MouseCheckTimerTimer() = 0;
    // The overlay window's screen capture behind it.
    virtual bool OverlayCaptureMode() = 0;
    virtual void OverlayCaptureStep() = 0;
};

// TWindowModeServices's quiet answer: a plain window.
class TWindowModeServicesNone : public TWindowModeServices {
public:
    void MouseCheckTimerTimer() override {}
    bool OverlayCaptureMode() override { return false; }
    void OverlayCaptureStep() override {}
};

class TRemoteControlNone;
// Owner: the main window's remote-control port.
class TRemoteControl {
public:
    using None = TRemoteControlNone;
    virtual ~TRemoteControl() = default;
    virtual bool HasRemoteControl() = 0;
    // Answers the complete lines the port's sockets received.
    virtual void RemoteControlStep() = 0;
};

// TRemoteControl's quiet answer: no port.
class TRemoteControlNone : public TRemoteControl {
public:
    bool HasRemoteControl() override { return false; }
    void RemoteControlStep() override {}
};

class TBoardRecordingServicesNone;
// Owner: the board recording of the record button (the main window's switch and the change hub's
// segments).
class TBoardRecordingServices {
public:
    using None = TBoardRecordingServicesNone;
    virtual ~TBoardRecordingServices() = default;
    // The board that a board recording records, or null.
    virtual TObj* RecordingBoard() = 0;
    virtual void RequestSegmentCut(TObj& part, std::int32_t flag) = 0;
    // A record-button recorder is armed but not started; starting it at the first user action.
    virtual bool IsRecordingArmed() = 0;
    virtual void StartArmedRecording() = 0;
    // Set while the board recording waits to start its next segment.
    virtual bool IsSegmentStartPending() = 0;
    // The recording's step counter in 1/100 s (-1 while not recording).
    virtual std::int32_t RecordingStepCounter() = 0;
    virtual void SetRecordingStepCounter(std::int32_t value) = 0;
    virtual void StopBoardRecording() = 0;
};

// TBoardRecordingServices's quiet answer: nothing is recorded.
class TBoardRecordingServicesNone : public TBoardRecordingServices {
public:
    TObj* RecordingBoard() override { return nullptr; }
    void RequestSegmentCut(TObj& /*part*/, std::int32_t /*flag*/) override {}
    bool IsRecordingArmed() override { return false; }
    void StartArmedRecording() override {}
    bool IsSegmentStartPending() override { return false; }
    std::int32_t RecordingStepCounter() override { return -1; }
    void SetRecordingStepCounter(std::int32_t /*value*/) override {}
    void StopBoardRecording() override {}
};

class TChangeHubNone;
// Owner: recording and undo.  The change hub through which every change of the board is reported:
// it keeps the undo history, feeds the recording parts and encodes changes for the peers.  Entries
// named Record... are called before a change, the other change entries after it; `source` tells
// who made the change (null: the local user).
class TChangeHub {
public:
    using None = TChangeHubNone;
    virtual ~TChangeHub() = default;
    virtual bool Exists() = 0;
    // The hidden record part whose recorder is the undo history; changes an undo or redo step
    // makes carry it as their source.
    virtual TObj* UndoPart() = 0;
    // A part is destroyed or moves under another parent: every recorder forgets it.
    virtual void ForgetObj(TObj& /*part*/) = 0;
    // `oldValue` points to the value before the change in the form of the change code (a double,
    // a text, a list of texts), or is null; `page` -1 is the current page.
    virtual void NotifyPropertyChanged(TObj& /*part*/, std::int32_t /*code*/, TObj* /*source*/,
                                       const void* /*oldValue*/, std::int32_t /*page*/) = 0;
    virtual void NotifyPlacementApplied(TObj& /*part*/, std::int32_t /*code*/, const void* /*oldValue*/,
                                        TObj* /*source*/) = 0;
    // A part was added (no old part), removed (no new part) or replaced; page -1: all pages.
    virtual void NotifyObjReplaced(TObj* /*oldPart*/, TObj* /*newPart*/, std::int32_t /*page*/,
                                   TObj* /*source*/) = 0;
    // A part left every page of its parent: the history names it by path from now on.
    virtual void DetachFromUndoHistory(TObj& /*part*/) = 0;
    // A part's page image changed: the network gets the new image, the undo history the old one.
    virtual void NotifyObjImageChanged(TObj& /*part*/, const TImg& /*image*/, std::int32_t /*page*/,
                                       TObj* /*source*/, const TImg* /*oldImage*/) = 0;
    // One of a part's virtual files ("!0"...) changed; `file` holds its new content.
    virtual void NotifyObjVFileChanged(TObj& /*part*/, const std::string& /*suffix*/, TVFile& /*file*/,
                                       TObj* /*source*/) = 0;
    // A part was renamed; it carries its new name already.
    virtual void NotifyObjRenamed(const std::string& /*oldName*/, TObj& /*part*/, TObj* /*source*/) = 0;
    virtual void RecordParentChildUndo(TObj& /*part*/, TObj* /*source*/) = 0;
    virtual void NotifyParentChildChanged(TObj& /*part*/, TObj* /*source*/) = 0;
    virtual void NotifyTextCommand(TObj& /*part*/, std::int32_t /*code*/, const std::string& /*text*/,
                                   TObj* /*source*/, std::int32_t /*page*/,
                                   const std::string& /*before*/) = 0;
    // One of the part's files (path, "!", suffix) was rewritten with new content.
    virtual void NotifyObjVFileChanged(TObj& /*part*/, const std::string& /*fileName*/, TObj* /*source*/) = 0;
    // Before and after a part's settings (flags, animation and mouse settings) change.
    virtual void RecordObjInfoUndo(TObj& /*part*/, TObj* /*source*/) = 0;
    virtual void NotifyObjInfoChanged(TObj& /*part*/, TObj* /*source*/) = 0;
    // Before and after pages are inserted, moved or deleted (page ids; NoPage for a deleted page).
    virtual void RecordPageListUndo(TObj& /*part*/, std::int32_t /*from*/, std::int32_t /*to*/,
                                    TObj* /*source*/) = 0;
    virtual void NotifyPageListChanged(TObj& /*part*/, std::int32_t /*from*/, std::int32_t /*to*/,
                                       TObj* /*source*/) = 0;
    // A variable changed by "=" / written by "#=" (the script machine; sender: the running part).
    virtual void NotifyVariableChanged(TValData& /*value*/, TObj* /*sender*/) = 0;
    virtual void NotifyVariableQueued(TValData& /*value*/, TObj* /*sender*/) = 0;
    // Before a change of the part's connectors: keeps its connector set for undo (user changes
    // only); after it: hands the connectors to sharing and recording.
    virtual void RecordConnectorUndo(TObj& /*part*/, TObj* /*source*/) = 0;
    virtual void NotifyConnectorChanged(TObj& /*part*/, TObj* /*source*/) = 0;

    // --- the recording parts ---
    // Stops every recording and every playing record part (before a board is emptied).
    virtual void StopAllRecorders() = 0;
    // Ends the recordings of record parts inside `part` (before it is saved).
    virtual void StopRecordersIn(TObj& /*part*/, const std::string& /*name*/) = 0;
    // Stops every playing record part; false when none played.
    virtual bool StopAllPlayers() = 0;
    // After the part's page animation stopped: stops the players inside it.
    virtual void StopPlayersInside(TObj& /*part*/) = 0;
    virtual void StopPlayersHiddenByPage(TObj& /*part*/, std::int32_t /*page*/) = 0;
    // Forgets the playing record parts without stopping them (movie export).
    virtual void ClearPlayers() = 0;
    // Around an export run: the players and the board recording's segments are set aside.
    virtual void SuspendPlayersForExport(bool /*begin*/) = 0;
    // The network received a part's contents.
    virtual void OnPartContentsReceived(std::int32_t /*value*/) = 0;

    // --- undo and redo ---
    // Marks the end of one user operation in the history.
    virtual void EndUndoStep() = 0;
    // One step back or forward in the history, carried out by the next run tick.
    virtual void RequestUndo() = 0;
    virtual void RequestRedo() = 0;
    // 0x40000004 remembers the current history position; another value asks to move the history
    // that many operations from it (negative = back).
    virtual void RequestGoto(std::int32_t /*value*/) = 0;
    virtual std::int32_t GetUndoPosition() = 0;
    // The changes the history has taken in or stepped over so far; the board has changed since a
    // moment when the count differs from the one noted then (an open or a save).
    virtual std::uint64_t ChangeCount() = 0;
    // Drops the whole history (another board, joining a shared board).
    virtual void ClearUndoHistory() = 0;

    // --- the drawing engine's side ---
    // A rectangle of page `page`'s layer changed (layer pixels, grown and clipped to the layer;
    // null: the whole layer).  The engine calls it after it marked the written pixels (flag bit 0)
    // and their neighbours (bit 1), and clears those flags afterwards: the hub takes the pixels
    // before from the engine's snapshot and after from the layer.
    virtual void NotifyLayerDrawn(std::int32_t /*page*/, const IntRect* /*rect*/, TObj* /*source*/,
                                  std::int32_t /*flags*/) = 0;
    // The board view's zoom rectangle or size changed.
    virtual void NotifyViewChanged(const IntRect& /*zoom*/, std::int32_t /*viewWidth*/,
                                   std::int32_t /*viewHeight*/, TObj* /*source*/,
                                   const IntRect& /*oldZoom*/) = 0;
    // Draws the pointers of playing recording parts into the rendered rectangle of the view, or
    // into an export frame.
    virtual void DrawPlayersInRect(TImg& /*image*/, const IntRect& /*rect*/) = 0;
    virtual void DrawPlayersToFrame(TImg& /*image*/) = 0;

    // --- the run engine's side ---
    // The pending undo request word.
    static constexpr std::int32_t NoRequest = 0x40000000;
    virtual std::int32_t PendingRequest() = 0;
    // Carries out the pending undo, redo or history jump and resets the request word.
    virtual void DispatchUndoRequest() = 0;
    // One run step: playback of recording parts, the record-button segment, pointer tracks.
    virtual void Tick() = 0;
};

// TChangeHub's quiet answer: does nothing and answers "none".
class TChangeHubNone : public TChangeHub {
public:
    bool Exists() override { return false; }
    TObj* UndoPart() override { return nullptr; }
    void ForgetObj(TObj& /*part*/) override {}
    void NotifyPropertyChanged(TObj& /*part*/, std::int32_t /*code*/, TObj* /*source*/,
                               const void* /*oldValue*/, std::int32_t /*page*/) override {}
    void NotifyPlacementApplied(TObj& /*part*/, std::int32_t /*code*/, const void* /*oldValue*/,
                                TObj* /*source*/) override {}
    void NotifyObjReplaced(TObj* /*oldPart*/, TObj* /*newPart*/, std::int32_t /*page*/,
                           TObj* /*source*/) override {}
    void DetachFromUndoHistory(TObj& /*part*/) override {}
    void NotifyObjImageChanged(TObj& /*part*/, const TImg& /*image*/, std::int32_t /*page*/, TObj* /*source*/,
                               const TImg* /*oldImage*/) override {}
    void NotifyObjVFileChanged(TObj& /*part*/, const std::string& /*suffix*/, TVFile& /*file*/,
                               TObj* /*source*/) override {}
    void NotifyObjRenamed(const std::string& /*oldName*/, TObj& /*part*/, TObj* /*source*/) override {}
    void RecordParentChildUndo(TObj& /*part*/, TObj* /*source*/) override {}
    void NotifyParentChildChanged(TObj& /*part*/, TObj* /*source*/) override {}
    void NotifyTextCommand(TObj& /*part*/, std::int32_t /*code*/, const std::string& /*text*/,
                           TObj* /*source*/, std::int32_t /*page*/, const std::string& /*before*/) override {}
    void NotifyObjVFileChanged(TObj& /*part*/, const std::string& /*fileName*/, TObj* /*source*/) override {}
    void RecordObjInfoUndo(TObj& /*part*/, TObj* /*source*/) override {}
    void NotifyObjInfoChanged(TObj& /*part*/, TObj* /*source*/) override {}
    void RecordPageListUndo(TObj& /*part*/, std::int32_t /*from*/, std::int32_t /*to*/,
                            TObj* /*source*/) override {}
    void NotifyPageListChanged(TObj& /*part*/, std::int32_t /*from*/, std::int32_t /*to*/,
                               TObj* /*source*/) override {}
    void NotifyVariableChanged(TValData& /*value*/, TObj* /*sender*/) override {}
    void NotifyVariableQueued(TValData& /*value*/, TObj* /*sender*/) override {}
    void RecordConnectorUndo(TObj& /*part*/, TObj* /*source*/) override {}
    void NotifyConnectorChanged(TObj& /*part*/, TObj* /*source*/) override {}
    void StopAllRecorders() override {}
    void StopRecordersIn(TObj& /*part*/, const std::string& /*name*/) override {}
    bool StopAllPlayers() override { return false; }
    void StopPlayersInside(TObj& /*part*/) override {}
    void StopPlayersHiddenByPage(TObj& /*part*/, std::int32_t /*page*/) override {}
    void ClearPlayers() override {}
    void SuspendPlayersForExport(bool /*begin*/) override {}
    void OnPartContentsReceived(std::int32_t /*value*/) override {}
    void EndUndoStep() override {}
    void RequestUndo() override {}
    void RequestRedo() override {}
    void RequestGoto(std::int32_t /*value*/) override {}
    std::int32_t GetUndoPosition() override { return 0; }
    std::uint64_t ChangeCount() override { return 0; }
    void ClearUndoHistory() override {}
    void NotifyLayerDrawn(std::int32_t /*page*/, const IntRect* /*rect*/, TObj* /*source*/,
                          std::int32_t /*flags*/) override {}
    void NotifyViewChanged(const IntRect& /*zoom*/, std::int32_t /*viewWidth*/, std::int32_t /*viewHeight*/,
                           TObj* /*source*/, const IntRect& /*oldZoom*/) override {}
    void DrawPlayersInRect(TImg& /*image*/, const IntRect& /*rect*/) override {}
    void DrawPlayersToFrame(TImg& /*image*/) override {}
    std::int32_t PendingRequest() override { return NoRequest; }
    void DispatchUndoRequest() override {}
    void Tick() override {}
};

TProgServices& ProgServices();
TMachineServices& MachineServices();
TSimMainServices& SimMainServices();
TMainWindowServices& MainWindowServices();
TDrawingModuleServices& DrawingModuleServices();
inline TDrawingModuleServices& BoardToolServices() { return DrawingModuleServices(); }
TPageListServices& PageListServices();
TNetServices& NetServices();
TChangeHub& ChangeHub();
TWindowModeServices& WindowModeServices();
TRemoteControl& RemoteControl();
TBoardRecordingServices& BoardRecording();

void SetProgServices(TProgServices* services);
void SetMachineServices(TMachineServices* services);
void SetSimMainServices(TSimMainServices* services);
void SetMainWindowServices(TMainWindowServices* services);
void SetDrawingModuleServices(TDrawingModuleServices* services);
inline void SetBoardToolServices(TDrawingModuleServices* services) { SetDrawingModuleServices(services); }
void SetPageListServices(TPageListServices* services);
void SetNetServices(TNetServices* services);
void SetChangeHub(TChangeHub* hub);

// True when `sender` counts as the local user: none, or the change hub's undo part.
bool IsUserSender(const TObj* sender);

}  // namespace tallisk
