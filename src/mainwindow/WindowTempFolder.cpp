/*
 * Opens a private temporary folder for the window and clears old files out of it. The first
 * function returns the path, or an empty string on failure, which callers must check before
 * passing it to the second.
 */
#include "mainwindow/WindowTempFolder.h"

#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace tallisk {

std::string OpenWindowTempFolder(const std::string& base, const std::string& name) {
    if (base.empty()) return {};
    const QString path = QString::fromStdString(base + "/" + name);
    QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so the link test keeps mkdir away
    // from it.
    if (!info.exists() && !info.isSymLink()) {
        if (!QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) return {};
        // QFileInfo caches what it read before the folder was made.
        info.refresh();
    }
    // A shared temporary path: take only a real folder that this user owns.
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid()) return {};
    return path.toStdString();
}

void DeleteStaleTempFiles(const std::string& folder, std::int64_t nowSeconds) {
    constexpr std::int64_t kDay = 24 * 60 * 60;
    QDir dir(QString::fromStdString(folder));
    const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : entries) {
        const std::int64_t age = nowSeconds - file.lastModified().toSecsSinceEpoch();
        if (age >= kDay || age <= -kDay) dir.remove(file.fileName());
    }
}

}  // namespace tallisk
