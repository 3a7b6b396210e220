#include "mainwindow/MailLink.h"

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
    tallisk::SendByMail(context);
}

}  // namespace tallisk
