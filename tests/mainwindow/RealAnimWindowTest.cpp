// The real program under its own X server: a person selects the picture, opens the animation
// settings with Ctrl+U, types a page time into the page list's time edit and saves; the saved
// board holds the time.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_anim_window_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

class RealAnimWindowTest : public test::RealWindowTest {};

TEST_F(RealAnimWindowTest, ATypedPageTimeReachesTheSavedBoard) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    test::ProgramStop stop{program};
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(
        OpenBoardWithTool(program, path, test::kScissorsButton, window, x, y, width, height));
    const QString id = QString::fromStdString(window);
    // A scissors tap selects the picture in the middle; Ctrl+U opens the animation settings on it.
    ASSERT_TRUE(Click(id, width / 2, height / 2));
    QThread::msleep(300);
    ASSERT_TRUE(Key(id, "ctrl+u"));
    const std::string anim = AwaitWindow("^ｱﾆﾒｰｼｮﾝ", 10000);
    ASSERT_FALSE(anim.empty()) << "Ctrl+U did not open the animation settings";
    const auto title = Xdotool({"getwindowname", QString::fromStdString(anim)});
    ASSERT_TRUE(title.has_value());
    EXPECT_EQ(*title, "ｱﾆﾒｰｼｮﾝ設定 - green\n") << "the window does not show the selected picture";
    const QString animId = QString::fromStdString(anim);
    ASSERT_TRUE(Xdotool({"windowmove", "--sync", animId, "0", "0"}));
    // The window opens with its page list focused; the page's time edit follows it.
    ASSERT_TRUE(Key(animId, "Tab"));
    ASSERT_TRUE(Key(animId, "ctrl+a"));
    ASSERT_TRUE(Xdotool({"type", "--window", animId, "2.5"}));
    ASSERT_TRUE(Key(animId, "Return"));
    TImg screen(1, 1);
    QThread::msleep(300);
    ASSERT_TRUE(Screenshot(screen));
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    const TObj* green = nullptr;
    for (const auto& child : saved.Children)
        if (child && child->Name == "green") green = child.get();
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(const_cast<TObj*>(green)->GetPageTime(0), 2500);
    EXPECT_FALSE(green->PageTimes && green->PageTimes->size() > 1);
}

}  // namespace real_anim_window_test
}  // namespace tallisk
