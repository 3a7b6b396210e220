// Closing the window: with the drawing tools on the close is deferred to a save-and-close command
// that asks whether to save; the answers save, close without saving or keep the window.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <string>
#include <vector>

#include "WindowTestEnv.h"
#include "common/Globals.h"
#include "dialogs/QzExePanel2.h"
#include "mainwindow/ExitPanel.h"
#include "mainwindow/MailLink.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/ProgramStartup.h"
#include "platform/Ui.h"
#include "run/SimMain.h"

namespace tallisk {
namespace {

// The exit panel's buttons.
constexpr const char* kSaveAndExit = "SaveAndExitBtn";
constexpr const char* kExitWithoutSaving = "ExitBtn";
constexpr const char* kNoChoice = "CloseBtn";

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
    // The user presses `button` of the exit panel once it shows; what it showed is kept.
    void AnswerExitPanel(const char* button) {
        QTimer::singleShot(0, [this, button] {
            auto* panel = dynamic_cast<TQzExePanel2F*>(QApplication::activeModalWidget());
            ASSERT_NE(panel, nullptr) << "no exit panel shows";
            ++panelsShown_;
            panelTitle_ = panel->windowTitle().toStdString();
            for (const char* name : {kSaveAndExit, kExitWithoutSaving, kNoChoice}) {
                QAbstractButton* b = panel->Button(name);
                panelButtons_.push_back(b && b->isVisibleTo(panel) ? b->text().toStdString() : "");
            }
            panel->Button(button)->click();
        });
    }
    // The user closes the window; the next update cycle runs what the close posted.
    bool CloseAndRunCycle() {
        const bool closedAtOnce = window_.FormCloseQuery();
        window_.RunUpdateCycle();
        return closedAtOnce;
    }

    test::WindowTestEnv env_{test::TBlockCache::FromStartUp};
    TProgramStartup engines_;
    TMainForRunF window_;
    int panelsShown_ = 0;
    std::string panelTitle_;
    std::vector<std::string> panelButtons_;
};

// The window's close asks in the same exit panel as the command panel's 終了, with its cancel.
TEST_F(LifecycleTest, SaveAndExitSavesTheBoardThenCloses) {
    AnswerExitPanel(kSaveAndExit);
    EXPECT_FALSE(CloseAndRunCycle()) << "the window closed before saving";
    EXPECT_EQ(panelsShown_, 1);
    EXPECT_EQ(panelTitle_, "終了");
    EXPECT_EQ(panelButtons_, (std::vector<std::string>{"保存して、終了", "保存なしで、終了", "キャンセル"}));
    EXPECT_TRUE(env_.ui.boxes.Shown().empty()) << "a second question beside the panel";
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(DocumentPath)));
    EXPECT_TRUE(window_.FormCloseQuery()) << "after saving, the close goes through";
    TObj reopened(DocumentPath);
    EXPECT_EQ(reopened.Width, 200);
}

TEST_F(LifecycleTest, ExitWithoutSavingWritesNothing) {
    AnswerExitPanel(kExitWithoutSaving);
    CloseAndRunCycle();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(DocumentPath)));
    EXPECT_TRUE(window_.FormCloseQuery());
}

TEST_F(LifecycleTest, NoChoiceKeepsTheWindowAndTheBoard) {
    AnswerExitPanel(kNoChoice);
    CloseAndRunCycle();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(DocumentPath)));
    EXPECT_NE(window_.BoardRoot(), nullptr);
    // The next close asks again.
    AnswerExitPanel(kNoChoice);
    EXPECT_FALSE(CloseAndRunCycle());
    EXPECT_EQ(panelsShown_, 2);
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

// The file is named after the board; a board that kept the default part name is named after the
// file it was opened from, and one that has neither after the untitled board's title.
TEST(ExitPanel, ABoardSavedWithoutANameGoesToADatedFolder) {
    test::WindowTestEnv env;
    const char* kept = getenv("TZ");
    const std::string keptTz = kept ? kept : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // 2027-01-15 (a Friday) 09:05:07 UTC.
    env.ui.clock.Advance(1'800'003'907'000 - env.ui.clock.UnixMs());
    const struct {
        std::string board, document, name;
    } cases[] = {{"授業", "", "授業"},
                 {"授業", "/boards/abc.jpeg", "授業"},
                 {"_0", "/boards/abc.jpeg", "abc"},
                 {"_0", "/boards/ 二組 .jpeg", "二組"},
                 {"_0", "", "新規作成"}};
    std::vector<std::string> paths;
    for (const auto& c : cases) {
        TObj board(nullptr, c.board, KindImage, 0);
        paths.push_back(AutoSavePath(env.Folder() + "/記録", &board, c.document));
    }
    if (kept) {
        setenv("TZ", keptTz.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(paths[i],
                  env.Folder() + "/記録/2027年01月15日(金)/" + cases[i].name + " 1月15日09時05分07秒.jpeg")
            << cases[i].board << " from " << cases[i].document;
    EXPECT_TRUE(QDir(QString::fromStdString(env.Folder() + "/記録/2027年01月15日(金)")).exists());
}

// The folder setting as stored (".\記録") counts from the program's base folder, where the user's
// boards are, not from the executable's folder.
TEST(ExitPanel, ARelativeFolderCountsFromTheProgramsBaseFolder) {
    test::WindowTestEnv env;
    const std::string kept = BaseFolder;
    BaseFolder = env.Folder() + "/base/";
    TObj board(nullptr, "授業", KindImage, 0);
    const std::string path = AutoSavePath(".\\記録", &board, "");
    BaseFolder = kept;
    EXPECT_EQ(path.rfind(env.Folder() + "/base/記録/", 0), 0u) << path;
}

}  // namespace
}  // namespace tallisk
