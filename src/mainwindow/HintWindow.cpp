/*
 * Shows one hint at a time in a frameless window. A tool-tip event reaches Ask through Filter; Ask
 * starts a timer that calls it again after the delay, then picks the text, lays it out, places the
 * window and leaves the lines for paintEvent. Pointer moves, presses, keys and FollowPointer end
 * in Close. An x of -1000 in the hint point means that none shows, and a zero ask time means that
 * no delay is running.
 */
#include "mainwindow/HintWindow.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "dialogs/DialogServices.h"
#include "mainwindow/MainForRun.h"
#include "platform/Clock.h"
#include "platform/Ui.h"

namespace tallisk {

namespace {

// The hint delay of the board settings; the first 200 ms pass before the tip event comes.
std::int32_t HintDelayMs() {
    const std::int32_t delay = QzExeDM ? QzExeDM->Settings.HintDelay : 1000;
    // A setting of 1000 leaves 800 to wait; 200 or less leaves 0, and Ask then goes on in its
    // first call.
    return std::max(delay - 200, 0);
}

std::int32_t EditorFontSizeNow() { return MainForRunF ? MainForRunF->EditorFontSize() : 15; }

// The pointer has left a hint's point: 5 pixels or more in either direction.
bool LeftHintPoint(QPoint pointer, QPoint hint) {
    const QPoint away = pointer - hint;
    return std::abs(away.x()) >= 5 || std::abs(away.y()) >= 5;
}

}  // namespace

TMyHintWindow* HintWindowF = nullptr;

TMyHintWindow::TMyHintWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("HintWindow"));
    setWindowTitle(QStringLiteral("Tallisk hint"));
    HintWindowF = this;
}

TMyHintWindow::~TMyHintWindow() {
    if (HintWindowF == this) HintWindowF = nullptr;
}

QFont TMyHintWindow::HintFont() const {
    QFont font(QString::fromUtf8("ＭＳ Ｐゴシック"));
    font.setPixelSize(std::max(EditorFontSizeNow() * DisplayPercent / 100, 1));
    return font;
}

std::int32_t TMyHintWindow::Level() {
    const std::int32_t level = BoardWindowModes().HintLevel();
    return level < 0 || level > 7 ? 0 : level;
}

bool TMyHintWindow::Filter(QObject* watched, QEvent* event) {
    // Input reaches the window system's window first and then its widget: only the widget's copy
    // counts, or one move would count twice.
    if (!watched->isWidgetType()) return false;
    switch (event->type()) {
        case QEvent::ToolTip: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget) return false;
            Ask(widget->toolTip().toStdString(), static_cast<QHelpEvent*>(event)->globalPos());
            return true;
        }
        case QEvent::MouseMove: {
            const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            // The tracker is asked only while the hint is visible, because asking about a new
            // point makes it forget the old one.
            if (isVisible() && tracker_.PointerMoved(at)) Close();
            // A hint still waiting for its delay goes when the pointer leaves its point.
            if (!isVisible() && delay_ && delay_->Enabled() && LeftHintPoint(at, waitingAt_)) Close();
            return false;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Forgetting the point lets a hint show here again after the click. A key press closes
            // without this, so LaidOutAt then refuses a new hint at the same point.
            tracker_.Forget();
            Close();
            return false;
        case QEvent::KeyPress:
            Close();
            return false;
        default:
            return false;
    }
}

void TMyHintWindow::Ask(const std::string& hint, QPoint pointer) {
    if (hint.empty() || ClassifyHint(hint) == THintKind::Never) return;
    // The shown hint memo window takes the hint instead of a tip.
    if (platform::SlotOf<THintWindowFont>().Get().TakeHint(hint)) return;
    const std::int32_t now = platform::MsOfDay();
    if (askedAt_ == 0) askedAt_ = now;
    // The wait counts from the first request. A later one during the delay replaces the hint and
    // its point but does not start the time again.
    const std::int32_t waited = now - askedAt_;
    if (waited < HintDelayMs()) {
        // Asked again when the delay is over, for the same hint at the same point.
        waiting_ = hint;
        waitingAt_ = pointer;
        if (!delay_) {
            delay_ = platform::Ui().timers->CreateTimer();
            delay_->OnTimer = [this] {
                // Switched off before the call, because Ask may arm the timer again for a
                // remainder: if 790 of 800 ms have passed, it waits 10 more.
                delay_->SetEnabled(false);
                Ask(waiting_, waitingAt_);
            };
        }
        delay_->SetInterval(HintDelayMs() - waited);
        delay_->SetEnabled(true);
        return;
    }
    askedAt_ = 0;
    const std::optional<std::string> text = HintTextForLevel(hint, Level());
    if (!text || text->empty()) return;
    // This and the level test come before LaidOutAt, which records the point; a refusal after it
    // would block a later hint there.
    if (QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton)) return;
    if (!tracker_.LaidOutAt(pointer)) return;
    // Stays marked as not shown until the window is placed, also when the layout gives no lines.
    hintPoint_.setX(-1000);

    const QFontMetrics metrics(HintFont());
    lines_ = LayOutHint(CutAtEmptyLine(*text), [&](const std::string& line) {
        return static_cast<std::int32_t>(metrics.horizontalAdvance(QString::fromStdString(line)));
    });
    if (lines_.Lines.empty()) return;
    const QSize size = HintWindowSize(lines_, EditorFontSizeNow(), DisplayPercent);
    // Without a main window or a screen at the pointer, this huge area sets practically no limit
    // to the right or below.
    QRect work(0, 0, 1 << 20, 1 << 20);
    QRect main;
    if (MainForRunF) {
        MainForRunF->GetMonitorByIndex(MainForRunF->WindowMonitorIndex(), nullptr, &work);
        main = MainForRunF->geometry();
    } else if (const QScreen* screen = QGuiApplication::screenAt(pointer)) {
        work = screen->availableGeometry();
    }
    setGeometry(PlaceHint(size, pointer, work, main));
    hintPoint_ = pointer;
    show();
    raise();
    update();
}

bool TMyHintWindow::FollowPointer(QPoint pointer) {
    if (hintPoint_.x() == -1000 || !LeftHintPoint(pointer, hintPoint_)) return false;
    Close();
    return true;
}

void TMyHintWindow::Close() {
    hintPoint_.setX(-1000);
    // Close also cancels a hint that is still waiting: the timer stops and the next request starts
    // a full delay. The tracker keeps its point.
    if (delay_) delay_->SetEnabled(false);
    askedAt_ = 0;
    hide();
}

void TMyHintWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().toolTipBase());
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setFont(HintFont());
    painter.setPen(palette().toolTipText().color());
    const QFontMetrics metrics(painter.font());
    for (std::size_t k = 0; k < lines_.Lines.size(); ++k) {
        const std::int32_t top =
            HintLineTop(static_cast<std::int32_t>(k), EditorFontSizeNow(), DisplayPercent);
        // The 4 pixels are half of the 8 that HintWindowSize adds to the width. Text is drawn from
        // its baseline, hence the ascent.
        painter.drawText(4, top + metrics.ascent(), QString::fromStdString(lines_.Lines[k]));
    }
}

}  // namespace tallisk
