// The main window's reading of the open board's options and its caption.
#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "board/LayerConversions.h"
#include "common/Colors.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/PFile.h"
#include "dialogs/DialogServices.h"
#include "files/AddOrReplace.h"
#include "imaging/Image.h"
#include "mainwindow/EditorFontSize.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/PartEditorsLink.h"
#include "mainwindow/WindowTempFolder.h"
#include "net/Net.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Files.h"
#include "run/SimMain.h"

namespace tallisk {
namespace {

// Called only for a part that has at least one page.
TCaptionPages PagesOf(const TObj& part) {
    return {part.PagePos, part.CurPage, part.GetNextPage(), part.PageCount()};
}

QFont MaskFont(std::int32_t pixelHeight) {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAexGothic")});
    font.setPixelSize(std::max(pixelHeight, 1));
    // Pure black pixels only: the reduction counts colour 0.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

}  // namespace

// Measures the text at the asked height, draws it at twice that height and lets ReduceTextMask
// bring it back down. Text measuring 40 by 16 is drawn on 80 by 32, and those 2560 pixels are
// reduced for a 40 by 16 mask. The width and maskHeight arguments are results, at least 1 each.
std::vector<std::uint32_t> RenderTextMask(const std::string& text, std::int32_t height, std::int32_t& width,
                                          std::int32_t& maskHeight) {
    const QString line = QString::fromStdString(text);
    const QFontMetrics metrics(MaskFont(height));
    width = std::max(metrics.horizontalAdvance(line), 1);
    maskHeight = std::max(metrics.height(), 1);
    QImage doubled(width * 2, maskHeight * 2, QImage::Format_RGB32);
    doubled.fill(Qt::white);
    {
        // The inner block ends the painter before the image's rows are read.
        QPainter painter(&doubled);
        painter.setFont(MaskFont(height * 2));
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, doubled.width(), doubled.height()), Qt::AlignLeft | Qt::AlignTop, line);
    }
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(doubled.width()) * doubled.height());
    for (int y = 0; y < doubled.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(doubled.constScanLine(y));
        pixels.insert(pixels.end(), row, row + doubled.width());
    }
    return ReduceTextMask(pixels, width, maskHeight);
}

// The pointer leads into textMask_ and holds only until the next call. Empty text is drawn as one
// space, so the mask has a blank's width.
const std::uint32_t* TMainForRunF::MakeTextMask(const std::string& text, std::int32_t height,
                                                std::int32_t& width, std::int32_t& maskHeight) {
    textMask_.clear();
    textMask_ = RenderTextMask(text.empty() ? std::string(" ") : text, height, width, maskHeight);
    return textMask_.data();
}

void TMainForRunF::InitTempFolderAndPalette() {
    ProgramFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    for (int i = 0; i < 256; ++i) palette_[i] = SwapRedBlue(FixedPaletteColor(i));
    TempFolder = OpenWindowTempFolder(platform::SystemTempFolder(), "Tallisk");
    // Without a folder there is nothing to sweep, and an empty path must not reach the deletion.
    if (!TempFolder.empty()) DeleteStaleTempFiles(TempFolder, QDateTime::currentSecsSinceEpoch());
}

// Without a board or its file, the options read earlier stay in force.
void TMainForRunF::ApplyBoardOptions() {
    TObj* root = BoardRoot();
    if (!root || !root->PFile) return;
    const TPFileHeader& header = root->PFile->Header;
    options_ = DecodeBoardOptions(header.BoardOptions(), header.SaveOptions());
    FastDraw = options_.FastImageDrawing;
    fileDrop_ = !options_.NoDrop;
    setAcceptDrops(fileDrop_);
    // The stored byte is signed: 254 is read as -2.
    editorFontSize_ = SetEditorFontSize(static_cast<std::int8_t>(header.EditorFontSize()));
    ConfirmQuit = options_.ConfirmQuit;
    view_.OverlayMode = options_.OverlayMode;
    // One option bars both dropping files on the window and dragging parts out of it.
    view_.NoPartDragOut = options_.NoDrop;
}

