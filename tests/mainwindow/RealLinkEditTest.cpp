// The real program under its own X server: the edit panel's "編集ウィンドウを開く" opens a part in a
// second program window; what is drawn there and saved comes back into the part in the first.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "XClose.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_link_edit_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
// Where the panel's object button lies in the panel of a picture (its client pixels).
constexpr int kMiniPanelX = 400;
constexpr int kMiniPanelY = 225;
constexpr int kObjectButtonX = 72;
constexpr int kObjectButtonY = 131;

using RealLinkEditTest = test::RealWindowTest;

TEST_F(RealLinkEditTest, APartDrawnOnInASecondWindowComesBackIntoTheFirst) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(
        OpenBoardWithTool(program, path, test::kScissorsButton, window, x, y, width, height));
    const QString id = QString::fromStdString(window);
    // A scissors tap chooses the picture; the third button of the small panel beside it opens the
    // edit panel for it.
    ASSERT_TRUE(Click(id, width / 2, height / 2));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-link-edit-mini.png"));
    ASSERT_TRUE(Click(id, kMiniPanelX, kMiniPanelY));
    const std::string panel = AwaitWindow("^green$", 10000);
    ASSERT_FALSE(panel.empty()) << "the small panel opened no edit panel";
    QThread::msleep(300);
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-link-edit-panel.png"));
    ASSERT_TRUE(Click(QString::fromStdString(panel), kObjectButtonX, kObjectButtonY));

    // The second window shows the picture alone, as a board of its own.
    std::string second;
    int sx = 0, sy = 0, sw = 0, sh = 0;
    ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(second, sx, sy, sw, sh, "^編集中\\(上書きで更新\\) green"));
    const QString secondId = QString::fromStdString(second);
    // The window fits the picture; made larger it shows its tool bar.
    ASSERT_TRUE(Xdotool({"windowsize", "--sync", secondId, "800", "600"}));
    QThread::msleep(1500);
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-link-edit-second-start.png"));
    // It keeps the first window's tool, the scissors: the pen, and a stroke across the picture.
    ASSERT_TRUE(Click(secondId, test::ButtonCentreX(800, test::kPenButton), 600 - test::kButtonSide / 2));
    QThread::msleep(300);
    ASSERT_TRUE(Drag(secondId, 100, 700, 250));
    QThread::msleep(300);
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-link-edit-second.png"));
    // Closing saves, and the save goes back to the first window.
    ASSERT_TRUE(test::RequestWindowClose(x_.Display(), std::stoull(second)));
    const std::string box = AwaitWindow("^終了$", 10000);
    ASSERT_FALSE(box.empty()) << "closing the second window did not ask whether to save";
    ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^編集中", 200).empty(); }, 15000))
        << "the second window stayed";
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-link-edit-back.png"));
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    const TObj* green = saved.FindChildByPath("green");
    ASSERT_NE(green, nullptr) << "the part left the board";
    // The stroke drawn in the second window is part of the part now.
    ASSERT_EQ(green->Children.size(), 1u) << "the edit did not come back";
    EXPECT_EQ(green->Children[0]->Name.rfind("$DrawImage", 0), 0u) << green->Children[0]->Name;
}

}  // namespace real_link_edit_test
}  // namespace tallisk
