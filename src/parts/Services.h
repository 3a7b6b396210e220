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
// that implements it; the program's start-up (mainwindow/ProgramStartup) installs every built
// owner's implementation (Set...; null restores the default).  The do-nothing bodies are what the
// part tree does on its own, as in its tests, and stand for the owners not built yet.  They never
// invent results: queries answer "none".

// Owner: the expression compiler.
class TProgServices {
public:
    virtual ~TProgServices() = default;
    virtual void ClearForeignVariableEntries(TObj& /*part*/) {}
    virtual void ClearObjectMessages(TObj& /*part*/, bool /*withDescendants*/) {}
    virtual void CompileObject(TObj& /*part*/, bool /*run*/) {}
    virtual void CompileTree(TObj& /*part*/, bool /*run*/) {}
    virtual void CopyVariableValues(TObj& /*part*/, TObj& /*source*/) {}
    virtual void DetachObjectTree(TObj& /*part*/) {}
    virtual void RecompileReferrers(TObj& /*part*/) {}
    virtual void ResolveReferencesTo(TObj& /*part*/) {}
    virtual void UnlinkVariableReferences(TObj& /*part*/) {}
    virtual void UnlinkVariableReferencesDeep(TObj& /*part*/) {}
    virtual void UpgradeGetSyntax(TObj& /*part*/) {}
    virtual void UpgradeOldestKeywords(TObj& /*part*/) {}
    // -1 when the user refused the conversion, else 1.
    virtual std::int32_t UpgradeStringPlus(TObj& /*part*/, bool /*ask*/) { return 1; }
    // The id of the user system variable "@"+name; 0 when there is none.
    virtual std::int32_t UserSystemVariableId(const std::string& /*name*/, bool /*any*/) { return 0; }
};

// Owner: the script machine.  Running code and the connector behaviours that pass values.
class TMachineServices {
public:
    virtual ~TMachineServices() = default;
    // Runs `part`'s compiled code from word `entry`, caused by `cause` with `event`.
    virtual void RunCode(TObj& /*part*/, std::int32_t /*entry*/, TObj* /*cause*/, std::int32_t /*event*/) {}
    // The deepest part under the connector that carries a passable value; null when none.
    virtual TObj* FindValuePartUnder(TConnector& /*connector*/, TObj& /*part*/) { return nullptr; }
    // Hands the origin's changed property to the linked connector and onwards.
    virtual void PassChange(TConnector& /*linked*/, TObj& /*origin*/, std::int32_t /*event*/,
                            std::vector<TConnector*>& /*visited*/) {}
    // Draws the connector into the image through the view transform; returns its rectangle.
    virtual IntRect DrawConnector(TConnector& /*connector*/, TImg& /*image*/, const TObjMatrix& /*transform*/,
                                  double /*viewScale*/) {
        return {};
    }
};

// Owner: the run engine.
class TSimMainServices {
public:
    virtual ~TSimMainServices() = default;
    virtual void ForgetObj(TObj& /*part*/) {}
    virtual TObj* FocusPart() { return nullptr; }
    virtual void SelectRunObject(TObj* /*part*/) {}
    virtual void DeactivateObjectTree(TObj& /*part*/) {}
    // Destroys the part at the end of the run tick while a board runs and the engine has a
    // current part; the default destroys it at once.
    virtual void DeferObjectDelete(std::unique_ptr<TObj> part, TObj* sender);
    virtual bool IsDeferredDelete(const TObj& /*part*/) { return false; }
    // Copies of the focus part's connectors kept while it is open, each with the name of the
    // variable it was bound to.
    struct SavedConnector {
        std::string VarName;
        const TConnector* Connector = nullptr;
    };
    virtual std::vector<SavedConnector> SavedFocusConnectors() { return {}; }
    // The same saved connectors, in the same order, for operations that move them.
    virtual std::vector<TConnector*> SavedFocusConnectorsToEdit() { return {}; }
    virtual TObj* CurrentPart() { return nullptr; }
    virtual void SetCurrentPart(TObj* /*part*/) {}
    virtual TObj* DraggedPart() { return nullptr; }
    // Drops the part's entry of the run image cache.
    virtual void DropRunImage(TObj& /*part*/) {}
    virtual void ChangeObjectPage(TObj& /*part*/, std::int32_t /*oldPage*/) {}
    // After a script changed "dispanim" or "loopanim": starts or stops the part's page animation
    // (run mode only).
    virtual void RefreshAutoAnimation(TObj& /*part*/, TObj* /*sender*/) {}
    // A link of the part was cut during the current pointer gesture: when the pointer is released
    // the engine deletes the part's unused automatic connectors.
    virtual void AddRelinkedPart(TObj& /*part*/) {}
    // The changed-value set of "#=" assignments: enters the value (without setting `Queued`);
    // clears the slot that its `QueueSlot` names when that slot holds it; clears every slot that
    // holds it.
    virtual void AddChangedValue(TValData& /*value*/) {}
    virtual void RemoveChangedValue(TValData& /*value*/) {}
    virtual void RemoveChangedValueBySearch(TValData& /*value*/) {}
};

