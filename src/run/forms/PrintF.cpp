/*
 * Takes text lines into a queue and moves them on timer ticks into a read-only text area, in a
 * tool window that also carries buttons and a speed box for the run engine. The controls are built
 * on demand; values set before that wait in fields and are applied when the controls appear. A
 * line queued while the window is hidden starts the timer, the next step may show the window, and
 * showing and hiding start and stop the timer. Keys, clicks and focus changes of the child
 * controls pass through one event filter, which opens the part a line names, applies the speed or
 * resizes the window.
 */
#include "run/forms/PrintF.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBlock>
#include <QVBoxLayout>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/forms/QtFormScaling.h"
#include "common/forms/ToolWindows.h"
#include "container/File.h"
#include "parts/Services.h"
#include "platform/FileDialogs.h"
#include "platform/Files.h"
#include "platform/Launch.h"
#include "platform/qt/QtListHints.h"
#include "run/RunNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

constexpr int kFirstStepMs = 1;
// The repeat interval once a step has found lines waiting; the 1 ms interval only gets a hidden
// window to its first step.
constexpr int kStepMs = 200;
// The main window's message text size, in pixels at 100 % display scale.
constexpr int kMessageTextSize = 15;
constexpr int kGripHeight = 16;
constexpr int kCtrlA = 1;

// The button is made without a parent; it gets one when the row joins the window's layout.
QPushButton* AddButton(QHBoxLayout& row, const char* text, const char* hint, bool toggle) {
    auto* button = new QPushButton(QString::fromUtf8(text));
    button->setToolTip(QString::fromUtf8(hint));
    button->setCheckable(toggle);
    row.addWidget(button);
    return button;
}

}  // namespace

TPrintF::TPrintF(TSimMainF& engine) : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), engine_(engine) {
    setWindowTitle(QString::fromUtf8("メッセージ"));
    // Scaled before the text area's font and the grip take their sizes from the percentage.
    ScaleQtFormToScreen(*this);
    // Negative because SetMemoFontHeight reads a negative height as pixels: at 150 % this is -15 *
    // 150 / 100 = -22, and the grip becomes 24 pixels high.
    memoFontHeight_ = -kMessageTextSize * DisplayPercent / 100;
    gripHeight_ = kGripHeight * DisplayPercent / 100;
    connect(&timer_, &QTimer::timeout, this, &TPrintF::UpdateDispTimer);
}

TPrintF::~TPrintF() = default;

