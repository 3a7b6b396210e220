/*
 * Carries prints and parts between the main window, the board tools and other running windows.
 * Work that must wait its turn is posted as a window command: PrintBoard posts command 19, and
 * PostPlaceReceived posts command 12 with the part it is given. The transfer member holds the
 * state between such steps, namely the part being dragged and the received part still pending, and
 * the steps check their part against it or against the open board before they change anything.
 */
#include "mainwindow/TransferLink.h"

#include <QApplication>
#include <utility>

#include "board/BoardNeighbours.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "dialogs/BoardKeys.h"
#include "files/AddOrReplace.h"
#include "files/DropList.h"
#include "files/Import.h"
#include "files/forms/PrinterF.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/NotAvailable.h"
#include "mainwindow/VariableDrop.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/ServiceSlot.h"
#include "run/RunUnits.h"

namespace tallisk {

namespace {

// The open board's placement where the screen cursor is now, as a paste places.  The cursor, not
// the last pointer event: a part dragged in from another window brings no pointer events along.
void PlaceAtPointer(TObj& part, std::int32_t code) {
    if (!MainForRunF) return;
    std::int32_t x = 0, y = 0;
    MainWindowServices().CursorInClient(x, y);
    // A request without a board places nothing, yet the pointer move is still repeated afterwards.
    const TAddOrReplaceRequest request = MainForRunF->PlacementRequest();
    if (request.Board) AddOrReplaceParts(request, &part, nullptr, code, x, y);
    BoardWindowServices().RepeatPointerMove();
}

}  // namespace

TTransferLink::TTransferLink() = default;

TTransferLink::~TTransferLink() = default;

void TTransferLink::InstallInto(platform::ServiceInstallations& services) {
    services.Install<TBoardTransfer>(*this);
    services.Install<TWindowTransfer>(*this);
    services.Install<TTransferWindow>(*this);
    services.Install<TInstanceTransfer>(transfer_);
    services.Install<TPrinterHost>(printers_);
}

void TTransferLink::PrintBoard() {
    TObj* board = MainWindowServices().OpenBoard();
    if (!board) return;
    // The selection is made before the command is queued, so it already stands when the command
    // runs.
    SimMainUnits().SelectRunObject(board);
    BoardWindowServices().PostCommand({19, nullptr, nullptr, 0, {}, false});
}

bool TTransferLink::DragDropRunning() { return transfer_.DraggedPart() != nullptr; }

TObj* TTransferLink::FetchClipPartFromInstance(std::uint64_t ownWindow, std::uint64_t window,
                                               std::unique_ptr<TObj>& fetched) {
    // The qualification matters: the bare name would find this method itself and recurse without
    // end.
    return tallisk::FetchClipPartFromInstance(ownWindow, window, fetched);
}

void TTransferLink::PlaceReceivedPart(TObj& part) {
    // Only the part this window keeps waiting is placed; a stale command names nothing.
    if (&part != transfer_.Pending()) return;
    // This runs as one of the window's commands: only an open dialog keeps the part out.
    if (!DialogOpen()) {
        // The window comes back first, since the placement reads the cursor in this window's
        // client coordinates.
        ComeBack();
        PlaceAtPointer(part, AddToBoard);
    }
    // The pending part goes in both cases: one kept out by a dialog is not placed later.
    transfer_.DropPending();
}

void TTransferLink::EndPartDragOut() {
    // The drag ends before any check, so every early return below leaves no drag running.
    TObj* dragged = transfer_.EndDrag();
    TImportContext* import = MainForRunF ? MainForRunF->DropImportContext() : nullptr;
    if (!import) return;
    // Where the drag was let go: the drop itself said so (the board, or a page of the page list).
    const TImportContext::TDropPlace place = std::exchange(import->DropPlace, {});
    TObj* board = MainWindowServices().OpenBoard();
    // The dragged part must be the open board or still lie in it. MainForRunF needs no test here,
    // as a non-null import context came from it.
    if (!dragged || !board || !(dragged == board || board->ContainsPart(dragged)) ||
        MainForRunF->View().OpenMenuShown)
        return;
    // A board that only runs keeps its pages as they are.
    if (RuntimeOnlyBoard && dragged == board) return;
    if (place.Set && place.PageList) {
        DropDraggedPartOnPage(*import, *dragged, place.Page, place.X, place.Y);
        BoardWindowServices().RepeatPointerMove();
        return;
    }
    // A recorded drop point wins; only without one is the cursor read, and if that fails the part
    // stays where it is.
    std::int32_t x = place.X, y = place.Y;
    if (!place.Set && !MainWindowServices().CursorInClient(x, y)) return;
    TObj* focus = SimMainServices().FocusPart();
    const TDropPlace at = DetermineDropTarget(board, MainForRunF->View().Display, focus, QPoint(x, y));
    bool miniPanel = false;
    DropDraggedPart(*import, *dragged, at.Target, x, y, miniPanel);
    // The focus part is asked for again, because the one read before the drop may no longer be
    // current.
    if (miniPanel && QzExeDM && SimMainServices().FocusPart()) QzExeDM->ShowMiniPanel(6, x, y);
    BoardWindowServices().RepeatPointerMove();
}

void TTransferLink::StartPrinting() {
    // The snapshot and the layer flush come before the checks, so they happen even when no print
    // dialog follows.
    BoardWindowModes().MakePageSnapshot();
    if (DrawingToolsOn && QzExeDM) QzExeDM->FlushLayers();
    if (StandaloneProgramMode || !MainForRunF) return;
    TObj* board = MainWindowServices().OpenBoard();
    if (!board) return;
    BeginProgress("印刷準備中", false);
    if (PrinterHost().PrinterNames().empty()) {
        ShowErrorBox("プリンタが見つかりません。");
        return;
    }
    TPrinterF dialog(MainForRunF);
    dialog.setWindowTitle("印刷準備中");
    dialog.KeyToBoard = [](const QKeyEvent& event) { ForwardKeyToBoard(event); };
    BeginProgress("", false);
    dialog.FormActivate(*board, DocumentPath);
    // The dialog lives on this stack frame, so it has to be run modally to its end here.
    ShowModalTracked(static_cast<QWidget*>(&dialog));
}

void TTransferLink::DropPoint(std::int32_t& x, std::int32_t& y) {
    BoardWindowServices().PointerClientPoint(x, y);
}

void TTransferLink::OpenMenuCommand() {
    if (MainForRunF) MainForRunF->OpenMenu().ChangeSettingsFromOpenMenu();
}

bool TTransferLink::AcceptsDrops() {
    return MainForRunF && MainForRunF->FileDropAllowed() && MainWindowServices().OpenBoard();
}

bool TTransferLink::Busy() {
    // This is also true while window commands run, so a command such as PlaceReceivedPart has to
    // ask DialogOpen instead.
    if (MainForRunF && MainForRunF->View().Commands.ExecutingCommands) return true;
    return DialogOpen();
}

bool TTransferLink::DialogOpen() {
    // The settings dialog is asked separately, as Qt's modal widget alone does not answer for it.
    return QApplication::activeModalWidget() != nullptr || BoardSettingsDialog().SettingsDialogShown();
}

void TTransferLink::ComeBack() {
    if (!MainForRunF) return;
    // Only a minimized window is restored: showNormal would also undo a maximized one.
    if (MainForRunF->isMinimized()) MainForRunF->showNormal();
    MainForRunF->raise();
    MainForRunF->activateWindow();
}

// The clipboard keeps ownership; the result is null when nothing is copied.
TObj* TTransferLink::CopiedPart() { return QzExeDM ? QzExeDM->ClipboardPart.get() : nullptr; }

void TTransferLink::PostPlaceReceived(TObj& part) {
    BoardWindowServices().PostCommand({12, nullptr, &part, 0, {}, false});
}

}  // namespace tallisk
