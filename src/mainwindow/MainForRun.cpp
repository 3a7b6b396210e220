#include "mainwindow/MainForRun.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTabletEvent>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/TimeOfDay.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "mainwindow/ExitPanel.h"
#include "mainwindow/InputGuard.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/QzExeLink.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/SimMain.h"

namespace tallisk {

TMainForRunF* MainForRunF = nullptr;

namespace {

constexpr std::int32_t kStartTimerInterval = 10;
constexpr std::int32_t kStartTick = 3;
constexpr std::int32_t kNewBoardWidth = 800;
constexpr std::int32_t kNewBoardHeight = 600;
constexpr std::int32_t kLargestNewBoardSide = 2048;
constexpr std::uint32_t kFastDrawingOption = 1u << 16;

// The first FormCreate of the process starts the start-up sequence; later ones do not.
bool g_startTimerUsed = false;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string ExtensionOf(const std::string& path) {
    return Lower(QFileInfo(QString::fromStdString(path)).suffix().toStdString());
}

std::uint32_t ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    std::uint32_t shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::AltModifier) shift |= ssAlt;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    if (buttons & Qt::LeftButton) shift |= ssLeft;
    if (buttons & Qt::RightButton) shift |= ssRight;
    if (buttons & Qt::MiddleButton) shift |= ssMiddle;
    return shift;
}

bool ButtonOf(Qt::MouseButton qtButton, TMouseButton& button) {
    switch (qtButton) {
        case Qt::LeftButton:
            button = mbLeft;
            return true;
        case Qt::RightButton:
            button = mbRight;
            return true;
        case Qt::MiddleButton:
            button = mbMiddle;
            return true;
        default:
            return false;
    }
}

// The size of a new board: the monitor's, divided down until it fits 2048 x 2048.
void NewBoardSize(const QScreen* screen, std::int32_t& width, std::int32_t& height) {
    width = kNewBoardWidth;
    height = kNewBoardHeight;
    if (!screen) return;
    const QRect full = screen->geometry();
    if (full.width() <= 0 || full.height() <= 0) return;
    width = full.width();
    height = full.height();
    for (std::int32_t i = 2; i <= 99 && (width > kLargestNewBoardSide || height > kLargestNewBoardSide);
         ++i) {
        width = full.width() / i;
        height = full.height() / i;
    }
}

}  // namespace

TMainForRunF::TMainForRunF(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Tallisk"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setAttribute(Qt::WA_TabletTracking);
    resize(kNewBoardWidth, kNewBoardHeight);
    FormCreate();
}

TMainForRunF::~TMainForRunF() {
    ReleaseInstanceMutex(instanceMutex_);
    if (view_.BoardRoot) view_.Engine().AttachBoard(nullptr);
    view_.SetEngine(nullptr);
    view_.Commands.Clear();
    view_.SetBoard(nullptr);
    if (MainForRunF == this) MainForRunF = nullptr;
}

void TMainForRunF::FormCreate() {
    MainForRunF = this;
    view_.PaintMode = 2;
    view_.KeptClientWidth = std::max(width(), 1);
    view_.KeptClientHeight = std::max(height(), 1);
    BoardUpdatePending = false;
    FastDraw = false;
    ViewScaleX = ViewScaleY = 1.0;
    ProgramFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    createdAt_ = MsOfDay();
    instanceMutex_ = CreateInstanceMutex(static_cast<std::uint64_t>(winId()));
    if (g_startTimerUsed) return;
    g_startTimerUsed = true;
    startTimer_ = new QTimer(this);
    startTimer_->setInterval(kStartTimerInterval);
    connect(startTimer_, &QTimer::timeout, this, [this] { StartTimerTimer(); });
    startTimer_->start();
}

void TMainForRunF::StartTimerTimer() {
    if (++startTicks_ < kStartTick) return;
    startTimer_->stop();
    GuardInput(
        "StartTimer", [this] { OpenStartBoard(); }, [this] { ResetInputState(); });
}

