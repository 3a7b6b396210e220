// The main window's side of the file operations: the contexts they work on, the overwrite save the
// close path uses, and the main command dialog.
#include <QFileInfo>
#include <QScreen>

#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "dialogs/QzExePanel2.h"
#include "files/FilePaths.h"
#include "mainwindow/ExitPanel.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/StartupChoice.h"
#include "mainwindow/WindowModes.h"
#include "net/forms/NetWindow.h"
#include "parts/Obj.h"

namespace tallisk {

// Refills the window's kept contexts on each request, so a save, open or import works with the
// board and state of that moment, while the callbacks inside them are set once. OpenContext builds
// on SaveContext, and PlacementRequest on ImportContext. Without a board the contexts come back
// null, so callers must test them. Unsaved changes are found by comparing the change hub's count
// with the one kept at the last save mark. The command dialog is made on first use and then
// reused.
TSaveContext* TMainForRunF::SaveContext() {
    save_.Board = BoardRoot();
    // The context points at the window's own path instead of copying it, so both see the same
    // string.
    save_.DocumentPath = &DocumentPath;
    save_.LinkEditName = LinkEditName;
    save_.LinkEditParent = static_cast<std::uint64_t>(LinkEditParent);
    if (!save_.Saved) save_.Saved = [this] { MarkBoardSaved(); };
    return save_.Board ? &save_ : nullptr;
}

void TMainForRunF::MarkBoardSaved() { savedChanges_ = ChangeHub().ChangeCount(); }

// With 12 kept at the save mark, a count of 13 means modified; marking again keeps 13 and the
// board counts as saved.
bool TMainForRunF::BoardModified() { return ChangeHub().ChangeCount() != savedChanges_; }

TOpenContext* TMainForRunF::OpenContext() {
    open_.Save = SaveContext();
    // This is a snapshot: a context held across further changes goes stale until it is requested
    // again.
    open_.BoardModified = BoardModified();
    open_.PendingDrops = &pendingDrops_;
    if (!open_.SetCurrentBoard)
        open_.SetCurrentBoard = [this](std::unique_ptr<TObj> board) {
            SetCurrentBoard(std::move(board), false);
        };
    if (!open_.PresentationBoard)
        open_.PresentationBoard = [this](const std::string& path) { return PresentationBoard(path); };
    if (!open_.LinkPresentation)
        open_.LinkPresentation = [this](const std::string& path) { OpenStartPresentation(path); };
    return open_.Save ? &open_ : nullptr;
}

// Builds an empty image board named after the file and sized for the current screen; the file
// itself is not read here. Null means the extension is not a presentation's.
std::unique_ptr<TObj> TMainForRunF::PresentationBoard(const std::string& path) {
    if (!link_.IsPresentationExt(FileExtension(path))) return nullptr;
    // Only the last suffix is dropped: "talk.v2.ppt" gives "talk.v2".
    const std::string name = QFileInfo(QString::fromStdString(path)).completeBaseName().trimmed().toStdString();
    auto board = std::make_unique<TObj>(nullptr, name, KindImage, 0);
    const QScreen* monitor = screen();
    // Without a screen the size is worked out from 0 by 0.
    const QRect area = monitor ? monitor->availableGeometry() : QRect();
    std::int32_t width = 0, height = 0;
    NewBoardSizeFor(area.width(), area.height(), width, height);
    board->SetSize(width, height, nullptr);
    board->Settings.SetDefaultPageTime(1000);
    return board;
}

// View and pointer position are taken at the call, so ask for the context just before placing.
TImportContext* TMainForRunF::ImportContext() {
    TObj* board = BoardRoot();
    if (!board) return nullptr;
    import_.Placement.Board = board;
    import_.Placement.View = BoardWindowServices().ViewTransform();
    import_.Placement.PointerX = pointer_.LastPointerX;
    import_.Placement.PointerY = pointer_.LastPointerY;
    if (!import_.SetCurrentBoard)
        import_.SetCurrentBoard = [this](std::unique_ptr<TObj> next) {
            SetCurrentBoard(std::move(next), false);
        };
    return &import_;
}

// Appends behind drops still waiting, keeping their order; OpenContext hands out this same queue.
void TMainForRunF::QueueDroppedFiles(const std::vector<std::string>& files) {
    pendingDrops_.insert(pendingDrops_.end(), files.begin(), files.end());
    view_.PostCommand(0, 0, 11);
}

TAddOrReplaceRequest TMainForRunF::PlacementRequest() {
    // ImportContext is called for its refresh of the placement, which is then returned by value.
    return ImportContext() ? import_.Placement : TAddOrReplaceRequest{};
}

std::string TMainForRunF::SaveBoard() {
    TSaveContext* save = SaveContext();
    // The qualified name reaches the free function, which this method's own name would otherwise
    // hide.
    return save ? tallisk::SaveBoard(*save) : std::string();
}

TQzDialogF& TMainForRunF::MainDialog() {
    if (!mainDialog_) {
        mainDialog_ = std::make_unique<TQzDialogF>(static_cast<TQzDialogHost&>(*this), this);
        // Once the dialog has gone, the window mode and page background it asked for.
        connect(mainDialog_.get(), &QDialog::finished, this, [this] {
            if (QzExeDM && !view_.Closing) QzExeDM->PostPendingWindowRequests();
        });
    }
    // The caption names a board running as a program of its own, shown or not (its help says it).
    mainDialog_->setWindowTitle(QString::fromStdString(MainDialogCaption(StandaloneProgramMode)));
    return *mainDialog_;
}

void TMainForRunF::ShowMainDialog() {
    // Called to create the dialog if needed and renew its caption, before the member is used
    // directly.
    MainDialog();
    mainDialog_->Refresh();
    mainDialog_->show();
    mainDialog_->raise();
}

TQzDialogInputs TMainForRunF::Inputs() {
    TQzDialogInputs inputs;
    inputs.Borderless = Bordered() == false;
    inputs.WindowLayout = WindowMode();
    inputs.StayOnTop = WindowMode() == kWindowOnTop;
    inputs.ApplicationLinked = link_.LinkMode == 1;
    if (const TObj* board = BoardRoot()) inputs.StoredPageKind = board->GetStoredPageKind(board->CurPage);
    inputs.StandaloneProgram = StandaloneProgramMode;
    inputs.DocumentPath = DocumentPath;
    // With the drawing tools off, the engine is ignored even if it exists, and the grid and tool
    // fields keep their defaults.
    if (const TQzExeDM* engine = DrawingToolsOn ? QzExeDM : nullptr) {
        inputs.GridShown = engine->GridOn;
        inputs.ToolDisplayWord = static_cast<std::uint32_t>(engine->BarDisplay);
    }
    inputs.HintLevel = BoardWindowModes().HintLevel();
    return inputs;
}

std::int32_t TMainForRunF::AskSaveBeforeExit() {
    // The command dialog's exit: the exit panel of the multi-panel dialog.
    TQzExePanel2F& panel = SharedPanel2();
    // The panel is shared, so its inputs are set anew before each run.
    panel.DocumentPath = DocumentPath;
    panel.StandaloneProgram = StandaloneProgramMode;
    return panel.Run(Panel2Exit);
}

void TMainForRunF::ShowSharingDialog() {
    if (NetWindow) NetWindow->ShowSharingDialog(false);
}

void TMainForRunF::ShowSendDialog() {
    if (NetWindow) NetWindow->ShowSendDialog();
}

}  // namespace tallisk