// Most runs print nothing: the controls wait until the window is first shown or reached, so the
// program's start does not wait for them.
void TPrintF::EnsureControls() {
    // The text area's pointer marks the controls as built, so later calls return at once.
    if (memo_) return;
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    traceBtn_ = AddButton(
        *row, "ﾄﾚｰｽ",
        "関係式ﾄﾚｰｽ\n関係式のﾄﾚｰｽのｵﾝ・ｵﾌを切り替えます。ﾄﾚｰｽｵﾝの場合は、関係式実行履歴が表示されます。",
        true);
    pauseBtn_ = AddButton(*row, "一時停止", "一時停止\n一時停止の状態を切り替えます。", true);
    speedBox_ = new QComboBox;
    speedBox_->setEditable(true);
    speedBox_->setToolTip(QString::fromUtf8("実行速度\n実行速度を変更します。実行中のみ有効です。"));
    for (const char* item : {"500:高速", "400:高速", "300:高速", "200:高速", "100:標準", "50:低速", "10:低速",
                             "5:低速", "1:低速", "0:停止"})
        speedBox_->addItem(QString::fromUtf8(item));
    speedBox_->setEditText(QString::fromUtf8("100:標準"));
    // Focus and keys reach the box, the focus proxy of its text field, which hands them on without
    // filters.
    speedBox_->installEventFilter(this);
    speedBox_->lineEdit()->installEventFilter(this);
    row->addWidget(speedBox_);
    QPushButton* clear = AddButton(*row, "クリア", "クリア\nメッセージの内容をｸﾘｱします。", false);
    QPushButton* volume = AddButton(*row, "音量調整", "音量調整\n音量調整を呼び出します。", false);
    QPushButton* save = AddButton(*row, "保存", "保存\nメッセージの内容をﾃｷｽﾄファイルで保存します。", false);
    QPushButton* reset = AddButton(*row, "リセット",
                                   "リセット\n実行中の場合はﾘｾｯﾄ動作(ｱﾆﾒｰｼｮﾝ停止と@SimTime="
                                   "0と実行再開）を行います。@SimStartも０になってから１になります。",
                                   false);
    layout->addLayout(row);
    memo_ = new QPlainTextEdit;
    memo_->setReadOnly(true);
    // The caret moves by keys too: the line it reaches opens like a clicked one.
    memo_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memo_->setToolTip(QString::fromUtf8(
        "実行時のメッセージが表示されます。ｸﾘｯｸ時にｶｰｿﾙ行に対応する関係式があれば表示します。"));
    // Needs memo_ to be set already, as without it the height would only be stored. It applies the
    // height from the constructor or the last one asked for since.
    SetMemoFontHeight(memoFontHeight_);
    memo_->installEventFilter(this);
    // Mouse events of the text area go to its viewport while keys go to the widget itself, so both
    // are watched.
    memo_->viewport()->installEventFilter(this);
    layout->addWidget(memo_);
    grip_ = new QWidget;
    grip_->setFixedHeight(gripHeight_);
    // Without tracking, moves arrive only while a button is held, and GripEvent could not choose
    // the corner and cursor before the press.
    grip_->setMouseTracking(true);
    grip_->installEventFilter(this);
    layout->addWidget(grip_);

    // The trace button reports each change of its state. The pause button uses clicked instead,
    // which setChecked does not emit, so SetPauseButton can show the engine's state without
    // toggling the pause again.
    connect(traceBtn_, &QPushButton::toggled, this, [this](bool down) { engine_.SetTraceOn(down); });
    connect(pauseBtn_, &QPushButton::clicked, this, [this] { engine_.TogglePause(); });
    connect(clear, &QPushButton::clicked, this, &TPrintF::Clear);
    connect(volume, &QPushButton::clicked, this, &TPrintF::OpenVolumeMixer);
    connect(save, &QPushButton::clicked, this, &TPrintF::Save);
    connect(reset, &QPushButton::clicked, this, &TPrintF::Reset);
    connect(speedBox_, &QComboBox::activated, this, [this] { ApplySpeedBox(); });
    platform::SuppressHintsWhileListsOpen(*this);
    // Catches up on SetPauseButton and ShowSpeed calls that came before the buttons and the box
    // existed.
    pauseBtn_->setChecked(pauseDown_);
    if (shownSpeed_) ShowSpeed(*shownSpeed_);
}

QComboBox* TPrintF::SpeedBox() {
    EnsureControls();
    return speedBox_;
}

QPlainTextEdit* TPrintF::Memo() {
    EnsureControls();
    return memo_;
}

QWidget* TPrintF::Grip() {
    EnsureControls();
    return grip_;
}

// show() and hide() come through here too, so the controls exist before showEvent uses the text
// area without a check.
void TPrintF::setVisible(bool visible) {
    if (visible) EnsureControls();
    QWidget::setVisible(visible);
}

// A disabled window drops the line, and a line the queue turns down starts nothing. A visible
// window needs no start here because showEvent has already started the timer.
void TPrintF::QueueLine(const std::string& text) {
    if (!isEnabled() || !queue_.QueueLine(text)) return;
    if (!isVisible()) {
        // A hidden window shows itself at once.
        timer_.setInterval(kFirstStepMs);
        timer_.start();
    }
}

void TPrintF::UpdateDispTimer() {
    if (!queue_.LinesPending()) return;
    EnsureControls();
    // Set before show(), because showEvent restarts the timer with the interval that stands then.
    timer_.setInterval(kStepMs);
    const Qt::MouseButtons held =
        QApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
    const PrintStep step = queue_.Step(isVisible(), held != Qt::NoButton, BoardRunning);
    if (step.show) {
        // The board keeps the focus while it runs.
        if (BoardRunning) setAttribute(Qt::WA_ShowWithoutActivating);
        show();
    }
    // memoLines_ counts the lines already copied, so only new ones are appended: with 3 copied and
    // 5 shown, entries 3 and 4 follow.
    const std::vector<std::string>& shown = queue_.Shown();
    for (; memoLines_ < shown.size(); ++memoLines_)
        memo_->appendPlainText(QString::fromStdString(shown[memoLines_]));
    if (step.updateBoard) MainWindowServices().UpdateBoardIfRunning();
}

bool TPrintF::RunPaused() { return engine_.Paused; }

void TPrintF::TogglePause() { engine_.TogglePause(); }

// Changes only what the box displays, not the engine's speed. The value is kept so that a box
// built later starts with it.
void TPrintF::ShowSpeed(std::int32_t percent) {
    shownSpeed_ = percent;
    if (speedBox_) speedBox_->setEditText(QString::fromStdString(SpeedText(percent).text));
}

