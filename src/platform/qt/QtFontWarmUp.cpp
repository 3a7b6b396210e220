#include "platform/qt/QtFontWarmUp.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QString>
#include <system_error>

#include "platform/TextRaster.h"

namespace tallisk::platform {

namespace {

void SetUpFonts() {
    QFontDatabase::families();
    QFont font;
    font.setFamilies({QString::fromLatin1(kDefaultJapaneseFont)});
    font.setPixelSize(1000);
    QFontMetricsF(font).horizontalAdvance(QStringLiteral("TEXT"));
}

}  // namespace

FontWarmUp::FontWarmUp() {
    try {
        thread_ = std::thread(SetUpFonts);
    } catch (const std::system_error&) {
        // No thread to spare: the fonts are set up where they are first used, as they always were.
    }
}

FontWarmUp::~FontWarmUp() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace tallisk::platform
