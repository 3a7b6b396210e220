#include "mainwindow/MainForRun.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTabletEvent>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/BoardWindow.h"
#include "board/LayerConversions.h"
#include "board/QzExe.h"
#include "board/SettingsFiles.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/Shortcutfile.h"
#include "common/TimeOfDay.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "dialogs/MailSend.h"
#include "dialogs/SettingsControls.h"
#include "files/BoardLock.h"
#include "files/Folders.h"
#include "files/Import.h"
#include "files/Open.h"
#include "kinds/ExeLaunch.h"
#include "mainwindow/CaptureServerHost.h"
#include "mainwindow/EditorFontSize.h"
#include "mainwindow/ExitPanel.h"
#include "mainwindow/HintWindow.h"
#include "mainwindow/HitTest.h"
#include "mainwindow/InputGuard.h"
#include "mainwindow/MailLink.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/OverlayWindow.h"
#include "mainwindow/PartEditorsLink.h"
#include "mainwindow/QzExeLink.h"
#include "mainwindow/StartupChoice.h"
#include "net/Net.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Clock.h"
#include "platform/DisplayModes.h"
#include "platform/Files.h"
#include "platform/Launch.h"
#include "run/SimMain.h"

namespace tallisk {

TMainForRunF* MainForRunF = nullptr;

namespace {

constexpr std::int32_t kStartTimerInterval = 10;
constexpr std::int32_t kStartTick = 3;
constexpr std::int32_t kNewBoardWidth = 800;
constexpr std::int32_t kNewBoardHeight = 600;
constexpr std::uint32_t kOwnProgramOnly = 1u << 28;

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

// The extension as the presentation link compares it: lower case, with its dot.
std::string LowerDotExtension(const std::string& path) {
    const std::string ext = ExtensionOf(path);
    return ext.empty() ? ext : "." + ext;
}

// Below this many bits per pixel the transparent modes show wrong colours.
constexpr int kFullColourDepth = 24;

// The files start-up opens as boards; a picture becomes a board of its own through the import.
bool IsBoardExtension(const std::string& ext) {
    return ext == "bhn" || ext == "jpeg" || ext == "jpg" || ext == "exe" || ext == "qzr" || ext == "upic";
}

bool IsPictureExtension(const std::string& ext) {
    return ext == "jpeg" || ext == "jpg" || ext == "bmp" || ext == "dib" || ext == "gif" || ext == "png";
}

// The main window's command that imports its pending drop list, and the one that shows the page list.
constexpr std::int32_t kCommandImportDrops = 11;
constexpr std::int32_t kCommandPageList = 7;
// The page list was shown when the settings were kept: it shows again at start.
constexpr std::int32_t kPageListShown = 256;
// What the settings say to open when no document is named: the last saved board, or a new one.
constexpr std::int32_t kStartWithLastBoard = 0;
// Pictures larger than this on either side, or of this many pages, do not become the board.
constexpr std::int32_t kLargestPictureBoard = 8192;
constexpr std::int32_t kMostPictureBoardPages = 1000;

// The last saved board, unless it is gone or another instance holds it.
std::string LastSavedBoard() {
    const std::string path = LoadLastSaveFileName();
    if (path.empty() || !QFileInfo(QString::fromStdString(path)).isFile()) return {};
    if (ExtensionOf(path) == "jpeg") {
        // Held for writing means another copy of the program has it open: this one starts on a
        // new board instead of saying the file is in use.
        if (platform::ProbeWritable(path) == platform::FileError::Held) return {};
    }
    return path;
}

}  // namespace

TMainForRunF::TMainForRunF(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Tallisk"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setAttribute(Qt::WA_TabletTracking);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);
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
    InitTempFolderAndPalette();
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    createdAt_ = MsOfDay();
    view_.ScreenShowsThrough = [this] { return ShowsScreenBehind() && RemovePageSnapshots(-1, false) == 0; };
    view_.DesktopPicture = [this] { return desktopImage_.get(); };
    TPresentationLinkF::THost linkHost;
    linkHost.SharingClient = [] { return NetServices().Exists() && NetServices().IsClientConnected(); };
    linkHost.PresentationProgram = [] { return platform::FindProgramOnPath("soffice"); };
    linkHost.Wait = [](std::int32_t ms) {
        QCoreApplication::processEvents();
        QThread::msleep(static_cast<unsigned long>(ms));
        QCoreApplication::processEvents();
    };
    link_ = TPresentationLinkF(std::move(linkHost));
    instanceMutex_ = CreateInstanceMutex(static_cast<std::uint64_t>(winId()));
    ListenToOtherInstances();
    WatchTheSystem();
    if (g_startTimerUsed) return;
    g_startTimerUsed = true;
    startTimer_ = new QTimer(this);
    startTimer_->setInterval(kStartTimerInterval);
    connect(startTimer_, &QTimer::timeout, this, [this] { StartTimerTimer(); });
    startTimer_->start();
}

void TMainForRunF::StartTimerTimer() {
    if (++startTicks_ < kStartTick) {
        // The first idle tick makes, ahead of the board's opening, what the engine's settings
        // reset asks for first and no board changes.
        if (startTicks_ == 1 && QzExeDM)
            GuardInput(
                "StartTimer", [] { QzExeDM->PrepareTextStyleTemplate(); }, [this] { ResetInputState(); });
        return;
    }
    startTimer_->stop();
    GuardInput(
        "StartTimer", [this] { OpenStartBoard(); }, [this] { ResetInputState(); });
}

void TMainForRunF::OpenStartBoard() {
    if (const std::int32_t helper = HelperInstanceKind(StartCommandLine); helper >= 0) {
        StartHelperInstance(helper);
        return;
    }
    if (const std::optional<TLinkEditRequest> link = ParseLinkEditRequest(StartCommandLine)) {
        LinkEditName = link->Name;
        LinkEditParent = link->Parent;
    }
    const std::string programPath =
        ProgramFile.empty() ? QCoreApplication::applicationFilePath().toStdString() : ProgramFile;
    ChooseStartPaths();
    std::string path = DocumentPath;
    // "**" (a desktop shortcut, a second window from the list) asks for a new transparent board.
    const bool transparentStart = path == "**";
    const auto openable = [&](const std::string& candidate) {
        return !candidate.empty() && candidate != programPath && candidate[0] != '*' &&
               ExtensionOf(candidate) != "qzs" && QFileInfo(QString::fromStdString(candidate)).isFile();
    };
    // A JPEG board that would not open is not taken for its picture, which a save would put over it.
    bool unreadableBoard = false;
    const auto open = [&](const std::string& candidate) {
        auto opened = std::make_unique<TObj>(candidate);
        if (opened->Kind == KindBare) {
            opened.reset();
            if (LastOpenResult != OpenInUse && RefuseUnreadableBoard(candidate)) unreadableBoard = true;
        }
        // A board that keeps files from being dropped on it opens only as its own program.
        if (opened && opened->PFile && (opened->PFile->Header.BoardOptions() & kOwnProgramOnly) &&
            candidate != programPath)
            opened.reset();
        return opened;
    };
    std::unique_ptr<TObj> board;
    // The board list in place of a board: asked for on the command line, once.
    const bool menu = OpenMenuAtStart;
    OpenMenuAtStart = false;
    if (menu) {
        path.clear();
        board = openMenu_.MakeMenuBoard();
        view_.OpenMenuShown = true;
    }
    const std::string ext = ExtensionOf(path);
    // A presentation named as the document runs behind a new board, linked to its first page.
    const std::string presentation =
        openable(path) && link_.IsPresentationExt(LowerDotExtension(path)) ? path : std::string();
    // Opening a large board takes a while: its progress says the program is starting.
    BeginProgress("起動中", false);
    // A board another copy holds has been reported as in use once; it is no picture to try.
    bool heldBoard = false;
    if (!board && openable(path) && IsBoardExtension(ext)) {
        board = open(path);
        heldBoard = !board && (LastOpenResult == OpenInUse || unreadableBoard);
    }
    // A picture named as the document is the board itself.
    const bool pictureTried = !board && !heldBoard && openable(path) && IsPictureExtension(ext);
    if (pictureTried) board = PictureAsBoard(path);
    // A board saved as a program runs from the program file itself.
    TStartModes modes;
    bool programBoard = false;
    if (!board && path == programPath && IsProgramFile(path)) {
        board = open(path);
        programBoard = board != nullptr;
        if (programBoard) {
            StartDocumentPath = programPath;
            board = StartProgramBoard(std::move(board), programPath, modes);
        }
    }
    BeginProgress("", false);
    TNewBoardRequest request;
    if (!board && !MissingDocumentPath.empty() && (path.empty() || path == programPath)) {
        // The board asked for is not there: say so and start a new board of its name, never
        // another board that a later save would overwrite.
        ShowErrorBox("ﾌｧｲﾙ " + MissingDocumentPath +
                     " が開けません。\r指定されたファイルが見つかりませんでした。");
        path = MissingDocumentPath;
        MissingDocumentPath.clear();
    }
    if (!board && (path.empty() || path == programPath || IsNewBoardToken(path))) {
        // No document named: the last saved board, unless a new board was asked for.
        if (path == "*****") request = ParseNewBoardRequest(StartCommandLine);
        std::int32_t startMode = IsNewBoardToken(path) ? -1 : kStartWithLastBoard;
        if (startMode == kStartWithLastBoard && QzExeDM && !menu) {
            // The settings chosen for the start decide: the last board, or a new one.
            LoadSettingsFile(*QzExeDM, SettingsFilePath, true);
            startMode = QzExeDM->Settings.StartMode;
        }
        if (startMode == kStartWithLastBoard) {
            const std::string last = LastSavedBoard();
            if (openable(last)) board = open(last);
            if (board) path = last;
        }
        if (!board) path = "*";
    }
    if (!board) {
        // A new board, named after the file that could not be opened, else by the request's title.
        std::string name = QFileInfo(QString::fromStdString(path)).completeBaseName().trimmed().toStdString();
        if (ExtensionOf(path) == "qzs" || name.empty() || name[0] == '*') name = request.Title;
        board = std::make_unique<TObj>(nullptr, name, KindImage, 0);
        std::int32_t w = 0, h = 0;
        const QScreen* s = screen();
        NewBoardSizeFor(s ? s->geometry().width() : 0, s ? s->geometry().height() : 0, w, h);
        if (request.Width > 0) {
            w = request.Width;
            h = request.Height;
        }
        board->SetSize(w, h, nullptr);
        board->Settings.SetDefaultPageTime(1000);
        if (ExtensionOf(path) != "qzn") DocumentPath.clear();
        // Any other file named as the document comes onto the new board as the import makes it
        // (a text, a launcher...); a picture the import already failed to read says so once.
        if (openable(path) && !pictureTried && !heldBoard && ExtensionOf(path) != "qzn" &&
            presentation.empty()) {
            pendingDrops_ = {path};
            PostBoardCommand(kCommandImportDrops);
        }
    } else {
        DocumentPath = path;
        if (!KeepsDocumentPath(board->PFile && board->PFile->NoWrite, programBoard, modes))
            DocumentPath.clear();
    }
    modes = ModesUnderProgramName(modes, IsEditingProgram(programPath));
    // The list runs without the drawing tools: its tiles and buttons are clicked, not edited.
    DrawingToolsOn = modes.DrawingTools && !menu;
    StandaloneProgramMode = modes.StandaloneProgram;
    RuntimeOnlyBoard = modes.RuntimeOnly;
    MakeWorkingFolders();
    keys_.VolumeCell = keys_.SpeedCell = 100;
    TObj& root = *board;
    view_.SetBoard(std::move(board));
    if (QzExeDM && !engineLink_) {
        engineLink_ = std::make_unique<TQzExeLink>(*QzExeDM);
        view_.SetEngine(engineLink_.get());
    }
    ApplyBoardOptions();
    // Ink kept as "$DrawImage" parts goes back into the pen layers.
    PartsToDrawData(root, root);
    const std::int32_t animationRequest = ApplyPageOptions(root);
    if (StandaloneProgramMode) setAcceptDrops(false);
    if (DrawingToolsOn && !RuntimeOnlyBoard) {
        if (!SettingsFilePath.empty()) view_.Engine().UseSettingsFile(SettingsFilePath);
        view_.Engine().AttachBoard(&root);
        view_.Engine().TakeBoardOptions(options_.Word1, options_.HintLevel);
        view_.Engine().SetWindowSize(root.Width, root.Height);
        // A board that is no file yet takes the page background the settings choose.
        if (DocumentPath.empty() && QzExeDM) root.SetPageKind(QzExeDM->Settings.PageBackMode);
        // "起動時に画面解像度を画像サイズに合わせて変更する": the screen mode nearest the board's size;
        // the old mode comes back when the program ends.
        if (QzExeDM && ScreenModeFollowsBoard(*QzExeDM)) {
            platform::DisplayModes& screenModes = platform::DisplayModeService();
            const platform::DisplayMode current = screenModes.Current();
            const platform::DisplayMode best =
                platform::ClosestDisplayMode(screenModes.Modes(), current, root.Width, root.Height);
            if (best.Width > 0 && best.Id != current.Id) screenModes.Switch(best);
        }
    } else if (QzExeDM) {
        // Only the board's settings: no tools, no pen layer editing.
        QzExeDM->AttachMainBoard(&root);
        if (const std::int32_t size = QzExeDM->Settings.FontSizeIndex + 9; size != editorFontSize_)
            editorFontSize_ = SetEditorFontSize(size);
    }
    ListTablets();
    if (!UnlockBoard(root)) {
        // Refused: the board is not shown and the program ends.
        view_.Engine().AttachBoard(nullptr);
        view_.SetBoard(nullptr);
        view_.Closing = true;
        closeMode_ = 2;
        QCoreApplication::quit();
        return;
    }
    // The client area takes the board's size as far as the screen allows.
    QSize client(root.Width, root.Height);
    if (const QScreen* s = screen()) client = client.boundedTo(s->availableGeometry().size() - QSize(16, 48));
    resize(client.expandedTo(QSize(1, 1)));
    // Without the drawing tools the board is all there is: it sits in the middle of the work area,
    // as it does when the command line asks for it.
    if ((!DrawingToolsOn || RuntimeOnlyBoard || startPlacement_ > 0) && !view_.OverlayMode) {
        if (const QScreen* s = screen()) {
            const QRect work = s->availableGeometry();
            move(work.x() + (work.width() - frameGeometry().width()) / 2,
                 work.y() + (work.height() - frameGeometry().height()) / 2);
        }
    } else if (const QScreen* s = screen(); s && !view_.OverlayMode) {
        // A board opened in the window of another (the board list) keeps that place only as far
        // as the larger window still fits the work area, tool bar and all.
        const QRect work = s->availableGeometry();
        const QRect frame = frameGeometry();
        const int left =
            std::clamp(frame.x(), work.x(), std::max(work.x(), work.x() + work.width() - frame.width()));
        const int top =
            std::clamp(frame.y(), work.y(), std::max(work.y(), work.y() + work.height() - frame.height()));
        if (left != frame.x() || top != frame.y()) move(left, top);
    }
    view_.KeptClientWidth = std::max(width(), 1);
    view_.KeptClientHeight = std::max(height(), 1);
    FormResize();
    view_.ComputeViewTransform();
    view_.PaintMode = 0;
    // The first paint only fills the window with the board colour: the server does that itself as
    // the window maps, a paint and a flush sooner.
    if (const std::optional<std::uint32_t> blank = view_.BlankBackingColour();
        blank && !isVisible() && !view_.OverlayMode && !testAttribute(Qt::WA_TranslucentBackground))
        mapFill_ = platform::SetMapFill(winId(), *blank);
    show();
    CheckColourDepth();
    view_.Engine().UpdateViewImage(nullptr, {0, 0, 1, 1}, view_.KeptClientWidth, view_.KeptClientHeight);
    view_.Engine().RestoreStoredZoom();
    StartPageKind(root);
    if (!presentation.empty()) OpenStartPresentation(presentation);
    ChangeHub().ClearUndoHistory();
    if (SimMainF) SimMainF->BeginRun(root);
    if (DrawingToolsOn && !RuntimeOnlyBoard && QzExeDM && QzExeDM->Settings.PageListState >= kPageListShown)
        PostCommand(0, 0, kCommandPageList);
    if (NetF) NetF->InitForBoard(&root);
    StartRequestedAnimation(root, animationRequest);
    if (menuTransparentNext_ || (transparentStart && DrawingToolsOn)) {
        menuTransparentNext_ = false;
        PostCommand(0, 1, 64);  // the page background: transparent
    }
    RebuildCaption();
    // The board as opened is what its file holds.
    MarkBoardSaved();
    TellKeptBoard();
}

std::string TMainForRunF::BaseFolder() { return DocumentsFolder; }

void TMainForRunF::EndMenuRun() {
    if (SimMainF && SimMainF->EngineRunning)
        SimMainF->RequestStop();
    else
        QTimer::singleShot(0, this, [this] { CloseBoard(); });
}

bool TMainForRunF::OpenMenuRightClick(const QPointF& point, bool shift) {
    TObj* board = BoardRoot();
    if (!view_.OpenMenuShown || !board) return false;
    TObj* part = PartAtPoint(view_.Display, std::floor(point.x()) + ViewOriginX,
                             std::floor(point.y()) + ViewOriginY, false);
    while (part && part->Parent && part->Parent != board) part = part->Parent;
    if (part == board) part = nullptr;
    if (shift) {
        const QPoint global = mapToGlobal(point.toPoint());
        openMenu_.ShowPopupMenu(part, global.x(), global.y());
    } else if (part) {
        PostCommand(0, reinterpret_cast<std::intptr_t>(part), 9);
    }
    return true;
}

std::unique_ptr<TObj> TMainForRunF::PictureAsBoard(const std::string& path) {
    import_.Preloaded.reset();
    ImportFileAsParts(import_, path, nullptr, 0, 0, 0, true, 0);
    std::unique_ptr<TObj> part = std::move(import_.Preloaded);
    if (!part || (part->Kind != KindImage && part->Kind != KindImage8)) return nullptr;
    if (part->Width > kLargestPictureBoard || part->Height > kLargestPictureBoard) {
        RefusedPicturePages = part->PageCount();
        return nullptr;
    }
    if (part->PageCount() >= kMostPictureBoardPages) return nullptr;
    return part;
}

void TMainForRunF::StartHelperInstance(std::int32_t kind) {
    // A helper does its own work for another instance: no board, and the shared temporary folder
    // is not its to clear.
    view_.Closing = true;
    closeMode_ = 2;
    TempFolder.clear();
    if (kind == 2) {
        // The camera server's window is never shown; the instance ends with its last client.
        hide();
        captureServer_ = new TCaptureServerHost(this);
        captureServer_->Start(HelperInstanceText(StartCommandLine));
        return;
    }
    showMinimized();
    if (kind == 1) setWindowTitle(QStringLiteral("ﾌｧｲﾙ読込み"));
}

void TMainForRunF::ChooseStartPaths() {
    TStartPaths paths{DocumentPath, SettingsFilePath};
    commandLineNamedBoard_ = !paths.Document.empty() || !paths.Settings.empty();
    ResolveStartPaths(paths, [](const std::string& link) -> std::optional<std::string> {
        TShortcutInfo info;
        if (!ReadShortcut(info, link) || info.Target.empty()) return std::nullopt;
        return info.Target;
    });
    DocumentPath = paths.Document;
    SettingsFilePath = paths.Settings;
    DocumentsFolder = ProgramBaseFolder(SettingsFilePath, platform::UserDocumentsFolder());
}

void TMainForRunF::MakeWorkingFolders() {
    // Players, self-running boards and boards without drawing tools make none; a base folder that
    // cannot be made has been reported, and its subfolders are not tried.
    if (!EnsureFolderExists(DocumentsFolder) && !platform::DirectoryExists(DocumentsFolder)) return;
    for (const char* sub : WorkingSubfolders) EnsureFolderExists(DocumentsFolder + "/" + sub);
}

void TMainForRunF::CheckColourDepth() {
    const QScreen* s = screen();
    if (!s || s->depth() >= kFullColourDepth) return;
    // Whatever the answer, the board starts: the screen's colours are the user's to change.
    hide();
    AskYesNo(
        "現在の画面の色数はフルカラー(32 "
        "ﾋﾞｯﾄ)以上になっていません。\r画面の色がフルカラーでない場合は、透明モードで"
        "正しい色が表示されません。\r画面の色数を [True Color (32 ﾋﾞｯﾄ)] に設定して下さい。");
    show();
}

void TMainForRunF::ExecuteCommand(const TEventData& command) { commands_.ExecuteCommand(command); }

void TMainForRunF::CursorPoint(std::int32_t& x, std::int32_t& y) {
    const QPoint p = mapFromGlobal(QCursor::pos());
    x = p.x();
    y = p.y();
}

void TMainForRunF::LastPointerPoint(std::int32_t& x, std::int32_t& y) {
    x = pointer_.LastPointerX;
    y = pointer_.LastPointerY;
}

std::int32_t TMainForRunF::RunStepCounter() {
    return SimMainF ? static_cast<std::int32_t>(SimMainF->SimTime) : 0;
}

void TMainForRunF::MarkClosingAndClose() {
    view_.Closing = true;
    close();
}

void TMainForRunF::RequestStop() {
    if (SimMainF) SimMainF->RequestStop();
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
        if (DocumentPath.empty()) DocumentPath = AutoSavePath(view_.Engine().RecordingFolder(), BoardRoot(), DocumentPath);
        if (!SaveBoard().empty()) finish();
        return;
    }
    // Every road to the exit asks in the exit panel, with its cancel.
    const std::int32_t answer = AskSaveBeforeExit();
    if (answer == -1) return;
    if (answer == 1) {
        // A board never saved goes where boards saved at exit without a name go, rather than
        // being lost.
        if (DocumentPath.empty()) DocumentPath = AutoSavePath(view_.Engine().RecordingFolder(), BoardRoot(), DocumentPath);
        if (!SaveBoard().empty()) finish();
        return;
    }
    finish();
}