void TPrintF::SetPauseButton(bool down) {
    pauseDown_ = down;
    if (pauseBtn_) pauseBtn_->setChecked(down);
}

void TPrintF::ApplySpeedBox() {
    EnsureControls();
    // The qualified name picks the free function that parses the text; unqualified, the name would
    // find this method. Its result supplies both the tidied text and the speed.
    const SpeedBoxText box = tallisk::ApplySpeedBox(speedBox_->currentText().toStdString());
    speedBox_->setEditText(QString::fromStdString(box.text));
    // Leaving the box without a change also comes through here, so the engine is called only when
    // the speed differs.
    if (box.speed != engine_.RunSpeed) engine_.SetSpeed(box.speed, nullptr);
    speedBox_->lineEdit()->selectAll();
}

// Empties the text and takes the same road as typed input, so the box and the engine's speed both
// follow from one parse.
void TPrintF::StopSpeed() {
    EnsureControls();
    speedBox_->setEditText({});
    ApplySpeedBox();
}

// The queue, the text area and the count are reset together. If memoLines_ stayed at 40, the next
// 40 shown lines would never reach the text area.
void TPrintF::Clear() {
    queue_.Clear();
    if (memo_) memo_->clear();
    memoLines_ = 0;
}

void TPrintF::OpenVolumeMixer() {
    BeginProgress("ファイルを開いています", false);
    // The desktop's sound mixer, else the sound card's own in a terminal.
    bool started = platform::StartProgram("pavucontrol", {}) == platform::LaunchError::None;
    if (!started)
        started =
            platform::StartProgram("x-terminal-emulator", {"-e", "alsamixer"}) == platform::LaunchError::None;
    // Ends the progress display on success and failure alike, before a failure is reported as an
    // ordinary message line.
    EndProgressFor(false);
    if (!started) QueueLine("音量調整を呼び出せません。");
}

void TPrintF::Save() {
    std::int32_t filter = 1;
    const std::string path = platform::FileDialogService().Save(
        {"", platform::DocumentsFolder(), "print.txt", "ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt"}, filter);
    // An empty path or a failed save ends here, so only a saved file is queued for opening.
    if (path.empty() || !queue_.SaveShown(path)) return;
    // The launch queue opens the file by its path as one argument, so it is not quoted.
    if (FileM) FileM->QueueLaunch(path, "");
}

void TPrintF::Reset() {
    if (!BoardRunning || !engine_.Root) {
        QueueLine("ﾘｾｯﾄ動作は、実行中以外は出来ません。");
        return;
    }
    QueueLine("ﾘｾｯﾄ動作(ｱﾆﾒｰｼｮﾝ停止と@SimTime=0と実行再開）を行います。");
    // The root is taken before the reset, so the run begins again on the same board even if the
    // reset changes engine_.Root.
    TObj& root = *engine_.Root;
    engine_.ResetRun(true, true);
    engine_.BeginRun(root);
}

// The line is parsed into a part path and a position, and the path is looked up on the open board.
// A line without a path, no open board or an unknown part does nothing.
void TPrintF::OpenLine(const std::string& line) {
    const LineTarget target = ParseLineTarget(line);
    TObj* board = MainWindowServices().OpenBoard();
    TObj* part = board && !target.path.empty() ? board->FindByPath(target.path.c_str()) : nullptr;
    // Over other programs' windows no editing window comes up.
    if (!part || !DrawingToolsOn || RunMainWindow().OverlayWindow()) return;
    RunEditors().ShowExprPosition(part, target.position, 1);
    // Another line of the part already selected moves only the shown position, without selecting
    // the part again.
    if (part != engine_.SelectedPart) engine_.SelectAndReveal(part);
}

bool TPrintF::MemoEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto& key = static_cast<QKeyEvent&>(*event);
            const bool ctrlA = key.key() == Qt::Key_A && (key.modifiers() & Qt::ControlModifier) &&
                               !(key.modifiers() & Qt::AltModifier);
            if (ctrlA) {
                memo_->selectAll();
                return true;
            }
            // The key goes to the board's routing and, by the false result, also on to the text
            // area, so the caret still moves.
            PrintKeyHost().ForwardKeyDown(key);
            PrintKeyHost().ForwardKeyPress(key);
            return false;
        }
        // Handled on release because the caret has reached its new line by then.
        case QEvent::KeyRelease:
            // Moving the caret by keys is a click on the line it reaches.
            if (static_cast<QKeyEvent*>(event)->key() != 0)
                OpenLine(memo_->textCursor().block().text().toStdString());
            return false;
        default:
            return false;
    }
}

