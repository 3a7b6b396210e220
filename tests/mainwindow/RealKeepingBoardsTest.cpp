// The real program under its own X server: a teacher's changed board is never lost unasked, however
// the program is told to end, and a failed save keeps both the board on the screen and the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>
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

// A desktop that logs out asks the program to end with SIGTERM.  The program asks as its window's
// close does; each answer does what it says, and before an answer nothing has ended.
TEST_F(RealKeepingBoardsTest, AskedToEndFromOutsideTheProgramAsksWhetherToSaveTheChangedBoard) {
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    const QByteArray before = Bytes(path);
    ASSERT_FALSE(before.isEmpty());
    struct Case {
        const char* answer;  // the key pressed in the question
        bool saved;          // whether the stroke is in the file afterwards
    };
    for (const Case c : {Case{"Return", true}, Case{"Tab Return", false}}) {
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
        {
            QFile file(QString::fromStdString(path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(before), before.size());
        }
        test::ProgramWindow shown;
        ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
        const QString id = QString::fromStdString(shown.window);
        ASSERT_TRUE(Drag(id, shown.width / 5, shown.width * 3 / 5, shown.height / 4));
        QThread::msleep(300);

        ::kill(static_cast<pid_t>(shown.program.processId()), SIGTERM);
        const std::string question = AwaitWindow("^終了$", 10000);
        ASSERT_FALSE(question.empty())
            << "the program ended on SIGTERM without asking about the changed board";
        EXPECT_EQ(shown.program.state(), QProcess::Running);
        // Asked again while the question is open (a desktop that repeats its request): still the
        // one question, and its answer ends the program.
        ::kill(static_cast<pid_t>(shown.program.processId()), SIGTERM);
        QThread::msleep(500);
        const auto questions = Xdotool({"search", "--onlyvisible", "--name", "^終了$"});
        ASSERT_TRUE(questions.has_value());
        EXPECT_EQ(std::count(questions->begin(), questions->end(), '\n'), 1) << "a second question was stacked";
        QStringList keys = {"windowfocus", "--sync", QString::fromStdString(question), "key"};
        keys << QString(c.answer).split(' ');
        ASSERT_TRUE(Xdotool(keys).has_value());
        ASSERT_TRUE(shown.program.waitForFinished(15000)) << "the answer did not end the program";
        EXPECT_EQ(shown.program.exitCode(), 0);

        if (c.saved) {
            EXPECT_GT(SavedInk(path, shown), 0) << "saving at the end did not keep the stroke";
        } else {
            EXPECT_EQ(Bytes(path), before) << "ending without saving changed the file";
        }
    }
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
