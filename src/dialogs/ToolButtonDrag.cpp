/*
 * Turns a left press on a dialog button into a copy drag that carries the button's id as text. The
 * id is kept as a dynamic property on the button itself and is read when a drag starts, so a later
 * SetToolButtonId takes effect without a new filter. The filter follows its button through press,
 * move and release, and it swallows just the move that starts the drag.
 */
#include "dialogs/ToolButtonDrag.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QVariant>

namespace tallisk {

namespace {

constexpr const char* kIdProperty = "talliskToolButtonId";

// Watches one button: a left press that moves past the drag distance starts the drag instead of
// the click.
class TButtonDragStarter final : public QObject {
public:
    explicit TButtonDragStarter(QAbstractButton& button) : QObject(&button), button_(button) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &button_) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                const auto* press = static_cast<QMouseEvent*>(event);
                pressed_ = press->button() == Qt::LeftButton;
                from_ = press->position().toPoint();
                return false;
            }
            case QEvent::MouseButtonRelease:
                pressed_ = false;
                return false;
            case QEvent::MouseMove: {
                const auto* move = static_cast<QMouseEvent*>(event);
                // The two axes are added: with a start distance of 10, a move of 6 across and 4
                // down gives 10, which is not below the limit, so the drag starts.
                if (!pressed_ || !(move->buttons() & Qt::LeftButton) ||
                    (move->position().toPoint() - from_).manhattanLength() <
                        QApplication::startDragDistance())
                    return false;
                // Cleared before the drag, because exec runs its own event loop and the release
                // may not reach this filter; a later move would otherwise start a second drag.
                pressed_ = false;
                StartDrag();
                return true;
            }
            default:
                return false;
        }
    }

private:
    void StartDrag() {
        const std::int32_t id = ButtonIdOfControl(&button_);
        if (id < 0) return;
        // The press became a drag: the button lets go without clicking.
        button_.setDown(false);
        auto* data = new QMimeData;
        data->setData(kToolButtonDragMimeType, QByteArray::number(id));
        // The button can be destroyed while exec runs, so afterwards this guarded pointer is
        // tested and not the reference.
        QPointer<QAbstractButton> button(&button_);
        auto* drag = new QDrag(&button_);
        drag->setMimeData(data);
        if (!button_.icon().isNull()) drag->setPixmap(button_.icon().pixmap(button_.iconSize()));
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        // A button dropped on the board leaves its dialog, as a press that ends outside it does.
        if (button && done == Qt::CopyAction) {
            QWidget* dialog = button->window();
            if (dialog && !dialog->rect().contains(dialog->mapFromGlobal(QCursor::pos()))) dialog->close();
        }
    }

    QAbstractButton& button_;
    bool pressed_ = false;
    QPoint from_;
};

}  // namespace

void MakeButtonDraggable(QAbstractButton& button, std::int32_t id) {
    SetToolButtonId(button, id);
    // The button owns the filter and deletes it; each call adds another one, so call this once per
    // button.
    button.installEventFilter(new TButtonDragStarter(button));
}

void SetToolButtonId(QAbstractButton& button, std::int32_t id) { button.setProperty(kIdProperty, id); }

std::int32_t ButtonIdOfControl(const QObject* control) {
    if (!control) return -1;
    bool ok = false;
    const int id = control->property(kIdProperty).toInt(&ok);
    // A control without the property yields an invalid variant, which clears ok.
    return ok ? id : -1;
}

}  // namespace tallisk
