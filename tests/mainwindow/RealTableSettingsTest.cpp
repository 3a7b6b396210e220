// The real program under its own X server: a teacher opens a table's data editor with Ctrl+Enter,
// presses "表示設定", makes the table a line chart, confirms with OK and saves; the saved board
// holds the line chart with its cells untouched.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "tables/TableObjData.h"

namespace tallisk {
namespace real_table_settings_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

class RealTableSettingsTest : public test::RealWindowTest {
protected:
    RealTableSettingsTest() { RegisterTableKind(); }
    ~RealTableSettingsTest() override { UnregisterKindData(KindTable); }

    void Shoot(const char* name) {
        TImg screen(1, 1);
        ASSERT_TRUE(Screenshot(screen));
        std::string path = TALLISK_SHOT_FOLDER;
        path.append("/").append(name).append(".png");
        screen.SavePngFile(path, false);
    }
};

TEST_F(RealTableSettingsTest, ADisplayTypeChosenInTheSettingsIsSaved) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/chart.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "chart";
        TObj* part = new TObj(board.get(), "Scores", KindTable, 0);
        part->SetSize(200, 100, nullptr);
        TTableObjData& table = *TableData(*part);
        table.SetSize(1, 3, false);
        table.Cells = {"3", "8", "5"};
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(
        OpenBoardWithTool(program, path, test::kScissorsButton, window, left, top, width, height));
    const QString id = QString::fromStdString(window);
    // A scissors tap selects the table; Ctrl+Enter opens its data editor.
    ASSERT_TRUE(Click(id, width / 2, height / 2));
    ASSERT_TRUE(Key(id, "ctrl+Return"));
    const std::string editor = AwaitWindow("^表ｸﾞﾗﾌ - Scores", 10000);
    ASSERT_FALSE(editor.empty()) << "the data editor did not open";
    const QString editorId = QString::fromStdString(editor);
    // "表示設定" is the first button of the editor's tool row, at its upper left.
    ASSERT_TRUE(Click(editorId, 40, 22));
    const std::string settings = AwaitWindow("^表ｸﾞﾗﾌ設定 - Scores$", 10000);
    if (settings.empty()) {
        ASSERT_NO_FATAL_FAILURE(Shoot("real-table-settings-missing"));
    }
    ASSERT_FALSE(settings.empty()) << "the display settings did not open";
    const QString settingsId = QString::fromStdString(settings);
    // The type buttons start with the table's own; the next one is the line chart.
    ASSERT_TRUE(Key(settingsId, "Right"));
    ASSERT_TRUE(Key(settingsId, "space"));
    ASSERT_NO_FATAL_FAILURE(Shoot("real-table-settings"));
    ASSERT_TRUE(Key(settingsId, "Return"));
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^表ｸﾞﾗﾌ設定 - Scores$", 100).empty(); }, 5000))
        << "OK did not close the display settings";
    ASSERT_TRUE(Key(editorId, "Escape"));
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^表ｸﾞﾗﾌ - Scores", 100).empty(); }, 5000))
        << "the data editor did not close";
    ASSERT_NO_FATAL_FAILURE(Shoot("real-table-settings-board"));
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    TObj* part = saved.FindChildByPath("Scores");
    ASSERT_NE(part, nullptr);
    const TTableObjData& table = *TableData(*part);
    ASSERT_EQ(table.Displays.size(), 1u);
    EXPECT_EQ(table.Displays[0]->disptype, 1) << "the line chart was not kept";
    EXPECT_EQ(table.Cells, (std::vector<std::string>{"3", "8", "5"}));
}

}  // namespace real_table_settings_test
}  // namespace tallisk
