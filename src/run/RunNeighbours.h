#pragma once
// What the run engine asks of the subsystems above it that the part tree's service interfaces do
// not cover, one interface per owner: the part kinds, the recording parts, the table parts, the
// media, the serial and camera links, the part editors, the main window, the drawing module and
// the board sharing.  The program's start-up installs each owner's implementation, or the main
// window's "not available" one for an owner not built yet (platform::SlotOf<T>().installed; null
// restores the interface's quiet answer, which does nothing and answers "none").
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Rect.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;
class TImg;
class TContactList;

class TRunKindsNone;
// Owner: the execution parts.
class TRunKinds {
public:
    using None = TRunKindsNone;
    virtual ~TRunKinds() = default;
    // An execution part re-derives its mode from its variables.
    virtual void UpdateExeMode(TObj& /*part*/) = 0;
    // An execution part stops its device (camera, port, launched program).
    virtual void StopExeDevice(TObj& /*part*/) = 0;
    // At run end: an image part frees the picture it keeps for run mode, an execution part its
    // working picture.
    virtual void FreeRunPicture(TObj& /*part*/) = 0;
};

// TRunKinds's quiet answer: does nothing and answers "none".
class TRunKindsNone : public TRunKinds {
public:
    void UpdateExeMode(TObj& /*part*/) override {}
    void StopExeDevice(TObj& /*part*/) override {}
    void FreeRunPicture(TObj& /*part*/) override {}
};

class TRunTextEditorNone;
// Owner: the main window's text editor of text parts.
class TRunTextEditor {
public:
    using None = TRunTextEditorNone;
    virtual ~TRunTextEditor() = default;
    virtual bool TextEditorExists() = 0;
    virtual bool TextEditorVisible() = 0;
    // Carries out the editor's OK action (the edit is applied to its part).
    virtual void ApplyTextEditor() = 0;
    virtual void CloseTextEditor() = 0;
    // The shown editor turns to the text part.
    virtual void ShowPartInTextEditor(TObj* part) = 0;
};

// TRunTextEditor's quiet answer: does nothing and answers "none".
class TRunTextEditorNone : public TRunTextEditor {
public:
    bool TextEditorExists() override { return false; }
    bool TextEditorVisible() override { return false; }
    void ApplyTextEditor() override {}
    void CloseTextEditor() override {}
    void ShowPartInTextEditor(TObj* /*part*/) override {}
};

class TRunRecordingNone;
// Owner: the recording parts.
class TRunRecording {
public:
    using None = TRunRecordingNone;
    virtual ~TRunRecording() = default;
    // A recording part ends its recording or playback.
    virtual void StopRecording(TObj& /*part*/) = 0;
    // A recording part clears its parsed record lists and re-parses its record text.
    virtual void ReloadRecordText(TObj& /*part*/) = 0;
    // The recording part's data is in its finished state (3): paging it to 1 again restarts it.
    virtual bool RecordingFinished(TObj& /*part*/) = 0;
};

// TRunRecording's quiet answer: does nothing and answers "none".
class TRunRecordingNone : public TRunRecording {
public:
    void StopRecording(TObj& /*part*/) override {}
    void ReloadRecordText(TObj& /*part*/) override {}
    bool RecordingFinished(TObj& /*part*/) override { return false; }
};

