/*
 * Hands the open board, its path and the attachment folder to the mail sending code, with
 * callbacks through which that code can move the main window or take it out of full screen.
 */
#include "mainwindow/MailLink.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "common/Globals.h"
#include "dialogs/MailSend.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/WindowModes.h"

namespace tallisk {

void TMailLink::SendByMail() {
    if (!MainForRunF) return;
    TMailContext context;
    context.Board = MainForRunF->BoardRoot();
    context.DocumentPath = DocumentPath;
    context.MailFolder = BaseFolder + "/" + MailFolderName;
    context.LeaveFullScreen = [] {
        if (MainForRunF && MainForRunF->WindowMode() == kWindowFullScreen) MainForRunF->SetWindowMode(0);
    };
    if (MainForRunF->OverlayModeOn())
        context.MoveMainBy = [](std::int32_t dx) { MainForRunF->move(MainForRunF->pos() + QPoint(dx, 0)); };
    // The qualifier is needed: inside this method the bare name finds the member, which takes no
    // argument.
    tallisk::SendByMail(context);
}

void DeleteOldMailFiles(const std::string& folder, std::int64_t nowUnixMs) {
    constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
    QDir dir(QString::fromStdString(folder));
    if (!dir.exists()) return;
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const std::int64_t age = nowUnixMs - file.lastModified().toMSecsSinceEpoch();
        // A stamp 25 hours ahead gives an age of -90000000 ms, below -86400000, so that file goes
        // too.
        if (age >= kDayMs || age <= -kDayMs) QFile::remove(file.absoluteFilePath());
    }
}

}  // namespace tallisk
