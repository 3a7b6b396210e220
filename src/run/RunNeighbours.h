#pragma once
// What the run engine asks of the subsystems above it that the part tree's service interfaces do
// not cover, one interface per owner: the part kinds, the recording parts, the table parts, the
// media, the serial and camera links, the part editors, the main window, the drawing module and
// the board sharing.  Each interface does nothing and answers "none" until the program's start-up
// installs its owner's implementation (platform::SlotOf<T>().installed; null restores the
// default).
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Rect.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;
class TImg;
class TContactList;

// Owner: the execution parts.
class TRunKinds {
public:
    virtual ~TRunKinds() = default;
    // An execution part re-derives its mode from its variables.
    virtual void UpdateExeMode(TObj& /*part*/) {}
    // An execution part stops its device (camera, port, launched program).
    virtual void StopExeDevice(TObj& /*part*/) {}
    // At run end: an image part frees the picture it keeps for run mode, an execution part its
    // working picture.
    virtual void FreeRunPicture(TObj& /*part*/) {}
};

// Owner: the main window's text editor of text parts.
class TRunTextEditor {
public:
    virtual ~TRunTextEditor() = default;
    virtual bool TextEditorExists() { return false; }
    virtual bool TextEditorVisible() { return false; }
    // Carries out the editor's OK action (the edit is applied to its part).
    virtual void ApplyTextEditor() {}
    virtual void CloseTextEditor() {}
};

// Not built yet: the recording parts will own it.
class TRunRecording {
public:
    virtual ~TRunRecording() = default;
    // A recording part ends its recording or playback.
    virtual void StopRecording(TObj& /*part*/) {}
    // A recording part clears its parsed record lists and re-parses its record text.
    virtual void ReloadRecordText(TObj& /*part*/) {}
    // The recording part's data is in its finished state (3): paging it to 1 again restarts it.
    virtual bool RecordingFinished(TObj& /*part*/) { return false; }
};

// Not built yet: the table parts will own it.
class TRunTables {
public:
    virtual ~TRunTables() = default;
    // A table part's step stamp of a momentary state (0 = none).
    virtual std::uint32_t TableStepStamp(TObj& /*part*/) { return 0; }
    // Ends the momentary state: stamp 0 and the table marked for a redraw.
    virtual void EndTableMoment(TObj& /*part*/) {}
    // A key at a point of the table's frame; true when the table takes it.
    virtual bool TableHandleKey(TObj& /*part*/, double /*x*/, double /*y*/, std::int32_t /*key*/,
                                std::int32_t /*character*/, std::int32_t /*shift*/, bool /*keyUp*/) {
        return false;
    }
    // The table part's own steps when it becomes shown and hidden in run mode.
    virtual void TableActivate(TObj& /*part*/) {}
    virtual void TableDeactivate(TObj& /*part*/) {}
    // Some display record of the table takes input; the display type of its first record.
    virtual bool TableTakesInput(TObj& /*part*/) { return false; }
    virtual std::int32_t TableFirstDisplayType(TObj& /*part*/) { return 0; }
    // The pointer came over (`over`) or left the table, `other` being the part dragged along.
    virtual void TableHoverInput(TObj& /*part*/, bool /*over*/, TObj* /*other*/) {}
    // The table's cells as lines.
    virtual std::vector<std::string> TableCellLines(TObj& /*part*/) { return {}; }
    // The cells filled from lines (`source` noted as their origin during the call), then the
    // inputs read from the table's ports.
    virtual void FillTableCells(TObj& /*part*/, const std::vector<std::string>& /*lines*/, TObj* /*source*/) {
    }
    // The table has a port of kind 4.
    virtual bool TableHasKind4Port(TObj& /*part*/) { return false; }
    // Run-mode pointer on a table at a point of its own frame, (pointerX, pointerY) being the
    // board-view point: the press (`force` also while the part is the run-mode selection), a move
    // while pressed and the release.  True when the table takes it (for the release: it was no click).
    virtual bool TableHandleMouse(TObj& /*part*/, double /*x*/, double /*y*/, bool /*force*/,
                                  std::int32_t /*pointerX*/, std::int32_t /*pointerY*/) {
        return false;
    }
    virtual bool TableHandleMouseDrag(TObj& /*part*/, double /*x*/, double /*y*/, std::int32_t /*pointerX*/,
                                      std::int32_t /*pointerY*/) {
        return false;
    }
    virtual bool TableHandleMouseUp(TObj& /*part*/, double /*x*/, double /*y*/, std::int32_t /*pointerX*/,
                                    std::int32_t /*pointerY*/) {
        return false;
    }
};

