// The real program under its own X server: a teacher's changed board is never lost, however the
// program is told to end, and a failed save keeps both the board on the screen and the file.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <string>

#include "RealWindowEnv.h"
#include "board/LayerPixel.h"
#include "board/LayerStream.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_keeping_boards_test {

using test::InkAlong;
using test::ReadSavedLayer;

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

QByteArray Bytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RealKeepingBoardsTest : public test::RealWindowTest {
protected:
    // The ink of the saved board along the row a stroke across the upper part of the window drew.
    std::int32_t SavedInk(const std::string& path, const test::ProgramWindow& shown) {
        LayerBuffer layer;
        std::int32_t width = 0, height = 0;
        ReadSavedLayer(path, layer, width, height);
        if (!layer || width <= 0 || height <= 0) return -1;
        const std::int32_t row = (shown.height / 4) * height / shown.height;
        return InkAlong(layer, width, (shown.width / 5 + 10) * width / shown.width,
                        (shown.width * 3 / 5 - 10) * width / shown.width, row);
    }
};

// A desktop that logs out or a shutdown asks the program to end with SIGTERM (the end of the
// session or terminal it ran in with SIGHUP), and kills it soon after.  Nobody is there to answer:
// the program ends within two seconds, a changed board kept as a copy in the dated folder under
// the recordings folder, the teacher's own file untouched, and the next start says where the copy is.
TEST_F(RealKeepingBoardsTest, AskedToEndFromOutsideTheProgramEndsAtOnceKeepingTheChangedBoardBesideItsFile) {
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    const QByteArray before = Bytes(path);
    ASSERT_FALSE(before.isEmpty());
    const QString kept = QString::fromStdString(env_.Folder() + "/documents/Tallisk/記録");
    const auto copies = [&] {
        QStringList found;
        QDirIterator it(kept, {"*.jpeg"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) found << it.next();
        return found;
    };
    // The start after an end on request says where the copy went, once; its box is answered.
    QString told;
    const auto start = [&](test::ProgramWindow& shown) {
        ASSERT_NO_FATAL_FAILURE(StartProgram(shown.program, {QString::fromStdString(path)}));
        if (!told.isEmpty()) {
            const std::string box = AwaitWindow("^情報$", 15000);
            ASSERT_FALSE(box.empty()) << "the start did not say where the changed board went";
            KeepScreenshot("kept-board-told.png");
            ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
        }
        ASSERT_NO_FATAL_FAILURE(
            AwaitProgramWindow(shown.window, shown.x, shown.y, shown.width, shown.height));
        TImg screen(1, 1);
        ASSERT_TRUE(AwaitButtons(screen, shown.x, shown.y, shown.width, shown.height));
    };
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
        test::ProgramWindow shown;
        ASSERT_NO_FATAL_FAILURE(start(shown));
        QDir(kept).removeRecursively();
        ASSERT_TRUE(Drag(QString::fromStdString(shown.window), shown.width / 5, shown.width * 3 / 5,
                         shown.height / 4));
        QThread::msleep(300);

        QElapsedTimer clock;
        clock.start();
        ::kill(static_cast<pid_t>(shown.program.processId()), signal);
        ASSERT_TRUE(shown.program.waitForFinished(2000)) << "still running 2 s after the signal";
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(Bytes(path), before) << "the teacher's file was written without asking";
        const QStringList found = copies();
        ASSERT_EQ(found.size(), 1) << "no copy of the changed board was kept";
        EXPECT_TRUE(
            found[0].contains(QRegularExpression("/記録/[0-9]{4}年[0-9]{2}月[0-9]{2}日\\(.\\)/lesson ")))
            << found[0].toStdString();
        EXPECT_GT(SavedInk(found[0].toStdString(), shown), 0) << "the kept copy lacks the stroke";
        told = found[0];
    }

    // A board left unchanged ends at once and keeps nothing; the next start tells nothing more.
    test::ProgramWindow unchanged;
    ASSERT_NO_FATAL_FAILURE(start(unchanged));
    ::kill(static_cast<pid_t>(unchanged.program.processId()), SIGTERM);
    ASSERT_TRUE(unchanged.program.waitForFinished(2000));
    EXPECT_EQ(copies(), QStringList{told});
    test::ProgramWindow last;
    told.clear();
    ASSERT_NO_FATAL_FAILURE(start(last));
    EXPECT_TRUE(AwaitWindow("^情報$", 500).empty());
}

