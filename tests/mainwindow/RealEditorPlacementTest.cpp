// The real program under its own X server and a window manager: the create-table dialog, a table's
// data editor and display settings, and the record editor each open around the pointer, kept
// 8 pixels inside the screen, as every dialog of the board does.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <cstdio>
#include <string>

#include "RealWindowEnv.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "recording/RecordingKind.h"
#include "tables/TableObjData.h"

namespace tallisk {
namespace real_editor_placement_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
// The new/add dialog's buttons from its focused cancel button on: 新規, ﾌｫﾙﾀﾞ, 画面, ﾃｷｽﾄ, ｻｳﾝﾄﾞ, 表ｸﾞﾗﾌ
// (貼付け is off with an empty clipboard).
constexpr int kNewAddTabsToTable = 6;

class RealEditorPlacementTest : public test::RealWindowTest {
protected:
    RealEditorPlacementTest() : RealWindowTest("1280x1024x24") {
        RegisterTableKind();
        RegisterRecordingKind();
    }
    ~RealEditorPlacementTest() override {
        UnregisterRecordingKind();
        UnregisterKindData(KindTable);
    }

    // Where the pointer is on the screen.
    void Pointer(int& x, int& y) {
        const auto location = Xdotool({"getmouselocation", "--shell"});
        ASSERT_TRUE(location.has_value());
        ASSERT_EQ(std::sscanf(location->c_str(), "X=%d\nY=%d", &x, &y), 2) << *location;
    }
    // Expects window `title` where the placement puts a window of its size for the pointer at
    // (px, py): centred on it, moved 8 pixels inside the screen where it would leave it.  The frame
    // is placed, the client measured: its title bar and borders are in the tolerance.
    void ExpectAround(const QString& title, int px, int py) {
        const std::string id = AwaitWindow(title, 10000);
        ASSERT_FALSE(id.empty()) << title.toStdString() << " did not open";
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_NO_FATAL_FAILURE(WindowGeometry(id, x, y, w, h));
        int left = px - w / 2, top = py - h / 2;
        if (left + w > kScreenWidth - 8) left = kScreenWidth - 8 - w;
        if (top + h > kScreenHeight - 8) top = kScreenHeight - 8 - h;
        if (left < 8) left = 8;
        if (top < 8) top = 8;
        EXPECT_LE(std::abs(x - left), 16) << title.toStdString() << " opened at " << x << "," << y << " for "
                                          << px << "," << py;
        EXPECT_LE(std::abs(y - top), 48) << title.toStdString() << " opened at " << x << "," << y << " for "
                                         << px << "," << py;
    }
    bool MoveTo(int x, int y) { return Xdotool({"mousemove", QString::number(x), QString::number(y)}).has_value(); }
};

TEST_F(RealEditorPlacementTest, TheTableDialogsAndTheRecordEditorOpenAtThePointer) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    const std::string path = env_.Folder() + "/dialogs.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "dialogs";
        TObj* table = new TObj(board.get(), "Scores", KindTable, 0);
        table->SetSize(200, 100, nullptr);
        table->X = -200;
        TObj* rec = new TObj(board.get(), "Rec", KindRecording, 0);
        rec->X = 200;
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(
        OpenBoardWithTool(program, path, test::kScissorsButton, window, left, top, width, height));
    const QString id = QString::fromStdString(window);
    // Off the screen's middle, where a window manager would put a window of its own choice.
    const int px = left + 150, py = top + 140;

    // The create-table dialog, from the new/add dialog's 表ｸﾞﾗﾌ while no part is selected.
    ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, width, height, test::kTabsToNewAdd));
    const std::string add = AwaitWindow("^新規・追加$", 5000);
    ASSERT_FALSE(add.empty()) << "the new/add dialog did not show";
    ASSERT_TRUE(MoveTo(px + 40, py));
    QStringList keys = {"windowfocus", "--sync", QString::fromStdString(add), "key"};
    for (int i = 0; i < kNewAddTabsToTable; ++i) keys << "Tab";
    keys << "space";
    ASSERT_TRUE(Xdotool(keys).has_value());
    ASSERT_NO_FATAL_FAILURE(ExpectAround("^表グラフ作成 - 1 x 1$", px + 40, py));
    ASSERT_TRUE(Key(QString::fromStdString(AwaitWindow("^表グラフ作成 - 1 x 1$", 1000)), "Escape"));
    ASSERT_TRUE(AwaitClosed("^表グラフ作成 - "));

    // The data editor, opened for the table the scissors selected.
    ASSERT_TRUE(Click(id, width / 2 - 200, height / 2));
    ASSERT_TRUE(MoveTo(px, py));
    ASSERT_TRUE(Key(id, "ctrl+Return"));
    ASSERT_NO_FATAL_FAILURE(ExpectAround("^表ｸﾞﾗﾌ - Scores", px, py));
    const std::string editor = AwaitWindow("^表ｸﾞﾗﾌ - Scores", 1000);
    // Its display settings, from "表示設定" at the editor's upper left, open at that button.
    ASSERT_TRUE(Click(QString::fromStdString(editor), 40, 22));
    int bx = 0, by = 0;
    ASSERT_NO_FATAL_FAILURE(Pointer(bx, by));
    ASSERT_NO_FATAL_FAILURE(ExpectAround("^表ｸﾞﾗﾌ設定 - Scores$", bx, by));
    ASSERT_TRUE(Key(QString::fromStdString(AwaitWindow("^表ｸﾞﾗﾌ設定 - Scores$", 1000)), "Escape"));
    ASSERT_TRUE(AwaitClosed("^表ｸﾞﾗﾌ設定 - Scores$"));
    ASSERT_TRUE(Key(QString::fromStdString(editor), "Escape"));
    ASSERT_TRUE(AwaitClosed("^表ｸﾞﾗﾌ - Scores"));

    // The record editor, for the record part.
    ASSERT_TRUE(Click(id, width / 2 + 200, height / 2));
    ASSERT_TRUE(MoveTo(px, py + 60));
    ASSERT_TRUE(Key(id, "ctrl+Return"));
    ASSERT_NO_FATAL_FAILURE(ExpectAround("^記録 - Rec$", px, py + 60));
    ASSERT_TRUE(Key(QString::fromStdString(AwaitWindow("^記録 - Rec$", 1000)), "Escape"));
    ASSERT_TRUE(AwaitClosed("^記録 - Rec$"));

    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));
}

}  // namespace real_editor_placement_test
}  // namespace tallisk