void TMainForRunF::CancelHint() {
    QToolTip::hideText();
    if (HintWindowF) HintWindowF->Close();
}

void TMainForRunF::RestoreTopmost() {
    if (keptOnTop_ && !QApplication::activeModalWidget()) raise();
}

void TMainForRunF::DropTopmostIfBorderless() {
    if (Bordered() || !keptOnTop_) return;
    keptOnTop_ = false;
    TellKeptOnTop();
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
    if (!DocumentsFolder.empty())
        DeleteOldMailFiles(DocumentsFolder + "/" + MailFolderName, platform::CurrentClock().UnixMs());
    // The first close only ends the run; CloseBoard closes the window once it has.
    if (!SimMainF || !SimMainF->EngineRunning) QTimer::singleShot(0, this, [this] { CloseBoard(); });
}

void TMainForRunF::CloseBoard() {
    GuardInput(
        "CloseBoard",
        [this] {
            // The list's run ended for a board chosen in it: that board opens in this window.
            if (std::string next = openMenu_.TakeNextDocument(); !next.empty() && view_.OpenMenuShown) {
                OpenFromMenuList(next);
                return;
            }
            TObj* root = BoardRoot();
            if (root && root->PFile && ExtensionOf(DocumentPath) == "jpeg") {
                TVFile kept(root->PFile.get(), ":QzJpgFileBK.dat");
                if (kept.GetSize() > 0) {
                    kept.SaveToFile(DocumentPath, true);
                    kept.Clear();
                }
            }
            // What a script left to start, taken while the board exists and asked for once it is gone.
            const TExitLaunch exitLaunch = root ? PlanExitLaunch(*root) : TExitLaunch{};
            // The overlay goes first: the window that closes is the one the desktop shows.
            SetOverlayMode(false);
            if (NetF) NetF->BoardClosing();
            view_.PaintMode = 2;
            view_.Engine().AttachBoard(nullptr);
            view_.SetBoard(nullptr);
            RunExitLaunch(exitLaunch);
            closeMode_ = 2;
            view_.Closing = true;
            close();
        },
        [this] { ResetInputState(); });
}