// Not built yet: the main window will own it.
class TMainWindowServices {
public:
    virtual ~TMainWindowServices() = default;
    virtual void ForgetPart(TObj* /*part*/, TObj* /*replacement*/, std::int32_t /*page*/, TObj* /*sender*/) {}
    virtual TObj* OpenBoard() { return nullptr; }
    virtual void RefreshCaptionAndMenu() {}

    // --- what the run engine asks of the main window ---
    // Repaints every child window of the application's main form (a run starts).
    virtual void RepaintChildForms() {}
    // Runs the update cycle (queued commands, repaint of dirty regions) when a board runs and
    // clears the board-needs-update flag.
    virtual void UpdateBoardIfRunning() {}
    virtual void RequestTitleRefresh() {}
    // After a run ended: writes back and frees the board, then loads the next one or closes.
    virtual void CloseBoard() {}
    // The board recording: its step counter in 1/100 s (-1 while not recording).
    virtual std::int32_t RecordingStepCounter() { return -1; }
    virtual void SetRecordingStepCounter(std::int32_t /*value*/) {}
    virtual void StopBoardRecording() {}
    // The run speed shown in the caption (-1 while none is shown).
    virtual std::int32_t CaptionSpeed() { return -1; }
    virtual void SetCaptionSpeed(std::int32_t /*percent*/) {}
    // The periodic check of monitors, window size, caption, hints and the click-through overlay.
    virtual void MouseCheckTimerTimer() {}
    // Resets mouse and key state after an exception (and clears the message-pump guard).
    virtual void ResetInputState() {}
    // The overlay window's screen capture behind it.
    virtual bool OverlayCaptureMode() { return false; }
    virtual void OverlayCaptureStep() {}
    // The remote-control port: answers the complete lines its sockets received.
    virtual bool HasRemoteControl() { return false; }
    virtual void RemoteControlStep() {}
    // Set while the desktop session is ending.
    virtual bool SessionEnding() { return false; }
    // The screen cursor in the window's client pixels; false while it lies outside the client area.
    virtual bool CursorInClient(std::int32_t& /*x*/, std::int32_t& /*y*/) { return false; }
    // The topmost shown part whose shape holds the board-view point (flag: text and table parts only).
    virtual TObj* PartAtPoint(double /*x*/, double /*y*/, bool /*textAndTablesOnly*/) { return nullptr; }
};

// Ids of the on-board tools that code below the drawing module tests `ActiveTool` against (the
// drawing module names every id).
inline constexpr std::int32_t kToolScissors = 3, kToolArrow = 4, kToolEraser = 5, kToolLastPen = 10;

// Owner: the drawing module (the board engine): the board whose pen layers it keeps, its view image, the
// layer drawing the renderer asks for, page insertion, and what the part tree, saving and the run
// engine ask of it.  One interface for all of them: the module is one owner.
class TDrawingModuleServices {
public:
    virtual ~TDrawingModuleServices() = default;
    virtual bool Exists() { return false; }
    virtual TObj* AttachedBoard() { return nullptr; }
    // Set while the main window renders the attached board's parts for the module's view image,
    // which holds them without the layer.
    virtual bool RenderingView() { return false; }
    virtual const TImg* ViewImage() { return nullptr; }
    virtual const TImg* DesktopImage() { return nullptr; }
    virtual bool GridShown() { return false; }
    // "Show connectors and transparent parts while the grid is shown".
    virtual bool ShowHiddenWithGrid() { return false; }
    // The attached board's box changed to this size.
    virtual void SetBoardSize(std::int32_t /*width*/, std::int32_t /*height*/) {}
    virtual void ResetZoom() {}

