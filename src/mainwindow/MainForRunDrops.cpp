// What other programs and windows drop on the main window: the board takes it in its next update.
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include "board/BoardNeighbours.h"
#include "dialogs/ToolButtonDrag.h"
#include "files/PartTransfer.h"
#include "files/forms/BoardDrop.h"
#include "mainwindow/MainForRun.h"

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

}  // namespace

void TMainForRunF::dragEnterEvent(QDragEnterEvent* event) {
    if (BoardRoot() && MayEnter(*event))
        TakeAsCopy(*event);
    else
        event->ignore();
}

void TMainForRunF::dragMoveEvent(QDragMoveEvent* event) {
    if (BoardRoot() && MayEnter(*event))
        TakeAsCopy(*event);
    else
        event->ignore();
}

void TMainForRunF::dropEvent(QDropEvent* event) {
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
