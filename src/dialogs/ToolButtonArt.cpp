// The 50 x 50 pictures of the tool buttons: the bar's own tools draw with the engine's glyphs, every
// command button with a face of its own that carries a short label.
#include <QFont>
#include <algorithm>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "board/QzExe.h"
#include "dialogs/ToolButtonActions.h"
#include "imaging/Image.h"
#include "platform/TextRaster.h"

namespace tallisk {
namespace {

constexpr std::int32_t kArtSide = 50;
// Marks the pixels of a glyph that GetButtonArt recolours: white for the arrow, black for the
// pens.
constexpr std::uint32_t kPureRed = 0xFF0000u;

// The engine's glyph code of the tools that have one; -1 for the others.
std::int32_t BuiltInGlyph(std::int32_t id) {
    switch (id) {
        case BtnRecord:
            return 102;
        case BtnDialog:
            // Zero is a real glyph code, so callers must test for >= 0 and not for nonzero.
            return 0;
        case BtnZoom:
            return 1;
        case BtnScissors:
            return 103;
        case BtnArrow:
            return 2;
        case BtnEraser:
            return 3;
        case BtnPrevPage:
            return 7;
        case BtnNextPage:
            return 8;
        case BtnUndo:
            return 100;
        case BtnRedo:
            return 101;
        default:
            return id >= BtnPen0 && id <= BtnPen4 ? 5 : -1;
    }
}

// The comparison ignores the alpha byte, but the replacement overwrites the whole pixel, alpha
// included. Only exact red matches; a blended edge such as 0xFE0000 keeps its colour.
void ReplacePureRed(TImg& art, std::uint32_t by) {
    for (std::int32_t y = 0; y < art.Height; ++y)
        for (std::int32_t x = 0; x < art.Width; ++x)
            if ((art.Row(y)[x] & 0xFFFFFFu) == kPureRed) art.Row(y)[x] = by;
}

// Copies a fixed 50 pixels for each of 50 rows, so both images must be at least that large;
// GetButtonArt shapes the target before it calls the painters.
void CopyInto(const QImage& picture, TImg& art) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (std::int32_t y = 0; y < kArtSide; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(argb.constScanLine(y));
        std::copy_n(row, kArtSide, art.Row(y));
    }
}

QFont LabelFont(std::int32_t pixels) {
    QFont font(QString::fromLatin1(platform::kDefaultJapaneseFont));
    // A pixel size keeps the text in proportion to the fixed 50-pixel square whatever the screen's
    // resolution; a point size would vary with it.
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// A black "0" on a transparent ground: the page-number button shows the page it is on.
void PageNumberArt(TImg& art) {
    QImage picture(kArtSide, kArtSide, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(LabelFont(45));
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, kArtSide, kArtSide), Qt::AlignCenter, QStringLiteral("0"));
    painter.end();
    CopyInto(picture, art);
}

// A rounded face with the label centred on it.
void CommandArt(std::int32_t id, TImg& art) {
    QImage picture(kArtSide, kArtSide, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath face;
    // The outline is 2 pixels wide and centred on this edge, so it covers 2.5 to 47.5 and stays
    // inside the square.
    face.addRoundedRect(QRectF(3.5, 3.5, 43, 43), 8, 8);
    painter.fillPath(face, QColor(0xF4, 0xF6, 0xFA));
    painter.setPen(QPen(QColor(0x3A, 0x5A, 0x8C), 2));
    painter.drawPath(face);
    const QString label = QString::fromStdString(ButtonArtLabel(id));
    // Indexed by label length, with longer labels sharing the last entry: "設定" has 2 characters
    // and gets 17 pixels, "Undo" has 4 and gets 11.
    static constexpr std::int32_t kPixelsByLength[] = {26, 26, 17, 13, 11};
    painter.setFont(LabelFont(kPixelsByLength[std::min<qsizetype>(label.size(), 4)]));
    painter.setPen(QColor(0x1E, 0x32, 0x5A));
    painter.drawText(QRect(3, 3, 44, 44), Qt::AlignCenter, label);
    painter.end();
    CopyInto(picture, art);
}

}  // namespace

std::string TToolButtonActions::GetButtonArt(std::int32_t id, TImg& art) {
    if (art.Width != kArtSide || art.Height != kArtSide || !art.HasBuffer()) art.Reshape({0, 0, kArtSide, kArtSide});
    // A reused buffer still holds the previous picture, so it is cleared to transparent before
    // anything is drawn.
    art.Fill(0);
    if (const std::int32_t glyph = BuiltInGlyph(id); glyph >= 0) {
        // Without an engine the picture stays transparent, yet the caption is still returned.
        if (QzExeDM) QzExeDM->PaintButtonGlyph(glyph, art);
        if (id == BtnArrow) ReplacePureRed(art, 0xFFFFFFFFu);
        if (id >= BtnPen0 && id <= BtnPen4) ReplacePureRed(art, 0xFF000000u);
    } else if (id == BtnPageNumber) {
        PageNumberArt(art);
    } else if (id >= 0 && id < kToolButtonIdCount) {
        CommandArt(id, art);
    }
    return ButtonCaption(id);
}

}  // namespace tallisk