void TMainForRunF::RebuildCaption() {
    TObj* root = BoardRoot();
    if (!root) return;
    // The list builds a page when it is first shown.
    if (view_.OpenMenuShown) openMenu_.BuildShownPage();
    // Cleared before the return for a board without pages, so that case doesn't leave the caption
    // marked.
    view_.CaptionDirty = false;
    TObj* focus = SimMainServices().FocusPart();
    // A focus part outside this board's tree is ignored, and the caption then speaks of the root
    // alone.
    if (focus && !root->ContainsPart(focus)) focus = nullptr;
    if ((focus ? focus : root)->PageCount() <= 0) return;
    TCaptionInputs in;
    in.DocumentPath = DocumentPath;
    in.LinkEditName = LinkEditName;
    in.ReadOnlyContainer = root->PFile && root->PFile->NoWrite;
    in.OpenMenuShown = view_.OpenMenuShown;
    if (root->PageCount() > 0) in.RootPages = PagesOf(*root);
    if (focus && focus != root) {
        in.FocusPath = focus->GetPathBelowRoot();
        if (focus->PageCount() > 0) in.FocusPages = PagesOf(*focus);
    }
    in.Volume = keys_.VolumeCell;
    in.Speed = keys_.SpeedCell;
    in.Paused = SimMainF && SimMainF->Paused;
    in.DrawingToolsOn = DrawingToolsOn;
    TBoardEngineLink& engine = view_.Engine();
    in.ViewImageWidth = engine.ViewWidth();
    // The zoom width is filled in only while zoomed; otherwise it keeps its initial value.
    if (engine.IsZoomed()) in.ZoomWidth = engine.ViewRect().Width();
    const TCaptionTexts texts = BuildCaptionTexts(in);
    if (applicationTitle_ != texts.Title) applicationTitle_ = texts.Title;
    setWindowTitle(QString::fromStdString(texts.Caption));
}

// Takes ownership of the pointer once it passes the checks. The current board is refused because
// it already has an owner, and a part with a parent because it belongs to another tree. A refused
// pointer stays with the caller.
void TMainForRunF::SetCurrentBoard(TObj* board) {
    if (!board || board == BoardRoot() || board->Parent) return;
    SetCurrentBoard(std::unique_ptr<TObj>(board), false);
}

// Swaps the board in a fixed order: selection, undo history and run end first, the new board is
// attached and its run begun, and only then is the old one destroyed. A null root changes nothing.
// With restoreWindow false the window keeps its place.
void TMainForRunF::SetCurrentBoard(std::unique_ptr<TObj> root, bool restoreWindow) {
    if (!root) return;
    if (!IsImageKind(root->Kind)) root->ChangeKind(KindImage, nullptr);
    SimMainServices().SelectRunObject(nullptr);
    ChangeHub().ClearUndoHistory();
    // The old board's run ends without closing the window; its timer stops and the message pump
    // stays held until the new board runs.
    bool pumpHeld = false;
    if (SimMainF) {
        SimMainF->RequestStop();
        // Remembers whether an engine was running at the swap; only then is the message pump
        // resumed at the end.
        pumpHeld = SimMainF->EngineRunning;
        SimMainF->ResetRun(false, true);
    }
    BoardRunning = 0;

    // The old board is kept alive here because editors, display and pointer still refer to it
    // until they are told to forget it.
    std::unique_ptr<TObj> old = std::move(view_.BoardRoot);
    // Taken before the move below, which leaves root empty.
    TObj& board = *root;
    view_.SetBoard(std::move(root));
    presentationOpened_ = false;
    // A board without a file, or whose file failed, has no path.
    DocumentPath = board.PFile && !board.PFile->Failed() ? board.PFile->CurrentPath : std::string();
    PartsToDrawData(board, board);
    FormResize();
    view_.Engine().AttachBoard(&board);
    view_.Engine().SetWindowSize(board.Width, board.Height);
    if (SimMainF) SimMainF->BeginRun(board);
    // The peers of the old board are not the new board's: a serving board serves the new one.
    if (NetF) {
        NetF->BoardChanged(&board);
        NetF->ForgetEntryPages();
    } else
        NetServices().CloseConnections();
    // The page list's thumbnails show the old board's pages.
    PageListWindow().ClearThumbnails();
    if (restoreWindow && Bordered()) {
        // Placed anew for the new board, as the framed window is laid out.
        showNormal();
        // DefaultWindowBounds prefers kept bounds that are still on the work area; with none kept
        // it centres the window by the new board's size.
        view_.Engine().ClearWindowRect();
        PlaceFrame(DefaultWindowBounds());
    }
    if (old) {
        // Has to precede the reset below, as these calls still use the old board's address.
        ForgetPartInEditors(*old, nullptr);
        view_.Display.ForgetPart(old.get());
        pointer_.ForgetPart(old.get());
    }
    old.reset();
    if (pumpHeld) ResumeMessagePump();
    RebuildCaption();
    // The board as opened is what its file holds.
    MarkBoardSaved();
}

// Does nothing without a board or when the root is not of an image kind.
void TMainForRunF::ClearBoardPageForReplace() {
    TObj* root = BoardRoot();
    if (root && IsImageKind(root->Kind)) ClearBoardBackground(*root);
}

}  // namespace tallisk