void TMainForRunF::OpenFromMenuList(const std::string& next) {
    view_.OpenMenuShown = false;
    view_.PaintMode = 2;
    view_.Engine().AttachBoard(nullptr);
    if (TObj* old = BoardRoot()) {
        view_.Display.ForgetPart(old);
        pointer_.ForgetPart(old);
    }
    view_.SetBoard(nullptr);
    // The list's own new-board buttons: a new board, not the last saved one.
    menuTransparentNext_ = next == "**";
    const bool newBoard = next == "*" || next == "**";
    DocumentPath = newBoard ? std::string("****") : next;
    MissingDocumentPath.clear();
    // A board deleted or renamed since the list was read is reported as a missing document is,
    // not replaced by an empty board without a word.
    if (!newBoard && !QFileInfo(QString::fromStdString(next)).isFile()) {
        DocumentPath.clear();
        MissingDocumentPath = next;
    }
    OpenStartBoard();
}

void TMainForRunF::ForgetPart(TObj* part, TObj* replacement, std::int32_t /*page*/) {
    if (!part) return;
    ForgetPartInEditors(*part, replacement);
    view_.Display.ForgetPart(part);
    pointer_.ForgetPart(part);
    if (part->ContainsPart(polledPress_.TornOff)) polledPress_.TornOff = nullptr;
    if (part->ContainsPart(SimMainServices().FocusPart())) SimMainServices().SelectRunObject(nullptr);
}

