// What other programs and windows drop on the main window: the board takes it in its next update.
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "board/BoardNeighbours.h"
#include "common/Globals.h"
#include "dialogs/ToolButtonDrag.h"
#include "editors/HintEdit.h"
#include "files/PartTransfer.h"
#include "files/forms/BoardDrop.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/VariableDrop.h"
#include "mainwindow/WindowNeighbours.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// The source keeps what it dropped: the board takes a copy.
void TakeAsCopy(QDropEvent& event) {
    event.setDropAction(Qt::CopyAction);
    event.accept();
}

// A command button dragged off one of the window's dialogs, while the board takes drops.
bool DialogButtonDrag(const QDropEvent& event) {
    return IsToolButtonControl(event.source()) && TransferWindow().AcceptsDrops();
}

bool MayEnter(const QDropEvent& event) {
    return DialogButtonDrag(event) || (event.mimeData() && BoardTakesDrop(*event.mimeData()));
}

bool IsVariableDrag(const QDropEvent& event) {
    return event.mimeData() && event.mimeData()->hasFormat(kVariableDragFormat);
}

// A variable from the information window's list: null for any other drag.
TDraggedVariable* DraggedVariable(const QDropEvent& event) {
    if (!IsVariableDrag(event)) return nullptr;
    return WindowPartEditors().DraggedVariable();
}

}  // namespace

TDropPlace TMainForRunF::VariableDropPlace(QPoint client) {
    return DetermineDropTarget(BoardRoot(), view_.Display, SimMainServices().FocusPart(), client);
}

void TMainForRunF::dragEnterEvent(QDragEnterEvent* event) {
    // A variable may land somewhere else on the board: the moves decide.
    if (IsVariableDrag(*event)) {
        if (BoardRoot() && DraggedVariable(*event))
            TakeAsCopy(*event);
        else
            event->ignore();
        return;
    }
    if (BoardRoot() && MayEnter(*event))
        TakeAsCopy(*event);
    else
        event->ignore();
}

void TMainForRunF::dragMoveEvent(QDragMoveEvent* event) {
    if (IsVariableDrag(*event)) {
        const TDraggedVariable* variable = DraggedVariable(*event);
        if (BoardRoot() && variable &&
            VariableDropAllowed(*variable, VariableDropPlace(event->position().toPoint())))
            TakeAsCopy(*event);
        else
            event->ignore();
        return;
    }
    // A part this window drags out, back over the board: over the selected part and off it again,
    // the drag turns back into the board's own drag.
    if (BoardRoot() && event->mimeData() && IsOwnPartDrag(*event->mimeData()) &&
        pointer_.DragOutOver(event->position().toPoint().x(), event->position().toPoint().y())) {
        event->ignore();
        QDrag::cancel();
        return;
    }
    if (BoardRoot() && MayEnter(*event))
        TakeAsCopy(*event);
    else
        event->ignore();
}

void TMainForRunF::dropEvent(QDropEvent* event) {
    if (IsVariableDrag(*event)) {
        const TDraggedVariable* variable = DraggedVariable(*event);
        if (!BoardRoot() || !variable ||
            !DropVariable(*variable, VariableDropPlace(event->position().toPoint()), BoardRoot())) {
            event->ignore();
            return;
        }
        ChangeHub().EndUndoStep();
        BoardUpdatePending = true;
        WindowPartEditors().VariableDropped();
        TakeAsCopy(*event);
        return;
    }
    if (view_.OpenMenuShown) {
        // Files dropped on the board list open as the next board (the last of them); nothing
        // else lands on the generated list.
        std::string last;
        if (event->mimeData())
            for (const QUrl& url : event->mimeData()->urls())
                if (url.isLocalFile()) last = url.toLocalFile().toStdString();
        if (last.empty()) {
            event->ignore();
            return;
        }
        openMenu_.OpenFromMenu(last, SettingsFilePath);
        TakeAsCopy(*event);
        return;
    }
    if (BoardRoot() && DialogButtonDrag(*event)) {
        // The button becomes an on-board button part where it was let go.
        const QPoint at = event->position().toPoint();
        ToolButtonCatalogue().MakeToolButtonPart(ButtonIdOfControl(event->source()), at.x(), at.y(), nullptr);
        TakeAsCopy(*event);
        return;
    }
    if (!event->mimeData() || !HandleBoardDrop(*event->mimeData(), event->position().toPoint())) {
        event->ignore();
        return;
    }
    TakeAsCopy(*event);
}

}  // namespace tallisk