    // --- layer drawing for the renderer ---
    // Composites page `page`'s layer (-1: the current one) resampled to the image's size.
    virtual void DrawLayerToImage(TImg& /*image*/, std::int32_t /*page*/) {}
    // Composites the stored layer of a page of `board` (the stream as last written).
    virtual void DrawPageLayerTo(TObj& /*board*/, TImg& /*image*/, std::int32_t /*page*/) {}
    // Composites the current layer at board scale 1 (the image placed in board coordinates).
    virtual void DrawLayerUnscaled(TImg& /*image*/) {}
    // Reads the stored layer of page trunc(pagePos) from the board's container and composites it
    // at the image's size (a dirty layer of that board is saved first).
    virtual void DrawPageLayer(TObj& /*root*/, TImg& /*image*/, double /*pagePos*/) {}
    // Inserts a page after the part's current page (the attached board with none): with `copy` a
    // copy of the current page, with `switchTo` the part then shows it; reports the change.
    virtual void InsertBoardPage(TObj* /*part*/, bool /*copy*/, bool /*switchTo*/) {}

    // The text part whose look new text on `board` copies (kind 0: any text; `excluded` is never
    // chosen); null while there is no drawing module.
    virtual TObj* FindTextStyleSource(TObj* /*board*/, std::int32_t /*kind*/, TObj* /*excluded*/) {
        return nullptr;
    }

    // --- page layers for the part tree and saving ---
    // Frees every page-layer cache; dirty layers are saved first unless `discard` is set.
    virtual void DropLayerCaches(bool /*discard*/) {}
    // Forgets that the current layer was drawn on, so that it is not written back.
    virtual void ClearLayerUnsaved() {}
    // Makes the current page's layer current again.
    virtual void SelectPageLayer() {}
    // Writes the current and dirty page layers into the board it draws on.
    virtual void FlushLayers() {}
    // Writes the board settings record into `file`, or with none into "QzExeConfig.dat" of the
    // board it draws on.
    virtual void WriteExeConfig(TVFile* /*file*/) {}

    // --- the part placed on the attached board on behalf of the run engine ---
    virtual TObj* TemporaryPart() { return nullptr; }
    virtual void SetTemporaryPart(TObj* /*part*/) {}
    // The id of the active on-board tool; -1 while there is no drawing module.
    virtual std::int32_t ActiveTool() { return -1; }

    // --- what the run engine asks of the drawing module ---
    // The page-number button's highlight (green number while the board's pages animate).
    virtual void SetPageButtonHighlight(bool /*on*/) {}
    // Draws the record button; a value of 0 or more shows as the recording time in 1/100 s.
    virtual void DrawRecButton(std::int32_t /*value*/, bool /*flag*/) {}
    // The check mark of the board popup menu's pause item.
    virtual void SetPauseMenuChecked(bool /*checked*/) {}
    // The view-update nesting counter: above 0 while the view image is being rebuilt.
    virtual std::int32_t ViewUpdateDepth() { return 0; }
    virtual void ResetViewUpdateDepth() {}
};
// The name the run engine and the part tree's older callers use for the same interface.
using TBoardToolServices = TDrawingModuleServices;

// Not built yet: the board dialogs' page list will own it (while the list is open).
class TPageListServices {
public:
    virtual ~TPageListServices() = default;
    virtual bool Exists() { return false; }
    virtual void OnObjChanged(TObj& /*part*/, std::int32_t /*page*/) {}
    virtual void OnObjVFileChanged(TObj& /*part*/, const std::string& /*fileName*/) {}
    // Thumbnail refreshes the change hub asks for while the list exists (page -1: every page).
    virtual void OnObjImageChanged(TObj& /*part*/, std::int32_t /*page*/) {}
    virtual void OnPropertyChanged(TObj& /*part*/, std::int32_t /*code*/) {}
    virtual void OnPageListChanged(TObj& /*board*/, std::int32_t /*from*/, std::int32_t /*to*/) {}
    virtual void OnObjReplaced(TObj* /*oldPart*/, TObj* /*newPart*/, std::int32_t /*page*/) {}
    virtual void InvalidatePage(std::int32_t /*page*/) {}
    virtual void Relayout() {}
    virtual bool Visible() { return false; }
    // Renders stale page thumbnails and repaints the list.
    virtual void UpdateThumbnails() {}
};

