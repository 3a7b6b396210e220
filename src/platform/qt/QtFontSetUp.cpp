/*
 * Lists the font families and measures a short text, dropping both results: only the loading they
 * cause in Qt is wanted.
 */
#include "platform/qt/QtFontSetUp.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QString>

#include "platform/TextRaster.h"

namespace tallisk::platform {

void SetUpFonts() {
    QFontDatabase::families();
    QFont font;
    font.setFamilies({QString::fromLatin1(kDefaultJapaneseFont)});
    font.setPixelSize(1000);
    QFontMetricsF(font).horizontalAdvance(QStringLiteral("TEXT"));
}

}  // namespace tallisk::platform