// Not built yet: the media will own it.  Sound, MIDI and camera.
class TRunMedia {
public:
    virtual ~TRunMedia() = default;
    // The mixer zeroes its mix buffer and stops its watchdog timer.
    virtual void ClearMix() {}
    virtual void PauseSound(bool /*paused*/) {}
    // Re-times every playing voice from its stored position.
    virtual void ResyncVoices() {}
    // A sound or MIDI part starts or updates its playback.
    virtual void StartSoundPlayback(TObj& /*part*/) {}
    virtual void StartMidiPlayback(TObj& /*part*/) {}
    virtual void StopSoundPlayback(TObj& /*part*/) {}
    virtual bool MidiExists() { return false; }
    virtual void PauseMidi(bool /*paused*/) {}
    virtual void ResyncTempo() {}
    virtual void StopMidiIfPlaying(TObj& /*part*/) {}
    // The camera dialog: refreshes the live camera parts when new frames arrived.
    virtual bool CameraExists() { return false; }
    virtual void CameraServiceStep() {}
};

// Not built yet: network and links will own it.  The serial-port module that execution parts use.
class TRunSerial {
public:
    virtual ~TRunSerial() = default;
    virtual bool Exists() { return false; }
    // Writes pending output of the parts' ports and reads what arrived.
    virtual void ServiceStep() {}
};

// Not built yet: the part editors will own it.  The part information window and the animation
// settings window.
class TRunEditors {
public:
    virtual ~TRunEditors() = default;
    virtual bool InfoWindowExists() { return false; }
    virtual bool InfoWindowVisible() { return false; }
    virtual TObj* InfoWindowPart() { return nullptr; }
    // The run-mode selection changed: the information and part search windows that show follow it.
    virtual void InfoWindowSetObj(TObj* /*part*/) {}
    // Shows the part's script in the information window with its line `line` selected from
    // `column` on (1-based); line -1 only shows the part.
    virtual void ShowExprPosition(TObj* /*part*/, std::int32_t /*line*/, std::int32_t /*column*/) {}
    // Refreshes the live values of the shown part.
    virtual void InfoWindowUpdateValues() {}
    // The shown part was recompiled: its expression text must be shown again.
    virtual void InfoWindowRefreshText() {}
    virtual void SetAnimWindowPauseButton(bool /*down*/) {}
};

// Not built yet: recording and undo will own it.  The change hub's side for the run engine beyond
// what the part tree reaches through TChangeHub.
class TRunChangeHub {
public:
    virtual ~TRunChangeHub() = default;
    // The part's animation stopped: every recording part playing inside it stops (not the part).
    virtual void StopInnerRecordings(TObj& /*part*/) {}
    // The board turned to another page: page list, overlay, page snapshot and armed recorder follow.
    virtual void OnPageChanged(std::int32_t /*leftPage*/) {}
    // An export run parks the recording players (true) and gives them back (false).
    virtual void SuspendPlayersForExport(bool /*begin*/) {}
};

// Owner: the main window.  Its pointer state, its contact lists and its command queue.
class TRunMainWindow {
public:
    virtual ~TRunMainWindow() = default;
    virtual bool Exists() { return false; }
    // The two parallel lists of pen and touch contacts (ids and records); null without a window.
    virtual TContactList* Contacts() { return nullptr; }
    // The part shown as the board, the view's scales and its offset (view pixels).
    virtual TObj* ShownRoot() { return nullptr; }
    virtual double ViewScaleX() { return 1; }
    virtual double ViewScaleY() { return 1; }
    virtual std::int32_t ViewOffsetX() { return 0; }
    virtual std::int32_t ViewOffsetY() { return 0; }
    // The part under a board-view point with its zone code (selection-frame hit codes).
    virtual TObj* HitTestParts(double /*x*/, double /*y*/, std::int16_t& zone) {
        zone = 0;
        return nullptr;
    }
    // The shift state of the keyboard; the left button is held on the board.
    virtual std::int32_t ShiftState() { return 0; }
    virtual bool LeftButtonHeld() { return false; }
    // Deferred commands: posted unless the same command waits (below code 89); how many wait.
    virtual void PostCommand(std::int32_t /*code*/, TObj* /*first*/, std::intptr_t /*second*/) {}
    virtual std::int32_t CountQueuedCommands(std::int32_t /*code*/, TObj* /*first*/,
                                             std::intptr_t /*second*/) {
        return 0;
    }
    // A page shown as a linked application is brought forward.
    virtual void LinkedPageStep() {}
    // The part that takes a drop of `dragged` at a board-view point, or null: a link part (parent
    // modes 5, 7 and 15) with `linkTargets`, else a table that accepts dropped parts.
    virtual TObj* FindDropTargetPart(TObj* /*dragged*/, double /*x*/, double /*y*/, bool /*linkTargets*/) {
        return nullptr;
    }
    // The window's last pointer position lies on or beyond its client area's edge.
    virtual bool PointerAtEdge() { return false; }
    // The window shows without a frame and is not maximized.
    virtual bool BorderlessUnmaximized() { return false; }
    // The window is an overlay window over the screen.
    virtual bool OverlayWindow() { return false; }
};