// Not built yet: the network sharing will own it.
class TNetServices {
public:
    virtual ~TNetServices() = default;
    virtual bool Exists() { return false; }
    virtual TObj* ReceiveRecorder() { return nullptr; }
    virtual std::int32_t MachineNumber() { return 0; }
    // This machine is connected to a server as a client.
    virtual bool IsClientConnected() { return false; }
    // Received items waiting to be applied (an item beginning with "*" is complete); null
    // while there is no sharing form.
    virtual std::vector<std::string>* PendingReceived() { return nullptr; }
    // Polls the sockets and applies received changes and parts.
    virtual void ReceiveStep() {}
    // Sends pending shared changes, server announcements and page holds.
    virtual void SendStep() {}
    // Stops sharing: tells the peers, drains the queues, closes the sockets.
    virtual void CloseConnections() {}
};

// Owner: recording and undo.  The change hub through which every change of the board is reported:
// it keeps the undo history, feeds the recording parts and encodes changes for the peers.  Entries
// named Record... are called before a change, the other change entries after it; `source` tells
// who made the change (null: the local user).
class TChangeHub {
public:
    virtual ~TChangeHub() = default;
    virtual bool Exists() { return false; }
    // The hidden record part whose recorder is the undo history; changes an undo or redo step
    // makes carry it as their source.
    virtual TObj* UndoPart() { return nullptr; }
    // The board that a board recording records, or null.
    virtual TObj* RecordingBoard() { return nullptr; }
    // A part is destroyed or moves under another parent: every recorder forgets it.
    virtual void ForgetObj(TObj& /*part*/) {}
    virtual void RequestSegmentCut(TObj& /*part*/, std::int32_t /*flag*/) {}
    // `oldValue` points to the value before the change in the form of the change code (a double,
    // a text, a list of texts), or is null; `page` -1 is the current page.
    virtual void NotifyPropertyChanged(TObj& /*part*/, std::int32_t /*code*/, TObj* /*source*/,
                                       const void* /*oldValue*/, std::int32_t /*page*/) {}
    virtual void NotifyPlacementApplied(TObj& /*part*/, std::int32_t /*code*/, const void* /*oldValue*/,
                                        TObj* /*source*/) {}
    // A part was added (no old part), removed (no new part) or replaced; page -1: all pages.
    virtual void NotifyObjReplaced(TObj* /*oldPart*/, TObj* /*newPart*/, std::int32_t /*page*/,
                                   TObj* /*source*/) {}
    // A part left every page of its parent: the history names it by path from now on.
    virtual void DetachFromUndoHistory(TObj& /*part*/) {}
    // A part's page image changed: the network gets the new image, the undo history the old one.
    virtual void NotifyObjImageChanged(TObj& /*part*/, const TImg& /*image*/, std::int32_t /*page*/,
                                       TObj* /*source*/, const TImg* /*oldImage*/) {}
    // One of a part's virtual files ("!0"...) changed; `file` holds its new content.
    virtual void NotifyObjVFileChanged(TObj& /*part*/, const std::string& /*suffix*/, TVFile& /*file*/,
                                       TObj* /*source*/) {}
    // A part was renamed; it carries its new name already.
    virtual void NotifyObjRenamed(const std::string& /*oldName*/, TObj& /*part*/, TObj* /*source*/) {}
    virtual void RecordParentChildUndo(TObj& /*part*/, TObj* /*source*/) {}
    virtual void NotifyParentChildChanged(TObj& /*part*/, TObj* /*source*/) {}
    virtual void NotifyTextCommand(TObj& /*part*/, std::int32_t /*code*/, const std::string& /*text*/,
                                   TObj* /*source*/, std::int32_t /*page*/, const std::string& /*before*/) {}
    // One of the part's files (path, "!", suffix) was rewritten with new content.
    virtual void NotifyObjVFileChanged(TObj& /*part*/, const std::string& /*fileName*/, TObj* /*source*/) {}
    // Before and after a part's settings (flags, animation and mouse settings) change.
    virtual void RecordObjInfoUndo(TObj& /*part*/, TObj* /*source*/) {}
    virtual void NotifyObjInfoChanged(TObj& /*part*/, TObj* /*source*/) {}
    // Before and after pages are inserted, moved or deleted (page ids; NoPage for a deleted page).
    virtual void RecordPageListUndo(TObj& /*part*/, std::int32_t /*from*/, std::int32_t /*to*/,
                                    TObj* /*source*/) {}
    virtual void NotifyPageListChanged(TObj& /*part*/, std::int32_t /*from*/, std::int32_t /*to*/,
                                       TObj* /*source*/) {}
    // A variable changed by "=" / written by "#=" (the script machine; sender: the running part).
    virtual void NotifyVariableChanged(TValData& /*value*/, TObj* /*sender*/) {}
    virtual void NotifyVariableQueued(TValData& /*value*/, TObj* /*sender*/) {}
    // Before a change of the part's connectors: keeps its connector set for undo (user changes
    // only); after it: hands the connectors to sharing and recording.
    virtual void RecordConnectorUndo(TObj& /*part*/, TObj* /*source*/) {}
    virtual void NotifyConnectorChanged(TObj& /*part*/, TObj* /*source*/) {}

