// The main window's reading of the open board's options and its caption.
#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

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

QFont MaskFont(std::int32_t pixelHeight) {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAexGothic")});
    font.setPixelSize(std::max(pixelHeight, 1));
    // Pure black pixels only: the reduction counts colour 0.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

}  // namespace

std::vector<std::uint32_t> RenderTextMask(const std::string& text, std::int32_t height, std::int32_t& width,
                                          std::int32_t& maskHeight) {
    const QString line = QString::fromStdString(text);
    const QFontMetrics metrics(MaskFont(height));
    width = std::max(metrics.horizontalAdvance(line), 1);
    maskHeight = std::max(metrics.height(), 1);
    QImage doubled(width * 2, maskHeight * 2, QImage::Format_RGB32);
    doubled.fill(Qt::white);
    {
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