void TMainForRunF::OpenStartBoard() {
    const std::string programPath = QCoreApplication::applicationFilePath().toStdString();
    std::string path = DocumentPath;
    std::unique_ptr<TObj> board;
    if (!path.empty() && path != programPath && path[0] != '*' && ExtensionOf(path) != "qzs" &&
        QFileInfo(QString::fromStdString(path)).isFile()) {
        board = std::make_unique<TObj>(path);
        if (board->Kind == KindBare) board.reset();
    }
    if (!board) {
        // A new board, named after the file that could not be opened (or the program itself).
        std::string name = QFileInfo(QString::fromStdString(path)).completeBaseName().trimmed().toStdString();
        if (ExtensionOf(path) == "qzs" || (!name.empty() && name[0] == '*')) name.clear();
        board = std::make_unique<TObj>(nullptr, name, KindImage, 0);
        std::int32_t w = 0, h = 0;
        NewBoardSize(screen(), w, h);
        board->SetSize(w, h, nullptr);
        board->Settings.SetDefaultPageTime(1000);
        if (ExtensionOf(path) != "qzn") DocumentPath.clear();
    } else {
        DocumentPath = path;
    }
    DrawingToolsOn = true;
    TObj& root = *board;
    view_.SetBoard(std::move(board));
    if (QzExeDM && !engineLink_) {
        engineLink_ = std::make_unique<TQzExeLink>(*QzExeDM, view_);
        view_.SetEngine(engineLink_.get());
    }
    view_.Engine().AttachBoard(&root);
    // The client area takes the board's size as far as the screen allows.
    QSize client(root.Width, root.Height);
    if (const QScreen* s = screen()) client = client.boundedTo(s->availableGeometry().size() - QSize(16, 48));
    resize(client.expandedTo(QSize(1, 1)));
    view_.KeptClientWidth = std::max(width(), 1);
    view_.KeptClientHeight = std::max(height(), 1);
    view_.FormResize(width(), height());
    view_.ComputeViewTransform();
    if (root.PFile) FastDraw = (root.PFile->Header.BoardOptions() & kFastDrawingOption) != 0;
    view_.PaintMode = 0;
    show();
    view_.Engine().UpdateViewImage(nullptr, {0, 0, 1, 1}, view_.KeptClientWidth, view_.KeptClientHeight);
    if (SimMainF) SimMainF->BeginRun(root);
}

std::string TMainForRunF::SaveBoard() {
    TObj* root = BoardRoot();
    if (!root || DocumentPath.empty()) return {};
    const std::string extension = ExtensionOf(DocumentPath);
    const std::int32_t result = extension == "jpeg" || extension == "jpg"
                                    ? root->SaveAsImageBoard(DocumentPath)
                                    : root->SaveDocument(DocumentPath, false, -1);
    if (result != 0) return {};
    StoreLastSaveFileName(DocumentPath);
    return DocumentPath;
}

void TMainForRunF::ExecuteCommand(const TEventData& command) {
    switch (command.Code) {
        case 8:
            // Saving a part in a chosen kind needs the save dialogs; the board's own save does not.
            if (command.Argument2 != 0) break;
            if (!SaveBoard().empty() && command.Argument1 != 0 && SimMainF) SimMainF->RequestStop();
            break;
        case 18:
            SaveAndClose();
            break;
        case 59:
            // The undo and redo buttons ask the hub; the next run tick steps the history.
            if (command.Argument1 == ToolUndo)
                ChangeHub().RequestUndo();
            else if (command.Argument1 == ToolRedo)
                ChangeHub().RequestRedo();
            break;
        default:
            // Commands whose subsystems are not there yet do nothing and lose nothing.
            break;
    }
}

void TMainForRunF::SaveAndClose() {
    const auto finish = [this] {
        view_.Closing = true;
        if (SimMainF && SimMainF->EngineRunning) {
            SimMainF->RequestStop();
        } else {
            QTimer::singleShot(0, this, [this] { CloseBoard(); });
        }
    };
    const std::int32_t mode = view_.Engine().AutoSaveMode();
    if (mode == 3) {
        finish();
        return;
    }
    if (mode == 1 || (mode == 2 && !DocumentPath.empty())) {
        if (DocumentPath.empty()) DocumentPath = AutoSavePath(view_.Engine().RecordingFolder(), BoardRoot());
        if (!SaveBoard().empty()) finish();
        return;
    }
    const std::int32_t answer = AskSaveBeforeExit();
    if (answer == -1) return;
    if (answer == 1) {
        if (!SaveBoard().empty()) finish();
        return;
    }
    finish();
}

