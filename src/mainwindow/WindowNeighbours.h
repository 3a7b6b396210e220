#pragma once
// What the main window asks of its neighbours, one interface per owner.  The program's start-up
// installs every owner's implementation, or its "not available" one (NotAvailable.h) while the
// owner is not built.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Rect.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;
class TConnector;
struct TDraggedVariable;

// Owner: the run engine.  Part hover and connector snapping (its keys the window calls on the
// engine itself; the pen and touch contacts the window keeps and feeds itself).
class TWindowRunEngineNone;
class TWindowRunEngine {
public:
    using None = TWindowRunEngineNone;
    virtual ~TWindowRunEngine() = default;
    // A part's pointer-over state (event 23).
    virtual void SetMouseOver(TObj& part, bool on) = 0;
    // A dropped deforming connector snaps to the part under it.
    virtual void SnapDroppedConnector(TConnector& connector) = 0;
    // Command 90: the click (17) handlers of a part, run once a run step has passed since the click.
    virtual void RunDeferredClick(TObj& part) = 0;
    // Command 84: a script's message to a part, run by the run engine.
    virtual void CardTextCommand(TObj& part, const std::string& text, std::intptr_t value) = 0;
};
class TWindowRunEngineNone : public TWindowRunEngine {
public:
    void SetMouseOver(TObj&, bool) override {}
    void SnapDroppedConnector(TConnector&) override {}
    void RunDeferredClick(TObj&) override {}
    void CardTextCommand(TObj&, const std::string&, std::intptr_t) override {}
};

// Owner: the media.  Sound, MIDI and camera.
class TWindowMediaServicesNone;
class TWindowMediaServices {
public:
    using None = TWindowMediaServicesNone;
    virtual ~TWindowMediaServices() = default;
    // The MIDI output takes the window's volume (0..100) at once.
    virtual void SetMidiVolume(std::int32_t percent) = 0;
    // Command 65: the camera dialog makes a camera part on the board.
    virtual void CreateCameraPart(TObj& board) = 0;
    // Command 39: an execution part that recorded camera frames becomes an image part.
    virtual void CameraRecordingToImage(TObj& part) = 0;
    // The part shown behind the camera pages of `board`; none without one.
    virtual TObj* CameraPagePart(const TObj& board) = 0;
};
class TWindowMediaServicesNone : public TWindowMediaServices {
public:
    void SetMidiVolume(std::int32_t) override {}
    void CreateCameraPart(TObj&) override {}
    void CameraRecordingToImage(TObj&) override {}
    TObj* CameraPagePart(const TObj&) override { return nullptr; }
};

// Owner: the board tools.  Commands whose work is the drawing engine's dialogs, panels, menus,
// clipboard and cuts.
class TBoardToolCommandsNone;
class TBoardToolCommands {
public:
    using None = TBoardToolCommandsNone;
    virtual ~TBoardToolCommands() = default;
    virtual void ShowPartActionPanel(TObj& part, std::int32_t mode) = 0;
    virtual void EditLastAddedPart() = 0;
    virtual void ShowColorDialog() = 0;
    virtual void ShowAnimEditor() = 0;
    virtual void OpenToolPanel() = 0;
    virtual void PasteFromClipboard(TObj* source) = 0;
    virtual void ApplyChangeItem(TObj& part, std::intptr_t item) = 0;
    virtual void ResizePartDialog(TObj& part, std::intptr_t item) = 0;
    virtual void ApplyScaleCommand(std::intptr_t item) = 0;
    virtual void OpenPartEditor(TObj* part) = 0;
    virtual void OpenConnectorEditor(TObj& part) = 0;
    // Scissors cut: mode 0 region, 1 the other kind, 2 lines; `wholeArea`, `coverCard`.  False when
    // nothing was cut.
    virtual bool CutWithScissors(std::int32_t mode, bool wholeArea, bool coverCard) = 0;
    virtual void RestoreStrokeAndCut() = 0;
    virtual void StrokeToLinePart() = 0;
    virtual bool ScissorsToolActive() = 0;
    virtual void CutPartsAlongLine(TObj* shown) = 0;
    virtual void CopyToClipboard(std::intptr_t item) = 0;
    virtual void AddTextPartAtGesture(std::intptr_t partOrColour) = 0;
    virtual void AddToNextPage(TObj& container, TObj* part) = 0;
    virtual void ShowAddCameraImage() = 0;
    // Command 9 with the drawing tools on: the board's popup menu at a screen point.
    virtual void ShowPopupMenu(std::int32_t x, std::int32_t y) = 0;
};
class TBoardToolCommandsNone : public TBoardToolCommands {
public:
    void ShowPartActionPanel(TObj&, std::int32_t) override {}
    void EditLastAddedPart() override {}
    void ShowColorDialog() override {}
    void ShowAnimEditor() override {}
    void OpenToolPanel() override {}
    void PasteFromClipboard(TObj*) override {}
    void ApplyChangeItem(TObj&, std::intptr_t) override {}
    void ResizePartDialog(TObj&, std::intptr_t) override {}
    void ApplyScaleCommand(std::intptr_t) override {}
    void OpenPartEditor(TObj*) override {}
    void OpenConnectorEditor(TObj&) override {}
    bool CutWithScissors(std::int32_t, bool, bool) override { return false; }
    void RestoreStrokeAndCut() override {}
    void StrokeToLinePart() override {}
    bool ScissorsToolActive() override { return false; }
    void CutPartsAlongLine(TObj*) override {}
    void CopyToClipboard(std::intptr_t) override {}
    void AddTextPartAtGesture(std::intptr_t) override {}
    void AddToNextPage(TObj&, TObj*) override {}
    void ShowAddCameraImage() override {}
    void ShowPopupMenu(std::int32_t, std::int32_t) override {}
};

