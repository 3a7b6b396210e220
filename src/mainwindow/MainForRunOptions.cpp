// The main window's reading of the open board's options and its caption.
#include <QCoreApplication>
#include <QDateTime>

#include "common/Colors.h"
#include "common/Globals.h"
#include "container/PFile.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/WindowTempFolder.h"
#include "parts/Obj.h"
#include "platform/Files.h"

namespace tallisk {
namespace {

TCaptionPages PagesOf(const TObj& part) {
    return {part.PagePos, part.CurPage, part.GetNextPage(), part.PageCount()};
}

}  // namespace

void TMainForRunF::InitTempFolderAndPalette() {
    ProgramFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    for (int i = 0; i < 256; ++i) palette_[i] = SwapRedBlue(FixedPaletteColor(i));
    TempFolder = OpenWindowTempFolder(platform::SystemTempFolder(), "Tallisk");
    if (!TempFolder.empty()) DeleteStaleTempFiles(TempFolder, QDateTime::currentSecsSinceEpoch());
}

void TMainForRunF::ApplyBoardOptions() {
    TObj* root = BoardRoot();
    if (!root || !root->PFile) return;
    const TPFileHeader& header = root->PFile->Header;
    options_ = DecodeBoardOptions(header.BoardOptions(), header.SaveOptions());
    FastDraw = options_.FastImageDrawing;
    fileDrop_ = !options_.NoDrop;
    setAcceptDrops(fileDrop_);
    editorFontSize_ = EditorFontSizeFromHeader(static_cast<std::int8_t>(header.EditorFontSize()));
    ConfirmQuit = options_.ConfirmQuit;
    view_.OverlayMode = options_.OverlayMode;
}

void TMainForRunF::RebuildCaption() {
    TObj* root = BoardRoot();
    if (!root) return;
    view_.CaptionDirty = false;
    TCaptionInputs in;
    in.DocumentPath = DocumentPath;
    in.OpenMenuShown = view_.OpenMenuShown;
    if (root->PageCount() > 0) in.RootPages = PagesOf(*root);
    const TCaptionTexts texts = BuildCaptionTexts(in);
    if (applicationTitle_ != texts.Title) applicationTitle_ = texts.Title;
    setWindowTitle(QString::fromStdString(texts.Caption));
}

}  // namespace tallisk