bool TPrintF::GripEvent(QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return false;
    const auto& mouse = static_cast<QMouseEvent&>(*event);
    // Screen coordinates, because the grip moves with the window during the drag and positions
    // relative to it would shift.
    const QPoint at = mouse.globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress) {
        Resizing = true;
        ResizeStartX = at.x();
        ResizeStartY = at.y();
        const QRect r = geometry();
        // QRect's right and bottom are the last pixel inside, while these bounds end one past it:
        // left 100 and width 300 give right() 399, stored as 400. The way back below subtracts the
        // 1 again.
        ResizeStartBounds = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    } else if (type == QEvent::MouseButtonRelease) {
        Resizing = false;
    } else if (Resizing) {
        // The offset is measured from the press and applied to the bounds of the press, so errors
        // do not add up from move to move.
        const WindowBounds b =
            GripDragBounds(ResizeStartBounds, ResizeFromLeft, at.x() - ResizeStartX, at.y() - ResizeStartY);
        const QRect wanted(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1));
        if (wanted != geometry()) setGeometry(wanted);
    } else {
        // Reached only between drags, so the side stays fixed while dragging. On a grip 300 wide,
        // x = 149 takes the left corner and x = 150 the right one.
        ResizeFromLeft = mouse.position().x() < grip_->width() / 2;
        grip_->setCursor(ResizeFromLeft ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor);
    }
    return true;
}

bool TPrintF::eventFilter(QObject* watched, QEvent* event) {
    // The speed box is watched from before the text area exists.
    if (!memo_) return QWidget::eventFilter(watched, event);
    if (watched == memo_ && MemoEvent(event)) return true;
    // The press has already put the caret on the clicked line, so the release can read it. The
    // event still goes on to the text area.
    if (watched == memo_->viewport() &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick))
        OpenLine(memo_->textCursor().block().text().toStdString());
    if (watched == grip_ && GripEvent(event)) return true;
    const bool speedBox = watched == speedBox_ || watched == speedBox_->lineEdit();
    if (speedBox && event->type() == QEvent::KeyPress) {
        // Forwarded before Enter and Esc are handled, so the board's routing sees those two keys
        // as well.
        PrintKeyHost().ForwardKeyPress(static_cast<QKeyEvent&>(*event));
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ApplySpeedBox();
            return true;
        }
        if (key == Qt::Key_Escape) {
            StopSpeed();
            return true;
        }
    }
    // Typed text takes effect on leaving the box too; the event is not consumed, so the box still
    // finishes its own focus handling.
    if (speedBox && event->type() == QEvent::FocusOut) ApplySpeedBox();
    return QWidget::eventFilter(watched, event);
}

void TPrintF::SetMemoFontHeight(std::int32_t fontHeight) {
    // The last height asked for wins: a pixel height and a point size replace each other.
    if (fontHeight != 0) memoFontHeight_ = fontHeight;
    if (!memo_) return;
    QFont font = memo_->font();
    // The sign picks the unit: -22 sets 22 pixels, 12 sets 12 points, and 0 keeps the font and
    // only renews the tab width.
    if (fontHeight < 0) {
        font.setPixelSize(-fontHeight);
    } else if (fontHeight > 0) {
        font.setPointSize(fontHeight);
    }
    memo_->setFont(font);
    memo_->setTabStopDistance(memo_->fontMetrics().averageCharWidth());
}

void TPrintF::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, such as a restore after minimising, and
    // must not move the window.
    if (!event->spontaneous()) {
        // Above the board that reports into it, so that a click on the board does not bury the
        // report; the first time in the corner, clear of the board's middle where the work is.
        KeepAboveMainWindow(*this);
        if (!placed_) PlaceInLowerRightCorner(*this);
        placed_ = true;
    }
    memo_->setTabStopDistance(memo_->fontMetrics().averageCharWidth());
    ShowSpeed(engine_.RunSpeed);
    timer_.start();
    QWidget::showEvent(event);
}

void TPrintF::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    AdjustToolWindowSize(*this);
}

void TPrintF::hideEvent(QHideEvent* event) {
    // Lines still waiting stay in the queue; the next accepted line starts the timer again.
    timer_.stop();
    QWidget::hideEvent(event);
}

}  // namespace tallisk