// Owner: the drawing module (pen layers and board tools).  What the run engine asks of it beyond
// TDrawingModuleServices.
class TRunBoard {
public:
    virtual ~TRunBoard() = default;
    // The board turned from `leftPage`: the module's working part and layer follow.
    virtual void OnBoardPageSwitch(TObj& /*board*/, std::int32_t /*leftPage*/) {}
    // The current page layer's size; false while there is none.
    virtual bool LayerSize(std::int32_t& /*width*/, std::int32_t& /*height*/) { return false; }
    // Stamps `image` (null: wipes) over `rect`, layer pixels, whose top-left shows the image's
    // pixel (imageX, imageY): alpha 1..255 paints, below 0 erases under the image's visible pixels,
    // 0 wipes every pixel of the rectangle.  During an export run the export's copy of the layer of
    // `root`'s current page takes it.  Changed pixels are repainted; nothing is reported.
    virtual void StampLayer(const TImg* /*image*/, const IntRect& /*rect*/, std::int32_t /*imageX*/,
                            std::int32_t /*imageY*/, std::int32_t /*alpha*/, TObj& /*root*/,
                            bool /*exporting*/) {}
    // After an export run: the export's copy of the page layer is dropped.
    virtual void EndExportLayer() {}
    // The dialog button's pictures are drawn again.
    virtual void RefreshDialogButton() {}
    // "２本指で拡大縮小を行う": two-contact gestures in run mode.
    virtual bool PinchZoomEnabled() { return false; }
    // Factor -1 answers the magnification (1 unzoomed); 1 resets the view; another factor zooms
    // so that the board point shows at the view point.
    virtual double ScriptZoom(double /*factor*/, double /*viewX*/, double /*viewY*/, double /*boardX*/,
                              double /*boardY*/) {
        return 1;
    }
    // The zoom source rectangle of the view; a cancelled gesture puts one back (whole view: empty).
    virtual IntRect ZoomRect() { return {}; }
    virtual void RestoreZoomRect(const IntRect& /*rect*/) {}
    // Ends a page drag under way (command 46 with the flag).
    virtual void EndPageDrag(bool /*flag*/) {}
    // The spacing of the board's grid while it is shown, else 0.
    virtual double GridSpacing() { return 0; }
    // "矢印やペンで部品を選択": parts are selected by the pointer and the pen in run mode.
    virtual bool SelectByPointer() { return true; }
    // The current tool is a pen slot set to draw over parts (a pen or bucket slot with option 0x10).
    virtual bool PenDrawsOverParts() { return false; }
    // The current tool is the eraser or a pen slot, and the left button was not just released from
    // a tool action: parts do not drag under it.
    virtual bool ToolHoldsDrag() { return false; }
    // The drawing tools are on.
    virtual bool DrawingToolsOn() { return false; }
    // The mini panel and the on-screen keypad close.
    virtual void ClosePanels() {}
    // The module forgets its working parts other than `part`.
    virtual void ForgetWorkingPartsBut(TObj* /*part*/) {}
};

// The answer of the board sharing to a part's request.
enum class TSharingResult { Started, Refused };

// Not built yet: network and links will own it.  Requests that part messages make of the board
// sharing.  A board's script never makes this machine contact a host of the script's choosing: a
// request naming a peer the sharing does not know reaches it only after the user said yes.
class TRunSharing {
public:
    virtual ~TRunSharing() = default;
    // "Send" or "Send,address,port": send the part to that peer.
    virtual TSharingResult RequestSend(TObj& /*part*/, const std::string& /*text*/) {
        return TSharingResult::Refused;
    }
    // "Recive,address,port": fetch from that peer.
    virtual TSharingResult RequestReceive(TObj& /*part*/, const std::string& /*text*/) {
        return TSharingResult::Refused;
    }
    // "Connect,address,port": share the board with that peer.
    virtual TSharingResult RequestConnect(TObj& /*part*/, const std::string& /*text*/) {
        return TSharingResult::Refused;
    }
    // The board is being shared with other machines (changes from peers can run its scripts).
    virtual bool Sharing() { return false; }
    // A peer the sharing discovered or the user confirmed before: a request to it needs no asking.
    virtual bool KnownPeer(const std::string& /*address*/, std::int32_t /*port*/) { return false; }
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
inline TRunSharing& RunSharing() { return platform::SlotOf<TRunSharing>().Get(); }

}  // namespace tallisk
