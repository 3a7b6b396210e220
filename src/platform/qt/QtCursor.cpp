/*
 * Keeps a QCursor for each registered id and shows one through Qt's application-wide override
 * cursor. Qt stacks its overrides, so ShowCursor holds at most one entry there and overriding_
 * remembers whether it does; the destructor takes back one that is left.
 */
#include "platform/qt/QtCursor.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

namespace tallisk::platform {
namespace {

Qt::CursorShape ToQt(CursorShape shape) {
    switch (shape) {
        case CursorShape::Arrow:
            return Qt::ArrowCursor;
        case CursorShape::Cross:
            return Qt::CrossCursor;
        case CursorShape::IBeam:
            return Qt::IBeamCursor;
        case CursorShape::Wait:
            return Qt::WaitCursor;
        case CursorShape::PointingHand:
            return Qt::PointingHandCursor;
        case CursorShape::OpenHand:
            return Qt::OpenHandCursor;
        case CursorShape::ClosedHand:
            return Qt::ClosedHandCursor;
        case CursorShape::SizeHorizontal:
            return Qt::SizeHorCursor;
        case CursorShape::SizeVertical:
            return Qt::SizeVerCursor;
        // Qt names diagonals after slashes: BDiag runs like /, FDiag like \.
        case CursorShape::SizeRising:
            return Qt::SizeBDiagCursor;
        case CursorShape::SizeFalling:
            return Qt::SizeFDiagCursor;
        case CursorShape::SizeAll:
            return Qt::SizeAllCursor;
        case CursorShape::DragMove:
            return Qt::DragMoveCursor;
        case CursorShape::DragLink:
            return Qt::DragLinkCursor;
        case CursorShape::Forbidden:
            return Qt::ForbiddenCursor;
        case CursorShape::WhatsThis:
            return Qt::WhatsThisCursor;
        case CursorShape::Blank:
            return Qt::BlankCursor;
    }
    return Qt::ArrowCursor;
}

}  // namespace

QtCursors::~QtCursors() {
    // The static object in InstallQtCursors can outlive the application object, and without that
    // there is no override left to restore.
    if (overriding_ && QGuiApplication::instance()) QGuiApplication::restoreOverrideCursor();
}

bool QtCursors::RegisterShape(std::int16_t id, CursorShape shape) {
    cursors_[id] = QCursor(ToQt(shape));
    return true;
}

bool QtCursors::RegisterPicture(std::int16_t id, const CursorPicture& picture) {
    // The image below reads width times height words through a bare pointer, so the count must
    // match exactly: 32 by 32 needs 1024 pixels.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() !=
            static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return false;
    // Format_ARGB32 holds 0xAARRGGBB words with straight alpha, as the picture does.
    const QImage image(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                       picture.width * 4, QImage::Format_ARGB32);
    // A QImage built over outside memory only borrows it; the copy owns its pixels and no longer
    // depends on the caller's.
    const QPixmap pixmap = QPixmap::fromImage(image.copy());
    if (pixmap.isNull()) return false;
    cursors_[id] = QCursor(pixmap, picture.hotX, picture.hotY);
    return true;
}

QCursor QtCursors::CursorFor(std::int16_t id) const {
    const auto it = cursors_.find(id);
    return it == cursors_.end() ? QCursor(Qt::ArrowCursor) : it->second;
}

void QtCursors::ShowCursor(std::int16_t id) {
    // Recorded even without an application, so ShownCursor answers with the last id asked for.
    shown_ = id;
    if (!QGuiApplication::instance()) return;
    // Id 0 ends the override and gives the windows their own cursors back; a second 0 in a row
    // restores nothing.
    if (id == 0) {
        if (overriding_) QGuiApplication::restoreOverrideCursor();
        overriding_ = false;
        return;
    }
    // Changing replaces the top entry where setting would push another. Showing 1, 2, then 0 sets,
    // changes and restores, which leaves the stack as it was.
    if (overriding_)
        QGuiApplication::changeOverrideCursor(CursorFor(id));
    else
        QGuiApplication::setOverrideCursor(CursorFor(id));
    overriding_ = true;
}

void InstallQtCursors() {
    static QtCursors cursors;
    InstallCursorService(&cursors);
}

}  // namespace tallisk::platform
