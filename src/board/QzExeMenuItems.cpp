// The popup menu's items that keys and buttons also run.  Most post a command for the update cycle;
// on a board that runs as a standalone program the editing ones do nothing.
#include "board/BoardNeighbours.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/TimeOfDay.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/RunUnits.h"

namespace tallisk {

void TQzExeDM::QzDialogMItemClick() { PostBoardCommand(0); }

void TQzExeDM::PrintMItemClick() {
    if (!StandaloneProgramMode) BoardTransfer().PrintBoard();
}

void TQzExeDM::ColorEditMItemClick() {
    if (!StandaloneProgramMode) PostBoardCommand(5);
}

// The focused part comes first, then the part the menu was opened for, and finally the board.
void TQzExeDM::ShowColorDialog() {
    TObj* target = SimMainServices().FocusPart();
    if (!target) target = MenuPart;
    // MenuPart or the focus may lie outside this board, and then the board is taken instead.
    // Without a board this leaves null, which the next line catches.
    if (!target || !Board || (target != Board && !Board->ContainsPart(target))) target = Board;
    if (!target) return;
    const bool allowed = target == Board ? DrawingToolsOn
                                         : target->IsImageLike() || target->Kind == KindDraw ||
                                               target->Kind == KindControl || target->Kind == KindRecording ||
                                               target->Kind == KindText || target->Kind == KindSound ||
                                               target->Kind == KindMidi || target->Kind == KindTable;
    if (!allowed) return;
    // The busy state brackets the editor call, so no return may be added between the two BusyHook
    // calls or it would stay on.
    BusyHook(true);
    BoardEditorServices().EditPartColors(*target);
    BusyHook(false);
}

void TQzExeDM::ConnectorEditMItemClick() {
    if (StandaloneProgramMode) return;
    TObj* selected = SimMainServices().FocusPart();
    // The command takes its part as the second argument.
    TBoardCommand command;
    command.Code = 35;
    command.Other = selected ? selected : Board;
    BoardWindowServices().PostCommand(command);
}

void TQzExeDM::AnimMItemClick() {
    if (!StandaloneProgramMode) PostBoardCommand(6);
}

void TQzExeDM::FindObjMItemClick(bool toggle) {
    if (!StandaloneProgramMode) BoardEditorServices().ShowPartSearch(toggle);
}

void TQzExeDM::ObjInfoMItemClick() {
    if (!StandaloneProgramMode) BoardEditorServices().TogglePartInfo(SimMainServices().FocusPart());
}

void TQzExeDM::PageDialogMItemClick() {
    // A running animation may have left the page position between two pages. Setting it to CurPage
    // after the stop puts it on a whole page before the page list is asked for; the other way
    // round, the animation could move it again.
    if (Board && Board->Settings.AnimRunning()) {
        SimMainUnits().StopAnimation(*Board, nullptr);
        Board->ChangePagePos(nullptr, -1, Board->CurPage);
    }
    PostBoardCommand(7);
}

void TQzExeDM::HintWinMItemClick() {
    TBoardWindowModes& modes = BoardWindowModes();
    // A non-zero level goes to 0 and 0 goes to 5, so a level of 3 comes back as 5 after two
    // clicks.
    modes.SetHintLevel(modes.HintLevel() != 0 ? 0 : 5);
}

void TQzExeDM::ApplyMagClick(TBoardMenuItem item) { PostBoardCommand(32, nullptr, item); }

void TQzExeDM::PasteMItemClick() {
    if (!StandaloneProgramMode) PostBoardCommand(25, nullptr, MenuPaste);
}

void TQzExeDM::CopyMItemClick(TBoardMenuItem item) {
    if (!StandaloneProgramMode) PostBoardCommand(48, nullptr, item);
}

void TQzExeDM::UndoMItemClick() { ChangeHub().RequestUndo(); }

void TQzExeDM::RedoMItemClick() { ChangeHub().RequestRedo(); }

void TQzExeDM::ClearDrawDataMItemClick() {
    if (StandaloneProgramMode) return;
    ClearFrontLayer(1);
}

void TQzExeDM::ToolBtnMItemClick() {
    // ButtonsShown is read again after this call, so the cursor and the time stamp go by the state
    // that ShowToolButtons left behind.
    ShowToolButtons(!ButtonsShown, true);
    UpdateCursor(true, PointerPart);
    if (ButtonsShown) ButtonsShownTime = MsOfDay();
}

// The press is followed at once by its release, so the tool key is not left held down. The arrow
// entry, for example, arrives here as VkF4 + 3.
void TQzExeDM::ToolBtnClickMItemClick(std::int32_t key) {
    KeyDown(key, 0, 0, nullptr);
    KeyUp(key, 0, 0, nullptr);
}

}  // namespace tallisk
