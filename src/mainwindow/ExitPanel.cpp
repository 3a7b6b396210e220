#include "mainwindow/ExitPanel.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include "files/Folders.h"
#include "mainwindow/MainWindowState.h"
#include "parts/Obj.h"
#include "platform/Clock.h"
#include "platform/Ui.h"
#include "recording/BoardRecordingRules.h"

namespace tallisk {

std::int32_t AskSaveBeforeExit() {
    platform::MessageBoxRequest request;
    request.kind = platform::MessageKind::Confirmation;
    request.title = "終了";
    request.buttons = {{"保存して、終了", 1}, {"保存なしで、終了", 0}};
    request.defaultResult = 1;
    request.escapeResult = -1;
    return platform::Ui().messageBoxes ? platform::Ui().messageBoxes->Show(request) : -1;
}

std::string AutoSavePath(const std::string& folder, const TObj* board) {
    // The folder for recordings as every other folder setting reads: relative to the program's
    // base folder, not to the executable.
    const TExportTime day = CurrentExportTime();
    const QString dir =
        QDir::cleanPath(QString::fromStdString(RecordingFolder(ResolveFolderPath(folder), true, day)));
    if (!QDir().mkpath(dir)) return {};
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(platform::CurrentClock().UnixMs(), Qt::LocalTime);
    const QString name = QString::fromStdString(board ? board->Name : std::string());
    const QString time = now.toString("M月d日hh時mm分ss秒");
    return (dir + "/" + name + " " + time + ".jpeg").toStdString();
}

}  // namespace tallisk