// --- window-system events ---

void TMainForRunF::paintEvent(QPaintEvent* event) {
    // Later exposures show what the window paints, with nothing drawn under it first.
    if (mapFill_) {
        platform::SetMapFill(winId(), std::nullopt);
        mapFill_ = false;
    }
    if (const std::optional<std::uint32_t> blank = view_.BlankBackingColour()) {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const IntRect whole = view_.BackingRect();
        painter.fillRect(event->rect().intersected(QRect(0, 0, whole.Width(), whole.Height())),
                         QColor::fromRgb(*blank));
        return;
    }
    const TImg& backing = view_.Backing();
    if (!backing.HasBuffer()) return;
    // The backing image's words are the screen's 0xffRRGGBB pixels: wrapped, not converted.
    const QImage image(reinterpret_cast<const uchar*>(backing.Row(0)), backing.Width, backing.Height,
                       static_cast<qsizetype>(backing.Width) * 4, QImage::Format_RGB32);
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect rect = event->rect().intersected(QRect(0, 0, backing.Width, backing.Height));
    painter.drawImage(rect.topLeft(), image, rect);
}

void TMainForRunF::FormResize() {
    // A client area of no width gets one column back; the resize that follows is the real one.
    if (BoardRoot() && width() == 0) {
        resize(1, height());
        return;
    }
    view_.FormResize(width(), height());
    if (!BoardRoot() || height() <= 0 || !Bordered()) return;
    // Below 100 pixels the title bar keeps only the system menu's buttons.
    const Qt::WindowFlags flags = windowFlags();
    if (width() < 100 && (flags & Qt::WindowMaximizeButtonHint))
        ChangeWindowFlags((flags & ~Qt::WindowMinMaxButtonsHint) | Qt::CustomizeWindowHint);
    else if (width() >= 100 && !(flags & Qt::WindowMaximizeButtonHint))
        ChangeWindowFlags((flags & ~Qt::CustomizeWindowHint) | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint);
}

void TMainForRunF::resizeEvent(QResizeEvent* /*event*/) {
    GuardInput(
        "FormResize",
        [this] {
            FormResize();
            KeepWindowRect();
        },
        [this] { ResetInputState(); });
}

void TMainForRunF::closeEvent(QCloseEvent* event) {
    if (closeMode_ == 2) {
        event->accept();
        if (EndsProgramWhenClosed) QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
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
        // A window that loses the focus keeps no button or function key held.
        pointer_.LeftHeldByMouse = false;
        view_.Engine().ReleaseHeldKey();
    }
    if (event->type() == QEvent::WindowStateChange) {
        const bool wasMinimized =
            static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
        if (isMinimized() && !wasMinimized) AppMinimize();
        if (!isMinimized() && wasMinimized) AppRestore();
    }
    QWidget::changeEvent(event);
}

void TMainForRunF::ToggleFullScreen() {
    // The window's own mode, not the toolkit's state, which a window manager may have changed.
    SetWindowMode(windowMode_ == kWindowFullScreen || !Bordered() ? kWindowFramed : kWindowFullScreen);
}

}  // namespace tallisk