class TRunTablesNone;
// Owner: the table parts.
class TRunTables {
public:
    using None = TRunTablesNone;
    virtual ~TRunTables() = default;
    // A table part's step stamp of a momentary state (0 = none).
    virtual std::uint32_t TableStepStamp(TObj& /*part*/) = 0;
    // Ends the momentary state: stamp 0 and the table marked for a redraw.
    virtual void EndTableMoment(TObj& /*part*/) = 0;
    // A key at a point of the table's frame; true when the table takes it.
    virtual bool TableHandleKey(TObj& /*part*/, double /*x*/, double /*y*/, std::int32_t /*key*/,
                                std::int32_t /*character*/, std::int32_t /*shift*/, bool /*keyUp*/) = 0;
    // The table part's own steps when it becomes shown and hidden in run mode.
    virtual void TableActivate(TObj& /*part*/) = 0;
    virtual void TableDeactivate(TObj& /*part*/) = 0;
    // Some display record of the table takes input; the display type of its first record.
    virtual bool TableTakesInput(TObj& /*part*/) = 0;
    virtual std::int32_t TableFirstDisplayType(TObj& /*part*/) = 0;
    // The pointer came over (`over`) or left the table, `other` being the part dragged along.
    virtual void TableHoverInput(TObj& /*part*/, bool /*over*/, TObj* /*other*/) = 0;
    // The table's cells as lines.
    virtual std::vector<std::string> TableCellLines(TObj& /*part*/) = 0;
    // The cells filled from lines (`source` noted as their origin during the call), then the
    // inputs read from the table's ports.
    virtual void FillTableCells(TObj& /*part*/, const std::vector<std::string>& /*lines*/,
                                TObj* /*source*/) = 0;
    // The table has a port of kind 4.
    virtual bool TableHasKind4Port(TObj& /*part*/) = 0;
    // Run-mode pointer on a table at a point of its own frame, (pointerX, pointerY) being the
    // board-view point: the press (`force` also while the part is the run-mode selection), a move
    // while pressed and the release.  True when the table takes it (for the release: it was no click).
    virtual bool TableHandleMouse(TObj& /*part*/, double /*x*/, double /*y*/, bool /*force*/,
                                  std::int32_t /*pointerX*/, std::int32_t /*pointerY*/) = 0;
    virtual bool TableHandleMouseDrag(TObj& /*part*/, double /*x*/, double /*y*/, std::int32_t /*pointerX*/,
                                      std::int32_t /*pointerY*/) = 0;
    virtual bool TableHandleMouseUp(TObj& /*part*/, double /*x*/, double /*y*/, std::int32_t /*pointerX*/,
                                    std::int32_t /*pointerY*/) = 0;
};

// TRunTables's quiet answer: does nothing and answers "none".
class TRunTablesNone : public TRunTables {
public:
    std::uint32_t TableStepStamp(TObj& /*part*/) override { return 0; }
    void EndTableMoment(TObj& /*part*/) override {}
    bool TableHandleKey(TObj& /*part*/, double /*x*/, double /*y*/, std::int32_t /*key*/,
                        std::int32_t /*character*/, std::int32_t /*shift*/, bool /*keyUp*/) override {
        return false;
    }
    void TableActivate(TObj& /*part*/) override {}
    void TableDeactivate(TObj& /*part*/) override {}
    bool TableTakesInput(TObj& /*part*/) override { return false; }
    std::int32_t TableFirstDisplayType(TObj& /*part*/) override { return 0; }
    void TableHoverInput(TObj& /*part*/, bool /*over*/, TObj* /*other*/) override {}
    std::vector<std::string> TableCellLines(TObj& /*part*/) override { return {}; }
    void FillTableCells(TObj& /*part*/, const std::vector<std::string>& /*lines*/,
                        TObj* /*source*/) override {}
    bool TableHasKind4Port(TObj& /*part*/) override { return false; }
    bool TableHandleMouse(TObj& /*part*/, double /*x*/, double /*y*/, bool /*force*/,
                          std::int32_t /*pointerX*/, std::int32_t /*pointerY*/) override {
        return false;
    }
    bool TableHandleMouseDrag(TObj& /*part*/, double /*x*/, double /*y*/, std::int32_t /*pointerX*/,
                              std::int32_t /*pointerY*/) override {
        return false;
    }
    bool TableHandleMouseUp(TObj& /*part*/, double /*x*/, double /*y*/, std::int32_t /*pointerX*/,
                            std::int32_t /*pointerY*/) override {
        return false;
    }
};

