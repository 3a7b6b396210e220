// The program asked to end from outside: SIGTERM and SIGHUP (a desktop logging out, a shutdown, a
// service manager) and the X session's save request.  Nobody is there to answer a question, and
// whoever asked kills the program soon after, so it does not ask: a changed board is kept as a
// copy where boards saved at exit without a name go (the dated folder under the recordings folder),
// never over the board's own file, the program ends within two seconds whatever it meets, and the
// next start tells where the copy is.
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "common/MsgBox.h"
#include "mainwindow/ExitPanel.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/StartupChoice.h"
#include "parts/Obj.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// Past this the program is ended without waiting for what its closing still does.
constexpr auto kEndWithin = std::chrono::milliseconds(1800);
// Beside the settings in the program's folder: the path of the copy kept at the last such end.
constexpr const char* kKeptNote = "/設定/終了時に保存したボード.txt";

}  // namespace

std::string TMainForRunF::KeepChangedBoard() {
    if (!DrawingToolsOn || RuntimeOnlyBoard || StandaloneProgramMode || !LinkEditName.empty() ||
        !BoardRoot() || !BoardModified())
        return {};
    const std::string path = AutoSavePath(view_.Engine().RecordingFolder(), BoardRoot(), DocumentPath);
    if (path.empty()) return {};
    // The copy is a save under another name: the board's own file stays its file, and the board
    // still counts as changed for it.
    const std::string own = DocumentPath;
    const std::uint64_t saved = savedChanges_;
    DocumentPath = path;
    const std::string written = SaveBoard();
    DocumentPath = own;
    savedChanges_ = saved;
    if (written.empty()) return {};
    QFile note(QString::fromStdString(DocumentsFolder + kKeptNote));
    if (note.open(QIODevice::WriteOnly | QIODevice::Truncate)) note.write(QByteArray::fromStdString(written));
    return written;
}

void TMainForRunF::EndOnRequest() {
    if (endRequested_) return;
    endRequested_ = true;
    // Whatever the closing meets (a question of a step already under way, peers slow to let go),
    // the program is gone before whoever asked loses patience.
    std::thread([] {
        std::this_thread::sleep_for(kEndWithin);
        std::_Exit(EXIT_FAILURE);
    }).detach();
    KeepChangedBoard();
    EndSession();
    close();
    // Open questions and dialogs end with the program's loop.
    QCoreApplication::exit(0);
}

void TMainForRunF::TellKeptBoard() {
    QFile note(QString::fromStdString(DocumentsFolder + kKeptNote));
    if (!note.open(QIODevice::ReadOnly)) return;
    const std::string path = note.readAll().toStdString();
    note.close();
    note.remove();
    if (path.empty()) return;
    QTimer::singleShot(0, this, [path] {
        ShowInfoBox("前回、終了を求められたときに変更されていたボードを、次の場所に保存しました。\n" + path);
    });
}

}  // namespace tallisk