void TMainForRunF::UpdateBoardIfRunning() {
    if (BoardRunning) view_.RunUpdateCycle();
}

bool TMainForRunF::FormCloseQuery() {
    bool allow = false;
    GuardInput(
        "FormCloseQuery",
        [&] {
            if (view_.Closing) {
                allow = true;
                return;
            }
            if (DrawingToolsOn && !RuntimeOnlyBoard && BoardRoot()) {
                PostCommand(0, 0, 18);
                return;
            }
            if (ConfirmQuit && !AskYesCancel("本当に、終了しますか？\r")) return;
            view_.Closing = true;
            if (SimMainF) SimMainF->RequestStop();
            BoardRunning = 0;
            allow = true;
        },
        [this] { ResetInputState(); });
    return allow;
}

void TMainForRunF::SkipCloseConfirmation() {
    view_.Closing = true;
    ConfirmQuit = false;
}

void TMainForRunF::FormClose() {
    if (SimMainF) SimMainF->RequestStop();
    setWindowTitle(QString());
    // The window's own temporary folder goes once every file in it could be deleted; what stays
    // is tried again at the next close.
    if (!TempFolder.empty()) {
        QDir folder(QString::fromStdString(TempFolder));
        bool all = true;
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
            all = folder.remove(name) && all;
        if (all) folder.rmdir(folder.absolutePath());
    }
    // The first close only ends the run; CloseBoard closes the window once it has.
    if (!SimMainF || !SimMainF->EngineRunning) QTimer::singleShot(0, this, [this] { CloseBoard(); });
}

void TMainForRunF::CloseBoard() {
    GuardInput(
        "CloseBoard",
        [this] {
            TObj* root = BoardRoot();
            if (root && root->PFile && ExtensionOf(DocumentPath) == "jpeg") {
                TVFile kept(root->PFile.get(), ":QzJpgFileBK.dat");
                if (kept.GetSize() > 0) {
                    kept.SaveToFile(DocumentPath, true);
                    kept.Clear();
                }
            }
            view_.PaintMode = 2;
            view_.Engine().AttachBoard(nullptr);
            view_.SetBoard(nullptr);
            closeMode_ = 2;
            view_.Closing = true;
            close();
        },
        [this] { ResetInputState(); });
}

void TMainForRunF::ForgetPart(TObj* part, TObj* /*replacement*/, std::int32_t /*page*/) {
    if (!part) return;
    view_.Display.ForgetPart(part);
    pointer_.ForgetPart(part);
    if (part->ContainsPart(SimMainServices().FocusPart())) SimMainServices().SelectRunObject(nullptr);
}

// --- window-system events ---

void TMainForRunF::paintEvent(QPaintEvent* event) {
    const TImg& backing = *view_.Backing;
    if (!backing.HasBuffer()) return;
    // The backing image's words are the screen's 0xffRRGGBB pixels: wrapped, not converted.
    const QImage image(reinterpret_cast<const uchar*>(backing.Row(0)), backing.Width, backing.Height,
                       static_cast<qsizetype>(backing.Width) * 4, QImage::Format_RGB32);
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect rect = event->rect().intersected(QRect(0, 0, backing.Width, backing.Height));
    painter.drawImage(rect.topLeft(), image, rect);
}

void TMainForRunF::resizeEvent(QResizeEvent* /*event*/) {
    GuardInput(
        "FormResize", [this] { view_.FormResize(width(), height()); }, [this] { ResetInputState(); });
}

void TMainForRunF::closeEvent(QCloseEvent* event) {
    if (closeMode_ == 2) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->ignore();
    FormClose();
}

void TMainForRunF::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        // A window that loses the focus keeps no button held.
        pointer_.LeftHeldByMouse = false;
    }
    QWidget::changeEvent(event);
}

void TMainForRunF::RoutePointer(TRoute route, TPointerSender sender, TMouseButton button, std::uint32_t shift,
                                const QPointF& point, std::int32_t pressure) {
    view_.Engine().SetPenSample(pressure, point.x(), point.y());
    const auto x = static_cast<std::int32_t>(std::floor(point.x()));
    const auto y = static_cast<std::int32_t>(std::floor(point.y()));
    switch (route) {
        case TRoute::Down:
            pointer_.FormMouseDown(sender, button, shift, x, y);
            break;
        case TRoute::Move:
            pointer_.FormMouseMove(sender, shift, x, y);
            break;
        case TRoute::Up:
            pointer_.FormMouseUp(sender, button, shift, x, y);
            break;
    }
}