class TRunMediaNone;
// Owner: the media.  Sound, MIDI and camera.
class TRunMedia {
public:
    using None = TRunMediaNone;
    virtual ~TRunMedia() = default;
    // The mixer zeroes its mix buffer and stops its watchdog timer.
    virtual void ClearMix() = 0;
    virtual void PauseSound(bool /*paused*/) = 0;
    // Re-times every playing voice from its stored position.
    virtual void ResyncVoices() = 0;
    // A sound or MIDI part starts or updates its playback.
    virtual void StartSoundPlayback(TObj& /*part*/) = 0;
    virtual void StartMidiPlayback(TObj& /*part*/) = 0;
    virtual void StopSoundPlayback(TObj& /*part*/) = 0;
    virtual bool MidiExists() = 0;
    virtual void PauseMidi(bool /*paused*/) = 0;
    virtual void ResyncTempo() = 0;
    virtual void StopMidiIfPlaying(TObj& /*part*/) = 0;
    // The camera dialog: refreshes the live camera parts when new frames arrived.
    virtual bool CameraExists() = 0;
    virtual void CameraServiceStep() = 0;
};

// TRunMedia's quiet answer: does nothing and answers "none".
class TRunMediaNone : public TRunMedia {
public:
    void ClearMix() override {}
    void PauseSound(bool /*paused*/) override {}
    void ResyncVoices() override {}
    void StartSoundPlayback(TObj& /*part*/) override {}
    void StartMidiPlayback(TObj& /*part*/) override {}
    void StopSoundPlayback(TObj& /*part*/) override {}
    bool MidiExists() override { return false; }
    void PauseMidi(bool /*paused*/) override {}
    void ResyncTempo() override {}
    void StopMidiIfPlaying(TObj& /*part*/) override {}
    bool CameraExists() override { return false; }
    void CameraServiceStep() override {}
};

class TRunSerialNone;
// Owner: network and links.  The serial-port module that execution parts use.
class TRunSerial {
public:
    using None = TRunSerialNone;
    virtual ~TRunSerial() = default;
    virtual bool Exists() = 0;
    // Writes pending output of the parts' ports and reads what arrived.
    virtual void ServiceStep() = 0;
};

// TRunSerial's quiet answer: does nothing and answers "none".
class TRunSerialNone : public TRunSerial {
public:
    bool Exists() override { return false; }
    void ServiceStep() override {}
};

class TRunEditorsNone;
// Owner: the part editors.  The part information window and the animation
// settings window.
class TRunEditors {
public:
    using None = TRunEditorsNone;
    virtual ~TRunEditors() = default;
    virtual bool InfoWindowExists() = 0;
    virtual bool InfoWindowVisible() = 0;
    virtual TObj* InfoWindowPart() = 0;
    virtual void InfoWindowSetObj(TObj* /*part*/) = 0;
    // Shows the part's script in the information window with its line `line` selected from
    // `column` on (1-based); line -1 only shows the part.
    virtual void ShowExprPosition(TObj* part, std::int32_t line, std::int32_t column) = 0;
    // Refreshes the live values of the shown part.
    virtual void InfoWindowUpdateValues() = 0;
    // The shown part was recompiled: its expression text must be shown again.
    virtual void InfoWindowRefreshText() = 0;
    virtual void SetAnimWindowPauseButton(bool /*down*/) = 0;
    // The animation window, while shown, follows the selection.
    virtual void AnimWindowSetObj(TObj* part) = 0;
};

// TRunEditors's quiet answer: does nothing and answers "none".
class TRunEditorsNone : public TRunEditors {
public:
    bool InfoWindowExists() override { return false; }
    bool InfoWindowVisible() override { return false; }
    TObj* InfoWindowPart() override { return nullptr; }
    void InfoWindowSetObj(TObj* /*part*/) override {}
    void ShowExprPosition(TObj* /*part*/, std::int32_t /*line*/, std::int32_t /*column*/) override {}
    void InfoWindowUpdateValues() override {}
    void InfoWindowRefreshText() override {}
    void SetAnimWindowPauseButton(bool /*down*/) override {}
    void AnimWindowSetObj(TObj* /*part*/) override {}
};