// Owner: transfer.  Parts received from other windows, the end of a part drag, printing, the open
// menu.  (Saving, importing and adding parts are the files folder's, which the dispatcher calls
// itself.)
class TWindowTransferNone;
class TWindowTransfer {
public:
    using None = TWindowTransferNone;
    virtual ~TWindowTransfer() = default;
    virtual void PlaceReceivedPart(TObj& part) = 0;
    virtual void EndPartDragOut() = 0;
    virtual void StartPrinting() = 0;
    virtual void DropPoint(std::int32_t& x, std::int32_t& y) = 0;
    virtual void OpenMenuCommand() = 0;
};
class TWindowTransferNone : public TWindowTransfer {
public:
    void PlaceReceivedPart(TObj&) override {}
    void EndPartDragOut() override {}
    void StartPrinting() override {}
    void DropPoint(std::int32_t& x, std::int32_t& y) override { x = y = 0; }
    void OpenMenuCommand() override {}
};

// Owner: the drops.  A part dragged out of the board (command 56).
class TWindowPartDragOutNone;
class TWindowPartDragOut {
public:
    using None = TWindowPartDragOutNone;
    virtual ~TWindowPartDragOut() = default;
    virtual void BeginPartDragOut(TObj& part) = 0;
};
class TWindowPartDragOutNone : public TWindowPartDragOut {
public:
    void BeginPartDragOut(TObj&) override {}
};

// Owner: the edit panel.  The add/replace panel at the pointer (command 1 with a kind below 4) and
// the new-board panel (command 30).
class TWindowEditPanelNone;
class TWindowEditPanel {
public:
    using None = TWindowEditPanelNone;
    virtual ~TWindowEditPanel() = default;
    // Kinds: 0 the run engine's selected part is the target, 1 a new or pasted part (`paste` says
    // which), 5 the part is its own target, 7 the selected part is the target, others the board.
    // A null part stands for the shown board.
    virtual void ShowEditPanelAt(TObj* part, std::int32_t kind, bool paste) = 0;
    virtual void ShowRunModeEditPanel() = 0;
};
class TWindowEditPanelNone : public TWindowEditPanel {
public:
    void ShowEditPanelAt(TObj*, std::int32_t, bool) override {}
    void ShowRunModeEditPanel() override {}
};

// Owner: the board list.
class TOpenMenuDialogsNone;
class TOpenMenuDialogs {
public:
    using None = TOpenMenuDialogsNone;
    virtual ~TOpenMenuDialogs() = default;
    // The board-operations dialog of the board list (delete, rename, shortcut) for a part.
    virtual void ShowOpenMenuPopup(TObj& part) = 0;
};
class TOpenMenuDialogsNone : public TOpenMenuDialogs {
public:
    void ShowOpenMenuPopup(TObj&) override {}
};

// Owner: the kinds' editors: the text editor and the effect and text-background dialogs.
class TWindowEditorsNone;
class TWindowEditors {
public:
    using None = TWindowEditorsNone;
    virtual ~TWindowEditors() = default;
    virtual void ShowEffectEditor(TObj& part) = 0;
    virtual void ShowTextBackgroundEditor(TObj& part) = 0;
    virtual void OpenTextEditor(std::intptr_t editor, TObj& part) = 0;
    // The global text editor edits a text part, placed beside its rectangle on the screen.
    virtual void EditTextPart(TObj& part, const IntRect& anchor) = 0;
    // The board tools' own editor edits the plain text of a part that is not a text part.
    virtual void EditPartText(TObj& part, const IntRect& anchor) = 0;
    // The shared text editor applies its text (and selects its part).
    virtual void ApplyTextEdit(bool select) = 0;
    // The shared text editor, when shown, puts its caret at the end with no selection.
    virtual void MoveTextCaretToEnd() = 0;
    // A part leaves the board: the text editor lets go of its target when that is the part or lies
    // inside it, and closes.
    virtual void ForgetTextPart(TObj& part) = 0;
};
class TWindowEditorsNone : public TWindowEditors {
public:
    void ShowEffectEditor(TObj&) override {}
    void ShowTextBackgroundEditor(TObj&) override {}
    void OpenTextEditor(std::intptr_t, TObj&) override {}
    void EditTextPart(TObj&, const IntRect&) override {}
    void EditPartText(TObj&, const IntRect&) override {}
    void ApplyTextEdit(bool) override {}
    void MoveTextCaretToEnd() override {}
    void ForgetTextPart(TObj&) override {}
};

