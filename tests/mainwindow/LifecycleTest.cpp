// Closing the window: with the drawing tools on the close is deferred to a save-and-close command
// that asks whether to save; the answers save, close without saving or keep the window.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <string>

#include "WindowTestEnv.h"
#include "common/Globals.h"
#include "mainwindow/ExitPanel.h"
#include "mainwindow/MailLink.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "platform/Ui.h"
#include "run/SimMain.h"

namespace tallisk {
namespace {

constexpr int kSaveAndExit = 1;
constexpr int kExitWithoutSaving = 0;
constexpr int kNoChoice = -1;

class LifecycleTest : public ::testing::Test {
protected:
    LifecycleTest() {
        DrawingToolsOn = true;
        RuntimeOnlyBoard = false;
        BoardRunning = 1;
        window_.resize(200, 100);
        auto board = test::WindowTestEnv::NewBoard(200, 100);
        board->Name = "lesson";
        window_.View().SetBoard(std::move(board));
        DocumentPath = env_.Folder() + "/lesson.jpeg";
    }
    ~LifecycleTest() override {
        window_.View().Closing = true;
        BoardRunning = 0;
        DrawingToolsOn = false;
        DocumentPath.clear();
    }
    // The user closes the window; the next update cycle runs what the close posted.
    bool CloseAndRunCycle() {
        const bool closedAtOnce = window_.FormCloseQuery();
        window_.RunUpdateCycle();
        return closedAtOnce;
    }

    test::WindowTestEnv env_;
    TMainForRunF window_;
};

TEST_F(LifecycleTest, SaveAndExitSavesTheBoardThenCloses) {
    env_.ui.boxes.Answer(kSaveAndExit);
    EXPECT_FALSE(CloseAndRunCycle()) << "the window closed before saving";
    ASSERT_EQ(env_.ui.boxes.Shown().size(), 1u);
    const platform::MessageBoxRequest& box = env_.ui.boxes.Shown()[0];
    EXPECT_EQ(box.title, "終了");
    ASSERT_EQ(box.buttons.size(), 2u);
    EXPECT_EQ(box.buttons[0].label, "保存して、終了");
    EXPECT_EQ(box.buttons[1].label, "保存なしで、終了");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(DocumentPath)));
    EXPECT_TRUE(window_.FormCloseQuery()) << "after saving, the close goes through";
    TObj reopened(DocumentPath);
    EXPECT_EQ(reopened.Width, 200);
}

TEST_F(LifecycleTest, ExitWithoutSavingWritesNothing) {
    env_.ui.boxes.Answer(kExitWithoutSaving);
    CloseAndRunCycle();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(DocumentPath)));
    EXPECT_TRUE(window_.FormCloseQuery());
}

TEST_F(LifecycleTest, NoChoiceKeepsTheWindowAndTheBoard) {
    env_.ui.boxes.Answer(kNoChoice);
    CloseAndRunCycle();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(DocumentPath)));
    EXPECT_NE(window_.BoardRoot(), nullptr);
    // The next close asks again.
    env_.ui.boxes.Answer(kNoChoice);
    EXPECT_FALSE(CloseAndRunCycle());
    EXPECT_EQ(env_.ui.boxes.Shown().size(), 2u);
}

TEST_F(LifecycleTest, WithoutDrawingToolsTheQuitConfirmationDecides) {
    DrawingToolsOn = false;
    window_.ConfirmQuit = true;
    env_.ui.boxes.Answer(platform::mrCancel);
    EXPECT_FALSE(window_.FormCloseQuery());
    ASSERT_EQ(env_.ui.boxes.Texts().size(), 1u);
    EXPECT_EQ(env_.ui.boxes.Texts()[0], "本当に、終了しますか？\r");
    env_.ui.boxes.Answer(platform::mrYes);
    EXPECT_TRUE(window_.FormCloseQuery());
    EXPECT_EQ(BoardRunning, 0);
}

// The run engine hears when the application goes to the background while a board runs, and when
// it comes back; before the first activation nothing is told.
TEST_F(LifecycleTest, TheRunEngineFollowsTheApplicationsActivation) {
    TSimMainF run;
    window_.AppDeactivate();
    EXPECT_TRUE(run.AppActive) << "told before the application was ever active";
    EXPECT_EQ(window_.Link().LinkMode, -1);
    window_.AppActivate();
    EXPECT_TRUE(window_.AppActive);
    EXPECT_EQ(window_.Link().LinkMode, 0);
    window_.AppDeactivate();
    EXPECT_FALSE(window_.AppActive);
    EXPECT_TRUE(window_.DeactivatedWhileRunning);
    EXPECT_FALSE(run.AppActive);
    window_.AppActivate();
    EXPECT_TRUE(run.AppActive);
    BoardRunning = 0;
    window_.AppDeactivate();
    EXPECT_TRUE(run.AppActive) << "told while no board runs";
}

// Closing clears the mail attachments folder of what lies a day or more away from now, either way.
TEST(MailFolder, FilesADayOrMoreFromNowGoAndTheRestStay) {
    test::WindowTestEnv env;
    const std::string folder = env.Folder() + "/メール送信用";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const QDateTime now = QDateTime::fromString("2026-03-10T12:00:00", Qt::ISODate);
    const struct {
        const char* name;
        qint64 hoursAgo;
        bool stays;
    } cases[] = {{"yesterday.jpeg", 23, true},
                 {"older.jpeg", 25, false},
                 {"day.jpeg", 24, false},
                 {"future.jpeg", -25, false},
                 {"soon.jpeg", -23, true}};
    for (const auto& c : cases) {
        QFile file(QString::fromStdString(folder + "/" + c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush();
        ASSERT_TRUE(file.setFileTime(now.addSecs(-c.hoursAgo * 3600), QFileDevice::FileModificationTime));
    }
    DeleteOldMailFiles(folder, now.toMSecsSinceEpoch());
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(folder + "/" + c.name)), c.stays) << c.name;
    DeleteOldMailFiles(env.Folder() + "/none", now.toMSecsSinceEpoch());
}

TEST(ExitPanel, ABoardSavedWithoutANameGoesToADatedFolder) {
    test::WindowTestEnv env;
    const char* kept = getenv("TZ");
    const std::string keptTz = kept ? kept : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // 2027-01-15 (a Friday) 09:05:07 UTC.
    env.ui.clock.Advance(1'800'003'907'000 - env.ui.clock.UnixMs());
    TObj board(nullptr, "授業", KindImage, 0);
    const std::string path = AutoSavePath(env.Folder() + "/記録", &board);
    if (kept) {
        setenv("TZ", keptTz.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    EXPECT_EQ(path, env.Folder() + "/記録/2027年01月15日(金)/授業 1月15日09時05分07秒.jpeg");
    EXPECT_TRUE(QDir(QString::fromStdString(env.Folder() + "/記録/2027年01月15日(金)")).exists());
}

// The folder setting as stored (".\記録") counts from the program's base folder, where the user's
// boards are, not from the executable's folder.
TEST(ExitPanel, ARelativeFolderCountsFromTheProgramsBaseFolder) {
    test::WindowTestEnv env;
    const std::string kept = BaseFolder;
    BaseFolder = env.Folder() + "/base/";
    TObj board(nullptr, "授業", KindImage, 0);
    const std::string path = AutoSavePath(".\\記録", &board);
    BaseFolder = kept;
    EXPECT_EQ(path.rfind(env.Folder() + "/base/記録/", 0), 0u) << path;
}

}  // namespace
}  // namespace tallisk
