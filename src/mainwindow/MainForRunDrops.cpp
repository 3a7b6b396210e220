// What other programs and windows drop on the main window: the board takes it in its next update.
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include "common/Globals.h"
#include "editors/HintEdit.h"
#include "files/forms/BoardDrop.h"
#include "mainwindow/MainForRun.h"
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

// A variable from the information window's list: null for any other drag.
TDraggedVariable* DraggedVariable(const QDropEvent& event) {
    if (!event.mimeData() || !event.mimeData()->hasFormat(kVariableDragFormat)) return nullptr;
    return WindowPartEditors().DraggedVariable();
}

}  // namespace

TDropPlace TMainForRunF::VariableDropPlace(QPoint client) {
    return DetermineDropTarget(BoardRoot(), view_.Display, SimMainServices().FocusPart(), client);
}

void TMainForRunF::dragEnterEvent(QDragEnterEvent* event) {
    // A variable may land somewhere else on the board: the moves decide.
    if (event->mimeData() && event->mimeData()->hasFormat(kVariableDragFormat)) {
        if (BoardRoot() && DraggedVariable(*event))
            TakeAsCopy(*event);
        else
            event->ignore();
        return;
    }
    if (BoardRoot() && event->mimeData() && BoardTakesDrop(*event->mimeData()))
        TakeAsCopy(*event);
    else
        event->ignore();
}

void TMainForRunF::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData() && event->mimeData()->hasFormat(kVariableDragFormat)) {
        const TDraggedVariable* variable = DraggedVariable(*event);
        if (BoardRoot() && variable &&
            VariableDropAllowed(*variable, VariableDropPlace(event->position().toPoint())))
            TakeAsCopy(*event);
        else
            event->ignore();
        return;
    }
    if (BoardRoot() && event->mimeData() && BoardTakesDrop(*event->mimeData()))
        TakeAsCopy(*event);
    else
        event->ignore();
}

void TMainForRunF::dropEvent(QDropEvent* event) {
    if (event->mimeData() && event->mimeData()->hasFormat(kVariableDragFormat)) {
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
    if (!event->mimeData() || !HandleBoardDrop(*event->mimeData(), event->position().toPoint())) {
        event->ignore();
        return;
    }
    TakeAsCopy(*event);
}

}  // namespace tallisk