void TMainForRunF::mousePressEvent(QMouseEvent* event) {
    TMouseButton button;
    if (ButtonOf(event->button(), button))
        RoutePointer(TRoute::Down, TPointerSender::Window, button,
                     ShiftOf(event->modifiers(), event->buttons()), event->position(), -1);
}

void TMainForRunF::mouseDoubleClickEvent(QMouseEvent* event) {
    TMouseButton button;
    if (!ButtonOf(event->button(), button)) return;
    const std::uint32_t shift = ShiftOf(event->modifiers(), event->buttons());
    RoutePointer(TRoute::Down, TPointerSender::Window, button, button == mbLeft ? shift | ssDouble : shift,
                 event->position(), -1);
}

void TMainForRunF::mouseMoveEvent(QMouseEvent* event) {
    RoutePointer(TRoute::Move, TPointerSender::Window, mbLeft, ShiftOf(event->modifiers(), event->buttons()),
                 event->position(), -1);
}

void TMainForRunF::mouseReleaseEvent(QMouseEvent* event) {
    TMouseButton button;
    if (ButtonOf(event->button(), button))
        RoutePointer(TRoute::Up, TPointerSender::Window, button,
                     ShiftOf(event->modifiers(), event->buttons()), event->position(), -1);
}

void TMainForRunF::tabletEvent(QTabletEvent* event) {
    // Pen input takes the same road as the mouse, with pressure 0..4096 and the sub-pixel point;
    // accepting it keeps Qt from sending the same stroke again as mouse events.
    const auto pressure =
        static_cast<std::int32_t>(std::lround(std::clamp(event->pressure(), 0.0, 1.0) * 4096));
    TMouseButton button = mbLeft;
    if (!ButtonOf(event->button(), button)) button = mbLeft;
    TRoute route = TRoute::Move;
    switch (event->type()) {
        case QEvent::TabletPress:
            route = TRoute::Down;
            break;
        case QEvent::TabletMove:
            break;
        case QEvent::TabletRelease:
            route = TRoute::Up;
            break;
        default:
            return;
    }
    RoutePointer(route, TPointerSender::Tablet, button, ShiftOf(event->modifiers(), event->buttons()),
                 event->position(), pressure);
    event->accept();
}

void TMainForRunF::wheelEvent(QWheelEvent* event) {
    const QPointF p = event->position();
    const int delta = event->angleDelta().y();
    if (delta == 0) return;
    pointer_.FormMouseWheel(delta > 0, ShiftOf(event->modifiers(), event->buttons()),
                            static_cast<std::int32_t>(std::floor(p.x())),
                            static_cast<std::int32_t>(std::floor(p.y())));
    event->accept();
}

void TMainForRunF::leaveEvent(QEvent* /*event*/) { pointer_.FormMouseLeave(); }

// --- hosts ---

void TMainForRunF::ShowBackingRect(const IntRect& rect) {
    update(QRect(rect.left, rect.top, static_cast<int>(rect.Width()), static_cast<int>(rect.Height())));
}

void TMainForRunF::ReplayPointerMove() {
    const QPoint p = mapFromGlobal(QCursor::pos());
    pointer_.FormMouseMove(TPointerSender::Window, pointer_.LastShiftState, p.x(), p.y());
}

void TMainForRunF::SetMouseCapture(bool /*on*/) {
    // Qt grabs the pointer for the widget from the press to the release by itself.
}

void TMainForRunF::ClientToScreen(std::int32_t x, std::int32_t y, std::int32_t& sx, std::int32_t& sy) {
    const QPoint p = mapToGlobal(QPoint(x, y));
    sx = p.x();
    sy = p.y();
}

void TMainForRunF::WindowPosition(std::int32_t& left, std::int32_t& top) {
    left = pos().x();
    top = pos().y();
}

void TMainForRunF::MoveWindow(std::int32_t left, std::int32_t top) { move(left, top); }

void TMainForRunF::SetHint(const std::string& text) { setToolTip(QString::fromStdString(text)); }

void TMainForRunF::BringToFront() {
    raise();
    activateWindow();
}

}  // namespace tallisk