    // --- the recording parts ---
    // Stops every recording and every playing record part (before a board is emptied).
    virtual void StopAllRecorders() {}
    // Ends the recordings of record parts inside `part` (before it is saved).
    virtual void StopRecordersIn(TObj& /*part*/, const std::string& /*name*/) {}
    // Stops every playing record part; false when none played.
    virtual bool StopAllPlayers() { return false; }
    // After the part's page animation stopped: stops the players inside it.
    virtual void StopPlayersInside(TObj& /*part*/) {}
    virtual void StopPlayersHiddenByPage(TObj& /*part*/, std::int32_t /*page*/) {}
    // Forgets the playing record parts without stopping them (movie export).
    virtual void ClearPlayers() {}
    // Around an export run: the players and the board recording's segments are set aside.
    virtual void SuspendPlayersForExport(bool /*begin*/) {}
    // The network received a part's contents.
    virtual void OnPartContentsReceived(std::int32_t /*value*/) {}

    // --- undo and redo ---
    // Marks the end of one user operation in the history.
    virtual void EndUndoStep() {}
    // One step back or forward in the history, carried out by the next run tick.
    virtual void RequestUndo() {}
    virtual void RequestRedo() {}
    // 0x40000004 remembers the current history position; another value asks to move the history
    // that many operations from it (negative = back).
    virtual void RequestGoto(std::int32_t /*value*/) {}
    virtual std::int32_t GetUndoPosition() { return 0; }
    // Drops the whole history (another board, joining a shared board).
    virtual void ClearUndoHistory() {}

    // --- the drawing engine's side ---
    // A rectangle of page `page`'s layer changed (layer pixels, grown and clipped to the layer;
    // null: the whole layer).  The engine calls it after it marked the written pixels (flag bit 0)
    // and their neighbours (bit 1), and clears those flags afterwards: the hub takes the pixels
    // before from the engine's snapshot and after from the layer.
    virtual void NotifyLayerDrawn(std::int32_t /*page*/, const IntRect* /*rect*/, TObj* /*source*/,
                                  std::int32_t /*flags*/) {}
    // The board view's zoom rectangle or size changed.
    virtual void NotifyViewChanged(const IntRect& /*zoom*/, std::int32_t /*viewWidth*/,
                                   std::int32_t /*viewHeight*/, TObj* /*source*/,
                                   const IntRect& /*oldZoom*/) {}
    // A record-button recorder is armed but not started; starting it at the first user action.
    virtual bool IsRecordingArmed() { return false; }
    virtual void StartArmedRecording() {}
    // Draws the pointers of playing recording parts into the rendered rectangle of the view, or
    // into an export frame.
    virtual void DrawPlayersInRect(TImg& /*image*/, const IntRect& /*rect*/) {}
    virtual void DrawPlayersToFrame(TImg& /*image*/) {}

    // --- the run engine's side ---
    // The pending undo request word.
    static constexpr std::int32_t NoRequest = 0x40000000;
    virtual std::int32_t PendingRequest() { return NoRequest; }
    // Carries out the pending undo, redo or history jump and resets the request word.
    virtual void DispatchUndoRequest() {}
    // One run step: playback of recording parts, the record-button segment, pointer tracks.
    virtual void Tick() {}
    // Set while the board recording waits to start its next segment.
    virtual bool IsSegmentStartPending() { return false; }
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