class TRunChangeHubNone;
// Owner: recording and undo.  The change hub's side for the run engine beyond
// what the part tree reaches through TChangeHub.
class TRunChangeHub {
public:
    using None = TRunChangeHubNone;
    virtual ~TRunChangeHub() = default;
    // The part's animation stopped: every recording part playing inside it stops (not the part).
    virtual void StopInnerRecordings(TObj& /*part*/) = 0;
    // The board turned to another page: page list, overlay, page snapshot and armed recorder follow.
    virtual void OnPageChanged(std::int32_t /*leftPage*/) = 0;
    // An export run parks the recording players (true) and gives them back (false).
    virtual void SuspendPlayersForExport(bool /*begin*/) = 0;
};

// TRunChangeHub's quiet answer: does nothing and answers "none".
class TRunChangeHubNone : public TRunChangeHub {
public:
    void StopInnerRecordings(TObj& /*part*/) override {}
    void OnPageChanged(std::int32_t /*leftPage*/) override {}
    void SuspendPlayersForExport(bool /*begin*/) override {}
};

class TRunMainWindowNone;
// Owner: the main window.  Its pointer state, its contact lists and its command queue.
class TRunMainWindow {
public:
    using None = TRunMainWindowNone;
    virtual ~TRunMainWindow() = default;
    virtual bool Exists() = 0;
    // The two parallel lists of pen and touch contacts (ids and records); null without a window.
    virtual TContactList* Contacts() = 0;
    // The part shown as the board, the view's scales and its offset (view pixels).
    virtual TObj* ShownRoot() = 0;
    virtual double ViewScaleX() = 0;
    virtual double ViewScaleY() = 0;
    virtual std::int32_t ViewOffsetX() = 0;
    virtual std::int32_t ViewOffsetY() = 0;
    // The part under a board-view point with its zone code (selection-frame hit codes).
    virtual TObj* HitTestParts(double /*x*/, double /*y*/, std::int16_t& zone) = 0;
    // The shift state of the keyboard; the left button is held on the board.
    virtual std::int32_t ShiftState() = 0;
    virtual bool LeftButtonHeld() = 0;
    // Deferred commands: posted unless the same command waits (below code 89); how many wait.
    virtual void PostCommand(std::int32_t /*code*/, TObj* /*first*/, std::intptr_t /*second*/) = 0;
    virtual std::int32_t CountQueuedCommands(std::int32_t /*code*/, TObj* /*first*/,
                                             std::intptr_t /*second*/) = 0;
    // The part that takes a drop of `dragged` at a board-view point, or null: a link part (parent
    // modes 5, 7 and 15) with `linkTargets`, else a table that accepts dropped parts.
    virtual TObj* FindDropTargetPart(TObj* /*dragged*/, double /*x*/, double /*y*/, bool /*linkTargets*/) = 0;
    // The window's last pointer position lies on or beyond its client area's edge.
    virtual bool PointerAtEdge() = 0;
    // The window shows without a frame and is not maximized.
    virtual bool BorderlessUnmaximized() = 0;
    // The window is an overlay window over the screen.
    virtual bool OverlayWindow() = 0;
};

// TRunMainWindow's quiet answer: does nothing and answers "none".
class TRunMainWindowNone : public TRunMainWindow {
public:
    bool Exists() override { return false; }
    TContactList* Contacts() override { return nullptr; }
    TObj* ShownRoot() override { return nullptr; }
    double ViewScaleX() override { return 1; }
    double ViewScaleY() override { return 1; }
    std::int32_t ViewOffsetX() override { return 0; }
    std::int32_t ViewOffsetY() override { return 0; }
    TObj* HitTestParts(double /*x*/, double /*y*/, std::int16_t& zone) override {
        zone = 0;
        return nullptr;
    }
    std::int32_t ShiftState() override { return 0; }
    bool LeftButtonHeld() override { return false; }
    void PostCommand(std::int32_t /*code*/, TObj* /*first*/, std::intptr_t /*second*/) override {}
    std::int32_t CountQueuedCommands(std::int32_t /*code*/, TObj* /*first*/,
                                     std::intptr_t /*second*/) override {
        return 0;
    }
    TObj* FindDropTargetPart(TObj* /*dragged*/, double /*x*/, double /*y*/, bool /*linkTargets*/) override {
        return nullptr;
    }
    bool PointerAtEdge() override { return false; }
    bool BorderlessUnmaximized() override { return false; }
    bool OverlayWindow() override { return false; }
};

