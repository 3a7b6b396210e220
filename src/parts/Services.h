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
struct TObjMatrix;

// What the part tree asks of the folders above it.  Each interface does nothing by default; the
// folder that owns the subsystem derives from it and registers its implementation at start-up
// (Set...; null restores the default).  Defaults never invent results: queries answer "none".

// The expression compiler.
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

// The script machine: running code and the connector behaviours that pass values.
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
    // After a connector moved: drags the deforming connectors linked to it along.
    virtual void MoveLinkedPorts(TConnector& /*connector*/, TObj& /*part*/) {}
    // Draws the connector into the image through the view transform; returns its rectangle.
    virtual IntRect DrawConnector(TConnector& /*connector*/, TImg& /*image*/, const TObjMatrix& /*transform*/,
                                  double /*viewScale*/) {
        return {};
    }
};

// The run engine.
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
};

// The main window.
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
    // The topmost shown part whose shape holds the board-view point (flag: text and table parts only).
    virtual TObj* PartAtPoint(double /*x*/, double /*y*/, bool /*textAndTablesOnly*/) { return nullptr; }
};

// The drawing module's part placed on the attached board on behalf of the run engine.
class TBoardToolServices {
public:
    virtual ~TBoardToolServices() = default;
    virtual TObj* TemporaryPart() { return nullptr; }
    virtual void SetTemporaryPart(TObj* /*part*/) {}
    // The id of the active on-board tool; -1 while there is no drawing module.
    virtual std::int32_t ActiveTool() { return -1; }
    // The text part whose look new text on `board` copies (kind 0: any text; `excluded` is never
    // chosen); null while there is no drawing module.
    virtual TObj* FindTextStyleSource(TObj* /*board*/, std::int32_t /*kind*/, TObj* /*excluded*/) {
        return nullptr;
    }
    // Frees every page-layer cache; dirty layers are saved first unless `discard` is set.
    virtual void DropLayerCaches(bool /*discard*/) {}
    // Forgets that the current layer was drawn on, so that it is not written back.
    virtual void ClearLayerUnsaved() {}
    // Makes the current page's layer current again.
    virtual void SelectPageLayer() {}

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

// The page list dialog, while it is open.
class TPageListServices {
public:
    virtual ~TPageListServices() = default;
    virtual void OnObjChanged(TObj& /*part*/, std::int32_t /*page*/) {}
    virtual void OnObjVFileChanged(TObj& /*part*/, const std::string& /*fileName*/) {}
    virtual bool Visible() { return false; }
    // Renders stale page thumbnails and repaints the list.
    virtual void UpdateThumbnails() {}
};

// The board sharing.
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

// The change hub through which every change of the board is reported.
class TChangeHub {
public:
    virtual ~TChangeHub() = default;
    virtual bool Exists() { return false; }
    virtual TObj* UndoPart() { return nullptr; }
    // The board that a board recording records, or null.
    virtual TObj* RecordingBoard() { return nullptr; }
    virtual void ForgetObj(TObj& /*part*/) {}
    virtual void RequestSegmentCut(TObj& /*part*/, std::int32_t /*flag*/) {}
    virtual void NotifyPropertyChanged(TObj& /*part*/, std::int32_t /*code*/, TObj* /*source*/,
                                       const void* /*oldValue*/, std::int32_t /*page*/) {}
    virtual void NotifyPlacementApplied(TObj& /*part*/, std::int32_t /*code*/, const void* /*oldValue*/,
                                        TObj* /*source*/) {}
    virtual void NotifyObjReplaced(TObj* /*oldPart*/, TObj* /*newPart*/, std::int32_t /*page*/,
                                   TObj* /*source*/) {}
    virtual void DetachFromUndoHistory(TObj& /*part*/) {}
    // A part's page image changed: the network gets the new image, the undo history the old one.
    virtual void NotifyObjImageChanged(TObj& /*part*/, const TImg& /*image*/, std::int32_t /*page*/,
                                       TObj* /*source*/, const TImg* /*oldImage*/) {}
    virtual void RecordParentChildUndo(TObj& /*part*/, TObj* /*source*/) {}
    virtual void NotifyParentChildChanged(TObj& /*part*/, TObj* /*source*/) {}
    virtual void StopPlayersHiddenByPage(TObj& /*part*/, std::int32_t /*page*/) {}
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
    // Stops every recording and every playing record part (before a board is emptied).
    virtual void StopAllRecorders() {}

    // --- the run engine's side ---
    // The pending undo request word.
    static constexpr std::int32_t NoRequest = 0x40000000;
    virtual std::int32_t PendingRequest() { return NoRequest; }
    // Carries out the pending undo, redo or history jump and resets the request word.
    virtual void DispatchUndoRequest() {}
    // One run step: playback of recording parts, the record-button segment, pointer tracks.
    virtual void Tick() {}
    // Set while the board recording is held between two record-button segments.
    virtual bool HoldsRecording() { return false; }
};

TProgServices& ProgServices();
TMachineServices& MachineServices();
TSimMainServices& SimMainServices();
TMainWindowServices& MainWindowServices();
TBoardToolServices& BoardToolServices();
TPageListServices& PageListServices();
TNetServices& NetServices();
TChangeHub& ChangeHub();

void SetProgServices(TProgServices* services);
void SetMachineServices(TMachineServices* services);
void SetSimMainServices(TSimMainServices* services);
void SetMainWindowServices(TMainWindowServices* services);
void SetBoardToolServices(TBoardToolServices* services);
void SetPageListServices(TPageListServices* services);
void SetNetServices(TNetServices* services);
void SetChangeHub(TChangeHub* hub);

// True when `sender` counts as the local user: none, or the change hub's undo part.
bool IsUserSender(const TObj* sender);

}  // namespace tallisk
