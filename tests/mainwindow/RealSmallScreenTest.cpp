// The real program under its own X server on the small screens of classroom projectors: each window
// a teacher opens lies on the screen with all of its controls.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <string>
#include <vector>

#include "RealWindowEnv.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "tables/TableObjData.h"

namespace tallisk {
namespace real_small_screen_test {

using test::ProgramWindow;
using test::RealWindowTest;

// From the main command dialog's focused save button on to its "印刷".
constexpr int kTabsToPrint = 4;
// In the panel the end of a recording shows: from its focused "ｸﾘｯｸ" on to "GIF".
constexpr int kRecordEndTabsToGif = 6;

class RealSmallScreenTest : public RealWindowTest {
public:
    static constexpr int kScreenWidth = 800, kScreenHeight = 600;
    // Dialogs keep this far inside the screen.
    static constexpr int kMargin = 8;
    RealSmallScreenTest() : RealWindowTest("800x600x24") { RegisterTableKind(); }
    ~RealSmallScreenTest() override { UnregisterKindData(KindTable); }
    using RealWindowTest::PressDialogButton;

    void PressBar(const ProgramWindow& shown, int button) {
        ASSERT_TRUE(Click(QString::fromStdString(shown.window), test::ButtonCentreX(shown.width, button),
                          shown.height - test::kButtonSide / 2));
    }
    // A board of the screen's size with a table "Scores" of three cells in the middle.
    std::string MakeTableBoard() {
        const std::string path = env_.Folder() + "/chart.jpeg";
        auto board = test::WindowTestEnv::NewBoard(780, 540);
        board->Name = "chart";
        TObj* part = new TObj(board.get(), "Scores", KindTable, 0);
        part->SetSize(200, 100, nullptr);
        TTableObjData& table = *TableData(*part);
        table.SetSize(1, 3, false);
        table.Cells = {"3", "8", "5"};
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
    // A scissors tap selects the table in the middle; Ctrl+Enter opens its data editor.
    void OpenTableEditor(ProgramWindow& shown) {
        const QString board = QString::fromStdString(shown.window);
        ASSERT_NO_FATAL_FAILURE(PressBar(shown, test::kScissorsButton));
        QThread::msleep(300);
        ASSERT_TRUE(Click(board, shown.width / 2, shown.height / 2));
        ASSERT_TRUE(Key(board, "ctrl+Return"));
    }
    // The data editor's "表示設定", the first of its buttons at its top left.
    void OpenTableSettings(ProgramWindow& shown) {
        ASSERT_NO_FATAL_FAILURE(OpenTableEditor(shown));
        const std::string editor = AwaitWindow("^表ｸﾞﾗﾌ - Scores", 10000);
        ASSERT_FALSE(editor.empty()) << "the data editor did not open";
        ASSERT_TRUE(Click(QString::fromStdString(editor), 40, 22));
    }
    // A scissors tap selects the picture in the middle; Ctrl+U opens the animation settings on it.
    void OpenAnimationSettings(ProgramWindow& shown) {
        const QString board = QString::fromStdString(shown.window);
        ASSERT_NO_FATAL_FAILURE(PressBar(shown, test::kScissorsButton));
        QThread::msleep(300);
        ASSERT_TRUE(Click(board, shown.width / 2, shown.height / 2));
        QThread::msleep(300);
        ASSERT_TRUE(Key(board, "ctrl+u"));
    }
    // Records a stroke with the record button and answers the end of the recording with "GIF".
    void RecordAndSaveAsGif(ProgramWindow& shown) {
        const QString board = QString::fromStdString(shown.window);
        ASSERT_NO_FATAL_FAILURE(PressBar(shown, test::kRecordButton));
        QThread::msleep(500);
        ASSERT_TRUE(Drag(board, shown.width / 4, shown.width / 2, shown.height / 3));
        QThread::msleep(500);
        ASSERT_NO_FATAL_FAILURE(PressBar(shown, test::kRecordButton));
        const std::string panel = AwaitWindow("^記録終了 - ", 10000);
        ASSERT_FALSE(panel.empty()) << "the end of the recording asked nothing";
        QStringList keys = {"windowfocus", "--sync", QString::fromStdString(panel), "key"};
        for (int i = 0; i < kRecordEndTabsToGif; ++i) keys << "Tab";
        keys << "space";
        ASSERT_TRUE(Xdotool(keys).has_value());
    }
};

// A window to open and how: `open` brings it up on the shown board; `title` finds it.
struct Opened {
    const char* name;
    QString title;
    bool onTableBoard;
    // Escape closes it; the animation settings stay open until their 閉じる.
    bool escapeCloses;
    std::function<void(RealSmallScreenTest&, ProgramWindow&)> open;
};

TEST_F(RealSmallScreenTest, EachWindowLiesOnTheScreenWithItsButtons) {
    const std::vector<Opened> windows = {
        {"the print dialog", "^印刷 - lesson", false, true,
         [](RealSmallScreenTest& t, ProgramWindow& shown) {
             t.PressDialogButton(QString::fromStdString(shown.window), shown.width, shown.height,
                                 kTabsToPrint);
         }},
        {"the clip dialog of a recording saved as GIF", "^対象と保存サイズ ", false, true,
         [](RealSmallScreenTest& t, ProgramWindow& shown) { t.RecordAndSaveAsGif(shown); }},
        {"the table's data editor", "^表ｸﾞﾗﾌ - Scores", true, true,
         [](RealSmallScreenTest& t, ProgramWindow& shown) { t.OpenTableEditor(shown); }},
        {"the table settings dialog", "^表ｸﾞﾗﾌ設定 - Scores$", true, true,
         [](RealSmallScreenTest& t, ProgramWindow& shown) { t.OpenTableSettings(shown); }},
        {"the animation settings", "^ｱﾆﾒｰｼｮﾝ設定 - ", false, false,
         [](RealSmallScreenTest& t, ProgramWindow& shown) { t.OpenAnimationSettings(shown); }},
    };
    const std::string path = MakeBoard(780, 540);
    const std::string tablePath = MakeTableBoard();
    for (const Opened& each : windows) {
        SCOPED_TRACE(each.name);
        ProgramWindow shown;
        ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, each.onTableBoard ? tablePath : path));
        ASSERT_NO_FATAL_FAILURE(each.open(*this, shown));
        const std::string window = AwaitWindow(each.title, 10000);
        if (window.empty()) KeepScreenshot("real-small-screen-missing.png");
        ASSERT_FALSE(window.empty()) << "no " << each.name << " showed";
        QThread::msleep(300);
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(WindowGeometry(window, x, y, width, height));
        KeepScreenshot(QString("real-small-screen-%1.png").arg(&each - windows.data()));
        EXPECT_GE(x, kMargin);
        EXPECT_GE(y, kMargin);
        EXPECT_LE(x + width, kScreenWidth - kMargin) << each.name << " runs off the right of the screen";
        EXPECT_LE(y + height, kScreenHeight - kMargin) << each.name << " runs off the bottom of the screen";
        if (!each.escapeCloses) continue;
        ASSERT_TRUE(Key(QString::fromStdString(window), "Escape"));
        EXPECT_TRUE(AwaitClosed(each.title)) << "Escape did not close " << each.name;
    }
}

}  // namespace real_small_screen_test
}  // namespace tallisk