// Under a window manager, the window's close box asks in the exit panel with its cancel, as the
// command panel's exit does: cancelling keeps the program running and the board file as it was.
TEST_F(RealKeepingBoardsTest, TheCloseBoxAsksWithACancelThatKeepsTheBoard) {
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    const QByteArray before = Bytes(path);
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    ASSERT_TRUE(
        Drag(QString::fromStdString(shown.window), shown.width / 5, shown.width * 3 / 5, shown.height / 4));
    QThread::msleep(300);
    // With the pointer at the screen's top the question keeps its title bar on the screen.
    ASSERT_TRUE(Xdotool({"mousemove", QString::number(shown.x + shown.width / 2), "0"}));
    ASSERT_TRUE(test::RequestWindowClose(x_.Display(), std::stoull(shown.window)));
    const std::string question = AwaitWindow("^終了$", 10000);
    ASSERT_FALSE(question.empty()) << "the close box did not ask";
    const auto geometry = Xdotool({"getwindowgeometry", "--shell", QString::fromStdString(question)});
    ASSERT_TRUE(geometry.has_value());
    int qx = 0, qy = 0;
    std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d", &qx, &qy);
    // Its client area lies below the 8-pixel margin and a title bar.
    EXPECT_GE(qy, 8 + 8) << "the question's title bar lies above the screen";
    // 保存して、終了 has the focus; two Tabs reach キャンセル.
    ASSERT_TRUE(
        Xdotool({"windowfocus", "--sync", QString::fromStdString(question), "key", "Tab", "Tab", "space"}));
    ASSERT_TRUE(AwaitClosed("^終了$", 5000)) << "the question stayed";
    QThread::msleep(500);
    EXPECT_EQ(shown.program.state(), QProcess::Running) << "cancelling ended the program";
    EXPECT_EQ(Bytes(path), before) << "cancelling wrote the board";
    // The next close asks again, and saving ends the program with the stroke kept.
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
    EXPECT_GT(SavedInk(path, shown), 0);
}

// A board file cut short on the disk (a copy that stopped half-way, a full memory stick) still
// starts with its picture.  Named on the command line, it is reported, and the new board that
// opens instead is saved elsewhere: what is left of the board is never overwritten.
TEST_F(RealKeepingBoardsTest, ACutBoardIsReportedAndClosingSavingLeavesWhatIsLeftOfIt) {
    const QByteArray whole = Bytes(MakeBoard(kBoardWidth, kBoardHeight));
    const std::string path = env_.Folder() + "/cut.jpeg";
    const QByteArray cut = whole.left(whole.size() / 2);
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(cut), cut.size());
    }
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(StartProgram(shown.program, {QString::fromStdString(path)}));
    const std::string box = AwaitWindow("^エラー$", 15000);
    ASSERT_FALSE(box.empty()) << "the cut board was opened without a word";
    ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
    ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(shown.window, shown.x, shown.y, shown.width, shown.height));
    TImg screen(1, 1);
    ASSERT_TRUE(AwaitButtons(screen, shown.x, shown.y, shown.width, shown.height));
    ASSERT_TRUE(
        Drag(QString::fromStdString(shown.window), shown.width / 5, shown.width * 3 / 5, shown.height / 4));
    QThread::msleep(300);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
    EXPECT_EQ(Bytes(path), cut) << "saving at the end wrote over the cut board";
}

// The board's file is deleted while the lesson goes on (a tidy-up in the file browser).  Closing
// with a save puts the board, stroke and all, back at its path.
TEST_F(RealKeepingBoardsTest, ABoardWhoseFileWasDeletedWhileOpenIsSavedAtItsPathOnClosing) {
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
    test::SavedStroke stroke;
    ASSERT_NO_FATAL_FAILURE(StrokeAndSave(shown, path, stroke));
    EXPECT_GT(InkAlong(stroke.layer, stroke.width, stroke.x0, stroke.x1, stroke.row), 0)
        << "the saved board lacks the stroke";
}

}  // namespace real_keeping_boards_test
}  // namespace tallisk
