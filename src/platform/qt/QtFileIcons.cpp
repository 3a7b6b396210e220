#include "platform/qt/QtFileIcons.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <cstring>

namespace tallisk::platform {
namespace {

constexpr std::int32_t kLargestIcon = 1024;

// The theme's icon for the file's type: folders as folders, files by the type their contents and
// name give, falling back to the type's generic icon.
QIcon ThemeIcon(const QFileInfo& info) {
    if (info.isDir()) return QIcon::fromTheme(QStringLiteral("folder"));
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull() && info.isExecutable())
        icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    return icon;
}

}  // namespace

bool QtFileIconService::IconOf(const std::string& path, std::int32_t size, Bitmap& icon) {
    if (path.empty() || size <= 0 || size > kLargestIcon || !QGuiApplication::instance()) return false;
    const QFileInfo info(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    if (!info.exists()) return false;
    QIcon found = ThemeIcon(info);
    // The style's icons need the widgets' application object.
    if (found.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        found = QFileIconProvider().icon(info);
    if (found.isNull()) return false;
    QImage image = found.pixmap(size, size).toImage();
    if (image.isNull()) return false;
    if (image.width() != size || image.height() != size)
        image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (!icon.Create(size, size, 32)) return false;
    for (std::int32_t row = 0; row < size; ++row)
        std::memcpy(icon.Row32(row), image.constScanLine(row), static_cast<std::size_t>(size) * 4);
    return true;
}

}  // namespace tallisk::platform
