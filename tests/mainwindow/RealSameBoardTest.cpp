// The real program under its own X server, started again while its first copy has the lesson open:
// a second copy started without a document starts on a new board without a word, and one started on
// the lesson says once that the file is in use and leaves it alone.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <string>

#include "RealWindowEnv.h"
#include "ScopedEnv.h"
#include "common/CommandLine.h"

namespace tallisk {
namespace real_same_board_test {

using test::ProgramStop;
using RealSameBoardTest = test::RealWindowTest;

constexpr const char* kInUseBox = "^情報$";
// How long a box that should not come is waited for.
constexpr int kNoBoxWaitMs = 4000;

TEST_F(RealSameBoardTest, ASecondCopyLeavesTheBoardTheFirstHasOpen) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string lesson = MakeBoard(640, 480);
    {
        // The lesson is the board saved last, which a copy started without a document opens.
        const test::ScopedEnv config("XDG_CONFIG_HOME", (env_.Folder() + "/config").c_str());
        StoreLastSaveFileName(lesson);
    }
    const qint64 savedAt = QFileInfo(QString::fromStdString(lesson)).lastModified().toMSecsSinceEpoch();
    test::ProgramWindow first;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(first, lesson));

    {
        QProcess second;
        ProgramStop stop{second};
        ASSERT_NO_FATAL_FAILURE(StartProgram(second, {}));
        std::string window;
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(window, x, y, width, height, "^ﾌｧｲﾙ名なし \\("));
        EXPECT_TRUE(AwaitWindow(kInUseBox, kNoBoxWaitMs).empty())
            << "a copy started without a document says the lesson is in use";
    }
    {
        QProcess third;
        ProgramStop stop{third};
        ASSERT_NO_FATAL_FAILURE(StartProgram(third, {QString::fromStdString(lesson)}));
        const std::string box = AwaitWindow(kInUseBox, 15000);
        ASSERT_FALSE(box.empty()) << "a copy started on the lesson does not say it is in use";
        ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
        std::string window;
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(window, x, y, width, height, "^ﾌｧｲﾙ名なし \\("));
        ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-same-board.png"));
        EXPECT_TRUE(AwaitWindow(kInUseBox, kNoBoxWaitMs).empty()) << "the lesson is said to be in use twice";
    }
    EXPECT_EQ(first.program.state(), QProcess::Running);
    EXPECT_EQ(QFileInfo(QString::fromStdString(lesson)).lastModified().toMSecsSinceEpoch(), savedAt)
        << "the lesson was written by another copy";
}

}  // namespace real_same_board_test
}  // namespace tallisk
