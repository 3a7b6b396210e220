/*
 * Moves a ClipboardData to and from the system clipboard as one QMimeData object. Put fills in a
 * type only for the parts that hold something, and Take reads each part back on its own, so a
 * missing one stays as it was in a fresh ClipboardData. Pictures leave as opaque PNG and come back
 * through ReadPicture, which tries the offered formats in turn.
 */
#include "platform/qt/QtClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

namespace tallisk::platform {

namespace {

// Row32 is read without converting first, so the bitmap must already be 32-bit. A pixel 0x00112233
// leaves as 0xFF112233.
QImage ToQImage(const Bitmap& bitmap) {
    QImage image(bitmap.Width, bitmap.Height, QImage::Format_RGB32);
    for (std::int32_t y = 0; y < bitmap.Height; ++y) {
        const std::uint32_t* row = bitmap.Row32(y);
        auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        // The copy is opaque: nothing of it hides in the alpha bytes.
        for (std::int32_t x = 0; x < bitmap.Width; ++x) out[x] = row[x] | 0xFF000000u;
    }
    return image;
}

bool ToBitmap(const QImage& source, Bitmap& bitmap) {
    if (source.isNull()) return false;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    if (!bitmap.Create(image.width(), image.height(), 32)) return false;
    for (std::int32_t y = 0; y < bitmap.Height; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::copy(in, in + bitmap.Width, bitmap.Row32(y));
    }
    return true;
}

// A picture format the clipboard offers, decoded only when its size stays within the limit.
bool ReadPicture(const QMimeData& mime, Bitmap& bitmap) {
    // The first format that passes the limits and decodes wins; one that fails only moves the
    // search on to the next.
    for (const QString& format : mime.formats()) {
        if (!format.startsWith("image/")) continue;
        QByteArray bytes = mime.data(format);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Comes from the picture's header. A format that can't tell its size before decoding gives
        // an invalid one and is skipped too.
        const QSize size = reader.size();
        // The size is checked before anything is decoded.
        if (!size.isValid() || size.width() > kClipboardImageSideLimit ||
            size.height() > kClipboardImageSideLimit ||
            std::int64_t{size.width()} * size.height() > kClipboardImagePixelLimit)
            continue;
        QImage image;
        if (reader.read(&image) && ToBitmap(image, bitmap)) return true;
    }
    return false;
}

}  // namespace

bool QtClipboard::Put(const ClipboardData& data) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    auto* mime = new QMimeData;  // the clipboard takes it
    if (data.Image.Width > 0 && data.Image.Height > 0) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ToQImage(data.Image).save(&buffer, "PNG");
        mime->setData("image/png", png);
    }
    if (!data.Marker.empty()) mime->setData(kClipMimeType, QByteArray::fromStdString(data.Marker));
    // Plain text is the type other programs ask for: the window system's text targets come from it.
    if (!data.Text.empty()) mime->setText(QString::fromStdString(data.Text));
    // This replaces the whole clipboard content, so every type has to be in the one object by now.
    clipboard->setMimeData(mime);
    return true;
}

ClipboardData QtClipboard::Take() {
    ClipboardData data;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!mime) return data;
    // Every local file is kept in order, but only the first web address: a file and two web
    // addresses give one entry in LocalFiles and one Url. Other schemes are dropped.
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            data.LocalFiles.push_back(url.toLocalFile().toStdString());
        else if ((url.scheme() == "http" || url.scheme() == "https") && data.Url.empty())
            data.Url = url.toString().toStdString();
    }
    if (mime->hasFormat(kClipMimeType)) data.Marker = mime->data(kClipMimeType).toStdString();
    // The result is not needed: without a readable picture the other parts are still worth
    // pasting.
    ReadPicture(*mime, data.Image);
    if (mime->hasText()) data.Text = mime->text().toStdString();
    return data;
}

// Looks only at the types on offer and decodes nothing, so it can say yes to a picture that Take
// then skips for its size.
bool QtClipboard::HasPasteable() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    return mime && (mime->hasUrls() || mime->hasImage() || mime->hasText() || mime->hasFormat(kClipMimeType));
}

}  // namespace tallisk::platform
