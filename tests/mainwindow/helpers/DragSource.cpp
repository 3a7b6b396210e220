// A small program of another vendor's kind for the real-window drop tests: a window that drags the
// files named on its command line out, one per drag, as a file manager does (text/uri-list), and
// takes files dropped on it, as a file manager's folder does.  It prints when its window is drawn
// (a press before that may reach no window), each press, each drag's file, the action the target
// under the pointer answers with and the outcome, so the test can act on each of them when it has
// happened, and each file it received with its size.
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DragSource final : public QWidget {
public:
    explicit DragSource(QStringList files) : files_(std::move(files)) {
        setWindowTitle("tallisk-drag-source");
        setFixedSize(200, 200);
        move(0, 0);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(200, 200, 255));
        setPalette(palette);
        setAutoFillBackground(true);
        setAcceptDrops(true);
    }

protected:
    // Its own drags it refuses: the action it prints is then the board's answer, not its own.
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasUrls() && !event->source()) event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (event->mimeData()->hasUrls() && !event->source()) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        for (const QUrl& url : event->mimeData()->urls()) {
            const QFileInfo file(url.toLocalFile());
            std::printf("received %s %lld\n", qPrintable(file.absoluteFilePath()),
                        static_cast<long long>(file.size()));
        }
        std::fflush(stdout);
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (drawn_) return;
        drawn_ = true;
        std::printf("ready\n");
        std::fflush(stdout);
    }
    void mousePressEvent(QMouseEvent* event) override {
        pressedAt_ = event->position().toPoint();
        pressed_ = event->button() == Qt::LeftButton;
        std::printf("pressed\n");
        std::fflush(stdout);
    }
    void mouseReleaseEvent(QMouseEvent*) override { pressed_ = false; }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!pressed_ || (event->position().toPoint() - pressedAt_).manhattanLength() < 4 ||
            next_ >= files_.size())
            return;
        pressed_ = false;
        const QString file = files_[next_++];
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(file)});
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        // What the window under the pointer answers: a drop lets go only when a target took it.
        QObject::connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) {
            std::printf("action %d\n", static_cast<int>(action));
            std::fflush(stdout);
        });
        // Said once the drag is under way: it has asked the window under the pointer, this one,
        // which refuses it.  The toolkit keeps the last drag's answer until a window answers
        // otherwise: a drag whose first answer came from a target giving the last drag's action
        // again would never tell it.
        QTimer::singleShot(0, drag, [file] {
            std::printf("drag %s\n", qPrintable(file));
            std::fflush(stdout);
        });
        const Qt::DropAction result = drag->exec(Qt::CopyAction);
        std::printf("dropped %s %d\n", qPrintable(file), static_cast<int>(result));
        std::fflush(stdout);
    }

private:
    QStringList files_;
    qsizetype next_ = 0;
    QPoint pressedAt_;
    bool pressed_ = false;
    bool drawn_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList files = app.arguments();
    files.removeFirst();
    DragSource window(files);
    window.show();
    return app.exec();
}
