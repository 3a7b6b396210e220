// What other programs and windows drop on the main window: the board takes it in its next update.
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include "files/forms/BoardDrop.h"
#include "mainwindow/MainForRun.h"

namespace tallisk {

namespace {

// The source keeps what it dropped: the board takes a copy.
void TakeAsCopy(QDropEvent& event) {
    event.setDropAction(Qt::CopyAction);
    event.accept();
}

}  // namespace

void TMainForRunF::dragEnterEvent(QDragEnterEvent* event) {
    if (BoardRoot() && event->mimeData() && BoardTakesDrop(*event->mimeData()))
        TakeAsCopy(*event);
    else
        event->ignore();
}

void TMainForRunF::dragMoveEvent(QDragMoveEvent* event) {
    if (BoardRoot() && event->mimeData() && BoardTakesDrop(*event->mimeData()))
        TakeAsCopy(*event);
    else
        event->ignore();
}

void TMainForRunF::dropEvent(QDropEvent* event) {
    if (!event->mimeData() || !HandleBoardDrop(*event->mimeData(), event->position().toPoint())) {
        event->ignore();
        return;
    }
    TakeAsCopy(*event);
}

}  // namespace tallisk
