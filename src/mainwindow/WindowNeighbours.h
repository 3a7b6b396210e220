#pragma once
// What the main window asks of subsystems whose operations are not built yet, one interface per
// owner.  Until the program's start-up installs an owner's implementation
// (platform::SlotOf<T>().installed) every operation does nothing and answers "none", so that a
// command or key meant for it does nothing visible and loses nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Rect.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;
class TConnector;

// Owner: the run engine.  Part hover and connector snapping (its keys the window calls on the
// engine itself; the pen and touch contacts the window keeps and feeds itself).
class TWindowRunEngine {
public:
    virtual ~TWindowRunEngine() = default;
    // A part's pointer-over state (event 23).
    virtual void SetMouseOver(TObj& /*part*/, bool /*on*/) {}
    // A dropped deforming connector snaps to the part under it.
    virtual void SnapDroppedConnector(TConnector& /*connector*/) {}
    // Command 90: the click (17) handlers of a part, run once a run step has passed since the click.
    virtual void RunDeferredClick(TObj& /*part*/) {}
    // Command 84: a script's card command.
    virtual void CardTextCommand(TObj& /*part*/, const std::string& /*text*/, std::intptr_t /*value*/) {}
};

// Owner: the media.  Sound, MIDI and camera.
class TWindowMediaServices {
public:
    virtual ~TWindowMediaServices() = default;
    // The MIDI output takes the window's volume (0..100) at once.
    virtual void SetMidiVolume(std::int32_t /*percent*/) {}
    // Command 65: the camera dialog makes a camera part on the board.
    virtual void CreateCameraPart(TObj& /*board*/) {}
    // Command 39: an execution part that recorded camera frames becomes an image part.
    virtual void CameraRecordingToImage(TObj& /*part*/) {}
};

// Owner: the board tools.  Commands whose work is the drawing engine's dialogs, panels, menus,
// clipboard and cuts.
class TBoardToolCommands {
public:
    virtual ~TBoardToolCommands() = default;
    virtual void ShowPartActionPanel(TObj& /*part*/, std::int32_t /*mode*/) {}
    virtual void EditLastAddedPart() {}
    virtual void ShowColorDialog() {}
    virtual void ShowAnimEditor() {}
    virtual void OpenToolPanel() {}
    virtual void PasteFromClipboard(TObj* /*source*/) {}
    virtual void ApplyChangeItem(TObj& /*part*/, std::intptr_t /*item*/) {}
    virtual void ResizePartDialog(TObj& /*part*/, std::intptr_t /*item*/) {}
    virtual void ApplyScaleCommand(std::intptr_t /*item*/) {}
    virtual void OpenPartEditor(TObj* /*part*/) {}
    virtual void OpenConnectorEditor(TObj& /*part*/) {}
    // Scissors cut: mode 0 region, 1 the other kind, 2 lines; `wholeArea`, `coverCard`.  False when
    // nothing was cut.
    virtual bool CutWithScissors(std::int32_t /*mode*/, bool /*wholeArea*/, bool /*coverCard*/) {
        return false;
    }
    virtual void RestoreStrokeAndCut() {}
    virtual void StrokeToLinePart() {}
    virtual bool ScissorsToolActive() { return false; }
    virtual void CutPartsAlongLine(TObj* /*shown*/) {}
    virtual void CopyToClipboard(std::intptr_t /*item*/) {}
    virtual void AddTextPartAtGesture(std::intptr_t /*partOrColour*/) {}
    virtual void AddToNextPage(TObj& /*container*/, TObj* /*part*/) {}
    virtual void ShowAddCameraImage() {}
    // Command 9 with the drawing tools on: the board's popup menu at a screen point.
    virtual void ShowPopupMenu(std::int32_t /*x*/, std::int32_t /*y*/) {}
};

// Owner: transfer.  Drags between windows, printing, the open menu.  (Saving, importing and adding
// parts are the files folder's, which the dispatcher calls itself.)
class TWindowTransfer {
public:
    virtual ~TWindowTransfer() = default;
    virtual void PlaceReceivedPart(TObj& /*part*/) {}
    virtual void EndPartDragOut() {}
    virtual void BeginPartDragOut(TObj& /*part*/) {}
    virtual void StartPrinting() {}
    virtual void DropPoint(std::int32_t& x, std::int32_t& y) { x = y = 0; }
    virtual void OpenMenuCommand() {}
};

// Owner: the board dialogs.
class TWindowDialogs {
public:
    virtual ~TWindowDialogs() = default;
    virtual void ShowEditPanelAt(TObj& /*part*/, std::int32_t /*x*/, std::int32_t /*y*/) {}
    virtual void TogglePageList() {}
    virtual void ShowRunModeEditPanel() {}
    virtual void OpenButtonLayout(std::intptr_t /*buttonId*/) {}
    virtual void OpenButtonLayoutByName(const std::string& /*name*/) {}
    virtual void RefreshAfterSnapshot() {}
    // The board's popup menu of the open menu (board-file operations) for a part.
    virtual void ShowOpenMenuPopup(TObj& /*part*/) {}
};

// Owner: the part editors (and the text, effect and background editors of the kinds).
class TWindowEditors {
public:
    virtual ~TWindowEditors() = default;
    virtual void ShowEffectEditor(TObj& /*part*/) {}
    virtual void ShowTextBackgroundEditor(TObj& /*part*/) {}
    virtual void OpenTextEditor(std::intptr_t /*editor*/, TObj& /*part*/) {}
    // The global text editor edits a text part, placed beside its rectangle on the screen.
    virtual void EditTextPart(TObj& /*part*/, const IntRect& /*anchor*/) {}
    virtual void ShowAnimEditorFor(TObj& /*part*/) {}
    virtual void ExportExpressions() {}
    virtual void ImportExpressions() {}
    // The shared text editor applies its text (and selects its part).
    virtual void ApplyTextEdit(bool /*select*/) {}
    // The shared text editor, when shown, puts its caret at the end with no selection.
    virtual void MoveTextCaretToEnd() {}
    virtual void RefreshExpression(TObj& /*part*/) {}
};

inline TBoardToolCommands& BoardToolCommands() { return platform::SlotOf<TBoardToolCommands>().Get(); }
inline TWindowTransfer& WindowTransfer() { return platform::SlotOf<TWindowTransfer>().Get(); }
inline TWindowDialogs& WindowDialogs() { return platform::SlotOf<TWindowDialogs>().Get(); }
inline TWindowEditors& WindowEditors() { return platform::SlotOf<TWindowEditors>().Get(); }
inline TWindowRunEngine& WindowRunEngine() { return platform::SlotOf<TWindowRunEngine>().Get(); }
inline TWindowMediaServices& WindowMediaServices() { return platform::SlotOf<TWindowMediaServices>().Get(); }

}  // namespace tallisk
