#include "mainwindow/ExitPanel.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include "mainwindow/MainWindowState.h"
#include "parts/Obj.h"
#include "platform/Clock.h"
#include "platform/Ui.h"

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
    QString base = QString::fromStdString(folder);
    if (base.isEmpty()) {
        base = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    } else if (base.startsWith("./") || base.startsWith(".\\") || base.startsWith("../") ||
               base.startsWith("..\\")) {
        base = QString::fromStdString(ProgramFolder) + base;
    }
    base.replace('\\', '/');
    static const char* const kWeekdays[] = {"月", "火", "水", "木", "金", "土", "日"};
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(platform::CurrentClock().UnixMs(), Qt::LocalTime);
    const QDate date = now.date();
    const QString day =
        date.toString("yyyy年MM月dd日") + "(" + QString::fromUtf8(kWeekdays[date.dayOfWeek() - 1]) + ")";
    const QString dir = QDir::cleanPath(base + "/" + day);
    if (!QDir().mkpath(dir)) return {};
    const QString name = QString::fromStdString(board ? board->Name : std::string());
    const QString time = now.toString("M月d日hh時mm分ss秒");
    return (dir + "/" + name + " " + time + ".jpeg").toStdString();
}

}  // namespace tallisk