class TRunBoardNone;
// Owner: the drawing module (pen layers and board tools).  What the run engine asks of it beyond
// TDrawingModuleServices.
class TRunBoard {
public:
    using None = TRunBoardNone;
    virtual ~TRunBoard() = default;
    // The board turned from `leftPage`: the module's working part and layer follow.
    virtual void OnBoardPageSwitch(TObj& /*board*/, std::int32_t /*leftPage*/) = 0;
    // The current page layer's size; false while there is none.
    virtual bool LayerSize(std::int32_t& /*width*/, std::int32_t& /*height*/) = 0;
    // Stamps `image` (null: wipes) over `rect`, layer pixels, whose top-left shows the image's
    // pixel (imageX, imageY): alpha 1..255 paints, below 0 erases under the image's visible pixels,
    // 0 wipes every pixel of the rectangle.  During an export run the export's copy of the layer of
    // `root`'s current page takes it.  Changed pixels are repainted; nothing is reported.
    virtual void StampLayer(const TImg* /*image*/, const IntRect& /*rect*/, std::int32_t /*imageX*/,
                            std::int32_t /*imageY*/, std::int32_t /*alpha*/, TObj& /*root*/,
                            bool /*exporting*/) = 0;
    // After an export run: the export's copy of the page layer is dropped.
    virtual void EndExportLayer() = 0;
    // The dialog button's pictures are drawn again.
    virtual void RefreshDialogButton() = 0;
    // "２本指で拡大縮小を行う": two-contact gestures in run mode.
    virtual bool PinchZoomEnabled() = 0;
    // Factor -1 answers the magnification (1 unzoomed); 1 resets the view; another factor zooms
    // so that the board point shows at the view point.
    virtual double ScriptZoom(double /*factor*/, double /*viewX*/, double /*viewY*/, double /*boardX*/,
                              double /*boardY*/) = 0;
    // The zoom source rectangle of the view; a cancelled gesture puts one back (whole view: empty).
    virtual IntRect ZoomRect() = 0;
    virtual void RestoreZoomRect(const IntRect& /*rect*/) = 0;
    // Ends a page drag under way (command 46 with the flag).
    virtual void EndPageDrag(bool /*flag*/) = 0;
    // The spacing of the board's grid while it is shown, else 0.
    virtual double GridSpacing() = 0;
    // "矢印やペンで部品を選択": parts are selected by the pointer and the pen in run mode.
    virtual bool SelectByPointer() = 0;
    // The current tool is a pen slot set to draw over parts (a pen or bucket slot with option 0x10).
    virtual bool PenDrawsOverParts() = 0;
    // The current tool is the eraser or a pen slot, and the left button was not just released from
    // a tool action: parts do not drag under it.
    virtual bool ToolHoldsDrag() = 0;
    // The drawing tools are on.
    virtual bool DrawingToolsOn() = 0;
    // The mini panel and the on-screen keypad close.
    virtual void ClosePanels() = 0;
    // The module forgets its working parts other than `part`.
    virtual void ForgetWorkingPartsBut(TObj* /*part*/) = 0;
};

// TRunBoard's quiet answer: does nothing and answers "none".
class TRunBoardNone : public TRunBoard {
public:
    void OnBoardPageSwitch(TObj& /*board*/, std::int32_t /*leftPage*/) override {}
    bool LayerSize(std::int32_t& /*width*/, std::int32_t& /*height*/) override { return false; }
    void StampLayer(const TImg* /*image*/, const IntRect& /*rect*/, std::int32_t /*imageX*/,
                    std::int32_t /*imageY*/, std::int32_t /*alpha*/, TObj& /*root*/,
                    bool /*exporting*/) override {}
    void EndExportLayer() override {}
    void RefreshDialogButton() override {}
    bool PinchZoomEnabled() override { return false; }
    double ScriptZoom(double /*factor*/, double /*viewX*/, double /*viewY*/, double /*boardX*/,
                      double /*boardY*/) override {
        return 1;
    }
    IntRect ZoomRect() override { return {}; }
    void RestoreZoomRect(const IntRect& /*rect*/) override {}
    void EndPageDrag(bool /*flag*/) override {}
    double GridSpacing() override { return 0; }
    bool SelectByPointer() override { return true; }
    bool PenDrawsOverParts() override { return false; }
    bool ToolHoldsDrag() override { return false; }
    bool DrawingToolsOn() override { return false; }
    void ClosePanels() override {}
    void ForgetWorkingPartsBut(TObj* /*part*/) override {}
};

