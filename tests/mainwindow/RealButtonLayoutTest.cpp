// The real program under its own X server: a teacher whose bar carries "設定" in place of the
// next-page button opens the settings, then "ボタン配置", restores the standard bar there and
// confirms both dialogs.  The bar shows the next-page button again, and the saved board keeps the
// standard bar.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <array>
#include <string>
#include <vector>

#include "RealWindowEnv.h"
#include "board/BoardSettings.h"
#include "board/QzExe.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_button_layout_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
constexpr int kSettingsSlot = 13;
constexpr std::int32_t kSettingsButtonId = 21;
// The layout form (600 x 457): "標準に戻す" at 151, 421 and OK at 364, 421, each 101 x 31.
constexpr int kLayoutWidth = 600, kLayoutHeight = 457;
constexpr int kButtonRowMiddle = 421 + 15;
constexpr int kDefaultMiddle = 151 + 50, kOkMiddle = 364 + 50;

class RealButtonLayoutTest : public test::RealWindowTest {
protected:
    std::string SettingsOnBarBoard() {
        const std::string path = env_.Folder() + "/layout.jpeg";
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "layout";
        test::WriteBarWithButton(*board, kBoardWidth, kBoardHeight, kSettingsSlot, kSettingsButtonId);
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
    // The client size of window `id`.
    void SizeOf(const std::string& id, int& width, int& height) {
        int x = 0, y = 0;
        ASSERT_NO_FATAL_FAILURE(WindowGeometry(id, x, y, width, height));
        ASSERT_GT(width, 0);
        ASSERT_GT(height, 0);
    }
};

TEST_F(RealButtonLayoutTest, TheStandardBarChosenInTheLayoutDialogReachesTheBarAndTheSavedBoard) {
    const std::string path = SettingsOnBarBoard();
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));

    std::string settings;
    ASSERT_NO_FATAL_FAILURE(
        OpenFromBar(shown.window, shown.width, shown.height, kSettingsSlot, "^設定 - ", settings));
    int sw = 0, sh = 0;
    ASSERT_NO_FATAL_FAILURE(SizeOf(settings, sw, sh));
    // "ボタン配置" opens the first of the tool buttons under the basic tab's lists, at the left (the
    // tab's rows start at its top); the dialog's OK sits in the row along its bottom.
    ASSERT_TRUE(Click(QString::fromStdString(settings), 126, 334));
    const std::string layout = AwaitWindow("^ﾎﾞﾀﾝ配置設定", 10000);
    ASSERT_FALSE(layout.empty()) << "\"ボタン配置\" opened no layout dialog";
    int lw = 0, lh = 0;
    ASSERT_NO_FATAL_FAILURE(SizeOf(layout, lw, lh));
    QThread::msleep(300);  // for the lists to be drawn before the screenshot
    const QString shot = ShotPath("real-button-layout.png");
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-button-layout.png"));

    const QString layoutId = QString::fromStdString(layout);
    const int row = lh * kButtonRowMiddle / kLayoutHeight;
    ASSERT_TRUE(Click(layoutId, lw * kDefaultMiddle / kLayoutWidth, row));
    ASSERT_TRUE(Click(layoutId, lw * kOkMiddle / kLayoutWidth, row));
    ASSERT_TRUE(AwaitClosed("^ﾎﾞﾀﾝ配置設定"))
        << "OK did not close the layout dialog; see " << shot.toStdString();
    // Back in the settings dialog, which the layout dialog returned to.
    ASSERT_FALSE(AwaitWindow("^設定 - ", 2000).empty()) << "the settings dialog went with the layout dialog";
    ASSERT_TRUE(Click(QString::fromStdString(settings), sw * 474 / 682, sh - 23));
    ASSERT_TRUE(AwaitClosed("^設定 - ")) << "OK did not close the settings dialog";

    // The standard bar: the next-page button is back in the last slot.
    TImg screen(1, 1);
    EXPECT_TRUE(AwaitButtons(screen, shown.x, shown.y, shown.width, shown.height));
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    ASSERT_TRUE(saved.PFile && saved.PFile->HasFile(TBoardSettings::StreamName));
    TQzExeDM engine;
    TVFile record(saved.PFile.get(), TBoardSettings::StreamName);
    engine.ReadExeConfig(&record);
    std::array<std::int32_t, 100> standard{};
    std::int32_t count = 0;
    TQzExeDM::DefaultToolButtons(standard, count);
    EXPECT_EQ(engine.ButtonCount, count);
    EXPECT_EQ(std::vector<std::int32_t>(engine.ButtonIds.begin(), engine.ButtonIds.begin() + count),
              std::vector<std::int32_t>(standard.begin(), standard.begin() + count));
}

}  // namespace real_button_layout_test
}  // namespace tallisk