// Owner: the part editors: the animation settings and the script editor.
class TWindowPartEditorsNone;
class TWindowPartEditors {
public:
    using None = TWindowPartEditorsNone;
    virtual ~TWindowPartEditors() = default;
    virtual void ShowAnimEditorFor(TObj& part) = 0;
    // The page-delete command: the animation window (made if missing, on the part when it shows
    // none) deletes its selected pages.
    virtual void DeleteAnimPages(TObj* part) = 0;
    virtual void ExportExpressions() = 0;
    virtual void ImportExpressions() = 0;
    // The script editor shows the part's script again after it was compiled.
    virtual void RefreshExpression(TObj& part) = 0;
    // The variable being dragged out of the information window's list, or null while none is.
    virtual TDraggedVariable* DraggedVariable() = 0;
    // The dragged variable became a value part: the window forgets its name and shows the change.
    virtual void VariableDropped() = 0;
};
class TWindowPartEditorsNone : public TWindowPartEditors {
public:
    void ShowAnimEditorFor(TObj&) override {}
    void DeleteAnimPages(TObj*) override {}
    void ExportExpressions() override {}
    void ImportExpressions() override {}
    void RefreshExpression(TObj&) override {}
    TDraggedVariable* DraggedVariable() override { return nullptr; }
    void VariableDropped() override {}
};

// Owner: the window modes: help, full screen and the other modes, page kinds and snapshots, the
// slide show and the run-time menu.
class TWindowModeCommandsNone;
class TWindowModeCommands {
public:
    using None = TWindowModeCommandsNone;
    virtual ~TWindowModeCommands() = default;
    virtual void ShowHelp() = 0;
    virtual void SetWindowMode(std::intptr_t mode) = 0;
    virtual void MakePageSnapshotIfMissing() = 0;
    // Command 64; a page linked to a program (kind 2) names its file in `linkFile` ("*": none).
    virtual void SwitchPageKind(std::intptr_t kind, const std::string& linkFile) = 0;
    virtual void StartSlideShow() = 0;
    // The menu of a running board without drawing tools, at a client point.
    virtual void ShowRunTimeMenu(std::int32_t x, std::int32_t y) = 0;
};
class TWindowModeCommandsNone : public TWindowModeCommands {
public:
    void ShowHelp() override {}
    void SetWindowMode(std::intptr_t) override {}
    void MakePageSnapshotIfMissing() override {}
    void SwitchPageKind(std::intptr_t, const std::string&) override {}
    void StartSlideShow() override {}
    void ShowRunTimeMenu(std::int32_t, std::int32_t) override {}
};

inline TBoardToolCommands& BoardToolCommands() { return platform::SlotOf<TBoardToolCommands>().Get(); }
inline TWindowTransfer& WindowTransfer() { return platform::SlotOf<TWindowTransfer>().Get(); }
inline TWindowPartDragOut& WindowPartDragOut() { return platform::SlotOf<TWindowPartDragOut>().Get(); }
inline TOpenMenuDialogs& OpenMenuDialogs() { return platform::SlotOf<TOpenMenuDialogs>().Get(); }
inline TWindowEditPanel& WindowEditPanel() { return platform::SlotOf<TWindowEditPanel>().Get(); }
inline TWindowEditors& WindowEditors() { return platform::SlotOf<TWindowEditors>().Get(); }
inline TWindowPartEditors& WindowPartEditors() { return platform::SlotOf<TWindowPartEditors>().Get(); }
inline TWindowRunEngine& WindowRunEngine() { return platform::SlotOf<TWindowRunEngine>().Get(); }
inline TWindowMediaServices& WindowMediaServices() { return platform::SlotOf<TWindowMediaServices>().Get(); }
inline TWindowModeCommands& WindowModeCommands() { return platform::SlotOf<TWindowModeCommands>().Get(); }

// Owner: the board dialogs.  Command 63, posted by the sharing window's mail button: the board or
// a picture of its page goes to the mail program.
class TWindowMailNone;
class TWindowMail {
public:
    using None = TWindowMailNone;
    virtual ~TWindowMail() = default;
    virtual void SendByMail() = 0;
};
class TWindowMailNone : public TWindowMail {
public:
    void SendByMail() override {}
};
inline TWindowMail& WindowMail() { return platform::SlotOf<TWindowMail>().Get(); }

}  // namespace tallisk
