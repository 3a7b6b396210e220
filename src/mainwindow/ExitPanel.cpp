#include "mainwindow/ExitPanel.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include "files/FilePaths.h"
#include "files/Folders.h"
#include "mainwindow/MainWindowState.h"
#include "parts/Obj.h"
#include "platform/Clock.h"
#include "recording/BoardRecordingRules.h"

namespace tallisk {

std::string AutoSavePath(const std::string& folder, const TObj* board, const std::string& documentPath) {
    // The folder for recordings as every other folder setting reads: relative to the program's
    // base folder, not to the executable.
    const TExportTime day = CurrentExportTime();
    const QString dir =
        QDir::cleanPath(QString::fromStdString(RecordingFolder(ResolveFolderPath(folder), true, day)));
    if (!QDir().mkpath(dir)) return {};
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(platform::CurrentClock().UnixMs(), Qt::LocalTime);
    const QString name =
        QString::fromStdString(DocumentNameOf(board ? board->Name : std::string(), documentPath));
    const QString time = now.toString("M月d日hh時mm分ss秒");
    return (dir + "/" + name + " " + time + ".jpeg").toStdString();
}

}  // namespace tallisk