class TPresentationLinkNone;
// Owner: the main window's presentation link.
class TPresentationLink {
public:
    using None = TPresentationLinkNone;
    virtual ~TPresentationLink() = default;
    // A page shown as a linked application is brought forward.
    virtual void LinkedPageStep() = 0;
};

// TPresentationLink's quiet answer: no linked application.
class TPresentationLinkNone : public TPresentationLink {
public:
    void LinkedPageStep() override {}
};

// The answer of the board sharing to a part's request.
enum class TSharingResult { Started, Refused };

class TRunSharingNone;
// Owner: network and links.  Requests that part messages make of the board
// sharing.  A board's script never makes this machine contact a host of the script's choosing: a
// request naming a peer the sharing does not know reaches it only after the user said yes.
class TRunSharing {
public:
    using None = TRunSharingNone;
    virtual ~TRunSharing() = default;
    // "Send" or "Send,address,port": send the part to that peer.
    virtual TSharingResult RequestSend(TObj& /*part*/, const std::string& /*text*/) = 0;
    // "Recive,address,port": fetch from that peer.
    virtual TSharingResult RequestReceive(TObj& /*part*/, const std::string& /*text*/) = 0;
    // "Connect,address,port": share the board with that peer.
    virtual TSharingResult RequestConnect(TObj& /*part*/, const std::string& /*text*/) = 0;
    // The board is being shared with other machines (changes from peers can run its scripts).
    virtual bool Sharing() = 0;
    // A peer the sharing discovered or the user confirmed before: a request to it needs no asking.
    virtual bool KnownPeer(const std::string& /*address*/, std::int32_t /*port*/) = 0;
};

// TRunSharing's quiet answer: does nothing and answers "none".
class TRunSharingNone : public TRunSharing {
public:
    TSharingResult RequestSend(TObj& /*part*/, const std::string& /*text*/) override {
        return TSharingResult::Refused;
    }
    TSharingResult RequestReceive(TObj& /*part*/, const std::string& /*text*/) override {
        return TSharingResult::Refused;
    }
    TSharingResult RequestConnect(TObj& /*part*/, const std::string& /*text*/) override {
        return TSharingResult::Refused;
    }
    bool Sharing() override { return false; }
    bool KnownPeer(const std::string& /*address*/, std::int32_t /*port*/) override { return false; }
};

inline TRunKinds& RunKinds() { return platform::SlotOf<TRunKinds>().Get(); }
inline TRunTextEditor& RunTextEditor() { return platform::SlotOf<TRunTextEditor>().Get(); }
inline TRunRecording& RunRecording() { return platform::SlotOf<TRunRecording>().Get(); }
inline TRunTables& RunTables() { return platform::SlotOf<TRunTables>().Get(); }
inline TRunMedia& RunMedia() { return platform::SlotOf<TRunMedia>().Get(); }
inline TRunSerial& RunSerial() { return platform::SlotOf<TRunSerial>().Get(); }
inline TRunEditors& RunEditors() { return platform::SlotOf<TRunEditors>().Get(); }
inline TRunChangeHub& RunChangeHub() { return platform::SlotOf<TRunChangeHub>().Get(); }
inline TRunMainWindow& RunMainWindow() { return platform::SlotOf<TRunMainWindow>().Get(); }
inline TRunBoard& RunBoard() { return platform::SlotOf<TRunBoard>().Get(); }
inline TPresentationLink& PresentationLink() { return platform::SlotOf<TPresentationLink>().Get(); }
inline TRunSharing& RunSharing() { return platform::SlotOf<TRunSharing>().Get(); }

}  // namespace tallisk
