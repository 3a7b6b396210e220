/*
 * Copies pictures between the program's Bitmap and 32-bit QImages one row at a time, so the two
 * sides need not pad their rows alike.
 */
#include "platform/qt/QtBitmap.h"

#include <cstring>

namespace tallisk::platform {

QImage ToQImage(const Bitmap& source) {
    // ConvertTo32 changes the bitmap it is called on, and the source is const, so a copy is
    // converted.
    Bitmap bitmap = source;
    bitmap.ConvertTo32();
    QImage image(bitmap.Width, bitmap.Height, QImage::Format_ARGB32);
    if (image.isNull()) return image;
    for (std::int32_t y = 0; y < bitmap.Height; ++y)
        std::memcpy(image.scanLine(y), bitmap.Row32(y), static_cast<std::size_t>(bitmap.Width) * 4);
    return image;
}

Bitmap FromQImage(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    Bitmap bitmap;
    if (!bitmap.Create(argb.width(), argb.height(), 32)) return bitmap;
    for (std::int32_t y = 0; y < bitmap.Height; ++y)
        std::memcpy(bitmap.Row32(y), argb.constScanLine(y), static_cast<std::size_t>(bitmap.Width) * 4);
    return bitmap;
}

}  // namespace tallisk::platform
