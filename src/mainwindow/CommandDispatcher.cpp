/*
 * Carries out the window's queued commands. ExecuteCommand reads the two arguments as parts and
 * switches on the code, which leads to the host window, the drawing engine or one of the
 * registered services. A command runs later than it was posted, so cases that act on a part
 * usually check first that it still belongs to the open board. Commands that take several steps
 * have methods of their own. Deferred clicks may be held back here until the run step counter has
 * moved on; ReleaseWaitingClicks then posts them to the queue again.
 */
#include "mainwindow/CommandDispatcher.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "board/BoardNeighbours.h"
#include "board/BoardWindow.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "dialogs/DialogServices.h"
#include "files/AddOrReplace.h"
#include "files/DropList.h"
#include "files/Import.h"
#include "files/NamedTextPart.h"
#include "files/Open.h"
#include "files/Save.h"
#include "machine/BoardCommandServices.h"
#include "mainwindow/BoardEngineLink.h"
#include "mainwindow/WindowNeighbours.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Codec.h"
#include "recording/RecordingNeighbours.h"

namespace tallisk {

namespace {

constexpr std::int32_t kEnter = 13;
constexpr std::int32_t kBackSpace = 8;
constexpr std::int32_t kScaleXChange = 6;
constexpr std::int32_t kScaleYChange = 8;
constexpr std::intptr_t kUndoButton = 66;
constexpr std::intptr_t kRedoButton = 67;

// Code 67 packs a client point as y * 65536 + x; x keeps the sign of the whole.
void UnpackPoint(std::intptr_t packed, std::int32_t& x, std::int32_t& y) {
    // With x 300 and y 200 the packed value is 13107500, which gives 300 and 200 back. Both
    // operators truncate towards zero, so -5 gives x -5 and y 0.
    x = static_cast<std::int32_t>(packed % 65536);
    y = static_cast<std::int32_t>(packed / 65536);
}

}  // namespace

// Works at the end of the text only and returns a changed copy. Control characters below 32 other
// than Enter and backspace leave the text as it was, and so does a backspace on an empty text.
std::string TCommandDispatcher::TypeCharacter(const std::string& text, std::int32_t character) {
    std::string result = text;
    if (character == kEnter) {
        result += "\r\n";
    } else if (character == kBackSpace) {
        // Enter adds two characters, so one backspace must take both away again, or a lone
        // carriage return would stay behind.
        if (result.size() >= 2 && result.compare(result.size() - 2, 2, "\r\n") == 0) {
            result.resize(result.size() - 2);
        } else if (!result.empty()) {
            // One character, which in UTF-8 may be several bytes.
            std::size_t end = result.size() - 1;
            while (end > 0 && (static_cast<unsigned char>(result[end]) & 0xC0) == 0x80) --end;
            // Here end is the index of the last character's first byte. For the bytes 61 C3 A9 it
            // starts at 2, steps back over the continuation byte A9 to 1, and the resize leaves
            // 61.
            result.resize(end);
        }
    } else if (character >= 32) {
        platform::AppendUtf8(result, static_cast<char32_t>(character));
    }
    return result;
}

// A null part or a missing board answers false, so callers may pass an argument without checking
// it first. The root counts as part of its own board.
bool TCommandDispatcher::InBoard(const TObj* part) {
    const TObj* root = host_.BoardRoot();
    return part && root && (part == root || root->ContainsPart(part));
}

void TCommandDispatcher::AddOrReplace(std::int32_t operation, TObj* source, TObj* target, std::int32_t x,
                                      std::int32_t y) {
    if (TImportContext* import = host_.ImportContext())
        AddOrReplaceParts(import->Placement, source, target, operation, x, y);
}

// Every entry of the window's drop list comes onto the board where it was dropped (the pointer,
// when nothing says where), or onto the page list's page; the list is emptied first, so that a
// drop made meanwhile is not imported twice.
void TCommandDispatcher::ImportDroppedFiles() {
    TOpenContext* open = host_.OpenContext();
    TImportContext* import = host_.ImportContext();
    if (!open || !open->PendingDrops || !import) return;
    const std::vector<std::string> files = std::exchange(*open->PendingDrops, {});
    // The place is taken together with the files, so it holds for this drop only; a later drop
    // that sets no place falls back to the pointer position.
    const TImportContext::TDropPlace place = std::exchange(import->DropPlace, {});
    if (place.Set && place.PageList) return ProcessPageListDrop(*import, files, place.Page, place.X, place.Y);
    std::int32_t x = place.X, y = place.Y;
    if (!place.Set) host_.CursorPoint(x, y);
    ProcessDroppedFiles(*import, open, files, nullptr, x, y);
}

void TCommandDispatcher::ExecuteCommand(const TEventData& command) {
    // Read as a signed byte, a code from 128 up turns negative, for example 200 becomes -56, and
    // is refused by the same test as the codes above 90.
    const auto code = static_cast<std::int8_t>(command.Code);
    if (code < 0 || code > 90) return;
    // Both arguments are looked up as parts for every code, although many codes carry plain
    // numbers in them. A case may use part1 or part2 only where its code really passes a part
    // there.
    TObj* part1 = ArgumentPart(command.Argument1);
    TObj* part2 = ArgumentPart(command.Argument2);
    TBoardEngineLink& engine = host_.Engine();
    TBoardToolCommands& tools = BoardToolCommands();
    TWindowTransfer& transfer = WindowTransfer();
    TWindowEditors& editors = WindowEditors();
    std::int32_t x = 0, y = 0;
    switch (code) {
        case 0:
            host_.ShowMainDialog();
            host_.RestoreTopmost();
            break;
        case 1: {
            engine.CloseMiniPanel();
            if (StandaloneProgramMode) break;
            // Without a part the command is meant for the board itself; the check below then also
            // catches the case that no board is open.
            TObj* part = part1 ? part1 : host_.BoardRoot();
            if (!InBoard(part)) break;
            // Values below 4 reach the edit panel unchanged. The others go to the action panel
            // less 5, so 5 arrives there as 0.
            if (command.Argument2 < 4) {
                WindowEditPanel().ShowEditPanelAt(part, static_cast<std::int32_t>(command.Argument2), false);
            } else {
                tools.ShowPartActionPanel(*part, static_cast<std::int32_t>(command.Argument2 - 5));
            }
            break;
        }
        case 2:
            tools.EditLastAddedPart();
            break;
        case 5:
            tools.ShowColorDialog();
            break;
        case 6:
            tools.ShowAnimEditor();
            break;
        case 7:
            if (!StandaloneProgramMode) PageListWindow().TogglePageList();
            // A page chosen in the list is the user's own: pages received from the peers no
            // longer hold it.
            RecordingNet().ReleasePageHold();
            break;
        case 8:
            // With a part: that part under a new name in the save type given.  Without: the
            // overwrite save, which a non-zero value (the exit's -1) follows with the end of the run.
            if (TSaveContext* save = host_.SaveContext()) {
                if (part2) {
                    if (InBoard(part2))
                        SaveBoardAs(*save, static_cast<std::int32_t>(command.Argument1), part2);
                } else if (!SaveBoard(*save).empty() && command.Argument1 != 0) {
                    // Reached only when the save returned a non-empty result, so an empty one
                    // keeps the program running even if the exit asked for it to end.
                    host_.RequestStop();
                }
            }
            break;
        case 9:
            PopupMenu(part2);
            break;
        case 10:
            host_.MarkClosingAndClose();
            break;
        case 11:
            ImportDroppedFiles();
            break;
        case 12:
            if (part2) transfer.PlaceReceivedPart(*part2);
            break;
        case 13:
            transfer.EndPartDragOut();
            host_.ReclaimForeground();
            break;
        case 14:
        case 15:
            // A part without a parent belongs to no board and is accepted as well; one with a
            // parent must be in the open board.
            if (part2 && (InBoard(part2) || !part2->Parent)) {
                if (code == 14) {
                    editors.ShowEffectEditor(*part2);
                } else {
                    editors.ShowTextBackgroundEditor(*part2);
                }
            }
            break;
        case 16:
            if (part2) editors.OpenTextEditor(command.Argument1, *part2);
            break;
        case 17:
            if (InBoard(part2)) {
                // Rename replaces the name, so the old one is copied first for the notice that
                // follows.
                const std::string oldName = part2->Name;
                part2->Rename(command.Text, false);
                ChangeHub().NotifyObjRenamed(oldName, *part2, nullptr);
            }
            break;
        case 18:
            host_.SaveAndClose();
            break;
        case 19:
            transfer.StartPrinting();
            break;
        case 21:
            // The help, and beside it the hint window with the explanations of what the pointer is over.
            WindowModeCommands().ShowHelp();
            platform::SlotOf<THintWindowFont>().Get().ShowHintWindow();
            break;
        case 23:
            WindowPartEditors().DeleteAnimPages(part2);
            break;
        case 24:
            tools.OpenToolPanel();
            break;
        case 25:
            tools.PasteFromClipboard(part2);
            break;
        case 26:
            if (InBoard(part1)) tools.ApplyChangeItem(*part1, command.Argument2);
            break;
        case 27:
            if (InBoard(part1)) tools.ResizePartDialog(*part1, command.Argument2);
            break;
        case 28:
            WindowPartEditors().ExportExpressions();
            break;
        case 29:
            WindowPartEditors().ImportExpressions();
            break;
        case 30:
            WindowEditPanel().ShowRunModeEditPanel();
            break;
        case 31:
            if (TOpenContext* open = host_.OpenContext()) ShowAddFilesDialog(*open);
            break;
        case 32:
            tools.ApplyScaleCommand(command.Argument2);
            break;
        case 33:
            WindowModeCommands().SetWindowMode(command.Argument2);
            break;
        case 34:
            tools.OpenPartEditor(part2);
            break;
        case 35:
            if (InBoard(part2)) tools.OpenConnectorEditor(*part2);
            break;
        case 36:
        case 37:
            Scissors(static_cast<std::uint8_t>(code), command.Argument2);
            break;
        case 38:
            tools.CutPartsAlongLine(host_.ShownPart());
            engine.InvalidateBoardRect({0, 0, engine.ViewWidth(), engine.ViewHeight()});
            break;
        case 39:
            // The command was queued when the recording ended, so the part is checked again now:
            // it may have left the board or changed its kind in the meantime.
            if (InBoard(part2) && part2->Kind == KindExe)
                WindowMediaServices().CameraRecordingToImage(*part2);
            break;
        case 40:
            SimMainServices().SelectRunObject(nullptr);
            BoardRecordingControl().StopBoardRecording();
            break;
        case 41:
        case 42:
        case 43:
            if (InBoard(part1) && InBoard(part2)) {
                host_.CursorPoint(x, y);
                // The first part is the source and the second the target. Code 50 differs: it
                // passes its second argument as the source and the selected part as the target.
                AddOrReplace(code == 41 ? 102 : code == 42 ? 103 : 111, part1, part2, x, y);
                if (code == 43) RefreshPartsMiniPanel();
            }
            break;
        case 44:
            // The root is the open board itself, so this command leaves it alone.
            if (InBoard(part1) && part1 != host_.BoardRoot())
                part1->RemoveFromParent(static_cast<std::int32_t>(command.Argument2), nullptr);
            break;
        case 45:
            // Connectors whose kind is a multiple of 5, such as 0 or 5, are passed over.
            if (InBoard(part1))
                for (const auto& connector : part1->Connectors)
                    if (connector && connector->Kind % 5 != 0)
                        WindowRunEngine().SnapDroppedConnector(*connector);
            break;
        case 46:
            engine.SettlePageDrag(command.Argument2 != 0);
            break;
        case 47:
            engine.NextPageOrAppend();
            break;
        case 48:
            // The current undo step is ended first, so that nothing recorded from here on joins
            // the edits before it.
            ChangeHub().EndUndoStep();
            tools.CopyToClipboard(command.Argument2);
            break;
        case 49:
            // The source may also be a free part without a parent, but the target has to be in the
            // open board.
            if (InBoard(part2) && (InBoard(part1) || (part1 && !part1->Parent))) {
                transfer.DropPoint(x, y);
                AddOrReplace(AddCopy, part1, part2, x, y);
            }
            break;
        case 50:
            // The dropped part takes the place of the selected part.
            if (TObj* focus = SimMainServices().FocusPart(); focus && InBoard(part2)) {
                host_.CursorPoint(x, y);
                AddOrReplace(106, part2, focus, x, y);
            }
            break;
        case 51:
            if (TObj* focus = SimMainServices().FocusPart()) {
                host_.CursorPoint(x, y);
                AddOrReplace(112, focus, nullptr, x, y);
            }
            break;
        case 53:
            // A blank picture put in the place of the selected part's picture clears it.
            if (InBoard(part1) && InBoard(part2)) {
                host_.CursorPoint(x, y);
                AddOrReplace(109, part1, part2, x, y);
            }
            break;
        case 54:
            // The part's current page goes after the selected part's page; without a part, a blank one.
            if (TObj* focus = SimMainServices().FocusPart()) {
                host_.CursorPoint(x, y);
                TObj* source = part2 && (InBoard(part2) || !part2->Parent) ? part2 : nullptr;
                std::unique_ptr<TObj> blank;
                // The blank part stays owned by this case and is freed at its end, so the
                // operation below must not keep a pointer to it.
                if (!source) blank = std::make_unique<TObj>(nullptr, "Image", KindImage, 0);
                AddOrReplace(125, source ? source : blank.get(), focus, x, y);
            }
            break;
        case 56:
            UpdateOutsideWork();
            if (InBoard(part2)) WindowPartDragOut().BeginPartDragOut(*part2);
            break;
        case 58:
            if (InBoard(part2)) RecompilePart(*part2);
            break;
        case 59:
            // Undo and redo go directly to the engine and skip the zoom reset and the topmost
            // change that follow the other buttons.
            if (command.Argument2 == kUndoButton) {
                engine.UndoMItemClick();
            } else if (command.Argument2 == kRedoButton) {
                engine.RedoMItemClick();
            } else {
                ToolButtonCatalogue().RunToolButtonAction(static_cast<std::int32_t>(command.Argument2));
                // A custom button acts on the whole board.
                if (!host_.WindowModeActive() && engine.ResetZoom()) host_.RefreshCaptionAndMenu();
                host_.DropTopmostIfBorderless();
            }
            break;
        case 61:
            transfer.OpenMenuCommand();
            break;
        case 63:
            WindowModeCommands().MakePageSnapshotIfMissing();
            WindowMail().SendByMail();
            break;
        case 64:
            WindowModeCommands().SwitchPageKind(command.Argument2, command.Text);
            break;
        case 65:
            if (TObj* root = host_.BoardRoot()) WindowMediaServices().CreateCameraPart(*root);
            break;
        case 66:
            tools.AddTextPartAtGesture(command.Argument1);
            break;
        case 67:
            if (!InBoard(part1)) break;
            SimMainServices().SelectRunObject(part1);
            // The value -1 means that no point was given. It has to be tested before unpacking,
            // which would turn it into the point x -1, y 0.
            if (command.Argument2 == -1) {
                host_.LastPointerPoint(x, y);
            } else {
                UnpackPoint(command.Argument2, x, y);
            }
            engine.PopupMiniPanel(part1, x, y);
            break;
        case 68:
        case 69:
            editors.ApplyTextEdit(code == 69);
            break;
        case 71:
            host_.SetCurrentBoard(part2);
            break;
        case 72:
            // The part first, its host second.
            if (part2 && part1) tools.AddToNextPage(*part2, part1);
            break;
        case 73:
            WindowModeCommands().StartSlideShow();
            break;
        case 82:
            // InBoard is true only when a root exists, so the root can be dereferenced here.
            if (InBoard(part2)) CreateNamedTextPart(*host_.BoardRoot(), *part2, command.Text);
            break;
        case 84:
            if (InBoard(part2)) WindowRunEngine().CardTextCommand(*part2, command.Text, command.Argument1);
            break;
        case 85:
            ToolButtonDialog().PressToolByKey(command.Text);
            break;
        case 86:
            tools.ShowAddCameraImage();
            break;
        case 88:
            if (InBoard(part2)) ChangePartPage(*part2, static_cast<std::int32_t>(command.Argument1));
            break;
        case 89:
            // The mask keeps the low 21 bits, which is enough for the highest Unicode code point,
            // 0x10FFFF.
            if (InBoard(part2))
                TypeIntoTextPart(*part2, static_cast<std::int32_t>(command.Argument1 & 0x1FFFFF));
            break;
        case 90:
            DeferredClick(command);
            break;
        default:
            // 3 and 62 are idle; 74..81 and the codes nothing posts have no action.
            break;
    }
}

void TCommandDispatcher::PopupMenu(TObj* part) {
    TBoardEngineLink& engine = host_.Engine();
    if (engine.PopupMenuBlocked()) return;
    // Queued work and repaints come first, so the menu decisions below are made on the state they
    // leave behind. In standalone mode this and the cancelled hint still happen, but no menu
    // follows.
    host_.RunUpdateCycle();
    std::int32_t x = 0, y = 0;
    host_.CursorPoint(x, y);
    host_.CancelHint();
    if (StandaloneProgramMode) return;
    if (host_.OpenMenuShown()) {
        if (part) OpenMenuDialogs().ShowOpenMenuPopup(*part);
    } else if (DrawingToolsOn) {
        engine.ClearMenuPart();
        host_.SetDefaultCursor();
        // A pointer close to the left edge is moved to 10 before the offset, so the menu's x is
        // never below 6: x 3 gives 6, and x 50 gives 46.
        BoardToolCommands().ShowPopupMenu(std::max(x, 10) - 4, y - 4);
        engine.ClearMenuPart();
    } else {
        WindowModeCommands().ShowRunTimeMenu(x - 4, y - 4);
        return;
    }
    PumpMessages();
}

// The parts' mini panel (kind 6) follows a replaced part: shown again at its place.
void TCommandDispatcher::RefreshPartsMiniPanel() {
    constexpr std::int32_t kPartsPanel = 6;
    TBoardEngineLink& engine = host_.Engine();
    if (engine.MiniPanelKind() != kPartsPanel) return;
    std::int32_t x = 0, y = 0;
    // The position is read while the panel is still open, because it is needed to show the panel
    // again after closing it.
    engine.MiniPanelPoint(x, y);
    engine.CloseMiniPanel();
    engine.ShowMiniPanel(kPartsPanel, x, y);
}

// The update cycle refuses to run during long work; a drag-out starts from inside such work, and
// the board must be up to date before the drag takes over the pointer.
void TCommandDispatcher::UpdateOutsideWork() {
    // Expects to be called from inside work, with the counter at 1 or more: from 1 it drops to 0
    // for the update and returns to 1. The counter is raised again on both ways out, since after
    // an exception the surrounding work would otherwise no longer be counted.
    --WorkNesting;
    try {
        host_.UpdateBoardIfRunning();
    } catch (...) {
        ++WorkNesting;
        throw;
    }
    ++WorkNesting;
}

// Code 36 picks its action by mode, while code 37 only sets mode 3 apart from the rest. All of
// these paths end with the mini panel of the selected part.
void TCommandDispatcher::Scissors(std::uint8_t code, std::intptr_t mode) {
    TBoardToolCommands& tools = BoardToolCommands();
    if (code == 36) {
        switch (mode) {
            case 1:
                // The second call is a fallback, made only when the direct cut answers false.
                if (!tools.CutWithScissors(0, false, false)) tools.RestoreStrokeAndCut();
                break;
            case 2:
                tools.StrokeToLinePart();
                break;
            case 3:
                tools.CutWithScissors(0, true, true);
                break;
            case 4:
                tools.CutWithScissors(2, true, false);
                break;
            default:
                tools.CutWithScissors(0, true, false);
                break;
        }
    } else if (mode == 3) {
        tools.CutWithScissors(1, true, true);
    } else {
        tools.CutWithScissors(1, tools.ScissorsToolActive(), false);
    }
    // The selection is read only now, after the cut, so the panel belongs to whichever part is
    // selected at this point. With none selected, no panel is opened.
    PopupMiniPanelOfFocus();
}

void TCommandDispatcher::PopupMiniPanelOfFocus() {
    TObj* focus = SimMainServices().FocusPart();
    if (!focus) return;
    std::int32_t x = 0, y = 0;
    host_.LastPointerPoint(x, y);
    host_.Engine().PopupMiniPanel(focus, x, y);
}

// Compiles the part first, then its parent, its siblings and its direct children. The part and the
// parent are compiled with the flag set, the others without it. BusyHook(false) at the start is
// matched by BusyHook(true) on the normal way out and on an exception alike, so a failed
// compilation does not leave the hook switched over.
void TCommandDispatcher::RecompilePart(TObj& part) {
    BusyHook(false);
    try {
        TProgServices& prog = ProgServices();
        prog.CompileObject(part, true);
        // A part without a parent has no siblings either, so only the part and its children are
        // compiled.
        if (TObj* parent = part.Parent) {
            prog.CompileObject(*parent, true);
            for (const auto& sibling : parent->Children)
                if (sibling && sibling.get() != &part) prog.CompileObject(*sibling, false);
        }
        for (const auto& child : part.Children)
            if (child) prog.CompileObject(*child, false);
        WindowPartEditors().RefreshExpression(part);
    } catch (...) {
        BusyHook(true);
        throw;
    }
    BusyHook(true);
}

void TCommandDispatcher::ChangePartPage(TObj& part, std::int32_t page) {
    // This happens even when the page change is turned down below.
    WindowRunEngine().SetMouseOver(part, false);
    TObj* parent = part.Parent;
    // The page shown is kept in the parent's placements, so a part without a parent has nothing to
    // change. Tables and parts with fewer than two pages are left out too.
    if (!parent || part.Kind == KindTable || part.PageCount() < 2) return;
    bool shown = false;
    // The current page may lie outside the list, and then nothing counts as shown and the change
    // goes ahead.
    if (parent->CurPage >= 0 && parent->CurPage < parent->PageCount())
        for (const auto& placement : parent->PageList[static_cast<std::size_t>(parent->CurPage)].Placements)
            if (placement && placement->Child == &part && placement->PagePos == page) shown = true;
    // Asking for the page already shown on the parent's current page ends here, so it leaves no
    // undo record and sends no notice.
    if (shown) return;
    // The undo record has to come before the loop, which overwrites the old page positions. The
    // loop then changes the part's placements on all pages of the parent, not just on the current
    // one.
    ChangeHub().RecordParentChildUndo(part, nullptr);
    for (TPageEntry& entry : parent->PageList)
        for (const auto& placement : entry.Placements)
            if (placement && placement->Child == &part) placement->PagePos = page;
    ChangeHub().NotifyParentChildChanged(part, nullptr);
}

void TCommandDispatcher::TypeIntoTextPart(TObj& part, std::int32_t character) {
    if (character == 0) return;
    // The text and both scales are copied before anything changes, because the calls below are
    // handed the earlier values while the part already holds the new text.
    const std::string old = part.Text;
    const double scaleX = part.ScaleX;
    const double scaleY = part.ScaleY;
    part.Text = TypeCharacter(old, character);
    part.SetTextFrom(nullptr, &old);
    ChangeHub().NotifyPropertyChanged(part, kScaleXChange, nullptr, &scaleX, -1);
    ChangeHub().NotifyPropertyChanged(part, kScaleYChange, nullptr, &scaleY, -1);
    // While typing goes on in the selected part, it is not selected again for each character.
    if (SimMainServices().FocusPart() != &part) SimMainServices().SelectRunObject(&part);
    // TypeCharacter changes only the end of the text, so the caret belongs there.
    WindowEditors().MoveTextCaretToEnd();
}

void TCommandDispatcher::DeferredClick(const TEventData& command) {
    // Argument1 holds the run step the click is tied to. With 7 in it, the click waits while the
    // counter is 7 and runs once the counter shows another value, such as 8.
    if (host_.RunStepCounter() == static_cast<std::int32_t>(command.Argument1)) {
        waitingClicks_.push_back(command);
        return;
    }
    // The part is checked when the click finally runs, as it may have left the board while the
    // click was waiting.
    TObj* part = ArgumentPart(command.Argument2);
    if (InBoard(part)) WindowRunEngine().RunDeferredClick(*part);
}

void TCommandDispatcher::ReleaseWaitingClicks() {
    if (waitingClicks_.empty()) return;
    const std::int32_t step = host_.RunStepCounter();
    std::vector<TEventData> waiting;
    // The list is swapped out before the loop, because clicks that must wait longer are put back
    // into the member, and adding to the vector being walked could invalidate the iteration.
    waiting.swap(waitingClicks_);
    for (TEventData& click : waiting) {
        if (static_cast<std::int32_t>(click.Argument1) == step) {
            waitingClicks_.push_back(std::move(click));
        } else {
            // The click goes back through the queue with its old step number, so DeferredClick
            // finds a different counter and runs it, unless the counter has returned to that
            // number by then.
            host_.PostCommand(click.Argument1, click.Argument2, click.Code);
        }
    }
}

}  // namespace tallisk
